#include <random>

#include "accounts/Journal.h"
#include "accounts/LedgerDialog.h"
#include "accounts/LedgerScreens.h"
#include "accounts/OpenItems.h"
#include "tests/accounts/AccountsFixture.h"

namespace test {
namespace {

using accounts::SummaryLine;
using accounts::SummaryRequest;

lists::RegisterPeriod everything() {
    return lists::RegisterPeriod::current();
}

// The rows of an open-items window or picker, as they show.
QStringList shownItems(lists::PickList& p) {
    QStringList out;
    rt::ListModel& m = p.grid().model();
    for (m.goTop(); !m.atEnd();) {
        QStringList cells;
        for (int c = 0; c < m.columnCount(); ++c) cells << m.cell(c).trimmed();
        out << cells.join(QLatin1Char('|'));
        if (m.skip(1) != 1) break;
    }
    return out;
}

class CustomerLedgerTest : public AccountsTest {
  protected:
    void SetUp() override {
        AccountsTest::SetUp();
        addCustomer(7, "ROSSI SPA");
        addCustomer(8, "BIANCHI SRL");
    }

    std::shared_ptr<lists::ListScreen> openCard(int code, const QString& name,
                                                const lists::RegisterPeriod& p = everything()) {
        EXPECT_TRUE(accounts::SCLI2_BRW(code, name, p));
        return frame.lastList();
    }

    // The card's open items as CLI_PAPE shows them.
    QStringList cardItems(lists::ListScreen& card) {
        QStringList rows;
        picks.then([&rows](lists::PickList& p) { rows = shownItems(p); });
        card.press(8);
        return rows;
    }
};

// An invoice of 1000.00 and a receipt of 400.00 entered on its reference from the card: the
// receipt takes the item from the picker, the card's title follows the balance, and the item
// shows 1000.00 owed, 400.00 collected, 600.00 open.
TEST_F(CustomerLedgerTest, ReceiptOnTheInvoicesReferenceLeavesItsBalanceOpen) {
    ASSERT_TRUE(post("F", 12, "A", ymd(2024, 1, 15), 7, "ROSSI SPA", "1000.00"));
    auto card = openCard(7, "ROSSI SPA");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->windowTitle(), "SCHEDA CLIENTE - (7) ROSSI SPA - SALDO 1.000,00");

    QStringList offered;
    picks.then([&offered](lists::PickList& p) {
        offered = shownItems(p);
        p.choose();
    });
    forms.then([](FormSession& s) {
        EXPECT_FALSE(s.enabled(s.field("CLIENTE")));  // the card's customer
        EXPECT_TRUE(s.type("RISCOSSIONE ", "400"));
        s.leave();
        EXPECT_TRUE(s.press("RIFERIMENTO"));
        EXPECT_EQ(s.shown("N.").trimmed(), "12");
        EXPECT_EQ(s.shown("RISCOSSIONE ").trimmed(), "400,00");  // a typed amount is kept
        EXPECT_TRUE(s.press("&SALVA"));
    });
    ASSERT_TRUE(card->press(1));
    EXPECT_EQ(forms.titles().back(), "Nuovo Scheda Cliente");
    EXPECT_EQ(offered,
              QStringList({"Fattura N.        12/A del 15-01-2024|1.000,00|0,00|1.000,00"}));
    EXPECT_TRUE(ui.shown("Scheda Cliente Salvato !"));
    EXPECT_EQ(card->windowTitle(), "SCHEDA CLIENTE - (7) ROSSI SPA - SALDO 600,00");
    EXPECT_EQ(column(*card, 4), QStringList({"F 12/A del 15-01-2024", "F 12/A del 15-01-2024"}));
    EXPECT_EQ(cardItems(*card),
              QStringList({"Fattura N.        12/A del 15-01-2024|1.000,00|400,00|600,00"}));
    EXPECT_EQ(picks.titles.back(), "Partite Aperte - ROSSI SPA");
}

// A receipt without a reference is an item of its own with a negative balance, and the
// summary prints it; a credit note on the invoice's reference joins the invoice's item in
// the card but is a line of its own in the detailed summary.
TEST_F(CustomerLedgerTest, ItemsOfReceiptsAndCreditNotes) {
    ASSERT_TRUE(post("F", 12, "A", ymd(2024, 1, 15), 7, "ROSSI SPA", "1000.00"));
    ASSERT_TRUE(post("N", 12, "A", ymd(2024, 1, 15), 7, "ROSSI SPA", "200.00"));
    ledgerRow(false, {ymd(2024, 2, 1), 7, "ROSSI SPA", "0", "150.00"});

    const std::vector<accounts::OpenItem> items = accounts::openItems(accounts::customerSide(), 7);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(money(items[0].owed), "800.00");
    EXPECT_EQ(items[0].ref.kind, "F");
    EXPECT_EQ(money(items[1].balance()), "-150.00");
    EXPECT_EQ(items[1].ref.number, 0);

    SummaryRequest detail;
    detail.brief = false;
    const std::vector<SummaryLine> lines = accounts::summaryLines(false, detail);
    QStringList shown;
    for (const SummaryLine& l : lines)
        shown << l.kind + QString::number(l.number) + " " + money(l.balance());
    EXPECT_EQ(shown, QStringList({"0 -150.00", "F12 1000.00", "N12 -200.00"}));

    accounts::RCLI2_PA(detail);
    ASSERT_EQ(preview.pages.size(), 1u);
    const rt::RecordedPage& page = preview.pages.front();
    EXPECT_TRUE(page.findTextContaining("-150,00")) << page.dump().toStdString();
    EXPECT_TRUE(page.findTextContaining("N.C. N.")) << page.dump().toStdString();
    EXPECT_TRUE(page.findTextContaining("650,00")) << page.dump().toStdString();  // the total
}

// Settled items leave the summary: nobody open prints a report without lines; the box is
// shown only for a ledger without rows.
TEST_F(CustomerLedgerTest, SummaryOfNobodyOpen) {
    SummaryRequest brief;
    accounts::RCLI2_PA(brief);
    EXPECT_EQ(preview.shows, 0);
    ASSERT_EQ(ui.texts("info").size(), 1);
    EXPECT_TRUE(ui.texts("info").front().endsWith("\nNessuna Partita Aperta !"));
    EXPECT_EQ(ui.boxes().back().title, "Riepilogo Partite Aperte");

    ASSERT_TRUE(post("F", 3, "", ymd(2024, 3, 1), 8, "BIANCHI SRL", "500.00"));
    ledgerRow(false,
              {ymd(2024, 3, 9), 8, "BIANCHI SRL", "0", "500.00", "F", 3, "", ymd(2024, 3, 1)});
    ui.clear();
    accounts::RCLI2_PA(brief);
    EXPECT_TRUE(ui.texts("info").isEmpty());
    ASSERT_EQ(preview.pages.size(), 1u);
    EXPECT_FALSE(preview.pages.front().findTextContaining("BIANCHI"));
}

// A posted row is shown, never changed; a hand row is changed under the save protocol.
TEST_F(CustomerLedgerTest, PostedRowsOpenViewOnly) {
    ASSERT_TRUE(post("F", 5, "A", ymd(2024, 1, 15), 7, "ROSSI SPA", "100.00"));
    accounts::MCLI_BRW();
    auto list = frame.lastList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle(), "MOVIMENTI CLIENTI");
    EXPECT_EQ(list->button(1)->tooltip, "[F1] Nuovo Movimento Cliente");
    EXPECT_EQ(list->button(5)->tooltip, "[F5] Anteprima Stampa Elenco Movimenti Clienti");
    EXPECT_FALSE(list->button(7));
    EXPECT_EQ(list->button(8)->caption, "Partite");
    forms.then([](FormSession& s) {
        EXPECT_EQ(s.buttons(), QStringList({"&ESCI"}));
        EXPECT_FALSE(s.enabled(s.field("CREDITO ")));
    });
    list->press(2);
    EXPECT_EQ(forms.titles().back(), "F 05/A del 15-01-2024");
}

// Hand entry through the movement list: an empty registration date leaves the dialog unsaved,
// an amount past the field is refused with a message, a customer nobody holds opens the pick
// list, and a deleted customer's rows still show the stored name.
TEST_F(CustomerLedgerTest, HandEntryRefusesBadInput) {
    accounts::MCLI_BRW();
    auto list = frame.lastList();
    ASSERT_TRUE(list);
    forms.then([](FormSession& s) {
        clearDate(s, "DATA REG.");
        EXPECT_FALSE(s.isOpen());
    });
    list->press(1);
    EXPECT_EQ(column(*list, 1), QStringList());

    picks.then([](lists::PickList& p) {
        EXPECT_EQ(cellOf(p.grid(), 0), "BIANCHI SRL");  // 99 is nobody's: the list opens
        p.choose();
    });
    forms.then([](FormSession& s) {
        s.type("CLIENTE", "99");
        s.leave();
        EXPECT_EQ(s.shown("NOMINATIVO").trimmed(), "BIANCHI SRL");
    });
    list->press(1);
    EXPECT_EQ(picks.titles.back(), "Archivio Clienti - F1=Ins - F2=Mod - F3=Can");

    // An empty customer left with the Down arrow is passed over without a look-up; left
    // otherwise it opens the pick list at the first name.
    const int shownBefore = static_cast<int>(picks.titles.size());
    forms.then([](FormSession& s) {
        s.enter(s.field("CLIENTE"));
        EXPECT_EQ(s.leaveDown(), rt::Form::Leave::Done);
        EXPECT_EQ(s.shown("NOMINATIVO").trimmed(), "");
    });
    list->press(1);
    EXPECT_EQ(static_cast<int>(picks.titles.size()), shownBefore);
    picks.then([](lists::PickList& p) { p.closeWindow(); });
    forms.then([](FormSession& s) {
        s.enter(s.field("CLIENTE"));
        EXPECT_EQ(s.leave(), rt::Form::Leave::Invalid);
    });
    list->press(1);
    EXPECT_EQ(static_cast<int>(picks.titles.size()), shownBefore + 1);

    // INCASSO holds 12 characters: -999.999.999,99 needs 13.
    accounts::LedgerEntry big = accounts::blankEntry(accounts::customerSide());
    big.APAID = dec("-999999999.99");
    EXPECT_FALSE(accounts::saveEntry(accounts::customerSide(), lists::RecordMode::New,
                                     list->context(), big));
    EXPECT_TRUE(
        ui.shown("Il valore di RISCOSSIONE è troppo grande per l'archivio !\n"
                 "Il movimento non è stato salvato."))
        << ui.texts().join('\n').toStdString();

    ledgerRow(false, {ymd(2024, 1, 2), 44, "CLIENTE CANCELLATO", "10.00"});
    list->grid().refresh();
    EXPECT_EQ(column(*list, 1), QStringList({"CLIENTE CANCELLATO"}));
}

// The list print reads its amounts back from what the grid shows and totals them.
TEST_F(CustomerLedgerTest, ListPrintTotalsTheAmountsShown) {
    ASSERT_TRUE(post("F", 1, "", ymd(2024, 1, 15), 7, "ROSSI SPA", "1234.50"));
    ledgerRow(false, {ymd(2024, 1, 20), 7, "ROSSI SPA", "0", "1000.00"});
    accounts::MCLI_BRW();
    auto list = frame.lastList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->key(Qt::Key_F5));
    ASSERT_EQ(preview.pages.size(), 1u);
    const rt::RecordedPage& page = preview.pages.front();
    for (const char* text :
         {"MOVIMENTI CLIENTI", "Credito", "Incasso", "1.234,50", "1.000,00", "F 01 del 15-01-2024"})
        EXPECT_TRUE(page.findTextContaining(text)) << text << "\n" << page.dump().toStdString();
}

// Operators who may only look are refused the card and the summary.
TEST_F(CustomerLedgerTest, ViewOnlyOperatorsAreRefused) {
    rt::PRG_LVOP = 0;
    EXPECT_FALSE(accounts::SCLI_BRW());
    EXPECT_FALSE(accounts::RCLI_PA());
    EXPECT_EQ(ui.texts("alert").size(), 2);
    EXPECT_EQ(forms.titles(), QStringList());
    rt::PRG_LVOP = 9;
}

// The card's dialog: no customer is refused; a code opens the card of that month.
TEST_F(CustomerLedgerTest, CardDialogAsksForTheCustomer) {
    ledgerRow(false, {ymd(2024, 3, 5), 7, "ROSSI SPA", "70.00"});
    ledgerRow(false, {ymd(2024, 4, 5), 7, "ROSSI SPA", "30.00"});
    forms.then([](FormSession& s) {
        s.press("&CONFERMA");
        EXPECT_TRUE(s.isOpen());
        s.set(s.field("Movimenti di"), rt::Value(true));
        s.set(s.field("Mese"), rt::Value(3));
        s.type("Anno", "2024");
        s.type("Codice", "7");
        s.leave();
        EXPECT_EQ(s.shown("Nominativo").trimmed(), "ROSSI SPA");
        EXPECT_TRUE(s.press("&CONFERMA"));
    });
    EXPECT_TRUE(accounts::SCLI_BRW());
    EXPECT_TRUE(ui.shown("ATTENZIONE: SELEZIONARE IL CLIENTE !"));
    auto card = frame.lastList();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->windowTitle(),
              "SCHEDA CLIENTE - (7) ROSSI SPA - MESE DI Marzo 2024 - SALDO 70,00");
    EXPECT_EQ(column(*card, 2), QStringList({"70,00"}));
}

// Random ledgers: the card's balance, the summary's totals in both modes and the journal's
// totals are the sums of the rows each covers.
TEST_F(CustomerLedgerTest, TotalsAreTheSumsOfTheirRows) {
    std::mt19937 random(35);
    struct Kept {
        rt::Date date;
        int code;
        rt::Decimal owed, paid;
    };
    std::vector<Kept> rows;
    const char* kinds[] = {"F", "N", "", "R"};
    for (int i = 0; i < 300; ++i) {
        Row r;
        r.date = ymd(2024, 1, 1).addDays(static_cast<long>(random() % 120));
        r.code = 1 + static_cast<int>(random() % 6);
        r.name = QString("CLIENTE %1").arg(r.code);
        const QByteArray owed =
            QByteArray::number(static_cast<int>(random() % 200000) - 20000) + ".37";
        const QByteArray paid = QByteArray::number(static_cast<int>(random() % 150000)) + ".05";
        r.owed = owed.constData();
        r.paid = paid.constData();
        r.kind = kinds[random() % 4];
        r.number = static_cast<int>(random() % 8);
        r.docDate = ymd(2024, 1, 1).addDays(static_cast<long>(random() % 3));
        ledgerRow(false, r);
        rows.push_back({r.date, r.code, dec(r.owed), dec(r.paid)});
    }
    lists::RegisterPeriod range;
    range.option = lists::RegisterPeriod::Range;
    range.from = ymd(2024, 2, 1);
    range.to = ymd(2024, 3, 15);
    for (int code = 1; code <= 6; ++code) {
        rt::Decimal expected;
        for (const Kept& k : rows)
            if (k.code == code && range.holds(k.date)) expected += k.owed - k.paid;
        EXPECT_EQ(money(accounts::CSALDO_OF(code, range)), money(expected)) << code;
    }
    for (bool brief : {true, false}) {
        SummaryRequest r;
        r.brief = brief;
        r.upTo = ymd(2024, 3, 1);
        rt::Decimal owed, paid, lineOwed, linePaid;
        for (const Kept& k : rows)
            if (k.date <= *r.upTo) owed += k.owed, paid += k.paid;
        for (const SummaryLine& l : accounts::summaryLines(false, r))
            lineOwed += l.owed, linePaid += l.paid;
        EXPECT_EQ(money(lineOwed), money(owed)) << brief;
        EXPECT_EQ(money(linePaid), money(paid)) << brief;
    }
    rt::Decimal credits, collections, lineCredits, lineCollections;
    for (const Kept& k : rows)
        if (range.holds(k.date)) credits += k.owed, collections += k.paid;
    for (const accounts::JournalLine& l : accounts::journalLines(range.from, range.to))
        lineCredits += l.credits, lineCollections += l.collections;
    EXPECT_EQ(money(lineCredits), money(credits));
    EXPECT_EQ(money(lineCollections), money(collections));
}

}  // namespace
}  // namespace test
