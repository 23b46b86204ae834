/*
 * Tests VER_BUO, which recomputes the drawn and remaining litres of every voucher from its
 * withdrawals. SetUp registers only the voucher and withdrawal tables. The helpers write rows
 * straight into those tables, and drawnLitres reads back the four litre fields of each voucher as
 * whole numbers.
 */
#include <gtest/gtest.h>

#include "data/Drivers.h"
#include "data/Table.h"
#include "lists/ListFixture.h"
#include "runtime/Text.h"
#include "sales/vouchers/VoucherRecompute.h"
#include "sales/vouchers/Vouchers.h"

namespace test {
namespace {

rt::Decimal num(const char* text) {
    return rt::Decimal::parseOrZero(text);
}

class VoucherRecomputeTest : public ListTest {
  protected:
    void SetUp() override {
        ListTest::SetUp();
        // Registrations left by earlier tests are cleared before the two tables and their indexes
        // are registered.
        data::clearRegistrations();
        sales::BUO_DB();
        sales::BUO_IDX();
        sales::MBUO_DB();
        sales::MBUO_IDX();
    }
    // Each row is committed and unlocked at once, so the next add or the recompute finds it
    // released.
    void add(const QString& table, const std::vector<std::pair<QString, rt::Value>>& values) {
        data::Table t(table);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->append());
        for (const auto& [field, value] : values) t->put(field, value);
        t->commit();
        t->unlock();
    }
    void voucher(int customer, const QString& protocol) {
        add(sales::kVoucherTable, {{"CODCLI", customer},
                                   {"CODPROT", protocol},
                                   {"CODART1", QStringLiteral("GASOLIO")},
                                   {"CARLT1", num("1000")},
                                   {"CODART2", QStringLiteral("BENZINA")},
                                   {"CARLT2", num("300")},
                                   {"SCALT2", num("99")}});
    }
    void withdrawal(int customer, const QString& protocol, const QString& item, const char* qt) {
        add(sales::kWithdrawalTable,
            {{"CODCLI", customer}, {"CODPROT", protocol}, {"CODART", item}, {"QTART", num(qt)}});
    }
    // SCALT1 ESILT1 SCALT2 ESILT2 of every voucher.
    QStringList drawnLitres() {
        QStringList out;
        data::Table t(sales::kVoucherTable);
        t->forEach([&out](rt::WorkArea& r) {
            QStringList row;
            for (const char* f : {"SCALT1", "ESILT1", "SCALT2", "ESILT2"})
                row << QString::fromStdString(r.get(QString::fromLatin1(f)).number().toFixed(0));
            out << row.join(' ');
        });
        return out;
    }
};

TEST_F(VoucherRecomputeTest, WithdrawalsCountInTheSlotOfTheirItemAndASecondRunChangesNothing) {
    voucher(5, "P1");
    voucher(6, "P1");
    // A trailing space in the protocol and a leading space in the item still match: 200 + 50 = 250
    // drawn from slot 1, and 1000 − 250 = 750 left.
    withdrawal(5, "P1 ", "GASOLIO", "200");
    withdrawal(5, "P1", " GASOLIO", "50");
    // An item in neither slot, and a voucher nobody has: nothing changes.
    withdrawal(5, "P1", "KEROSENE", "70");
    withdrawal(7, "P1", "GASOLIO", "10");
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(sales::VER_BUO());
        // Slot 2's 99 becomes 0. Getting the same figures after the second run shows the litres
        // are recomputed, not accumulated.
        EXPECT_EQ(drawnLitres(), (QStringList{"250 750 0 300", "0 1000 0 300"}));
    }
}

}  // namespace
}  // namespace test
