/*
 * Tests of the invoice screens: the list of a series, the opening row and button bar, the search,
 * the series chooser, the proposed number, a new invoice, and the view-only form. Each test seeds
 * the invoice, series, item and customer tables through the fixture's helpers. It queues handlers
 * for the forms and pick lists it expects to open, then calls a screen directly or through the
 * function registry. It then checks the grid cells, window titles, buttons and message boxes that
 * result. Handlers must be queued before the call that opens their window, since the call only
 * returns once the window has closed.
 */
#include <gtest/gtest.h>

#include "config/Settings.h"
#include "data/Drivers.h"
#include "data/Table.h"
#include "lists/Brw.h"
#include "lists/ListFixture.h"
#include "parties/Customers.h"
#include "parties/Items.h"
#include "parties/PartiesModule.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "sales/SalesModule.h"
#include "sales/invoices/InvoiceScreens.h"
#include "tables/Series.h"
#include "tables/TablesModule.h"

namespace {

using test::allRows;
using test::cellOf;

// Fixture on the shared list test base, whose frame, ui, forms and picks members are used
// throughout. Each add helper appends one row, commits it and unlocks it, so the screens opened
// afterwards read a committed, unlocked table. today is taken once per test, so the dates written
// into rows and the dates checked in the forms agree.
class InvoiceScreensTest : public test::ListTest {
  protected:
    void SetUp() override {
        ListTest::SetUp();
        // The code and amount pictures are set before any list is built, since the list's amount
        // column is compared against rt::transform with PC_IMP.
        rt::PC_COD = QStringLiteral("@E 999,999");
        rt::PC_IMP = QStringLiteral("@E 99,999,999.99");
        // Registrations are cleared and redone for every test, so functions one test unregisters
        // or replaces, such as FAT_PRINT, are back for the next. GEN_DBF runs after the three
        // modules have registered, and the ui log is emptied last, so only the test's own boxes
        // are counted.
        data::clearRegistrations();
        parties::registerParties();
        tables::registerTables();
        sales::registerSales();
        data::GEN_DBF();
        ui.clear();
    }

    // The total is the number times 100, so invoice 8 totals 800, the figure the list test expects
    // in its amount column. The letter is stored as given, so an empty letter and a single space
    // are both possible. The customer code defaults to 1.
    void addInvoice(int number, const char* letter, const char* customer, rt::Date date,
                    int code = 1) {
        data::Table t(sales::kInvoiceTable);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->append());
        t->put("FATNUM", number);
        t->put("FATLET", QString::fromLatin1(letter));
        t->put("FATDEL", rt::Value(date));
        t->put("DESCLI", QString::fromLatin1(customer));
        t->put("CODCLI", code);
        t->put("TOTFAT", rt::Value(rt::Decimal::fromInt(number * 100)));
        t->commit();
        t->unlock();
    }
    // Adds a series of document type F. next goes into INIDOC, the number the series proposes:
    // code 1 with next 10 and letter A gives invoice 10/A.
    void addSeries(int code, const char* letter, int next, const char* description) {
        data::Table t(tables::kSeriesTable);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->append());
        t->put("TIPDOC", QStringLiteral("F"));
        t->put("CODDOC", code);
        t->put("DESDOC", QString::fromLatin1(description));
        t->put("INIDOC", next);
        t->put("LETDOC", QString::fromLatin1(letter));
        t->commit();
        t->unlock();
    }
    // The code doubles as the description. kind goes into TIPART, which the C_EMI settings map to
    // a series in the numbering test.
    void addItem(const char* code, const char* kind) {
        data::Table t(parties::kItemTable);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->append());
        t->put("CODART", QString::fromLatin1(code));
        t->put("DESART", QString::fromLatin1(code));
        t->put("TIPART", QString::fromLatin1(kind));
        t->commit();
        t->unlock();
    }
    // Only the named values are overwritten on the stored settings before saving, so settings
    // written earlier in the same test remain.
    void settings(std::vector<std::pair<const char*, rt::Value>> values) {
        config::Settings s = config::Settings::read();
        for (const auto& [name, v] : values) s.set(QString::fromLatin1(name), v);
        s.save();
    }
    // static_pointer_cast does no check, so the list's context must really be a BRW_CTX for the
    // sales and lists functions that take this pointer.
    static lists::BrwContext brw(const std::shared_ptr<lists::ListScreen>& list) {
        return std::static_pointer_cast<lists::BRW_CTX>(list->context());
    }
    // The numbers of the rows the list shows, from its first.
    static QStringList numbers(const std::shared_ptr<lists::ListScreen>& list) {
        // Column 1 holds the number, followed by a slash and the letter when the invoice has one,
        // as in 3/B.
        return allRows(list->grid(), 1);
    }
    // The captions of the buttons under the pages, by which the dialog is left.
    static QStringList bottomButtons(test::FormSession& s) {
        QStringList out;
        for (const rt::FormButton& b : s.form().buttons)
            if (b.page < 0) out << b.caption;
        return out;
    }

    rt::Date today = rt::Date::today();
};

TEST_F(InvoiceScreensTest, TheListOfASeriesShowsItsLetterOnly) {
    addInvoice(1, "A", "ROSSI", today);
    addInvoice(2, "", "VERDI", today);
    addInvoice(3, "B", "BIANCHI", today);
    addInvoice(4, " ", "NERI", today);
    struct Case {
        rt::Value code;
        const char* description;
        const char* letter;
        const char* title;
        QStringList shown;
    };
    // An empty code and code -999 both list every invoice, with the highest number first and no
    // suffix on the title. Series 1 matches "A " after trimming, so only 1/A shows. Series 2 has a
    // blank letter, so it shows 4 and 2, whose letters are a space and empty. The title adds the
    // description trimmed, so " Serie A " gives "SCHEDA FATTURE - Serie A".
    const Case cases[] = {
        {rt::Value(), "", "", "SCHEDA FATTURE", {"4", "3/B", "2", "1/A"}},
        {rt::Value(-999), "TUTTE LE FATTURE", "", "SCHEDA FATTURE", {"4", "3/B", "2", "1/A"}},
        {rt::Value(1), " Serie A ", "A ", "SCHEDA FATTURE - Serie A", {"1/A"}},
        // A series without a letter shows the invoices without one.
        {rt::Value(2), "Senza lettera", "  ", "SCHEDA FATTURE - Senza lettera", {"4", "2"}},
    };
    // Each case closes its list before the next call opens another.
    for (const Case& c : cases) {
        sales::FAT2_BRW(c.code, QString::fromLatin1(c.description), QString::fromLatin1(c.letter));
        auto list = frame.lastList();
        ASSERT_TRUE(list);
        EXPECT_EQ(list->windowTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(numbers(list), c.shown) << c.title;
        list->closeWindow();
    }
}

TEST_F(InvoiceScreensTest, TheListOpensOnTodaysLatestInvoiceWithItsBar) {
    // Dates straddle today: 5 and 6 fall before it, 9 falls after it. The grid still starts with
    // 9, but the cursor lands on 6.
    addInvoice(5, "A", "ROSSI", today.addDays(-3));
    addInvoice(6, "A", "VERDI", today.addDays(-1));
    addInvoice(9, "A", "NERI", today.addDays(2));
    sales::FAT2_BRW();
    auto list = frame.lastList();
    ASSERT_TRUE(list);
    // None today: the latest before it.
    EXPECT_EQ(cellOf(list->grid(), 1), "6/A");
    EXPECT_EQ(numbers(list), (QStringList{"9/A", "6/A", "5/A"}));
    list->closeWindow();

    // With two invoices dated today, the cursor goes to the higher number, 8. Its amount cell
    // shows 8 × 100 = 800 in the PC_IMP picture, trimmed.
    addInvoice(7, "", "BIANCHI", today);
    addInvoice(8, "", "GIALLI", today);
    sales::FAT2_BRW();
    list = frame.lastList();
    EXPECT_EQ(cellOf(list->grid(), 1), "8");
    EXPECT_EQ(cellOf(list->grid(), 3), "GIALLI");
    EXPECT_EQ(cellOf(list->grid(), 2), rt::transform(rt::Value(800), rt::PC_IMP).trimmed());

    QStringList captions, tips;
    // The first five tooltips carry keys F1 to F5, and the two print buttons carry none.
    for (const lists::ListButton& b : list->buttons()) {
        captions << b.caption;
        tips << b.tooltip;
    }
    EXPECT_EQ(captions, (QStringList{"Nuovo", "Modifica", "Cancella", "Mostra", "Elenco", "Stampa",
                                     "Stampa DAS"}));
    EXPECT_EQ(tips,
              (QStringList{"[F1] Nuovo Fattura", "[F2] Modifica Fattura", "[F3] Cancella Fattura",
                           "[F4] Mostra Fattura", "[F5] Anteprima Stampa Elenco Fatture",
                           "Stampa Fattura", "Stampa DAS"}));
    // No key runs the two print buttons: the popup offers them after the list's own items.
    QStringList popup;
    // The popup ends with a separator, shown as an empty text, followed by the two print items.
    for (const lists::MenuItem& m : list->popup()) popup << m.text;
    ASSERT_GE(popup.size(), 3);
    EXPECT_EQ(popup.mid(popup.size() - 3), (QStringList{"", "Stampa Fattura", "Stampa DAS"}));
    // Without the printing of documents in the build, the print buttons say so.
    rt::unregisterFunction("FAT_PRINT");
    rt::unregisterFunction("DAS_PRINT");
    ui.clear();
    EXPECT_TRUE(list->press(6));
    ui.answer(true);
    EXPECT_TRUE(list->press(7));
    const QStringList alerts = ui.texts(QStringLiteral("alert"));
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_TRUE(alerts[0].contains("FAT_PRINT"));
    EXPECT_TRUE(alerts[1].contains("DAS_PRINT"));
    EXPECT_EQ(ui.texts(QStringLiteral("yesno")), QStringList{"Stampare DAS ?"});

    // With it, the current invoice's table and the preview flag are handed over.
    rt::Args got;
    // The stub records its arguments and returns true. The first argument must be the list table's
    // alias and the second true, the preview flag.
    rt::registerFunction("FAT_PRINT", [&got](const rt::Args& a) {
        got = a;
        return rt::Value(true);
    });
    EXPECT_TRUE(list->press(6));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].text(), list->context()->alias);
    EXPECT_TRUE(got[1].logical());
    // Asked without the flag, the invoice print asks first; No prints nothing.
    got.clear();
    ui.answer(false);
    // FAT_GUI is called directly with the list's browse context and no flag. FAT_PRINT is
    // unregistered at the end, so no later call reaches the lambda, which holds a reference to the
    // local got.
    sales::FAT_GUI(brw(list), std::nullopt);
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(ui.shown("Stampare Fattura ?"));
    rt::unregisterFunction("FAT_PRINT");
}

TEST_F(InvoiceScreensTest, SearchByNumberAndByName) {
    // The dates put the rows in the order 120, 12, 3, 13. Typed digits search by number, and typed
    // letters search by name regardless of case, as "rossi" finding ROSSI shows.
    addInvoice(120, "", "BIANCHI", today.addDays(-5));
    addInvoice(12, "", "VERDI", today.addDays(-4));
    addInvoice(3, "", "ROSSI", today.addDays(-3));
    addInvoice(13, "", "ROSSINI", today.addDays(-2));
    sales::FAT2_BRW();
    auto list = frame.lastList();
    ASSERT_TRUE(list);
    struct Case {
        const char* typed;
        const char* number;
        const char* name;
    };
    const Case cases[] = {
        {"12", "12", "VERDI"},    // number order: 12 before 120
        {"rossi", "3", "ROSSI"},  // the first name at or after it
        {"ROSSIN", "13", "ROSSINI"}, {"ROSSO", "12", "VERDI"},
        {"ZETA", "12", "VERDI"},    // past the last name: the last row
        {"999", "120", "BIANCHI"},  // past the last number: the last row
    };
    for (const Case& c : cases) {
        // The handler is queued before brwSearch opens the search dialog. Field 0 takes the typed
        // text, and &CERCA moves the list's cursor, which the two cell checks read.
        forms.then([&c](test::FormSession& s) {
            EXPECT_EQ(s.form().title, QStringLiteral("Ricerca Fatture"));
            s.type(0, QString::fromLatin1(c.typed));
            s.press(QStringLiteral("&CERCA"));
        });
        EXPECT_TRUE(lists::brwSearch(brw(list)));
        EXPECT_EQ(cellOf(list->grid(), 1), c.number) << c.typed;
        EXPECT_EQ(cellOf(list->grid(), 3), c.name) << c.typed;
    }
}

TEST_F(InvoiceScreensTest, TheSeriesChooserOpensTheListOfTheChosenSeries) {
    addSeries(1, "A", 10, "SERIE AGRICOLO");
    addSeries(2, "", 20, "SERIE BASE");
    addInvoice(1, "A", "ROSSI", today);
    addInvoice(2, "", "VERDI", today);
    // Two series give three choices, with the all-invoices entry first.
    const std::vector<sales::SeriesChoice> choices = sales::invoiceSeriesChoices();
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0].description, QStringLiteral("TUTTE LE FATTURE"));
    EXPECT_EQ(choices[1].description, QStringLiteral("SERIE AGRICOLO"));
    EXPECT_EQ(choices[2].description, QStringLiteral("SERIE BASE"));

    // With C_ELEFAT set, FAT_BRW opens the chooser. Picking SERIE BASE, a series without a letter,
    // titles the list with that description and shows only invoice 2.
    settings({{"C_ELEFAT", rt::Value(true)}});
    forms.then([](test::FormSession& s) {
        EXPECT_EQ(s.form().title, QStringLiteral("Seleziona Numerazione Fattura"));
        s.set(s.field(QStringLiteral("EMITTENTE")), rt::Value(QStringLiteral("SERIE BASE")));
        s.press(QStringLiteral("&CONFERMA"));
    });
    EXPECT_TRUE(rt::callFunction("FAT_BRW").logical());
    auto list = frame.lastList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("SCHEDA FATTURE - SERIE BASE"));
    EXPECT_EQ(numbers(list), QStringList{"2"});
    // "&ESCI" opens nothing.
    const std::size_t windows = frame.children.size();
    forms.then([](test::FormSession& s) { s.press(QStringLiteral("&ESCI")); });
    EXPECT_TRUE(sales::FAT_BRW());
    EXPECT_EQ(frame.children.size(), windows);
}

TEST_F(InvoiceScreensTest, TheProposedNumberFollowsTheFirstItemUntilASeriesIsPicked) {
    addSeries(1, "A", 10, "AGRICOLO");
    addSeries(2, "C", 20, "AUTOTRAZIONE");
    addItem("GASOLIO", "C");
    addItem("AGRI", "A");
    // Item kind A maps through C_EMIA to series 1 (10/A), and kind C maps through C_EMIC to series
    // 2 (20/C), as the checks below trace.
    settings({{"C_EMIA", rt::Value(1)},
              {"C_EMIC", rt::Value(2)},
              {"C_EMIO", rt::Value(0)},
              {"C_EMIZ", rt::Value(0)}});
    // Proposed without rows, the blank buffer gets 10.
    sales::InvoiceBuffer b = sales::invoiceModule().blank();
    sales::proposeInvoiceNumber(b);
    EXPECT_EQ(b.AFATNUM, 10);
    sales::MOV_X rows;
    sales::appendBlankRows(rows, 3);
    auto shown = [&b] { return QString::number(b.AFATNUM) + "/" + rt::alltrim(b.AFATLET); };
    using lists::RecordMode;

    rows[0].CODART = QStringLiteral("GASOLIO");
    sales::FAT_NUM(RecordMode::New, rows, b, false);  // C_PRINT off: nothing moves
    EXPECT_EQ(shown(), "10/A");
    // With the flag on, a first row of GASOLIO, kind C, moves a new invoice to series 2: 20/C.
    sales::FAT_NUM(RecordMode::New, rows, b, true);
    EXPECT_EQ(shown(), "20/C");
    sales::FAT_NUM(RecordMode::Modify, rows, b, true);  // a stored invoice keeps its number
    rows[0].CODART = QStringLiteral("AGRI");
    // Under Modify, switching the row to AGRI keeps 20/C. Under New it goes back to 10/A.
    sales::FAT_NUM(RecordMode::Modify, rows, b, true);
    EXPECT_EQ(shown(), "20/C");
    sales::FAT_NUM(RecordMode::New, rows, b, true);
    EXPECT_EQ(shown(), "10/A");

    // A series picked by hand stands whatever the rows hold.
    picks.then([](lists::PickList& p) {
        p.grid().model().goTop();
        p.grid().skip(1);
        p.key(Qt::Key_Return);
    });
    EXPECT_TRUE(sales::FAT_CAMBIO(b));
    EXPECT_EQ(shown(), "20/C");
    EXPECT_GT(b.AEMIREC, 0);
    rows[0].CODART = QStringLiteral("AGRI");
    sales::FAT_NUM(RecordMode::New, rows, b, true);
    EXPECT_EQ(shown(), "20/C");
    // Nothing was taken from the series.
    sales::InvoiceBuffer again = sales::invoiceModule().blank();
    // A fresh buffer proposed from the same AGRI rows gets 10 again: series 1's stored next number
    // is unchanged.
    sales::proposeInvoiceNumber(again, &rows);
    EXPECT_EQ(again.AFATNUM, 10);
}

TEST_F(InvoiceScreensTest, ANewInvoiceTakesTheCustomerAndTheSettings) {
    addSeries(1, "A", 10, "AGRICOLO");
    {
        // Customer 5 carries a destination in DES1, which the form shows as the place of delivery.
        data::Table t(parties::kCustomerTable);
        ASSERT_TRUE(t->append());
        t->put("CODCLI", 5);
        t->put("CODITTA", QStringLiteral("D01"));
        t->put("DESCLI", QStringLiteral("ROSSI SRL"));
        t->put("VIA", QStringLiteral("VIA ROMA 1"));
        t->put("CITTA", QStringLiteral("PARMA"));
        t->put("DES1", QStringLiteral("CANTIERE"));
        t->commit();
        t->unlock();
    }
    settings({{"C_MEZZO", rt::Value(QStringLiteral("V"))},
              {"C_FIRMA", rt::Value(QStringLiteral("MARIO BIANCHI"))},
              {"C_RITIMP", rt::Value(80)}});
    // No customer chosen: no dialog.
    picks.then([](lists::PickList& l) { l.closeWindow(); });
    EXPECT_FALSE(rt::callFunction("FAT_GET", {rt::Value(1)}).logical());
    EXPECT_TRUE(forms.titles().isEmpty());

    picks.then([](lists::PickList& l) { l.choose(); });
    // The form shows series 1's next number and letter, today's date, the customer's name and
    // destination, the signer from C_FIRMA, and today as the transport date.
    forms.then([this](test::FormSession& s) {
        EXPECT_EQ(s.shown("FATTURA").trimmed(), "10");
        EXPECT_EQ(s.shown("/").trimmed(), "A");
        EXPECT_EQ(s.shown("DEL"), today.toDisplay());
        EXPECT_EQ(s.shown("NCL1").trimmed(), "ROSSI SRL");
        EXPECT_EQ(s.shown("Luogo di Destinazione").trimmed(), "CANTIERE");
        EXPECT_EQ(s.shown("Nome del Firmatario").trimmed(), "MARIO BIANCHI");
        EXPECT_EQ(s.shown("Data Trasporto"), today.toDisplay());
        EXPECT_EQ(bottomButtons(s), (QStringList{"&SALVA", "&ESCI", "&CLIENTE"}));
        // The carrier's lines are open while the transport is by carrier.
        const int means = s.field("Trasporto a mezzo");
        const int carrier = s.field("Dati Vettore");
        EXPECT_TRUE(s.enabled(carrier));
        // C_MEZZO set to V leaves the carrier's lines open at first. An X in the means field is
        // refused on leaving with exactly one alert, and M closes the carrier's lines.
        EXPECT_TRUE(s.type(means, "X"));
        EXPECT_EQ(s.leave(), rt::Form::Leave::Invalid);
        EXPECT_EQ(ui.texts("alert").size(), 1);
        EXPECT_TRUE(s.type(means, "M"));
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        EXPECT_FALSE(s.enabled(carrier));
        // Leaving unsaved work asks, No preselected; No stays.
        ui.answer(false);
        s.press("&ESCI");
        EXPECT_TRUE(s.isOpen());
        ui.answer(true);
        s.press("&ESCI");
        EXPECT_FALSE(s.isOpen());
    });
    // The last box is the Yes that closed the form. A pending count of 0 shows the queued handler
    // was used.
    EXPECT_TRUE(rt::callFunction("FAT_GET", {rt::Value(1)}).logical());
    EXPECT_EQ(forms.titles(), QStringList{"Nuovo Fattura"});
    ASSERT_EQ(ui.boxes().back().kind, "yesno");
    EXPECT_EQ(ui.boxes().back().text, "Uscire dalla Fattura ?");
    EXPECT_EQ(ui.boxes().back().title, "QUILMAR");
    EXPECT_EQ(forms.pending(), 0);

    // Saved from the list: the number is taken, the dialog closes without asking and the list
    // shows the new invoice.
    sales::FAT2_BRW();
    auto list = frame.lastList();
    ASSERT_TRUE(list);
    ui.clear();
    picks.then([](lists::PickList& l) { l.choose(); });
    forms.then([](test::FormSession& s) {
        s.press("&SALVA");
        EXPECT_FALSE(s.isOpen());
    });
    // Buttons are counted from 1, so 1 is Nuovo. The queued pick chooses the customer and the form
    // saves.
    EXPECT_TRUE(list->press(1));
    EXPECT_FALSE(ui.shown("Uscire dalla Fattura ?"));
    EXPECT_TRUE(ui.shown("FATTURA SALVATA !"));
    EXPECT_EQ(numbers(list), QStringList{"10/A"});
    EXPECT_EQ(cellOf(list->grid(), 3), "ROSSI SRL");
    // EMI_PRG for F now reports 11, since the save took number 10 from series 1.
    EXPECT_EQ(tables::EMI_PRG("F").value().number, 11);
}

// An operator who may only view: the stored invoice opens in view mode, whose only button is
// "&ESCI"; the DAS page stays editable.
TEST_F(InvoiceScreensTest, AViewOnlyOperatorGetsTheInvoiceToLookAt) {
    addInvoice(7, "B", "VERDI", today);
    {
        // The first row gets a DAS number and type I, which the form shows as kImmediateLabel.
        data::Table t(sales::kInvoiceTable);
        t->goTop();
        ASSERT_TRUE(t->lock());
        t->put("DASNUM", QStringLiteral("D123"));
        t->put("TIPOFAT", QStringLiteral("I"));
        t->commit();
        t->unlock();
    }
    // Operator code 3 with level 0 makes Modifica open the stored invoice with only &ESCI. These
    // are runtime globals, so they are set back after the check.
    rt::PRG_CDOP = 3;
    rt::PRG_LVOP = 0;
    sales::FAT2_BRW();
    auto list = frame.lastList();
    ASSERT_TRUE(list);
    forms.then([](test::FormSession& s) {
        EXPECT_EQ(bottomButtons(s), QStringList{"&ESCI"});
        EXPECT_EQ(s.shown("DAS N.").trimmed(), "D123");
        EXPECT_EQ(s.shown("FATTURA").trimmed(), "7");
        EXPECT_EQ(s.form().fields[s.field("TIPO FATTURA")].value.get().text(),
                  sales::kImmediateLabel);
        EXPECT_TRUE(s.enabled(s.field("DAS N.")));
        EXPECT_FALSE(s.enabled(s.field("Causale Trasporto")));
        EXPECT_FALSE(s.enabled(s.field("Modalità di Pagamento")));
    });
    EXPECT_TRUE(list->press(2));
    EXPECT_EQ(forms.titles(), QStringList{"Modifica Fattura"});
    rt::PRG_CDOP = 0;
    rt::PRG_LVOP = 9;
}

}  // namespace
