/*
 * Tests of the excise register table (ACCISE.DBF) and what depends on it. The RegisterTest fixture
 * writes one fiscal position, two products and three registers, two of them sharing the code
 * A1234. LOAD_INIT then builds the ACC_X entries and ACC_A labels in label order and rebuilds the
 * menu, and the tests check those lists, the "Registri" menu and the lookups and pickers that read
 * them. Editing a register from the ACC_BRW list is driven through queued form callbacks. It is
 * expected to carry the change into MOVIME rows, ARTICOLI rows and product totals, and to leave
 * all of them untouched when the register row is locked elsewhere.
 */
#include <QFile>
#include <map>

#include "ExciseFixture.h"
#include "excise/tables/Lookups.h"
#include "shell/MainMenu.h"
#include "xbase/Dbf.h"

using excise::MovementBuffer;
using rt::operator""_dec;

namespace test {
namespace {

// Fixture that adds the register-specific rows on top of ExciseTest and offers helpers to open the
// register list on one protocol, read MOVIME's code and protocol pairs, and save three loads.
class RegisterTest : public ExciseTest {
  protected:
    // The base SetUp must run first so the tables exist before rows are appended to them.
    void SetUp() override {
        ExciseTest::SetUp();
        // Every register below names fiscal position 1, so ACC_SEL can resolve it to DEPOSITO
        // FISCALE.
        appendRow("POSFIS", {{"CODPOS", 1}, {"DESPOS", QStringLiteral("DEPOSITO FISCALE")}});
        addProduct("GASOLIO");
        addProduct("BENZINA");
        // The fields run code, protocol, description, layout, product, register type, unit, stock
        // and position, as the first test's checks on B9 confirm. A1234/2 is added before A1234/1
        // so that a label-sorted list must reorder them.
        addRegister({"A1234", "A1234/2", "SECONDO", "OLIMDA", "GASOLIO", "M", "", "S", 1});
        addRegister({"A1234", "A1234/1", "PRIMO", "OLLUDA", "GASOLIO", "M", "", "S", 1});
        // B9 differs from the A1234 pair in every field, so a lookup that lands on the wrong row
        // shows up.
        addRegister({"B9", "7", "ALTRO", "OLIMOP", "BENZINA", "F", "KG", "C", 1});
    }

    // Opens the register list and makes the row of this protocol current.
    std::shared_ptr<lists::ListScreen> listOn(const QString& proto) {
        // ACC_BRW opens the list screen, and frame.lastList() returns it, or null if no screen
        // opened.
        excise::ACC_BRW();
        auto list = frame.lastList();
        if (!list) return nullptr;
        rt::ListModel& m = list->grid().model();
        // The model has no search, so the rows are walked from the top. The protocol is read from
        // the work area under the current grid row.
        for (m.goTop(); !m.atEnd();) {
            if (rt::alltrim(rt::area(list->context()->alias)->get("PROTO").text()) == proto)
                return list;
            // skip answers how many rows it moved, and anything other than 1 means the last row
            // was passed without a match.
            if (m.skip(1) != 1) break;
        }
        return nullptr;
    }

    // The (code, protocol) of MOVIME rows in physical order.
    QStringList movementRegisters() {
        QStringList out;
        data::Table t(excise::kMovementTable);
        // Tag 0 gives the rows in record order, so position i in the result matches goTo(i + 1) in
        // the tests.
        t->selectTag(0);
        for (t->goTop(); !t->eof(); t->skip(1))
            out << rt::alltrim(t->get("CODACC").text()) + "|" + rt::alltrim(t->get("PROTO").text());
        return out;
    }

    void addMovements() {
        // Saves three 1 kg loads of GASOLIO on day 1: records 1 and 3 go to A1234/1 and record 2
        // to A1234/2.
        for (const char* proto : {"A1234/1", "A1234/2", "A1234/1"}) {
            MovementBuffer b = movement("C", day(1), "GASOLIO", "1"_dec, {}, "A1234", proto);
            ASSERT_TRUE(save(lists::RecordMode::New, b));
        }
    }
};

// Returns the submenu of bar with the given title. If there is none, it returns an item with no
// entries, so callers fail on their size checks instead of dereferencing null.
const shell::MenuItem& popup(const shell::MenuItem& bar, const char* title) {
    // Static so that the returned reference stays valid after the function returns.
    static const shell::MenuItem none;
    const shell::MenuItem* p = bar.find(QString::fromUtf8(title));
    return p ? *p : none;
}

TEST_F(RegisterTest, RegisterListIsSortedByLabelAndRebuildsTheMenu) {
    const int before = frame.menuRebuilds;
    // A successful LOAD_INIT rebuilds the menu exactly once.
    EXPECT_TRUE(excise::LOAD_INIT());
    EXPECT_EQ(frame.menuRebuilds, before + 1);
    EXPECT_EQ(excise::ACC_A,
              (QStringList{"A1234/A1234/1 - PRIMO", "A1234/A1234/2 - SECONDO", "B9/7 - ALTRO"}));
    ASSERT_EQ(excise::ACC_X.size(), 3u);
    const excise::RegisterEntry& e = excise::ACC_X[2];
    EXPECT_EQ(rt::alltrim(e.CODACC), "B9");
    EXPECT_EQ(rt::alltrim(e.CODTRK), "OLIMOP");
    EXPECT_EQ(e.TIPREG, "F");
    EXPECT_EQ(rt::alltrim(e.PROTO), "7");
    EXPECT_EQ(e.shortLabel, "B9/7");  // short label: last three characters of the code
    // The short label takes the last three characters of the code: "A1234" gives "234", so the
    // label is "234/A1234/1". "B9" is shorter than three characters and stays whole.
    EXPECT_EQ(excise::ACC_X[0].shortLabel, "234/A1234/1");
    EXPECT_EQ(rt::alltrim(e.UM), "KG");
    EXPECT_EQ(rt::alltrim(e.DESACC), "ALTRO");
    EXPECT_EQ(e.CODPOS, 1);
    EXPECT_EQ(e.STOCK, "C");
    // The numbered lookups keep the element numbers.
    EXPECT_EQ(e.element(12).number(), "1"_dec);
    // Element 7 is the code/protocol label and element 12 the fiscal position. Element 14 is
    // beyond the values these elements hold and comes back empty.
    EXPECT_EQ(e.element(7).text(), "B9/7");
    EXPECT_TRUE(e.element(14).isEmpty());

    // Each register is a menu item opening its movement list.
    const shell::MenuItem bar = shell::PRG_MENU();
    const shell::MenuItem& registers = popup(bar, "Registri");
    // The three register items are followed by a separator at index 3, so at least four items are
    // needed.
    ASSERT_GE(registers.items.size(), 4u);
    EXPECT_EQ(registers.items[0].prompt, "A1234/A1234/1 - PRIMO");
    EXPECT_EQ(registers.items[0].bitmap, "UDA_MEN");
    EXPECT_EQ(registers.items[1].prompt, "A1234/A1234/2 - SECONDO");
    EXPECT_TRUE(registers.items[3].isSeparator());
    // Triggering the second item must open the movement list of A1234/2, which the context checks
    // below read back.
    registers.items[1].trigger();
    auto list = frame.lastList();
    ASSERT_TRUE(list);
    EXPECT_EQ(rt::alltrim(list->context()->protocol), "A1234/2");
    // MDA is the tail of that register's layout code OLIMDA.
    EXPECT_EQ(list->context()->altPrefix, "MDA");

    // Both arguments are trimmed before matching, and the pointer returned is into ACC_X itself.
    EXPECT_EQ(excise::findRegister(" A1234 ", "A1234/2 "), &excise::ACC_X[1]);
    // Looking up by code alone returns the first of the sorted entries with that code, here PRIMO.
    EXPECT_EQ(excise::findRegisterByCode("A1234"), &excise::ACC_X[0]);
    // The protocol must match whole: "A1234" is only a prefix of the stored protocols and finds
    // nothing.
    EXPECT_EQ(excise::findRegister("A1234", "A1234"), nullptr);
}

TEST_F(RegisterTest, WithoutTheTableTheListIsEmptyAndTheMenuKeepsItsFixedItems) {
    excise::LOAD_INIT();
    ASSERT_FALSE(excise::ACC_X.empty());
    // Every open area is closed before the file is removed, so no handle still holds ACCISE.DBF.
    rt::closeAllAreas();
    ASSERT_TRUE(QFile::remove(dir.file("ACCISE.DBF")));
    const int before = frame.menuRebuilds;
    EXPECT_TRUE(excise::LOAD_INIT());
    EXPECT_TRUE(excise::ACC_X.empty());
    EXPECT_TRUE(excise::ACC_A.isEmpty());
    // With no register table LOAD_INIT still succeeds, but it empties both lists and does not
    // rebuild the menu.
    EXPECT_EQ(frame.menuRebuilds, before);
    const shell::MenuItem bar = shell::PRG_MENU();
    const shell::MenuItem& registers = popup(bar, "Registri");
    ASSERT_FALSE(registers.items.empty());
    // Only the fixed items remain, led by the stock situation report.
    EXPECT_EQ(registers.items[0].prompt, "Situazione Giacenze Registri Accise");
}

TEST_F(RegisterTest, ChangingTheProtocolMovesOnlyTheRowsOfTheOldRegister) {
    addMovements();
    // Items once their table exists: only the register fields are touched.
    xbase::createDbf(rt::toCp850(dir.file("ARTICOLI.DBF")), {{"CODART", 'C', 10, 0},
                                                             {"CODACC", 'C', 13, 0},
                                                             {"PROTO", 'C', 10, 0},
                                                             {"TIPREG", 'C', 1, 0},
                                                             {"ANNO", 'C', 4, 0},
                                                             {"CODENE", 'C', 18, 0}});
    // ART1 belongs to the register being edited and ART2 to the other protocol, so only ART1 may
    // change.
    appendRow("ARTICOLI", {{"CODART", "ART1"}, {"CODACC", "A1234"}, {"PROTO", "A1234/1"}});
    appendRow("ARTICOLI", {{"CODART", "ART2"}, {"CODACC", "A1234"}, {"PROTO", "A1234/2"}});
    excise::LOAD_INIT();

    auto list = listOn("A1234/1");
    ASSERT_TRUE(list);
    const int before = frame.menuRebuilds;
    // The callback runs when list->press(2) opens the modify form. It changes the protocol and the
    // type, then saves.
    forms.then([](FormSession& s) {
        EXPECT_TRUE(s.type("PROTOCOLLO N.", "A1234/9"));
        EXPECT_TRUE(s.type("TIPO REGISTRO", "F"));
        EXPECT_TRUE(s.press("&AGGIORNA"));
        EXPECT_FALSE(s.isOpen());
    });
    list->press(2);
    EXPECT_EQ(forms.titles(), QStringList{"Modifica Codici Accisa"});
    // Records 1 and 3 were on A1234/1 and now carry A1234/9, while record 2 on A1234/2 stays as it
    // was.
    EXPECT_EQ(movementRegisters(),
              (QStringList{"A1234|A1234/9", "A1234|A1234/2", "A1234|A1234/9"}));
    {
        data::Table t(excise::kMovementTable);
        // A moved row also takes the register's type, position and stock values, not only its new
        // protocol.
        t->goTo(1);
        EXPECT_EQ(t->get("TIPREG").text(), "F");
        EXPECT_EQ(t->get("CODPOS").number(), "1"_dec);
        EXPECT_EQ(t->get("STOCK").text(), "S");
        t->goTo(2);
        EXPECT_EQ(t->get("TIPREG").text(), " ");  // the other protocol keeps its values
    }
    {
        data::Table t("ARTICOLI");
        t->goTo(1);
        EXPECT_EQ(rt::alltrim(t->get("PROTO").text()), "A1234/9");
        EXPECT_EQ(t->get("TIPREG").text(), "F");
        t->goTo(2);
        EXPECT_EQ(rt::alltrim(t->get("PROTO").text()), "A1234/2");
    }
    // The register list and the menu show the new protocol at once.
    EXPECT_GT(frame.menuRebuilds, before);
    EXPECT_TRUE(excise::ACC_A.contains("A1234/A1234/9 - PRIMO"));
    // The confirmation message appears only after a successful save.
    EXPECT_TRUE(ui.shown("Modifiche Salvate !"));
}

TEST_F(RegisterTest, ChangingTheProductMovesTheTotalsAndKeepsTheLineNumberOfTheRun) {
    addMovements();  // 1 kg loads of GASOLIO: two on A1234/1, one on A1234/2
    // On A1234/1 this adds an unload of 0.4 kg / 0.5 l, followed below by a stock entry of 50 kg /
    // 60 l.
    MovementBuffer unload =
        movement("S", day(2), "GASOLIO", "0.4"_dec, "0.5"_dec, "A1234", "A1234/1");
    ASSERT_TRUE(save(lists::RecordMode::New, unload));
    MovementBuffer stock = movement("G", day(3), "GASOLIO", "50"_dec, "60"_dec, "A1234", "A1234/1");
    ASSERT_TRUE(save(lists::RecordMode::New, stock));
    excise::LOAD_INIT();
    auto list = listOn("A1234/1");
    ASSERT_TRUE(list);
    // The record number is kept so a second handle can reach the same register row.
    const std::uint32_t recno = rt::area(list->context()->alias)->recno();
    forms.then([this, recno](FormSession& s) {
        EXPECT_TRUE(s.type("PRODOTTO", "BENZINA"));
        // Meanwhile a telematic run elsewhere numbers the register's lines.
        {
            data::Table other(excise::kRegisterTable);
            other->goTo(recno);
            // The lock must succeed while the form is open, so editing does not hold the row lock
            // until save.
            ASSERT_TRUE(other->lock());
            other->put("PROG", 57);
            other->commit();
            other->unlock();
        }
        EXPECT_TRUE(s.press("&AGGIORNA"));
    });
    list->press(2);
    {
        data::Table t(excise::kRegisterTable);
        t->goTo(recno);
        // PROG keeps the 57 written by the other handle, so the save does not write back the value
        // read when the form opened.
        EXPECT_EQ(t->get("PROG").number(), "57"_dec);
        EXPECT_EQ(rt::alltrim(t->get("CODENE").text()), "BENZINA");
    }
    Totals gasolio = totals("GASOLIO"), benzina = totals("BENZINA");
    EXPECT_EQ(gasolio["KGCAR"], "1"_dec);  // the load of the other protocol stays
    EXPECT_EQ(gasolio["KGSCA"], "0"_dec);
    EXPECT_EQ(gasolio["KGINI"], "0"_dec);
    EXPECT_EQ(gasolio["KGESI"], "1"_dec);
    // Both loads of A1234/1 move to BENZINA: 1 + 1 = 2 kg.
    EXPECT_EQ(benzina["KGCAR"], "2"_dec);
    EXPECT_EQ(benzina["KGSCA"], "0.4"_dec);
    EXPECT_EQ(benzina["LTSCA"], "0.5"_dec);
    EXPECT_EQ(benzina["KGINI"], "50"_dec);
    EXPECT_EQ(benzina["LTINI"], "60"_dec);
    // Existing stock is initial 50, plus loads 2, minus unloads 0.4, which gives 51.6.
    EXPECT_EQ(benzina["KGESI"], "51.6"_dec);
}

TEST_F(RegisterTest, ARegisterRowLockedElsewhereMovesNothing) {
    addMovements();
    excise::LOAD_INIT();
    auto list = listOn("A1234/1");
    ASSERT_TRUE(list);
    data::Table other(excise::kRegisterTable);
    other->goTo(rt::area(list->context()->alias)->recno());
    // The second handle holds the register row, so the save below cannot lock it.
    ASSERT_TRUE(other->lock());
    forms.then([](FormSession& s) {
        EXPECT_TRUE(s.type("PROTOCOLLO N.", "A1234/9"));
        // The press result is not checked here. The form staying open and the data staying
        // unchanged are the checks that follow.
        s.press("&AGGIORNA");
        EXPECT_TRUE(s.isOpen());  // nothing written: the entries stay for another try
    });
    list->press(2);
    EXPECT_EQ(movementRegisters(),
              (QStringList{"A1234|A1234/1", "A1234|A1234/2", "A1234|A1234/1"}));
    other->unlock();
    // The label list still shows the old protocol, because no rebuild took place.
    EXPECT_TRUE(excise::ACC_A.contains("A1234/A1234/1 - PRIMO"));
}

// The list print (F6) of the registers: no heading, year, number or code is cut, and a
// description longer than its column goes on under it, whole, without widening the page.
TEST_F(RegisterTest, TheListPrintCutsNoHeadingNorValue) {
    const QString description =
        QStringLiteral("DEPOSITO GAS DI PETROLIO LIQUEFATTO E GASOLIO DI ROMA NORD SUD");
    // The description is cut to 50 characters before storing, so the stored text and the later
    // check use the same string.
    addRegister({"C777", "P/2024", description.left(50), "OLIMDA", "GASOLIO", "M", "", "S", 1});
    excise::ACC_BRW();
    auto list = frame.lastList();
    ASSERT_TRUE(list);
    // F6 is the list print, and it is expected to produce exactly one recorded page.
    ASSERT_TRUE(list->press(6));
    const std::vector<rt::RecordedPage> pages = printers.printedPages();
    ASSERT_EQ(pages.size(), 1u);
    const rt::RecordedPage& page = pages.front();
    for (const char* text : {"Codice Accisa", "Registro", "Anno", "Protocollo", "Progressivo",
                             "Prodotto", "Descrizione", "2024", "P/2024", "C777"})
        EXPECT_TRUE(page.findText(QString::fromLatin1(text))) << text << "\n"
                                                              << page.dump().toStdString();
    // The recorder measures each text with A4 metrics and compares the result with the width the
    // page gave that text.
    rt::CanvasRecorder measure(rt::a4Metrics(600));
    const int column = page.findText(QStringLiteral("Descrizione"))->col;
    std::map<int, QString> described;  // the description column, by row
    for (const rt::TextCall* t : page.texts()) {
        // Only texts drawn into a box of fixed width are checked, so free-flowing text is skipped.
        if (t->width > 0)
            EXPECT_LE(measure.textWidth(t->text, t->font), t->width) << t->text.toStdString();
        // Texts at the heading's column, keyed by row, hold the description and any lines it wraps
        // onto.
        if (t->col == column) described[t->row] = t->text.trimmed();
    }
    QStringList lines;
    // std::map iterates rows in ascending order, so the joined lines read top to bottom.
    for (const auto& [row, text] : described) lines << text;
    EXPECT_TRUE(lines.join(' ').contains(description.left(50).trimmed()))
        << lines.join('|').toStdString();
}

TEST_F(RegisterTest, NewRegisterStartsAtLineOneAndRequiresItsFields) {
    excise::ACC_BRW();
    auto list = frame.lastList();
    ASSERT_TRUE(list);
    forms.then([](FormSession& s) {
        // A new register's line number is fixed at 1 and cannot be edited.
        EXPECT_FALSE(s.enabled(s.field("PROGRESSIVO N.")));
        EXPECT_EQ(s.shown("PROGRESSIVO N.").trimmed(), "1");
        // Nothing typed: the code keeps the focus and nothing is saved.
        EXPECT_FALSE(s.press("&SALVA"));
        EXPECT_TRUE(s.isOpen());
        EXPECT_EQ(s.focused(), s.field("CODICE ACCISA"));
        // Lower-case entries are stored upper-case, as the C77 and NUOVO REGISTRO checks after
        // saving show.
        s.type("CODICE ACCISA", "c77");
        s.type("DESCRIZIONE", "nuovo registro");
        s.type("TRACCIATO", "OLIMDC");
        s.type("TIPO REGISTRO", "M");
        s.type("ANNO Protocollo", "2024");
        s.type("PROTOCOLLO N.", "P1");
        s.type("PRODOTTO", "GASOLIO");
        s.type("Posizione Fiscale", "1");
        s.type("Tipo di Stoccaggio", "S");
        s.leave();
        EXPECT_TRUE(s.press("&SALVA"));
        EXPECT_FALSE(s.isOpen());
    });
    list->press(1);
    // Every typed code matches exactly, so no pick list opened while filling the form.
    EXPECT_TRUE(picks.titles.isEmpty()) << picks.titles.join("|").toStdString();
    const excise::RegisterEntry* e = excise::findRegister("C77", "P1");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(rt::alltrim(e->CODTRK), "OLIMDC");
    EXPECT_EQ(rt::alltrim(e->DESACC), "NUOVO REGISTRO");
    // The product description was filled from GASOLIO although it was never typed.
    EXPECT_EQ(rt::alltrim(e->DESENE), "GASOLIO");
    data::Table t(excise::kRegisterTable);
    t->goBottom();
    t->selectTag(0);
    // Under tag 0 the last row is the register just appended.
    t->goBottom();
    EXPECT_EQ(t->get("PROG").number(), "1"_dec);
}

TEST_F(RegisterTest, RegisterPickerAndSilentLookup) {
    excise::LOAD_INIT();
    // Optional link with an empty code: blanked at once, no pick list.
    excise::RegisterFields b;
    // The code is blank but non-empty, so the blank test must trim it.
    b.ACODACC = "             ";
    b.ADESACC = "OLD";
    b.APROTO = "X";
    // The second argument marks the link as optional, so a blank code is accepted and the
    // dependent fields are cleared.
    EXPECT_TRUE(excise::ACC_SEL(b, true));
    EXPECT_TRUE(rt::isBlank(b.ADESACC));
    EXPECT_TRUE(rt::isBlank(b.APROTO));
    EXPECT_TRUE(picks.titles.isEmpty());

    // An exact code and protocol: filled without a pick list.
    b.ACODACC = "A1234";
    b.APROTO = "A1234/2";
    EXPECT_TRUE(excise::ACC_SEL(b));
    EXPECT_TRUE(picks.titles.isEmpty());
    EXPECT_EQ(rt::alltrim(b.ADESACC), "SECONDO");
    EXPECT_EQ(rt::alltrim(b.ACODTRK), "OLIMDA");
    // Type M and stock S are resolved through the fixed code lists, and position 1 through POSFIS.
    EXPECT_EQ(rt::alltrim(b.ADESREG), "Materie Prime e Semilavorati");
    EXPECT_EQ(rt::alltrim(b.ADESPOS), "DEPOSITO FISCALE");
    EXPECT_EQ(rt::alltrim(b.ADESSTK), "SFUSO");

    // A code beyond every register: the pick list opens on the last row; cancelling it
    // leaves the buffer and closes the table.
    b.ACODACC = "ZZZ";
    QString shownCode;
    // The callback only reads the first cell and makes no choice, so the pick list closes with
    // nothing chosen.
    picks.then(
        [&shownCode](lists::PickList& list) { shownCode = rt::alltrim(cellOf(list.grid(), 0)); });
    EXPECT_FALSE(excise::ACC_SEL(b));
    EXPECT_EQ(shownCode, "B9");
    EXPECT_EQ(b.ACODACC, "ZZZ");
    // After ACC_SEL returns, whether cancelled or chosen, no work area is left open.
    EXPECT_TRUE(rt::openAreas().empty());

    // Choosing a row fills the buffer from it.
    b.ACODACC = "A1234";
    // A partial protocol positions the pick list on the first row at or after it, which is
    // A1234/1, and choose() takes that row.
    b.APROTO = "A1234/";
    picks.then([](lists::PickList& list) { list.choose(); });
    EXPECT_TRUE(excise::ACC_SEL(b));
    EXPECT_EQ(rt::alltrim(b.APROTO), "A1234/1");
    EXPECT_TRUE(rt::openAreas().empty());

    excise::RegisterFields silent;
    // Both arguments are trimmed, and the output buffer is filled without any pick list.
    EXPECT_TRUE(excise::ACC_AUTO(" B9", "7 ", silent));
    EXPECT_EQ(rt::alltrim(silent.ADESACC), "ALTRO");
    EXPECT_EQ(silent.ADESSTK.trimmed(), "CONFEZIONATO");
    // An unknown protocol and a prefix protocol both fail.
    EXPECT_FALSE(excise::ACC_AUTO("B9", "77", silent));
    EXPECT_FALSE(excise::ACC_AUTO("A1234", "A1234", silent));
    EXPECT_TRUE(rt::openAreas().empty());
}

TEST_F(RegisterTest, LayoutPickerAndRegisterLookups) {
    excise::LOAD_INIT();
    QString code = "OLLUDA", description;
    // An exact layout code fills its description as "code - ..." and opens no list.
    EXPECT_TRUE(excise::SELE_TRK(code, description));
    EXPECT_TRUE(description.startsWith("OLLUDA - "));
    EXPECT_TRUE(picks.titles.isEmpty());
    code = "OLI";
    // "OLI" matches no layout whole, so the pick list opens. Nothing is queued to choose, so it
    // returns false.
    EXPECT_FALSE(excise::SELE_TRK(code, description));
    EXPECT_EQ(picks.titles, QStringList{"Seleziona Tracciato"});
    EXPECT_EQ(excise::SRC_TRK(" OLIMOP "), rt::AZI_X[0].second);
    EXPECT_EQ(excise::SRC_TRK("XXXXXX"), "");

    EXPECT_EQ(rt::alltrim(excise::SRC_ACC("B9", "7")), "ALTRO");
    EXPECT_EQ(rt::alltrim(excise::SRC_UMACC("B9", "7")), "KG");
    EXPECT_EQ(excise::SRC_IDXACC("B9", "7", 12).number(), "1"_dec);
    // A missing register still gives a numeric zero for element 12, but an empty text for element
    // 11.
    EXPECT_EQ(excise::SRC_IDXACC("NO", "7", 12).number(), "0"_dec);
    EXPECT_TRUE(excise::SRC_IDXACC("NO", "7", 12).isNumber());
    EXPECT_EQ(excise::SRC_IDXACC("NO", "7", 11).text(), "");
}

}  // namespace
}  // namespace test

namespace test {
namespace {

// Registers whose code and protocol join to the same key text: the lookups on tag 5 and the
// line-number check on tag 3 of MOVIME look at every row with that key, not the first only.
TEST_F(RegisterTest, LookupsCheckEveryRowWithAnEqualKey) {
    // "IT00TESTA"+"1" and "IT00TEST"+"A1" both join to "IT00TESTA1", and this one is stored first.
    addRegister({"IT00TESTA", "1", "PRIMO", "OLIMDA", "GASOLIO"});
    addRegister({"IT00TEST", "A1", "SECONDO", "OLIMDA", "BENZINA"});
    excise::LOAD_INIT();
    excise::RegisterFields b;
    // The lookup must skip the first equal key and find SECONDO.
    EXPECT_TRUE(excise::ACC_AUTO("IT00TEST", "A1", b));
    EXPECT_EQ(rt::alltrim(b.ADESACC), "SECONDO");
    b.ACODACC = "IT00TEST";
    b.APROTO = "A1";
    EXPECT_TRUE(excise::ACC_SEL(b));
    EXPECT_TRUE(picks.titles.isEmpty());
    EXPECT_EQ(rt::alltrim(b.ACODENE), "BENZINA");
    // "A" is a prefix of the stored "A1", and the joined keys still differ, so nothing matches.
    EXPECT_FALSE(excise::ACC_AUTO("IT00TEST", "A", b));
    EXPECT_TRUE(rt::openAreas().empty());

    // Line 5 of the first register, then line 5 of the second: the second's number is taken.
    for (const char* code : {"IT00TESTA", "IT00TEST"}) {
        MovementBuffer m = movement("C", day(1), "GASOLIO", "1"_dec, {}, code,
                                    code == QLatin1String("IT00TEST") ? "A1" : "1");
        m.APROG = 5;
        ASSERT_TRUE(save(lists::RecordMode::New, m));
    }
    // PROG_CHK answers false when another row of that register already holds the number.
    EXPECT_FALSE(excise::PROG_CHK(5, "IT00TEST", "A1", 0));
    // The last argument excludes a row's own number, so 5 passes when it is the number being kept.
    EXPECT_TRUE(excise::PROG_CHK(5, "IT00TEST", "A1", 5));  // the row's own number
    EXPECT_TRUE(excise::PROG_CHK(6, "IT00TEST", "A1", 0));
    EXPECT_FALSE(excise::PROG_CHK(5, "IT00TESTA", "1", 0));
}

// The register list and the "Registri" menu sort their labels as the stored code page 850
// text: "à" (0x85) before "É" (0x90), though Unicode has them the other way round.
TEST_F(RegisterTest, LabelsSortInTheirStoredCodePage) {
    // Both rows share code and protocol C1/1, so only the description decides their order.
    addRegister({"C1", "1", QString::fromUtf8("PRODOTTO É"), "OLIMDA", "GASOLIO"});
    addRegister({"C1", "1", QString::fromUtf8("PRODOTTO à"), "OLIMDA", "GASOLIO"});
    excise::LOAD_INIT();
    // The three fixture registers sort before the two C1 registers.
    ASSERT_EQ(excise::ACC_A.size(), 5);
    const QStringList labels = excise::ACC_A.mid(3);  // after the A and B registers
    EXPECT_EQ(labels, (QStringList{QString::fromUtf8("C1/1 - PRODOTTO à"),
                                   QString::fromUtf8("C1/1 - PRODOTTO É")}));
    const shell::MenuItem bar = shell::PRG_MENU();
    const shell::MenuItem& registers = popup(bar, "Registri");
    ASSERT_GE(registers.items.size(), 5u);
    EXPECT_EQ(registers.items[3].prompt, labels[0]);
    EXPECT_EQ(registers.items[4].prompt, labels[1]);
}

}  // namespace
}  // namespace test
