// The credit-note screens over the tables: a new note picked, typed on the grid and saved from
// the list, the list with its columns, print button and totals, a change and a view-only
// operator.
#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>

#include "data/Drivers.h"
#include "data/Table.h"
#include "lists/Brw.h"
#include "lists/ListFixture.h"
#include "parties/Customers.h"
#include "parties/PartiesModule.h"
#include "print/PrintFixture.h"
#include "print/PrinterSystem.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "sales/SalesModule.h"
#include "sales/notes/CreditNoteScreens.h"
#include "tables/Series.h"
#include "tables/TablesModule.h"
#include "tables/Vat.h"

using rt::operator""_dec;

namespace {

using test::allRows;
using test::cellOf;

// Fixture for the credit-note screens: SetUp registers the parties, tables and sales modules,
// builds their tables, then seeds one customer, one series and one VAT rate before any list opens;
// TearDown puts the shared VAT table back.
class CreditNoteScreensTest : public test::ListTest {
  protected:
    void SetUp() override {
        ListTest::SetUp();
        // The "@E" pictures show amounts with a decimal comma and dot thousands, which is why the
        // totals below read "122,00" and "1.264,76".
        rt::PC_COD = QStringLiteral("@E 999,999");
        rt::PC_IMP = QStringLiteral("@E 99,999,999.99");
        // Registrations are cleared and redone so each test starts from the same three modules;
        // GEN_DBF runs after them, and the rows are appended only after GEN_DBF.
        data::clearRegistrations();
        parties::registerParties();
        tables::registerTables();
        sales::registerSales();
        data::GEN_DBF();
        appendTo(parties::kCustomerTable, {{"CODCLI", 1}, {"DESCLI", "ROSSI SRL"}});
        // Series "N" starts at number 5 with letter "C", so the first new note shows 5/C and, once
        // it is saved, EMI_PRG reports 6.
        appendTo(tables::kSeriesTable,
                 {{"TIPDOC", "N"}, {"CODDOC", 1}, {"INIDOC", 5}, {"LETDOC", "C"}});
        appendTo(tables::kVatTable, {{"CODIVA", 22}, {"ALIQUOTA", 22}, {"DESIVA", "IVA 22%"}});
        // IVA_PUB is global state the screens read; it is replaced by the single 22 % rate here
        // and restored in TearDown.
        savedVat = tables::IVA_PUB;
        tables::IVA_PUB = {{22, "22"_dec, "IVA 22%", ""}};
        // Stands in for the note print: it records "anteprima" when the second argument is a true
        // logical and "stampante" otherwise, and reports success.
        rt::registerFunction("NOT_PRINT", [this](const rt::Args& a) {
            printed << (a.size() > 1 && a[1].logical() ? "anteprima" : "stampante");
            return rt::Value(true);
        });
        // Messages left over from setup are dropped so each test sees only its own.
        ui.clear();
    }
    void TearDown() override {
        tables::IVA_PUB = savedVat;
        ListTest::TearDown();
    }
    void appendTo(const QString& table, std::vector<std::pair<const char*, rt::Value>> values) {
        data::Table t(table);
        // A failed ASSERT here leaves only this helper; the calling test carries on.
        ASSERT_TRUE(t && t->append());
        for (const auto& [name, v] : values) t->put(QString::fromLatin1(name), v);
        // The row is committed and its lock released before the screens open.
        t->commit();
        t->unlock();
    }
    static QStringList bottomButtons(test::FormSession& s) {
        // Collects, in form order, the captions of the buttons whose page is negative, the ones
        // outside every folder page.
        QStringList out;
        for (const rt::FormButton& b : s.form().buttons)
            if (b.page < 0) out << b.caption;
        return out;
    }
    // A key in the note's grid, as the view hands it over.
    static bool key(test::FormSession& s, int k, const QString& text = {}) {
        return s.form().grids.at(0).onKey(k, text);
    }
    static void typeCell(test::FormSession& s, const QString& text) {
        // Key code 0 carries the typed text into the current cell; Return then confirms it, which
        // is how the first test walks across a row.
        key(s, 0, text);
        key(s, Qt::Key_Return);
    }

    std::vector<tables::VatEntry> savedVat;
    QStringList printed;
};

TEST_F(CreditNoteScreensTest, ANewNoteIsTypedOnTheGridAndSavedFromTheList) {
    ASSERT_TRUE(sales::NOT_BRW());
    auto list = frame.lastList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle(), "NOTE CREDITO");
    QStringList captions;
    for (const lists::ListButton& b : list->buttons()) captions << b.caption;
    // press() counts these buttons from 1: 1 is "Nuovo", 2 "Modifica", 5 "Elenco", 6 "Stampa".
    EXPECT_EQ(captions,
              (QStringList{"Nuovo", "Modifica", "Cancella", "Mostra", "Elenco", "Stampa"}));

    // No customer chosen: no dialog.
    picks.then([](lists::PickList& l) { l.closeWindow(); });
    // Closing the customer pick makes NOT_GET return false before any form is built.
    EXPECT_FALSE(rt::callFunction("NOT_GET", {rt::Value(1)}).logical());
    EXPECT_TRUE(forms.titles().isEmpty());

    // Handlers queued with then() run when the next pick list or form opens, so they are queued
    // before the call that opens it.
    picks.then([](lists::PickList& l) { l.choose(); });
    forms.then([this](test::FormSession& s) {
        EXPECT_EQ(s.shown("NOTA CRED.").trimmed(), "5");
        EXPECT_EQ(s.shown("/").trimmed(), "C");
        EXPECT_EQ(s.shown("DEL"), rt::Date::today().toDisplay());
        EXPECT_EQ(s.shown("NCL1").trimmed(), "ROSSI SRL");
        EXPECT_EQ(bottomButtons(s), (QStringList{"&SALVA", "&ESCI", "&CLIENTE"}));
        // The grid, scroll bar and last column included, ends inside its folder page.
        const rt::Form& form = s.form();
        const rt::FormGrid& grid = form.grids.at(0);
        // The grid's right edge in pixels, its column times kFormColumnPixels plus its width, must
        // not pass the folder's width in the same unit.
        EXPECT_LE(grid.col * rt::kFormColumnPixels + grid.width,
                  (form.folder.right - form.folder.left) * rt::kFormColumnPixels);
        // A free-text row: Right to the description, Enter, then VAT, quantity and price.
        key(s, Qt::Key_Right);
        key(s, Qt::Key_Return);
        typeCell(s, "RESO MERCE");
        typeCell(s, "22");
        typeCell(s, "2");
        typeCell(s, "50");
        // Escape leaves the grid edit before the totals are read.
        key(s, Qt::Key_Escape);
        // Trace: quantity 2 at price 50 is a taxable 100,00; 22 % of that is 22,00; the note
        // totals 122,00.
        EXPECT_EQ(s.shown("IMPONIBILE").trimmed(), "100,00");
        EXPECT_EQ(s.shown("IMPOSTA").trimmed(), "22,00");
        EXPECT_EQ(s.shown("TOTALE NOTA CRED.").trimmed(), "122,00");
        s.press("&SALVA");
        EXPECT_FALSE(s.isOpen());
    });
    // Press 1 runs the queued pick and then the queued form, whose handler saves and closes it
    // before press returns.
    EXPECT_TRUE(list->press(1));
    EXPECT_EQ(forms.titles(), QStringList{"Nuovo Nota Credito"});
    EXPECT_TRUE(ui.shown("NOTA CREDITO SALVATA !"));
    // A saved note closes without the exit question.
    EXPECT_FALSE(ui.shown("Uscire dalla Nota Credito ?"));
    EXPECT_EQ(allRows(list->grid(), 1), QStringList{"5/C"});
    EXPECT_EQ(cellOf(list->grid(), 2).trimmed(), "122,00");
    EXPECT_EQ(cellOf(list->grid(), 3).trimmed(), "ROSSI SRL");
    EXPECT_EQ(tables::EMI_PRG("N").value().number, 6);

    // The print button sends the note to the preview without a question.
    EXPECT_TRUE(list->press(6));
    // The stub records that the list's print button passes the preview flag as true.
    EXPECT_EQ(printed, QStringList{"anteprima"});

    // Changed: the stored totals show until the grid is touched; "&AGGIORNA" saves.
    ui.clear();
    forms.then([](test::FormSession& s) {
        EXPECT_EQ(s.shown("TOTALE NOTA CRED.").trimmed(), "122,00");
        EXPECT_EQ(bottomButtons(s), (QStringList{"&AGGIORNA", "&ESCI", "&CLIENTE"}));
        key(s, Qt::Key_Delete);  // the row goes after the question
        EXPECT_EQ(s.shown("TOTALE NOTA CRED.").trimmed(), "0,00");
        s.press("&AGGIORNA");
    });
    // The answer is queued before the press because "Cancellare Rigo ?" is asked while the form
    // handler runs.
    ui.answer(true);
    EXPECT_TRUE(list->press(2));
    EXPECT_TRUE(ui.shown("Cancellare Rigo ?"));
    EXPECT_TRUE(ui.shown("NOTA CREDITO AGGIORNATA !"));
    // The list shows the total stored by the update, now 0,00.
    EXPECT_EQ(cellOf(list->grid(), 2).trimmed(), "0,00");
}

// An operator who may only view: the note opens with "&ESCI" alone and its grid edits nothing.
TEST_F(CreditNoteScreensTest, AViewOnlyOperatorGetsTheNoteToLookAt) {
    // The stored header total agrees with its one line: 50 at 22 % is 61,00, the figure the form
    // shows before and after the keys.
    appendTo(sales::kCreditNoteTable, {{"NOTNUM", 3},
                                       {"NOTLET", "C"},
                                       {"NOTDEL", rt::Value(rt::Date::fromYmd(2026, 2, 1))},
                                       {"CODCLI", 1},
                                       {"DESCLI", "ROSSI SRL"},
                                       {"TOTNOT", rt::Value("61"_dec)}});
    appendTo(sales::kCreditNoteLineTable, {{"NOTNUM", 3},
                                           {"NOTLET", "C"},
                                           {"NOTDEL", rt::Value(rt::Date::fromYmd(2026, 2, 1))},
                                           {"CODCLI", 1},
                                           {"DESART", "RESO"},
                                           {"IMP", rt::Value("50"_dec)},
                                           {"CODIVA", 22}});
    // These operator values make the view-only case; the test sets them to 0 and 9 at its end.
    rt::PRG_CDOP = 3;
    rt::PRG_LVOP = 0;
    ASSERT_TRUE(sales::NOT_BRW());
    auto list = frame.lastList();
    ASSERT_TRUE(list);
    forms.then([](test::FormSession& s) {
        EXPECT_EQ(bottomButtons(s), QStringList{"&ESCI"});
        EXPECT_EQ(s.shown("NOTA CRED.").trimmed(), "3");
        EXPECT_EQ(s.shown("TOTALE NOTA CRED.").trimmed(), "61,00");
        EXPECT_FALSE(s.enabled(s.field("Pagamento")));
        // The grid refuses Return and Delete by returning false, and the total stays 61,00.
        EXPECT_FALSE(key(s, Qt::Key_Return));
        EXPECT_FALSE(key(s, Qt::Key_Delete));
        EXPECT_EQ(s.shown("TOTALE NOTA CRED.").trimmed(), "61,00");
    });
    EXPECT_TRUE(list->press(2));
    // "Modifica" opens the form under its change title even for this operator.
    EXPECT_EQ(forms.titles(), QStringList{"Modifica Nota Credito"});
    rt::PRG_CDOP = 0;
    rt::PRG_LVOP = 9;
}

// The list print: every note with its total as stored, cents and all, and their sum.
TEST_F(CreditNoteScreensTest, TheListPrintShowsTheTotalsWithTheirCentsAndSumsThem) {
    // TEMP points at a fresh directory for the list print and is unset at the end of the test.
    QTemporaryDir temp;
    qputenv("TEMP", temp.path().toLocal8Bit());
    // The recording printer system is installed for the print, and the preview records each show
    // and its pages.
    print::RecordingPrinterSystem printers;
    printers.install();
    test::RecordingPreview preview;
    // Sum traced: 10,25 + 20,50 + 1.234,01 = 1.264,76, the figure expected beside "Totale N.C.".
    const char* totals[] = {"10.25", "20.5", "1234.01"};
    for (int i = 0; i < 3; ++i)
        appendTo(sales::kCreditNoteTable,
                 {{"NOTNUM", i + 1},
                  {"NOTLET", "C"},
                  {"NOTDEL", rt::Value(rt::Date::fromYmd(2026, 2, 1 + i))},
                  {"CODCLI", 1},
                  {"DESCLI", "ROSSI SRL"},
                  {"TOTNOT", rt::Value(rt::Decimal::parseOrZero(totals[i]))}});
    ASSERT_TRUE(sales::NOT_BRW());
    auto list = frame.lastList();
    ASSERT_TRUE(list);
    // Button 5, "Elenco", prints the list straight to the preview, once.
    EXPECT_TRUE(list->press(5));
    ASSERT_EQ(preview.shows, 1);
    ASSERT_FALSE(preview.pages.empty());
    const rt::RecordedPage& page = preview.pages.front();
    for (const char* shown : {"10,25", "20,50", "1.234,01", "1.264,76", "N.C. del", "Totale N.C."})
        EXPECT_TRUE(page.findTextContaining(QString::fromLatin1(shown)))
            << shown << "\n"
            << page.dump().toStdString();
    qunsetenv("TEMP");
}

}  // namespace
