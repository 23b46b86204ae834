/*
 * Tests of the customs code tables, the product table and the fixed code lists. They cover each
 * table's creation and list screen, the refusal of empty, zero or taken codes, and the edit forms
 * driven through queued callbacks. They also cover the SELE_ pickers and SRC_ lookups, both called
 * directly and by name through rt::callFunction. A picker changes its arguments only on an exact
 * code or a chosen row, and a lookup answers an empty text when nothing matches. A final test
 * checks the counts that IND_DBF reports after a movement is deleted.
 */
#include "ExciseFixture.h"
#include "excise/tables/CustomsTables.h"
#include "excise/tables/Energy.h"
#include "excise/tables/Lookups.h"
#include "xbase/Table.h"

using rt::operator""_dec;

namespace test {
namespace {

// Fixture adding a way to open a list through its menu action name and to walk that list to a
// given row.
class TablesTest : public ExciseTest {
  protected:
    // Runs the named action, for example "NAZ_BRW", and returns the list screen it opened, or
    // null.
    std::shared_ptr<lists::ListScreen> openList(const QString& action) {
        rt::callFunction(action);
        return frame.lastList();
    }
    // Makes the list's row whose field holds value current.
    static bool moveTo(lists::ListScreen& list, const char* field, const rt::Value& value) {
        rt::ListModel& m = list.grid().model();
        rt::WorkArea* a = rt::area(list.context()->alias);
        for (m.goTop(); !m.atEnd();) {
            const rt::Value v = a->get(field);
            // Numeric fields compare by number and others by trimmed text, so callers pass text
            // values without padding.
            if (v.isNumber() ? v.number() == value.number() : rt::alltrim(v.text()) == value.text())
                return true;
            // A skip that moves fewer than one row means the bottom was reached without a match.
            if (m.skip(1) != 1) break;
        }
        return false;
    }
};

TEST_F(TablesTest, EveryCustomsTableIsCreatedWithItsFieldsAndTags) {
    // The table lists exactly ten members, and each must match its file on disk.
    ASSERT_EQ(excise::customsMembers().size(), 10u);
    for (const excise::CustomsMember& m : excise::customsMembers()) {
        SCOPED_TRACE(m.table);
        xbase::OpenOptions o;
        // Each member's DBF is opened directly from the data directory, so the check reads the
        // file as created, not through a work area.
        auto t = xbase::Table::open(rt::toCp850(dir.file(QString(m.table) + ".DBF")), o);
        ASSERT_EQ(t->fieldCount(), static_cast<int>(m.fields.size()));
        for (std::size_t i = 0; i < m.fields.size(); ++i) {
            EXPECT_EQ(t->fields()[i].name, m.fields[i].name);
            EXPECT_EQ(t->fields()[i].type, m.fields[i].type);
            EXPECT_EQ(t->fields()[i].width, m.fields[i].width);
        }
        ASSERT_EQ(t->tagCount(), static_cast<int>(m.tags.size()));
        // Every member has a tag 1 named VORKEL001.
        EXPECT_EQ(t->tagInfo(1).name, "VORKEL001");
        // A list screen and a menu action per member.
        EXPECT_TRUE(rt::hasFunction(QString(m.prefix) + "_BRW"));
        EXPECT_TRUE(lists::hasGet(m.prefix));
    }
    // The title is compared exactly as stored.
    EXPECT_EQ(excise::customsMember("TRC")->title, std::string("Tipo Rercord"));
}

TEST_F(TablesTest, ACodeThatIsEmptyZeroOrTakenIsRefusedWithoutAMessage) {
    appendRow("NAZIONI", {{"CODNAZ", "IT"}, {"DESNAZ", "ITALIA"}});
    appendRow("CAUCAR", {{"CODCCA", 5}, {"DESCCA", "ACQUISTO"}});
    // Each case names a list action, a code already present, a free code, a description and the
    // save message expected.
    struct Case {
        const char* action;
        const char* taken;
        const char* fresh;
        const char* description;
        const char* saved;
    };
    const Case cases[] = {
        {"NAZ_BRW", "IT", "FR", "FRANCIA", "Nazione Salvato !"},
        {"CCA_BRW", "5", "6", "RESO", "Causali Carico Salvato !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        auto list = openList(c.action);
        ASSERT_TRUE(list);
        // Messages are cleared so that the check after saving sees only the messages raised by
        // this form.
        ui.clear();
        forms.then([&c](FormSession& s) {
            const int code = s.field("CODICE");
            EXPECT_TRUE(s.enter(code));
            // Leaving the empty code is refused, and a numeric code field reads 0 there.
            EXPECT_EQ(s.leave(), rt::Form::Leave::Invalid);  // empty, or 0
            s.type(code, c.taken);
            EXPECT_EQ(s.leave(), rt::Form::Leave::Invalid);
            EXPECT_EQ(s.focused(), code);
            s.type(code, c.fresh);
            EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
            s.type("DESCRIZIONE", c.description);
            // Typing into a label the form lacks is allowed. Only the field that exists matters
            // for each table.
            s.type("NAZIONE", c.description);
            s.leave();
            EXPECT_TRUE(s.press("&SALVA"));
        });
        list->press(1);
        // The save message is the only text shown, so the refusals of empty and taken codes
        // produced no message.
        EXPECT_EQ(ui.texts(), QStringList{c.saved});
        list->closeWindow();
    }
    EXPECT_FALSE(excise::customsCodeFree("CCA", rt::Value(0), 0));
    // The code is trimmed before the check, so " FR " is taken by the FR saved above.
    EXPECT_FALSE(excise::customsCodeFree("NAZ", rt::Value(" FR "), 0));
    // The comparison is on the whole code: "F" is free even though "FR" exists.
    EXPECT_TRUE(excise::customsCodeFree("NAZ", rt::Value("F"), 0));
    EXPECT_TRUE(excise::customsCodeFree("CCA", rt::Value(7), 0));
}

TEST_F(TablesTest, ModifyKeepsItsOwnCodeAndALongDescriptionWhole) {
    // "CAUSALE LUNGA " is 14 characters. Nineteen copies make 266, cut to 254.
    const QString longText = QString("CAUSALE LUNGA ").repeated(19).left(254);
    appendRow("CAUSCA", {{"CODCSC", 3}, {"DESCSC", longText}, {"DESAGG", "SECONDA RIGA"}});
    appendRow("CAUSCA", {{"CODCSC", 4}, {"DESCSC", "ALTRA"}});
    auto list = openList("CSC_BRW");
    ASSERT_TRUE(list);
    ASSERT_TRUE(moveTo(*list, "CODCSC", rt::Value(3)));
    forms.then([&longText](FormSession& s) {
        // The form shows the full 254 characters, and saving writes them back whole.
        EXPECT_EQ(rt::rtrim(s.shown("DESCRIZIONE")), rt::rtrim(longText));
        EXPECT_TRUE(s.type("Documento Interno", "s"));
        EXPECT_TRUE(s.press("&AGGIORNA"));
        EXPECT_FALSE(s.isOpen());
    });
    list->press(2);
    data::Table t("CAUSCA");
    t->goTo(1);
    EXPECT_EQ(t->get("DESCSC").text(), longText);
    // The lower-case "s" is stored upper-case.
    EXPECT_EQ(t->get("INTERNO").text(), "S");
    // A field the form does not touch keeps its value through the update.
    EXPECT_EQ(rt::rtrim(t->get("DESAGG").text()), "SECONDA RIGA");
    EXPECT_EQ(t->get("CODCSC").number(), "3"_dec);

    // A new reason's description holds 50 characters; another row's code is refused on
    // modify too.
    list->closeWindow();
    list = openList("CSC_BRW");
    forms.then([](FormSession& s) {
        s.type("CODICE", "9");
        s.type("DESCRIZIONE", QString(60, 'X'));
        s.leave();
        // A typed 60-character description is cut to 50 characters.
        EXPECT_EQ(rt::rtrim(s.shown("DESCRIZIONE")).size(), 50);
        EXPECT_TRUE(s.press("&SALVA"));
    });
    list->press(1);
    ASSERT_TRUE(moveTo(*list, "CODCSC", rt::Value(4)));
    forms.then([](FormSession& s) {
        // On modify, changing row 4's code to 3, which row 3 holds, is refused.
        s.type("CODICE", "3");
        EXPECT_EQ(s.leave(), rt::Form::Leave::Invalid);
    });
    list->press(2);
    // Type "S" reads the unload reasons table, and the description saved there holds 50
    // characters.
    EXPECT_EQ(rt::rtrim(excise::SRC_CAU("S", 9)), QString(50, 'X'));
}

TEST_F(TablesTest, PickersGiveCodeAndDescription) {
    appendRow("NAZIONI", {{"CODNAZ", "IT"}, {"DESNAZ", "ITALIA"}});
    appendRow("NAZIONI", {{"CODNAZ", "ITX"}, {"DESNAZ", "ALTRA"}});
    appendRow("POSFIS", {{"CODPOS", 12}, {"DESPOS", "DEPOSITO"}});
    appendRow("TIPIDOC", {{"CODDOC", "DAS"}, {"DESDOC", "DOCUMENTO"}});

    // The padded "IT" matches IT exactly, although ITX also starts with IT. No pick list opens and
    // no area is left open.
    auto naz = excise::NAZ_SEL(rt::Value("IT        "));
    ASSERT_TRUE(naz);
    EXPECT_EQ(rt::alltrim(naz->code.text()), "IT");
    EXPECT_EQ(rt::alltrim(naz->description), "ITALIA");
    EXPECT_TRUE(picks.titles.isEmpty());
    EXPECT_TRUE(rt::openAreas().empty());

    QString code = "IT", name;
    EXPECT_TRUE(excise::SELE_NAZ(code, name));
    EXPECT_EQ(rt::alltrim(name), "ITALIA");
    int pos = 12;
    QString posName;
    EXPECT_TRUE(excise::SELE_POS(pos, posName));
    EXPECT_EQ(rt::alltrim(posName), "DEPOSITO");

    // A partial code opens the pick list; closing it chooses nothing.
    code = "I";
    name = "KEEP";
    // "I" matches no code whole, so the pick list opens, and cancelling it leaves the name as it
    // was.
    EXPECT_FALSE(excise::SELE_NAZ(code, name));
    EXPECT_EQ(name, "KEEP");
    ASSERT_EQ(picks.titles.size(), 1);
    EXPECT_TRUE(picks.titles[0].startsWith("Nazioni - F1=Nuovo"));

    EXPECT_EQ(rt::alltrim(excise::SRC_NAZ(" IT ")), "ITALIA");
    // The lookups need a whole code and answer an empty text for a prefix.
    EXPECT_EQ(excise::SRC_NAZ("I"), "");
    EXPECT_EQ(rt::alltrim(excise::SRC_POS(12)), "DEPOSITO");
    EXPECT_EQ(excise::SRC_POS(1), "");
    EXPECT_EQ(rt::alltrim(excise::SRC_TDC("DAS")), "DOCUMENTO");
    // Type "G" has no reason table, so the lookup answers empty.
    EXPECT_EQ(excise::SRC_CAU("G", 5), "");
    QString empty = "   ", keep = "KEEP";
    // A blank code with the optional flag set is accepted, and the description is left untouched.
    EXPECT_TRUE(excise::SELE_TDC(empty, keep, true));
    EXPECT_EQ(keep, "KEEP");
}

TEST_F(TablesTest, FixedCodeLists) {
    // The fixed lookups trim the code: " A " finds A.
    EXPECT_EQ(excise::SRC_RIC(" A "), "Inserimento Rientro Terza DAA");
    EXPECT_EQ(excise::SRC_STK("C"), "CONFEZIONATO");
    EXPECT_EQ(excise::SRC_BIO("002"), "Biodiesel del contingente 2009");
    EXPECT_EQ(excise::SRC_REG("F"), "Prodotti Finiti");
    EXPECT_EQ(excise::SRC_REG("X"), "");

    QString code = "S", description;
    EXPECT_TRUE(excise::SELE_STK(code, description));
    EXPECT_EQ(description, "SFUSO");
    EXPECT_TRUE(picks.titles.isEmpty());
    code = "Q";
    // The callback moves to the bottom row and chooses it, so the code becomes the last in the
    // list, D.
    picks.then([](lists::PickList& list) {
        list.grid().goBottom();
        list.choose();
    });
    EXPECT_TRUE(excise::SELE_RIC(code, description));
    EXPECT_EQ(code, "D");
    EXPECT_EQ(picks.titles, QStringList{"TA01 - Seleziona Tipo di Richiesta"});
    int cause = 4;
    QString causeName = "X";
    // Type "G" has no reasons. The picker accepts it, setting the cause to 0 and clearing the
    // name.
    EXPECT_TRUE(excise::SELE_CAU("G", cause, causeName));
    EXPECT_EQ(cause, 0);
    EXPECT_TRUE(causeName.isEmpty());
    // An unknown movement type is refused.
    EXPECT_FALSE(excise::SELE_CAU("Q", cause, causeName));
}

// The dialogs of the subsystems above call the pickers and lookups by name: a lookup answers
// the description ("" when the code is not there), a picker leaves its choice in the fields
// it was given and answers whether the value stands.
TEST_F(TablesTest, PickersAndLookupsAnswerByName) {
    appendRow("NAZIONI", {{"CODNAZ", "IT"}, {"DESNAZ", "ITALIA"}});
    appendRow("POSFIS", {{"CODPOS", 12}, {"DESPOS", "DEPOSITO"}});
    appendRow("TIPIDOC", {{"CODDOC", "DAS"}, {"DESDOC", "DOCUMENTO"}});
    appendRow("CAUCAR", {{"CODCCA", 5}, {"DESCCA", "ACQUISTO"}});
    appendRow("CAUSCA", {{"CODCSC", 5}, {"DESCSC", "VENDITA"}});
    addProduct("GASOLIO", "LT", "GASOLIO AUTO");
    addRegister({"IT00TEST", "A1", "REGISTRO GASOLIO", "OLIMDA", "GASOLIO", "F", "LT", "C", 12});
    excise::LOAD_INIT();

    // Each row names a function, its arguments and the trimmed text expected back, called by name
    // as the dialogs do.
    const struct {
        const char* function;
        rt::Args args;
        QString expected;
    } lookups[] = {
        {"SRC_STK", {" S "}, "SFUSO"},
        {"SRC_STK", {"X"}, ""},
        {"SRC_RIC", {" A "}, "Inserimento Rientro Terza DAA"},
        {"SRC_BIO", {"001"}, "Biodiesel del contingente 2008"},
        {"SRC_REG", {"M"}, "Materie Prime e Semilavorati"},
        {"SRC_NAZ", {"IT"}, "ITALIA"},
        {"SRC_NAZ", {"I"}, ""},
        {"SRC_POS", {12}, "DEPOSITO"},
        {"SRC_POS", {"   12"}, "DEPOSITO"},
        {"SRC_TDC", {"DAS "}, "DOCUMENTO"},
        {"SRC_ENE", {"GASOLIO"}, "GASOLIO AUTO"},
        {"SRC_ENE", {"GAS"}, ""},
        {"SRC_CAU", {"C", 5}, "ACQUISTO"},
        {"SRC_CAU", {"S", 5}, "VENDITA"},
        {"SRC_CAU", {"G", 5}, ""},
        {"SRC_ACC", {"IT00TEST", " A1 "}, "REGISTRO GASOLIO"},
        {"SRC_ACC", {"IT00TEST", "A2"}, ""},
        {"SRC_UMACC", {"IT00TEST", "A1"}, "LT"},
        {"SRC_IDXACC", {"IT00TEST", "A1", 13}, "C"},
        {"SRC_IDXACC", {"IT00TEST", "A2", 11}, ""},
    };
    for (const auto& l : lookups) {
        SCOPED_TRACE(l.function);
        EXPECT_EQ(rt::alltrim(rt::callFunction(l.function, l.args).text()), l.expected);
    }
    // The fiscal position of a register not in the list is 0.
    const rt::Value none = rt::callFunction("SRC_IDXACC", {"IT00TEST", "A2", 12});
    EXPECT_TRUE(none.isNumber());
    EXPECT_TRUE(none.number().isZero());
    // The register's position, 12, comes back as a number, as does the missing register's 0 above.
    EXPECT_EQ(rt::callFunction("SRC_IDXACC", {"IT00TEST", "A1", 12}).number(), "12"_dec);

    // Exact codes stand at once and bring their descriptions.
    const struct {
        const char* function;
        rt::Args args;
        rt::Args after;
    } exact[] = {
        {"SELE_STK", {"S", ""}, {"S", "SFUSO"}},
        {"SELE_BIO", {"002", ""}, {"002", "Biodiesel del contingente 2009"}},
        {"SELE_REG", {"F", ""}, {"F", "Prodotti Finiti"}},
        {"SELE_NAZ", {"IT", ""}, {"IT", "ITALIA"}},
        {"SELE_POS", {12, ""}, {12, "DEPOSITO"}},
        {"SELE_TDC", {"DAS", "", false}, {"DAS", "DOCUMENTO", false}},
        {"SELE_TDC", {"  ", "KEEP", true}, {"", "KEEP", true}},
        {"SELE_CAU", {"C", 5, ""}, {"C", 5, "ACQUISTO"}},
        {"SELE_CAU", {"G", 5, "X"}, {"G", 0, ""}},
        {"SELE_ENE", {"GASOLIO", "", "", false}, {"GASOLIO", "GASOLIO AUTO", "LT", false}},
        {"SELE_ENE", {" ", "X", "X", true}, {"", "", "", true}},
    };
    // Each call may write its results into the argument list. Text results are compared trimmed,
    // and other values exactly.
    for (const auto& e : exact) {
        SCOPED_TRACE(e.function);
        rt::Args a = e.args;
        // Every call should succeed at once because its code is exact, or blank and optional.
        EXPECT_TRUE(rt::callFunctionOn(e.function, a).logical());
        ASSERT_EQ(a.size(), e.after.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (e.after[i].isText())
                EXPECT_EQ(rt::alltrim(a[i].text()), e.after[i].text()) << i;
            else
                EXPECT_EQ(a[i], e.after[i]) << i;
        }
    }
    // Not one exact call opened a pick list.
    EXPECT_TRUE(picks.titles.isEmpty());
    // The blank product of the optional form keeps the fields' widths.
    rt::Args blank = {" ", "X", "X", true};
    // A blank optional product clears the three fields to blanks of widths 10, 50 and 2, keeping
    // them fixed-size.
    rt::callFunctionOn("SELE_ENE", blank);
    EXPECT_EQ(blank[0].text().size(), 10);
    EXPECT_EQ(blank[1].text().size(), 50);
    EXPECT_EQ(blank[2].text().size(), 2);

    // A code not in the list opens it; closed without a choice, the fields stay.
    rt::Args a = {"Q", "KEEP"};
    EXPECT_FALSE(rt::callFunctionOn("SELE_STK", a).logical());
    EXPECT_EQ(a[1].text(), "KEEP");
    a = {"Q", 0, "KEEP"};
    EXPECT_FALSE(rt::callFunctionOn("SELE_CAU", a).logical());  // no such movement type
    a = {"C", 7, "KEEP"};
    EXPECT_FALSE(rt::callFunctionOn("SELE_CAU", a).logical());
    EXPECT_EQ(a[2].text(), "KEEP");
    // Two lists opened: one for SELE_STK "Q" and one for cause 7. Type "Q" fails before any list
    // is shown.
    EXPECT_EQ(picks.titles.size(), 2);
    EXPECT_EQ(picks.titles[0], "TA04 - Seleziona Tipo Stoccaggio");
    EXPECT_TRUE(rt::openAreas().empty());
}

TEST_F(TablesTest, ProductDialogNeverWritesTheTotals) {
    addRegister({"IT00TEST", "A1", "GASOLIO", "OLIMDA", "GASOLIO"});
    addProduct("GASOLIO", "LT");
    // This saves a load of 850 kg / 1000 l on GASOLIO, so its totals are no longer zero.
    excise::MovementBuffer b = movement("C", day(1), "GASOLIO", "850"_dec, "1000"_dec);
    ASSERT_TRUE(save(lists::RecordMode::New, b));
    auto list = openList("ENE_BRW");
    ASSERT_TRUE(list);
    ASSERT_TRUE(moveTo(*list, "CODENE", rt::Value("GASOLIO")));
    // The list's column 4 shows the quantity with a point, while the form label below shows it
    // with a comma.
    EXPECT_EQ(rt::alltrim(cellOf(list->grid(), 4)), "850.000");
    forms.then([](FormSession& s) {
        bool shown = false;
        for (const rt::FormLabel& l : s.form().labels) shown |= l.text.trimmed() == "850,000";
        EXPECT_TRUE(shown);
        EXPECT_TRUE(s.type("DESCRIZIONE", "GASOLIO PER AUTOTRAZIONE"));
        EXPECT_TRUE(s.press("&AGGIORNA"));
    });
    list->press(2);
    Totals t = totals("GASOLIO");
    // Updating the description leaves the totals exactly as the load left them.
    EXPECT_EQ(t["KGCAR"], "850"_dec);
    EXPECT_EQ(t["LTESI"], "1000"_dec);
    EXPECT_EQ(rt::alltrim(excise::SRC_ENE("GASOLIO")), "GASOLIO PER AUTOTRAZIONE");

    forms.then([](FormSession& s) {
        s.type("CODICE", "BENZINA");
        s.type("DESCRIZIONE", "BENZINA");
        EXPECT_TRUE(s.press("&SALVA"));
    });
    list->press(1);
    t = totals("BENZINA");
    // A new product starts with eight totals, each zero.
    ASSERT_EQ(t.size(), 8);
    for (const rt::Decimal& v : t) EXPECT_TRUE(v.isZero());

    // The picker carries the unit as well as the code.
    auto chosen = excise::ENE_SEL("GASOLIO");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(rt::alltrim(chosen->unit), "LT");
    QString code = "GASOLIO", description, unit;
    EXPECT_TRUE(excise::SELE_ENE(code, description, unit));
    EXPECT_EQ(rt::alltrim(description), "GASOLIO PER AUTOTRAZIONE");
    code = "  ";
    // A blank code with the optional flag set clears the description and returns true.
    EXPECT_TRUE(excise::SELE_ENE(code, description, unit, true));
    EXPECT_TRUE(rt::isBlank(description));
}

TEST_F(TablesTest, VerifyArchivesCountsRegistersProductsAndMovements) {
    addRegister({"IT00TEST", "A1", "GASOLIO", "OLIMDA", "GASOLIO"});
    addRegister({"IT00TEST", "A2", "BENZINA", "OLIMDA", "BENZINA"});
    addProduct("GASOLIO");
    for (int d = 1; d <= 3; ++d) {
        excise::MovementBuffer b = movement("C", day(d), "GASOLIO", "1"_dec);
        ASSERT_TRUE(save(lists::RecordMode::New, b));
    }
    // The buffer for the record to delete: a 1 kg load on day 1, like those saved above.
    excise::MovementBuffer gone = movement("C", day(1), "GASOLIO", "1"_dec);
    {
        data::Table t(excise::kMovementTable);
        t->goTo(2);
        // Deleting through MOV_REG with the load save context removes record 2, so two movements
        // remain.
        ASSERT_TRUE(excise::MOV_REG(lists::RecordMode::Delete,
                                    excise::movementSaveContext("C", t.alias()), true, gone));
    }
    ui.clear();
    // The queued answer accepts the question raised by IND_DBF, so the verification runs.
    ui.answer(true);
    data::IND_DBF();
    const QStringList info = ui.texts("info");
    ASSERT_EQ(info.size(), 1);
    EXPECT_TRUE(info[0].contains("\n2 CODICI ACCISE\n")) << info[0].toStdString();
    EXPECT_TRUE(info[0].contains("\n1 PRODOTTI\n"));
    // The info text ends with the movement count, so two movements are counted after the delete.
    EXPECT_TRUE(info[0].endsWith("\n2 MOVIMENTI"));
    // The rebuilt tag 1 still orders by the key function.
    EXPECT_EQ(rowsInTag(1).size(), 2u);
}

}  // namespace
}  // namespace test
