#include "accounts/Journal.h"
#include "tests/accounts/AccountsFixture.h"

namespace test {
namespace {

using JournalTest = AccountsTest;

// Run on 15-03 the period is the previous month, to its last day in a leap year too.
TEST_F(JournalTest, DefaultPeriodIsThePreviousMonth) {
    for (const auto& [year, last] : {std::pair{2025, 28}, std::pair{2024, 29}}) {
        const auto [from, to] = accounts::journalPeriod(ymd(year, 3, 15));
        EXPECT_EQ(from, ymd(year, 2, 1));
        EXPECT_EQ(to, ymd(year, 2, last));
    }
}

// On one date the supplier's payment comes before the customer's receipt; a receipt on an
// invoice's reference reads the reference, its own total and the name; the period's ends are
// in, the days outside are not; the four columns are totalled.
TEST_F(JournalTest, LinesInDateAndSideOrder) {
    ledgerRow(false, {ymd(2024, 2, 10), 7, "ROSSI SPA", "0", "400.00", "F", 12, "",
                      ymd(2024, 1, 15), "", "INCASSO"});
    ledgerRow(true,
              {ymd(2024, 2, 10), 3, "PETROLI SRL", "0", "900.00", {}, 0, {}, {}, "", "BONIFICO"});
    ledgerRow(true, {ymd(2024, 2, 1), 3, "PETROLI SRL", "1500.00", "0", "F", 77, "",
                     ymd(2024, 1, 30), "X"});
    ledgerRow(false, {ymd(2024, 2, 29), 7, "ROSSI SPA", "80.00"});
    ledgerRow(false, {ymd(2024, 3, 1), 7, "ROSSI SPA", "5.00"});
    ledgerRow(false, {ymd(2024, 1, 31), 7, "ROSSI SPA", "6.00"});

    QStringList lines;
    for (const accounts::JournalLine& l : accounts::journalLines(ymd(2024, 2, 1), ymd(2024, 2, 29)))
        lines << l.date.toDisplay() + (l.supplier ? " FOR " : " CLI ") + l.first + " | " + l.second;
    EXPECT_EQ(
        lines,
        QStringList({"01-02-2024 FOR F 77 del 30-01-2024 - Tot.Doc. 1.500,00 - PETROLI SRL |  ",
                     "10-02-2024 FOR PETROLI SRL | BONIFICO ",
                     "10-02-2024 CLI F 12 del 15-01-2024 - Tot.Doc. 0,00 - ROSSI SPA | INCASSO ",
                     "29-02-2024 CLI ROSSI SPA |  "}));

    accounts::STA2_PNT(ymd(2024, 2, 1), ymd(2024, 2, 29));
    ASSERT_EQ(preview.pages.size(), 1u);
    const rt::RecordedPage& page = preview.pages.front();
    for (const char* text : {"PRIMA NOTA DAL 01-02-2024 AL 29-02-2024", "Riscossioni", "FOR",
                             "1.500,00", "900,00", "400,00", "80,00"})
        EXPECT_TRUE(page.findTextContaining(text)) << text << "\n" << page.dump().toStdString();
    EXPECT_LT(page.findTextContaining("BONIFICO")->row, page.findTextContaining("INCASSO")->row);
    EXPECT_EQ(ui.meterTexts().size() > 0, true);
}

// A period without movements, or two empty ledgers, says so.
TEST_F(JournalTest, NoMovementsSaysSo) {
    accounts::STA2_PNT(ymd(2024, 2, 1), ymd(2024, 2, 29));
    EXPECT_EQ(preview.shows, 0);
    ASSERT_EQ(ui.texts("info"), QStringList({"Nessun Movimento Trovato !"}));
    EXPECT_EQ(ui.boxes().back().title, "PRIMA NOTA DAL 01-02-2024 AL 29-02-2024");
}

// The period dialog refuses an empty date and a period that ends before it starts.
TEST_F(JournalTest, PeriodDialogChecksItsDates) {
    forms.then([](FormSession& s) {
        s.type("DALLA DATA", "10-02-2024");
        s.type("ALLA DATA", "01-02-2024");
        s.leave();
        s.press("&CONFERMA");
        EXPECT_TRUE(s.isOpen());
        clearDate(s, "ALLA DATA");
        s.press("&CONFERMA");
        EXPECT_TRUE(s.isOpen());
    });
    EXPECT_FALSE(accounts::STA_PNT());
    EXPECT_EQ(forms.titles(), QStringList({"Stampa Prima Nota"}));
    EXPECT_EQ(ui.texts("alert"), QStringList({"La data finale precede quella iniziale !",
                                              "Indicare le date del periodo !"}));
}

}  // namespace
}  // namespace test
