/*
 * Tests that VER_CONT rebuilds the customer ledger from the invoice table (FATTURE) and the credit
 * note table (NOTACRE). The fixture creates both tables, each indexed on date then number. invoice
 * and creditNote append one row for customer 5. rows() reads the ledger back as sorted strings, so
 * the order of the rebuild does not matter. Each test seeds the ledger with ledgerRow or post,
 * runs VER_CONT and compares the rows: once run twice, once against a posted row, and once with a
 * row locked from a second handle.
 */
#include <gtest/gtest.h>

#include "accounts/AccountsFixture.h"
#include "accounts/LedgerRecompute.h"

namespace test {
namespace {

class LedgerRecomputeTest : public AccountsTest {
  protected:
    void SetUp() override {
        AccountsTest::SetUp();
        createTable("FATTURE",
                    {{"FATNUM", 'N', 6, 0},
                     {"FATLET", 'C', 2, 0},
                     {"FATDEL", 'D', 8, 0},
                     {"TOTFAT", 'N', 14, 2},
                     {"DESPAG", 'C', 50, 0},
                     {"CODCLI", 'N', 6, 0},
                     {"DESCLI", 'C', 50, 0}},
                    {"DTOS(FATDEL)+STR(FATNUM,6)"});
        createTable("NOTACRE",
                    {{"NOTNUM", 'N', 6, 0},
                     {"NOTLET", 'C', 2, 0},
                     {"NOTDEL", 'D', 8, 0},
                     {"TOTNOT", 'N', 14, 2},
                     {"DESPAG", 'C', 50, 0},
                     {"CODCLI", 'N', 6, 0},
                     {"DESCLI", 'C', 50, 0}},
                    {"DTOS(NOTDEL)+STR(NOTNUM,6)"});
    }
    // Every invoice is dated 1 March 2024; the payment text is stored exactly as given, padding
    // and case included.
    void invoice(int number, const QString& letter, const char* total, const QString& payment) {
        appendRow("FATTURE", {{"FATNUM", number},
                              {"FATLET", letter},
                              {"FATDEL", ymd(2024, 3, 1)},
                              {"TOTFAT", dec(total)},
                              {"DESPAG", payment},
                              {"CODCLI", 5},
                              {"DESCLI", "ROSSI"}});
    }
    // Credit notes are dated 2 March 2024 and always have an empty letter.
    void creditNote(int number, const char* total, const QString& payment) {
        appendRow("NOTACRE", {{"NOTNUM", number},
                              {"NOTLET", ""},
                              {"NOTDEL", ymd(2024, 3, 2)},
                              {"TOTNOT", dec(total)},
                              {"DESPAG", payment},
                              {"CODCLI", 5},
                              {"DESCLI", "ROSSI"}});
    }
    // Every ledger row as "kind number/letter total cash link".
    QStringList rows() {
        QStringList out;
        data::Table t(accounts::kCustomerLedgerTable);
        t->selectTag(0);
        t->forEach([&out](rt::WorkArea& r) {
            // A row with no kind, number 0, no letter and no link prints as " 0/ 0.00 30.00 ",
            // with the space left by the empty kind.
            out << QString("%1 %2/%3 %4 %5 %6")
                       .arg(rt::alltrim(r.get("DOCTIPO").text()))
                       .arg(r.get("DOCNUM").number().toInt())
                       .arg(rt::alltrim(r.get("DOCLET").text()))
                       .arg(money(r.get("TOTDOC").number()))
                       .arg(money(r.get("INCASSO").number()))
                       .arg(rt::alltrim(r.get("LINK").text()));
        });
        // Sorting makes comparisons ignore the physical order; the hand row, starting with a
        // blank, sorts first.
        out.sort();
        return out;
    }
};

TEST_F(LedgerRecomputeTest, DocumentRowsAreWrittenAgainOnceAndHandRowsStay) {
    invoice(12, "A", "100", " contanti ");
    invoice(12, "B", "50", "RIMESSA DIRETTA");
    creditNote(7, "100", "CONTANTI");
    // A stale row of 12/A and a hand-entered payment.
    ledgerRow(false, {ymd(2024, 3, 1), 5, "ROSSI", "90", "0", "F", 12, "A", ymd(2024, 3, 1), "X"});
    ledgerRow(false, {ymd(2024, 3, 9), 5, "ROSSI", "0", "30", "", 0, "", {}, ""});
    // The expected rows show the padded, lowercase " contanti " counting as cash for 12/A, while
    // "RIMESSA DIRETTA" gives 0.00. The credit note's total is negative.
    const QStringList expected = {" 0/ 0.00 30.00 ", "F 12/A 100.00 100.00 X",
                                  "F 12/B 50.00 0.00 X", "N 7/ -100.00 0.00 X"};
    ASSERT_TRUE(accounts::VER_CONT());
    EXPECT_EQ(rows(), expected);
    // A second run must give the same four rows, so document rows are rewritten rather than
    // appended again.
    ASSERT_TRUE(accounts::VER_CONT());
    EXPECT_EQ(rows(), expected);
}

// The credit note's row is the one its posting writes.
TEST_F(LedgerRecomputeTest, ACreditNoteRowEqualsThePostedOne) {
    // The posting runs before the credit note exists in NOTACRE, so posted holds only the row that
    // post wrote.
    ASSERT_TRUE(post("N", 7, "", ymd(2024, 3, 2), 5, "ROSSI", "100"));
    const QStringList posted = rows();
    creditNote(7, "100", "CONTANTI");
    ASSERT_TRUE(accounts::VER_CONT());
    EXPECT_EQ(rows(), posted);
}

// A document row that stays locked is kept and never doubled.
TEST_F(LedgerRecomputeTest, ALockedRowIsKeptAndNotDoubled) {
    invoice(12, "A", "100", "");
    invoice(13, "", "40", "");
    ledgerRow(false, {ymd(2024, 3, 1), 5, "ROSSI", "90", "0", "F", 12, "A", ymd(2024, 3, 1), "X"});
    // A second handle on the ledger goes to its first and only row, the stale 12/A, and locks it,
    // so VER_CONT cannot rewrite that row.
    data::Table other(accounts::kCustomerLedgerTable);
    other->goTop();
    ASSERT_TRUE(other.lockRow());
    ui.answer(false);  // the retry box of the locked row
    QStringList skipped;
    data::Progress progress;
    progress.setSkipped = [&skipped](const QString& t) { skipped << t; };
    // VER_CONT reports false when a locked row is skipped. It still writes invoice 13.
    EXPECT_FALSE(accounts::VER_CONT(progress));
    // 12/A keeps its stale 90.00 and appears once; 13 has an empty letter.
    EXPECT_EQ(rows(), (QStringList{"F 12/A 90.00 0.00 X", "F 13/ 40.00 0.00 X"}));
    EXPECT_EQ(skipped, QStringList{"Partitario Clienti"});
}

}  // namespace
}  // namespace test
