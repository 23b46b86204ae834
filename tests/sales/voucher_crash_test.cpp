// Withdrawal saves that stop half-way or meet another workstation's: the withdrawal, its
// voucher's litres and its invoice with every posting come back whole, as before the save or
// as after it. The other workstations are real processes, stopped or held at one of their
// row writes by the document save's hook.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "data/DocumentSave.h"
#include "sales/VoucherFixture.h"
#include "support/CrashChild.h"
#include "support/StoppedSave.h"

namespace test {
namespace {

using sales::MBUO_REG;
using sales::WithdrawalBuffer;

class VoucherCrashTest : public VoucherTest {
  protected:
    void TearDown() override {
        data::documentWriteHook = nullptr;
        VoucherTest::TearDown();
    }
    // `saves` withdrawal saves at random (new, change, delete), as one workstation makes them.
    void withdrawalsAtRandom(unsigned seed, int saves) {
        std::mt19937 r(seed);
        auto pick = [&r](int n) { return static_cast<int>(r() % static_cast<unsigned>(n)); };
        const char* protocols[] = {"P1", "P2"};
        const char* products[] = {"GAS", "GPL"};
        for (int step = 0; step < saves; ++step) {
            ui.answers({true, true, true});
            const auto stored = withdrawals();
            const int what = stored.empty() ? 0 : pick(3);
            if (what == 0) {
                const QString litres = QString::number(1 + pick(200));
                WithdrawalBuffer b = withdrawal(1, protocols[pick(2)], products[pick(2)],
                                                litres.toLatin1().constData());
                MBUO_REG(b, 1, {}, true);
                continue;
            }
            const auto& w = stored[static_cast<std::size_t>(pick(static_cast<int>(stored.size())))];
            auto l = *load(w.number, w.customer, w.protocol);
            if (what == 1) {
                l.b.AQTART = rt::Decimal::fromInt(1 + pick(200));
                sales::MBUO_TOT(l.b);
            }
            MBUO_REG(l.b, what == 1 ? 2 : 3, l.stamp, true);
        }
    }
    // No withdrawal number of a voucher and no issue row number is held twice.
    void expectNoNumberHeldTwice() {
        std::set<std::pair<QString, int>> numbers;
        for (const StoredWithdrawal& w : withdrawals())
            EXPECT_TRUE(numbers.insert({w.protocol, w.number}).second)
                << w.protocol.toStdString() << " " << w.number;
        std::set<long long> idregs;
        data::Table t(warehouse::kIssueTable);
        t->forEach([&](rt::WorkArea& r) {
            EXPECT_TRUE(idregs.insert(r.get("IDREG").number().toInt()).second)
                << "IDREG " << r.get("IDREG").number().toInt();
        });
    }
};

// A new withdrawal, a change (to the other voucher, another quantity and date) and a delete,
// each stopped at every one of its row writes in turn.
TEST_F(VoucherCrashTest, AWithdrawalStoppedAtAnyWriteIsPutBackWhole) {
    ASSERT_EQ(save(withdrawal(1, "P1", "GAS", "300")), 1);
    for (int mode : {1, 2, 3}) {
        bool finished = false;
        for (int run = 2; !finished && run < 2 * 400; ++run) {
            // Each write is stopped at twice: the second time the stop also damaged the index
            // it was writing.
            const int step = run / 2;
            const bool damage = run % 2 == 1;
            SCOPED_TRACE("mode " + std::to_string(mode) + " step " + std::to_string(step) +
                         (damage ? " damaged index" : ""));
            const std::size_t before = withdrawals().size();
            const int status = inChildStoppedAt(step, [&] {
                if (mode == 1) {
                    WithdrawalBuffer b = withdrawal(1, "P2", "GPL", "40");
                    return MBUO_REG(b, 1, {}, true) ? 0 : 1;
                }
                auto l = *load(1);
                if (mode == 2) {
                    l.b.AQTART = dec("350");
                    l.b.ABUODEL = rt::Date::fromYmd(2024, 3, 9);
                    sales::MBUO_TOT(l.b);
                }
                return MBUO_REG(l.b, mode, l.stamp, true) ? 0 : 1;
            });
            ASSERT_TRUE(status == 0 || status == crash::kStopped) << status;
            finished = status == 0;
            ui.clear();
            if (damage) damageLastWrittenIndex();
            EXPECT_TRUE(startAgain());
            if (!finished) {
                EXPECT_EQ(withdrawals().size(), before);
            }
            expectVouchersAgree("after the start");
            if (HasFailure()) return;
        }
        EXPECT_TRUE(finished);
        if (mode == 1) {
            auto l = *load(1, 1, "P2");
            ASSERT_TRUE(MBUO_REG(l.b, 3, l.stamp, true));
        }
    }
    EXPECT_TRUE(withdrawals().empty());
}

// Workstation A changes a withdrawal and is held half-way through its invoice's postings;
// B saves a new withdrawal on the same voucher meanwhile: B waits, gives up with nothing
// written; once A is done, B's save goes through and everything agrees.
TEST_F(VoucherCrashTest, ASaveOnAVoucherBeingSavedWaitsAndWritesNothing) {
    ASSERT_EQ(save(withdrawal(1, "P1", "GAS", "300")), 1);
    // B's withdrawal as its dialog holds it before A starts.
    const WithdrawalBuffer waiting = withdrawal(1, "P1", "GAS", "50");
    HeldChild child(10, [&] {
        auto l = *load(1);
        l.b.AQTART = dec("100");
        sales::MBUO_TOT(l.b);
        return MBUO_REG(l.b, 2, l.stamp, true) ? 0 : 1;
    });
    ASSERT_TRUE(child.held());
    ui.answers({true, false});
    EXPECT_EQ(save(waiting), 0);
    EXPECT_TRUE(ui.texts().join("|").contains("in uso su un'altra postazione"))
        << ui.texts().join("|").toStdString();
    const int status = child.release();
    ASSERT_GE(status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(withdrawals().size(), 1u);
    EXPECT_EQ(voucher("SCALT1"), dec("100"));
    ui.clear();
    EXPECT_EQ(save(withdrawal(1, "P1", "GAS", "50")), 2);
    EXPECT_EQ(voucher("SCALT1"), dec("150"));
    expectVouchersAgree("after both");
}

// Workstation A changes a withdrawal and is held at the last write of its save, its invoice
// already rewritten; B opens that invoice from the invoice list and changes its price
// meanwhile. The invoice is A's until A's save ends: B waits, gives up with nothing written,
// and the books follow the withdrawal.
int lastWrite = 0;

TEST_F(VoucherCrashTest, TheInvoiceOfAWithdrawalBeingSavedWaitsForIt) {
    ASSERT_EQ(save(withdrawal(1, "P1", "GAS", "300")), 1);
    auto change = [this](const char* litres) {
        auto l = *load(1);
        l.b.AQTART = dec(litres);
        sales::MBUO_TOT(l.b);
        return MBUO_REG(l.b, 2, l.stamp, true) ? 0 : 1;
    };
    // The writes of such a change, counted on one made and then undone.
    ASSERT_EQ(inChild([&] { return change("250"); }), 0);
    const int writes = inChild([&] {
        data::documentWriteHook = [](int n) { lastWrite = n; };
        return change("300") == 0 ? std::min(lastWrite, 250) : 255;
    });
    ASSERT_GT(writes, 5);
    ASSERT_LT(writes, 250);

    HeldChild child(writes, [&] { return change("100"); });
    ASSERT_TRUE(child.held());
    const StoredWithdrawal w = withdrawals()[0];
    auto opened = *InvoiceTest::load({w.invoice, w.letter, w.invoiceDate}, 1);
    opened.second[0].PU = dec("2");
    opened.second[0].IMPORTO = (opened.second[0].QT * opened.second[0].PU).round(2);
    total(opened.first, opened.second);
    ui.answers({true, false});
    EXPECT_FALSE(sales::FAT_REG(opened.first, 2, opened.second, true, true));
    EXPECT_TRUE(told(ui, "in uso su un'altra postazione")) << ui.texts().join("|").toStdString();
    const int status = child.release();
    ASSERT_GE(status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(voucher("SCALT1"), dec("100"));
    expectVouchersAgree("after both");
    EXPECT_EQ(counter("GAS", "SCAQT"), dec("100"));
}

// A new withdrawal held at the last write of its save, its row and its invoice written; another
// workstation's dialog opened meanwhile on the next number; the first killed there and the
// second saved: the numbers its dialog and the invoice series offer next are held by nothing
// stored.
TEST_F(VoucherCrashTest, AWithdrawalSavedAfterAStoppedSaveIsPutBackLeavesTheNumbersAboveIt) {
    // The writes of a new withdrawal, counted on the first one.
    const int writes = inChild([this] {
        data::documentWriteHook = [](int n) { lastWrite = n; };
        return save(withdrawal(1, "P1", "GAS", "10")) == 1 ? std::min(lastWrite, 250) : 255;
    });
    ASSERT_GT(writes, 5);
    ASSERT_LT(writes, 250);
    WithdrawalBuffer proposed;
    killHeldThenSave(
        writes, [this] { return save(withdrawal(1, "P1", "GAS", "20")) == 2 ? 0 : 1; },
        [&] { proposed = withdrawal(1, "P1", "GAS", "30"); }, [&] { return save(proposed) > 0; });
    EXPECT_TRUE(told(ui, "riportato com'era")) << ui.texts().join("|").toStdString();
    const auto stored = withdrawals();
    ASSERT_EQ(stored.size(), 2u);
    int highest = 0, highestInvoice = 0;
    for (const StoredWithdrawal& w : stored) {
        highest = std::max(highest, w.number);
        highestInvoice = std::max(highestInvoice, w.invoice);
    }
    EXPECT_EQ(sales::nextWithdrawalNumber(1, "P1"), highest + 1);
    EXPECT_EQ(seriesNext(seriesA), highestInvoice + 1);
    expectVouchersAgree("after both saves");
    expectNoNumberHeldTwice();
}

// A workstation saving withdrawals at random, killed at a random row write twenty times over.
TEST_F(VoucherCrashTest, AWithdrawalLoopKilledAtRandomLeavesEverythingInAgreement) {
    crashLoop(
        "prelievi, una postazione", 20, 1, 3434, 120,
        [this](unsigned seed) { withdrawalsAtRandom(seed, 30); },
        [this] { expectVouchersAgree("after the start"); });
}

// Two workstations saving withdrawals on the same vouchers at once, both stopped at a random
// row write (every other time with the index the first was writing damaged too): one start
// puts both back, and no number is held twice.
TEST_F(VoucherCrashTest, TwoWorkstationsStoppedAtOnceArePutBackByTheNextStart) {
    crashLoop(
        "prelievi, due postazioni", 6, 2, 6363, 120,
        [this](unsigned seed) { withdrawalsAtRandom(seed, 30); },
        [this] {
            expectVouchersAgree("after the start");
            expectNoNumberHeldTwice();
        });
}

}  // namespace
}  // namespace test
