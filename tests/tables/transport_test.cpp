/*
 * Tests the five transport tables against freshly created files: the stored layout and tags, the
 * list window reached from the "Anagrafiche" menu, the record dialog, the index rebuild, the
 * description and carrier pickers, list printing, and appends from two processes at once. SetUp
 * re-registers and creates the tables before every test. addRow seeds rows by writing straight to
 * the table, not through a dialog. Dialogs and pick lists are answered by handlers queued with
 * forms.then and picks.then before the call that opens them. Messages shown to the user are
 * collected in ui, so checks read them after the call returns.
 */
#include <gtest/gtest.h>

#include "data/Drivers.h"
#include "lists/Brw.h"
#include "lists/ListFixture.h"
#include "lists/TableModel.h"
#include "print/PrinterSystem.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "shell/MainMenu.h"
#include "support/AtOnce.h"
#include "tables/TablesModule.h"
#include "tables/Transport.h"

namespace {

using test::allRows;
using test::cellOf;

// What differs between the five tables, as the user meets it.
struct TransportCase {
    // Looks up the member through transportMember. It also builds the expected icon name (prefix +
    // "_ICO") and is passed to transportChk, transportIdx and transportDb.
    const char* prefix;
    // The prompt under "Anagrafiche" that chooseMenuItem triggers.
    const char* menu;
    // The file's base name; ".DBF" is appended when the test opens it directly.
    const char* table;
    const char* windowTitle;
    const char* header;    // the list's second column
    const char* singular;  // dialog titles and the record buttons' tooltips
    const char* plural;    // the print buttons' tooltips
    const char* dialogLabel;
    const char* printHeader;
    const char* rebuild;  // the rebuild's label
    // Expected field names in stored order. The first field is always the N(3) code and the rest
    // are C(50) lines, so two-line members list three names.
    std::vector<const char*> fields;
    // The second tag's name. The first tag is always the code field's name plus "1", e.g.
    // "CODTRA1".
    const char* tag2;
    const char* pickTitle;
};

// Built once on the first call and shared by every test. The test that walks it visits the members
// in this order.
const std::vector<TransportCase>& transportCases() {
    static const std::vector<TransportCase> cases = {
        {"CTR",
         "Causali Trasporto",
         "CAUTRA",
         "CAUSALI TRASPORTO",
         "Descrizione",
         "Causali Trasporto",
         "Causali Trasporto",
         "DESCRIZIONE",
         "Descrizione",
         "Ricostruzione Indice Causali Trasporto in corso ...",
         {"CODTRA", "DESTRA"},
         "DESTRA2",
         "Causali Trasporto - F1=Ins - F2=Mod - F3=Can"},
        {"ABN",
         "Aspetto dei Beni",
         "ASPBENI",
         "ASPETTO DEI BENI",
         "Descrizione",
         "Aspetto dei Beni",
         "Aspetto dei Beni",
         "DESCRIZIONE",
         "Descrizione",
         "Ricostruzione Indice Aspetto dei Beni in corso ...",
         {"CODBEN", "DESBEN"},
         "DESBEN2",
         "Aspetto dei Beni - F1=Ins - F2=Mod - F3=Can"},
        {"PRT",
         "Tabella Porto",
         "PORTO",
         "PORTO",
         "Descrizione",
         "Porto",
         "Porto",
         "DESCRIZIONE",
         "Descrizione",
         "Ricostruzione Indice Porto in corso ...",
         {"CODPOR", "DESPOR"},
         "DESPOR2",
         "Archivio Porto - F1=Ins - F2=Mod - F3=Can"},
        {"VET",
         "Tabella Vettori",
         "VETTORI",
         "ARCHIVIO VETTORI",
         "Descrizione Vettore",
         "Vettore",
         "Vettori",
         "VETTORE",
         "Vettore",
         "Ricostruzione Indice Codici Vettori in corso ...",
         {"CODVET", "DESVET1", "DESVET2"},
         "DESVET2",
         "Archivio Vettori - F1=Ins - F2=Mod - F3=Can"},
        {"CND",
         "Tabella Trasportatori",
         "CONDUCE",
         "ARCHIVIO TRASPORTATORI",
         "Descrizione Trasportatore",
         "Trasportatore",
         "Trasportatori",
         "NOMINATIVO",
         "Trasportatore",
         "Ricostruzione Indice Codici Trasportatori in corso ...",
         {"CODAUT", "DESAUT1", "DESAUT2"},
         "DESAUT2",
         "Archivio Trasportatori - F1=Ins - F2=Mod - F3=Can"},
    };
    return cases;
}

// Builds on test::ListTest, whose dir, ui, forms, picks and frame members the tests below use.
class TransportTest : public test::ListTest {
  protected:
    // Registrations are cleared before registerTables so each test registers once. GEN_DBF then
    // creates the tables in the fresh directory, and ui.clear starts the test with no recorded
    // messages.
    void SetUp() override {
        ListTest::SetUp();
        data::clearRegistrations();
        tables::registerTables();
        data::GEN_DBF();
        ui.clear();
    }

    // Dereferences the lookup unchecked, so the prefix must name a registered member.
    static const tables::TransportMember& member(const char* prefix) {
        return *tables::transportMember(QString::fromLatin1(prefix));
    }

    // Writes the second line only for two-line members, so line2 is ignored for the others. A
    // failed ASSERT returns from this helper, not from the calling test.
    void addRow(const char* prefix, int code, const QString& line1, const QString& line2 = {}) {
        const tables::TransportMember& m = member(prefix);
        data::Table t(QString::fromLatin1(m.table));
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->append());
        t->put(m.codeField, code);
        t->put(m.line1Field, line1);
        if (m.twoLines()) t->put(m.line2Field, line2);
        t->commit();
        t->unlock();
    }

    // Three terms whose description order (ASSEGNATO, FRANCO DESTINO, FRANCO PARTENZA) differs
    // from their code order 1, 2, 3.
    void addTerms() {
        addRow("PRT", 1, QStringLiteral("FRANCO DESTINO"));
        addRow("PRT", 2, QStringLiteral("ASSEGNATO"));
        addRow("PRT", 3, QStringLiteral("FRANCO PARTENZA"));
    }

    // Returns the list window the trigger opened, taken from frame.lastList. A missing item
    // records a failure and yields an empty pointer, which callers catch with ASSERT_TRUE.
    std::shared_ptr<lists::ListScreen> chooseMenuItem(const char* prompt) {
        shell::MenuItem bar = shell::PRG_MENU();
        const shell::MenuItem* item =
            bar.find(QStringLiteral("Anagrafiche"))->find(QString::fromUtf8(prompt));
        EXPECT_TRUE(item && item->enabled()) << prompt;
        if (!item) return {};
        item->trigger();
        return frame.lastList();
    }
};

// Every member: the table as stored, its named tags, the menu's list window, the record
// dialog refusing code 0 and an existing code, the save, and the rebuild's label.
TEST_F(TransportTest, EveryMemberFromTableToDialog) {
    // SetUp runs once for the whole loop. Each member works on its own table, and ui is cleared at
    // the end of each pass so message checks see only that member's messages.
    for (const TransportCase& c : transportCases()) {
        SCOPED_TRACE(c.prefix);
        xbase::OpenOptions o;
        auto t =
            xbase::Table::open(rt::toCp850(dir.file(QString::fromLatin1(c.table) + ".DBF")), o);
        ASSERT_EQ(t->fieldCount(), static_cast<int>(c.fields.size()));
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_EQ(t->fields()[i].name, c.fields[i]);
            // Code fields are numeric, width 3; description fields are character, width 50.
            EXPECT_EQ(t->fields()[i].type, i == 0 ? 'N' : 'C');
            EXPECT_EQ(t->fields()[i].width, i == 0 ? 3 : 50);
        }
        ASSERT_EQ(t->tagCount(), 2);
        EXPECT_EQ(t->tagInfo(1).name, std::string(c.fields[0]) + "1");
        EXPECT_EQ(t->tagInfo(2).name, c.tag2);
        // Closes the direct handle before the menu opens the same table.
        t.reset();

        // Code 5 now exists, so the dialog below must refuse it. For single-line members "RIGA" is
        // not stored.
        addRow(c.prefix, 5, QStringLiteral("PRIMA"), QStringLiteral("RIGA"));
        auto list = chooseMenuItem(c.menu);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->windowTitle(), QString::fromLatin1(c.windowTitle));
        EXPECT_EQ(list->context()->icon, QString::fromLatin1(c.prefix) + "_ICO");
        EXPECT_EQ(list->grid().model().column(1).header, QString::fromUtf8(c.header));
        EXPECT_EQ(list->button(1)->tooltip, QStringLiteral("[F1] Nuovo ") + c.singular);
        EXPECT_EQ(list->button(5)->tooltip,
                  QStringLiteral("[F5] Anteprima Stampa Elenco ") + c.plural);
        // The window opens on tag 2, the description order, not on the code order.
        EXPECT_EQ(lists::selectedTag(list->context()->alias), 2);

        // Queued before F1 and run when the dialog opens. Codes 0 and 5 each leave the field as
        // Invalid, 12 is accepted, and the description is saved.
        forms.then([&c](test::FormSession& s) {
            EXPECT_EQ(s.form().title, QStringLiteral("Nuovo ") + c.singular);
            for (const char* refused : {"0", "5"}) {
                s.type("CODICE", QString::fromLatin1(refused));
                EXPECT_EQ(s.leave(), rt::Form::Leave::Invalid) << refused;
            }
            EXPECT_TRUE(s.type("CODICE", "12"));
            EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
            EXPECT_TRUE(s.type(QString::fromLatin1(c.dialogLabel), "nuova voce"));
            EXPECT_TRUE(s.press("&SALVA"));
        });
        EXPECT_TRUE(list->key(Qt::Key_F1));
        EXPECT_TRUE(ui.texts("alert").isEmpty());  // refused codes say nothing
        EXPECT_EQ(ui.texts("info"), QStringList{QString::fromUtf8(c.singular) + " Salvato !"});
        EXPECT_EQ(cellOf(list->grid(), 0), QStringLiteral("12"));
        // The lowercase entry is stored in capitals. startsWith allows for padding or a blank
        // second line in the cell.
        EXPECT_TRUE(cellOf(list->grid(), 1).startsWith(QStringLiteral("NUOVA VOCE")));
        // transportChk answers false for a code already taken (12) and true for a free one (13).
        EXPECT_FALSE(tables::transportChk(c.prefix, 12));
        EXPECT_TRUE(tables::transportChk(c.prefix, 13));

        QStringList labels;
        // Only the label callback is given; this rebuild's meter is not checked.
        data::Progress p{[&](const QString& s) { labels << s; }, {}};
        rt::closeAllAreas();  // the list window lets the table go
        // Counts the two rows, codes 5 and 12.
        EXPECT_EQ(tables::transportIdx(c.prefix, p), 2);
        EXPECT_EQ(labels, QStringList{QString::fromUtf8(c.rebuild)});
        // A further creation finds the table and its index already there, so it counts nothing.
        EXPECT_EQ(tables::transportDb(c.prefix), 0);
        ui.clear();
    }
}

// The carriers' second index joins the two lines trimmed, so names sort as they read.
TEST_F(TransportTest, CarriersSortByTheirJoinedNames) {
    // Sorted by the first line alone, "AB" would come before "AB C". Joined and trimmed, the lines
    // give "AB Z" and "AB C A", and at the fourth character 'C' < 'Z', so code 2 comes first.
    addRow("VET", 1, QStringLiteral("AB"), QStringLiteral("Z"));
    addRow("VET", 2, QStringLiteral("AB C"), QStringLiteral("A"));
    auto list = chooseMenuItem("Tabella Vettori");
    ASSERT_TRUE(list);
    EXPECT_EQ(allRows(list->grid(), 1), (QStringList{"AB C A", "AB Z"}));
    // Clicking column 0 switches the list to code order.
    list->grid().headerClick(0);
    EXPECT_EQ(allRows(list->grid(), 0), (QStringList{"1", "2"}));
}

// The description pickers of an invoice's text fields: free text stays, a code that exists
// becomes its description, anything else (and everything with force) opens the pick list.
TEST_F(TransportTest, DescriptionPickerKeepsFreeTextAndReplacesACode) {
    addTerms();
    struct Case {
        const char* typed;
        bool force;
        int choose;  // 0: no pick list expected; -1: closed without a choice; n: Down n-1 times
        bool result;
        const char* field;
        // The description on the row the pick list opened on; it stays empty when no list is
        // expected.
        const char* openedOn;
    };
    // Worked cases: free text and empty input stay as typed. " 2 " is trimmed to code 2 and
    // replaced, even with force. "7" has no row, so the list opens and closing it returns false
    // with the field untouched. With force, "franco" is taken in capitals and the list opens on
    // the first description at or after it.
    const Case cases[] = {
        {"franco fabbrica", false, 0, true, "franco fabbrica", ""},
        {"", false, 0, true, "", ""},
        {" 2 ", false, 0, true, "ASSEGNATO", ""},
        {"2", true, 0, true, "ASSEGNATO", ""},
        {"7", false, -1, false, "7", "FRANCO PARTENZA"},
        {"FRANCO P", true, 1, true, "FRANCO PARTENZA", "FRANCO PARTENZA"},
        {"franco", true, 1, true, "FRANCO DESTINO", "FRANCO DESTINO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Cleared each pass so the title check counts only this case's pick list.
        picks.titles.clear();
        QString openedOn;
        if (c.choose != 0) {
            // Records the row the list opened on. Only a positive choose presses Return; otherwise
            // the handler ends without a choice.
            picks.then([&c, &openedOn](lists::PickList& p) {
                openedOn = cellOf(p.grid(), 1);
                if (c.choose > 0) p.key(Qt::Key_Return);
            });
        }
        QString field = QString::fromLatin1(c.typed);
        EXPECT_EQ(tables::PRT_SEL(field, c.force), c.result);
        // Compared trimmed because the field may come back padded to its original width.
        EXPECT_EQ(field.trimmed(), QString::fromLatin1(c.field).trimmed());
        if (c.choose == 0) {
            EXPECT_TRUE(picks.titles.isEmpty());
        } else {
            EXPECT_EQ(picks.titles, QStringList{"Archivio Porto - F1=Ins - F2=Mod - F3=Can"});
            EXPECT_EQ(openedOn, QString::fromLatin1(c.openedOn));
        }
        // Each call, with or without a pick list, leaves no work area open.
        EXPECT_TRUE(rt::openAreas().empty());
    }
    // A longer field keeps its width: the description is padded, never the field cut.
    QString wide = QStringLiteral("1").leftJustified(60);
    EXPECT_TRUE(tables::PRT_SEL(wide));
    EXPECT_EQ(wide, QStringLiteral("FRANCO DESTINO").leftJustified(60));
    // By name, as the invoice dialogs of the subsystems above reach it.
    rt::Args args{rt::Value(QStringLiteral("3")), rt::Value(false)};
    EXPECT_TRUE(rt::callFunctionOn("PRT_SEL", args).logical());
    EXPECT_EQ(args[0].text().trimmed(), QStringLiteral("FRANCO PARTENZA"));
}

// With force, even "..." opens the pick list. F1 there opens the record dialog queued below, and
// the saved row becomes the list's current row, so Return picks it.
TEST_F(TransportTest, PickDialogOfTheAppearanceOfGoodsAddsARow) {
    addRow("ABN", 1, QStringLiteral("CISTERNA"));
    forms.then([](test::FormSession& s) {
        EXPECT_EQ(s.form().title, QStringLiteral("Nuovo Aspetto dei Beni"));
        s.type("CODICE", "4");
        s.type("DESCRIZIONE", "fusti");
        EXPECT_TRUE(s.press("&SALVA"));
    });
    // Captures this so the handler can use the fixture's helpers.
    picks.then([this](lists::PickList& p) {
        EXPECT_EQ(p.setup().icon, QStringLiteral("ABN_ICO"));
        EXPECT_EQ(p.setup().fontPixels, 20);
        EXPECT_TRUE(p.key(Qt::Key_F1));
        EXPECT_EQ(cellOf(p.grid(), 1), QStringLiteral("FUSTI"));
        p.key(Qt::Key_Return);
    });
    QString field = QStringLiteral("...");
    EXPECT_TRUE(tables::ABN_SEL(field, true));
    EXPECT_EQ(picks.titles, QStringList{"Aspetto dei Beni - F1=Ins - F2=Mod - F3=Can"});
    EXPECT_EQ(field.trimmed(), QStringLiteral("FUSTI"));
    EXPECT_EQ(ui.texts("info"), QStringList{"Aspetto dei Beni Salvato !"});
}

// The "Vettore" button: the pick list opens at the first carrier, and a choice fills the code
// and both lines; a code that exists is taken without the list.
TEST_F(TransportTest, CarrierPickerFillsCodeAndBothLines) {
    // Code 7 is added before code 3, yet the list opens on code 3, the first carrier in its order.
    addRow("VET", 7, QStringLiteral("ZETA TRASPORTI"), QStringLiteral("VIA ROMA 1"));
    addRow("VET", 3, QStringLiteral("ALFA LOGISTICA"), QStringLiteral("MILANO"));
    QString openedOn;
    picks.then([&openedOn](lists::PickList& p) {
        openedOn = cellOf(p.grid(), 1);
        EXPECT_EQ(cellOf(p.grid(), 0), QStringLiteral("3"));
        p.key(Qt::Key_Return);
    });
    // Both lines start as 50 blanks; a choice fills them without changing that width.
    QString line1(50, QLatin1Char(' ')), line2(50, QLatin1Char(' '));
    // With no code pointer the pick list opens and the choice fills both lines.
    EXPECT_TRUE(tables::VET_SEL(nullptr, &line1, &line2));
    EXPECT_EQ(picks.titles, QStringList{"Archivio Vettori - F1=Ins - F2=Mod - F3=Can"});
    EXPECT_EQ(openedOn, QStringLiteral("ALFA LOGISTICA MILANO"));
    EXPECT_EQ(line1.trimmed(), QStringLiteral("ALFA LOGISTICA"));
    EXPECT_EQ(line2.trimmed(), QStringLiteral("MILANO"));
    EXPECT_EQ(line1.size(), 50);

    picks.titles.clear();
    QString code = QStringLiteral("7");
    tables::TransportChoice chosen;
    // Code 7 exists, so no list opens. The code text comes back right-aligned in five characters
    // and chosen carries the number.
    EXPECT_TRUE(tables::transportNameSel("VET", &code, &line1, &line2, &chosen));
    EXPECT_TRUE(picks.titles.isEmpty());
    EXPECT_EQ(code, QStringLiteral("    7"));
    EXPECT_EQ(chosen.code, 7);
    EXPECT_EQ(line2.trimmed(), QStringLiteral("VIA ROMA 1"));
    // No free text for carriers: a word opens the list, and closing it takes nothing.
    code = QStringLiteral("ZETA");
    EXPECT_FALSE(tables::CND_SEL(&code, &line1, &line2));
    EXPECT_EQ(picks.titles.size(), 1);
    EXPECT_EQ(code, QStringLiteral("ZETA"));
}

TEST_F(TransportTest, ListPrintOfTheCarriers) {
    // Installed before the list opens so that F6 prints into the recorder.
    print::RecordingPrinterSystem printers;
    printers.install();
    addRow("VET", 3, QStringLiteral("ALFA LOGISTICA"), QStringLiteral("MILANO"));
    addRow("VET", 7, QStringLiteral("ZETA TRASPORTI"), QStringLiteral("VIA ROMA 1"));
    auto list = chooseMenuItem("Tabella Vettori");
    ASSERT_TRUE(list);
    // Moves to code 7 so the test can check that printing restores the list's position.
    list->grid().goDown();
    // F6 prints the list; the tooltip shows F5 as the preview.
    EXPECT_TRUE(list->key(Qt::Key_F6));
    std::vector<rt::RecordedPage> pages = printers.printedPages();
    ASSERT_EQ(pages.size(), 1u);
    const rt::RecordedPage& page = pages.front();
    for (const char* text : {"ARCHIVIO VETTORI", "Data: ", "Codice", "Vettore",
                             "ALFA LOGISTICA MILANO", "ZETA TRASPORTI VIA ROMA 1", "Pag.   1"})
        EXPECT_TRUE(page.findTextContaining(QString::fromUtf8(text))) << text << "\n"
                                                                      << page.dump().toStdString();
    // Afterwards the list is back on its row.
    EXPECT_EQ(cellOf(list->grid(), 0), QStringLiteral("7"));
}

// Two workstations add carriers at once: every row arrives whole, each code once.
TEST_F(TransportTest, TwoProcessesAddRowsAtOnce) {
    constexpr int kEach = 30;
    const tables::TransportMember& m = member("VET");
    // Runs the lambda in two children at once and collects their results as statuses: 1 if the
    // table did not open, 2 if a save was refused.
    std::vector<int> statuses = test::runAtOnce(2, [&m](int child) {
        data::Table t(QString::fromLatin1(m.table));
        if (!t) return 1;
        auto context = std::make_shared<lists::XBRW_CTX>();
        context->alias = t.alias();
        context->prefix = m.brwPrefix();
        context->singular = QStringLiteral("Vettore");
        for (int i = 0; i < kEach; ++i) {
            tables::TransportBuffer b = m.module.blank();
            // Child 0 writes codes 100..129 and child 1 writes 200..229. The ranges never overlap,
            // so no save should meet a taken code.
            b.code = 100 * (child + 1) + i;
            b.line1 = QStringLiteral("VETTORE %1").arg(b.code);
            b.line2 = QStringLiteral("SEDE");
            if (!lists::BRW_REG(lists::RecordMode::New, context, m.module.writer(b))) return 2;
        }
        return 0;
    });
    EXPECT_EQ(statuses, (std::vector<int>{0, 0}));
    data::Table t(QString::fromLatin1(m.table));
    t->selectTag(1);
    int rows = 0, last = 0;
    // Walks tag 1, the code order. Strictly rising codes show that each code is present once, and
    // the row count shows that none was lost.
    for (t->goTop(); !t->eof(); t->skip(1), ++rows) {
        const int code = static_cast<int>(t->get("CODVET").number().toInt());
        EXPECT_GT(code, last);
        EXPECT_EQ(rt::rtrim(t->get("DESVET1").text()), QStringLiteral("VETTORE %1").arg(code));
        last = code;
    }
    EXPECT_EQ(rows, 2 * kEach);
}

}  // namespace
