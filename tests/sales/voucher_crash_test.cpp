// Withdrawal saves that stop half-way or meet another workstation's: the withdrawal, its
// voucher's litres and its invoice with every posting come back whole, as before the save or
// as after it. The other workstations are real processes, stopped or held at one of their
// row writes by the document save's hook.
#include <gtest/gtest.h>

#include <random>

#include "data/DocumentSave.h"
#include "sales/CrashChild.h"
#include "sales/VoucherFixture.h"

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
};

// A new withdrawal, a change (to the other voucher, another quantity and date) and a delete,
// each stopped at every one of its row writes in turn.
TEST_F(VoucherCrashTest, AWithdrawalStoppedAtAnyWriteIsPutBackWhole) {
    ASSERT_EQ(save(withdrawal(1, "P1", "GAS", "300")), 1);
    for (int mode : {1, 2, 3}) {
        bool finished = false;
        for (int step = 1; !finished && step < 400; ++step) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " step " + std::to_string(step));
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
            EXPECT_TRUE(data::recoverStoppedSaves());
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

// A workstation saving withdrawals at random, killed at a random row write twenty times over.
TEST_F(VoucherCrashTest, AWithdrawalLoopKilledAtRandomLeavesEverythingInAgreement) {
    std::mt19937 random(3434);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int stopAt = 1 + static_cast<int>(random() % 120);
        const unsigned seed = random();
        inChildStoppedAt(stopAt, [&] {
            std::mt19937 r(seed);
            auto pick = [&r](int n) { return static_cast<int>(r() % static_cast<unsigned>(n)); };
            const char* protocols[] = {"P1", "P2"};
            const char* products[] = {"GAS", "GPL"};
            for (int step = 0; step < 30; ++step) {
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
                const auto& w =
                    stored[static_cast<std::size_t>(pick(static_cast<int>(stored.size())))];
                auto l = *load(w.number, w.customer, w.protocol);
                if (what == 1) {
                    l.b.AQTART = rt::Decimal::fromInt(1 + pick(200));
                    sales::MBUO_TOT(l.b);
                }
                MBUO_REG(l.b, what == 1 ? 2 : 3, l.stamp, true);
            }
            return 0;
        });
        EXPECT_TRUE(data::recoverStoppedSaves());
        expectVouchersAgree("after the start");
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace test
