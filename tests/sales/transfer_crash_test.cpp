// Transfer saves that meet another workstation's or stop half-way: the transfer, its issue
// rows, the stock and the register always agree. The other workstations are real processes;
// a save is stopped, or held, at one of its row writes by the document save's hook.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <random>
#include <set>

#include "data/DocumentSave.h"
#include "data/Journal.h"
#include "sales/TransferFixture.h"
#include "support/AtOnce.h"
#include "support/CrashChild.h"
#include "support/StoppedSave.h"

namespace test {
namespace {

using sales::DTA_REG;
using sales::InvoiceBuffer;
using sales::InvoiceIdentity;
using sales::MOV_X;

class TransferCrashTest : public TransferTest {
  protected:
    void TearDown() override {
        data::documentWriteHook = nullptr;
        TransferTest::TearDown();
    }

    InvoiceIdentity saveNew(int customer, const MOV_X& lines, const rt::Date& date = day(3, 4)) {
        const MOV_X rows = grid(lines);
        InvoiceBuffer b = transfer(customer, date, rows);
        const auto id = DTA_REG(b, 1, rows, true, true);
        EXPECT_TRUE(id);
        return id.value_or(InvoiceIdentity{});
    }
    static void change(InvoiceBuffer& b, MOV_X& rows) {
        rows = grid({row("GAS", 150), row("GPL", 20), text("TRASPORTO")});
        b.ACODCLI = 2;
    }
    // `saves` transfer saves at random (new, change, delete), as one workstation makes them.
    void transfersAtRandom(unsigned seed, int saves) {
        std::mt19937 r(seed);
        auto pick = [&r](int n) { return static_cast<int>(r() % static_cast<unsigned>(n)); };
        const QString codes[] = {"GAS", "GPL", "OLIO"};
        for (int step = 0; step < saves; ++step) {
            const auto stored = transfers();
            const int what = stored.empty() ? 0 : pick(3);
            if (what == 0) {
                MOV_X rows;
                for (int k = 0, n = 1 + pick(3); k < n; ++k)
                    rows.push_back(row(codes[pick(3)], 1 + pick(300)));
                InvoiceBuffer b = transfer(1 + pick(2), day(1 + pick(6), 1 + pick(28)), grid(rows));
                DTA_REG(b, 1, grid(rows), true, true);
                continue;
            }
            const auto& [id, customer] =
                stored[static_cast<std::size_t>(pick(static_cast<int>(stored.size())))];
            auto a = *loadTransfer(id, customer);
            if (what == 1) change(a.first, a.second);
            DTA_REG(a.first, what == 1 ? 2 : 3, a.second, true, true);
        }
    }
};

// New, change and delete, each stopped at every one of its row writes in turn; the next start
// finds the books as before that save, the DAS number given back with it.
TEST_F(TransferCrashTest, ASaveStoppedAtAnyWriteIsPutBackWhole) {
    const InvoiceIdentity x = saveNew(1, {row("GAS", 100), row("OLIO", 5), text("NOTA")});
    for (int mode : {1, 2, 3}) {
        bool finished = false;
        for (int run = 2; !finished && run < 2 * 400; ++run) {
            // Each write is stopped at twice: the second time the stop also damaged the index
            // it was writing.
            const int step = run / 2;
            const bool damage = run % 2 == 1;
            SCOPED_TRACE("mode " + std::to_string(mode) + " step " + std::to_string(step) +
                         (damage ? " damaged index" : ""));
            const auto before = transfers();
            const int nextBefore = nextDas();
            const int status = inChildStoppedAt(step, [&] {
                if (mode == 1) {
                    const MOV_X rows = grid({row("GPL", 30), row("GAS", 7)});
                    InvoiceBuffer b = transfer(2, day(3, 9), rows);
                    return DTA_REG(b, 1, rows, true, true) ? 0 : 1;
                }
                auto a = *loadTransfer(x, 1);
                if (mode == 2) change(a.first, a.second);
                return DTA_REG(a.first, mode, a.second, true, true) ? 0 : 1;
            });
            ASSERT_TRUE(status == 0 || status == crash::kStopped) << status;
            finished = status == 0;
            ui.clear();
            if (damage) damageLastWrittenIndex();
            EXPECT_TRUE(startAgain());
            if (!finished) {
                // Stopped before its first row, the save changed nothing and goes untold.
                EXPECT_EQ(told(ui, "riportato com'era"), step > 1)
                    << ui.texts().join("|").toStdString();
                EXPECT_EQ(transfers().size(), before.size());
                EXPECT_EQ(nextDas(), nextBefore);
            }
            expectBooksEqualTransfers("after the start");
            if (HasFailure()) return;
        }
        EXPECT_TRUE(finished);
        if (mode == 1) {
            for (const auto& [id, customer] : transfers())
                if (customer == 2) {
                    auto y = *loadTransfer(id, customer);
                    ASSERT_TRUE(DTA_REG(y.first, 3, y.second, true, true));
                }
        } else if (mode == 2) {
            auto a = *loadTransfer(x, 2);
            a.second = grid({row("GAS", 100), row("OLIO", 5), text("NOTA")});
            a.first.ACODCLI = 1;
            ASSERT_TRUE(DTA_REG(a.first, 2, a.second, true, true));
        }
    }
}

// A changes the transfer and is held half-way; B deletes it meanwhile: B waits in the retry box
// and gives up with nothing written; once A is done, B's stale delete is refused.
TEST_F(TransferCrashTest, ADeleteWhileAChangePostsWaitsAndIsRefused) {
    const InvoiceIdentity x = saveNew(1, {row("GAS", 100), row("OLIO", 5)});
    auto stale = *loadTransfer(x, 1);
    HeldChild child(8, [&] {
        auto a = *loadTransfer(x, 1);
        change(a.first, a.second);
        return DTA_REG(a.first, 2, a.second, true, true) ? 0 : 1;
    });
    ASSERT_TRUE(child.held());
    ui.answers({true, true, false});
    EXPECT_FALSE(DTA_REG(stale.first, 3, stale.second, true, true));
    EXPECT_TRUE(told(ui, "è in uso su un'altra postazione")) << ui.texts().join("|").toStdString();
    const int status = child.release();
    ASSERT_GE(status, 0);
    EXPECT_EQ(status, 0);
    ui.clear();
    EXPECT_FALSE(DTA_REG(stale.first, 3, stale.second, true, true));
    EXPECT_TRUE(told(ui, "era già stato cancellato da un'altra postazione"))
        << ui.texts().join("|").toStdString();
    const auto left = transfers();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].second, 2);
    expectBooksEqualTransfers("after the change");
}

// A transfer left on a proposal another workstation took meanwhile is saved under the next
// number, and that number is held as the proposal was: until the save has posted everything,
// another workstation's delete of the transfer waits and is refused.
TEST_F(TransferCrashTest, ARenumberedTransferIsHeldUntilItsSaveEnds) {
    const MOV_X rows = grid({row("GAS", 100), row("OLIO", 5)});
    const InvoiceBuffer proposed = transfer(1, day(3, 2), rows);
    InvoiceBuffer other = proposed;
    other.ACODCLI = 2;
    ASSERT_TRUE(DTA_REG(other, 1, rows, true, true));
    // Held at its first issue row: the header and lines are stored, nothing posted yet.
    HeldChild child(4, [&] {
        InvoiceBuffer b = proposed;
        return DTA_REG(b, 1, rows, true, true) ? 0 : 1;
    });
    ASSERT_TRUE(child.held());
    std::optional<InvoiceIdentity> renumbered;
    for (const auto& [id, customer] : transfers())
        if (customer == 1) renumbered = id;
    ASSERT_TRUE(renumbered);
    EXPECT_EQ(renumbered->number, other.AFATNUM + 1);
    auto stale = *loadTransfer(*renumbered, 1);
    ui.answers({false});
    EXPECT_FALSE(DTA_REG(stale.first, 3, stale.second, true, true));
    EXPECT_TRUE(told(ui, "è in uso su un'altra postazione")) << ui.texts().join("|").toStdString();
    EXPECT_EQ(child.release(), 0);
    EXPECT_EQ(transfers().size(), 2u);
    expectBooksEqualTransfers("after both saves");
}

// Two workstations open a new transfer each on the same proposal and save at once, round after
// round: every transfer gets a number of its own and the series moves by one per transfer.
TEST_F(TransferCrashTest, TwoProcessesSavingTheUntouchedProposalGetTwoNumbers) {
    data::setRetryClock({});
    constexpr int kRounds = 6;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const MOV_X rows = grid({row("GAS", 10), row("OLIO", 1)});
        // Both dialogs opened before either saved: the same number proposed.
        const InvoiceBuffer proposed = transfer(1, day(6, 1 + round), rows);
        rt::closeAllAreas();
        for (int status : runAtOnce(2, [&](int who) {
                 for (int i = 0; i < 200; ++i) ui.answer(true);  // Retry at every box
                 InvoiceBuffer b = proposed;
                 b.ACODCLI = 1 + who;
                 return DTA_REG(b, 1, rows, true, true) ? 0 : 1;
             }))
            EXPECT_EQ(status, 0);
    }
    std::set<long long> numbers;
    data::Table t(sales::kTransferTable);
    t->forEach([&](rt::WorkArea& r) { numbers.insert(r.get("FATNUM").number().toInt()); });
    EXPECT_EQ(numbers.size(), 2u * kRounds);
    EXPECT_EQ(*numbers.begin(), 7);
    EXPECT_EQ(nextDas(), 7 + 2 * kRounds);
    expectBooksEqualTransfers("after the rounds");
}

// The DAS numbers of the stored transfers, each as many times as it is stored.
std::multiset<int> storedNumbers() {
    std::multiset<int> numbers;
    data::Table t(sales::kTransferTable);
    t->forEach([&](rt::WorkArea& r) {
        numbers.insert(static_cast<int>(r.get("FATNUM").number().toInt()));
    });
    return numbers;
}

// Stops the child as crash::stopHook does, first noting in STOPPED.TXT the DAS numbers its
// save holds (from the lowest to the highest of the transfer identities its journal locked,
// the numbers it passed over between them included): the numbers its put-back may leave
// unissued.
void stopNotingNumbers(int step) {
    if (crash::writesSeen + 1 == crash::stopAt) {
        QFile out(QStringLiteral("STOPPED.TXT"));
        const QDir folder(QStringLiteral("JOURNAL"));
        if (out.open(QIODevice::Append))
            for (const QString& name : folder.entryList({QStringLiteral("*.JNL")}, QDir::Files)) {
                QFile f(folder.filePath(name));
                if (!f.open(QIODevice::ReadOnly)) continue;
                const auto records = data::journal::parse(f.readAll()).records;
                bool ours = false;
                std::set<int> locked;
                for (const data::journal::Record& r : records) {
                    ours = ours || (r.kind == data::journal::Kind::Begin && r.pid == getpid());
                    if (r.kind == data::journal::Kind::Lock &&
                        r.text.startsWith(QStringLiteral("DTA|")))
                        locked.insert(r.text.section(QLatin1Char('|'), 2, 2).toInt());
                }
                if (ours && !locked.empty())
                    for (int n = *locked.begin(); n <= *locked.rbegin(); ++n)
                        out.write(QByteArray::number(n) + '\n');
            }
    }
    crash::stopHook(step);
}

std::set<int> numbersNoted() {
    std::set<int> out;
    QFile f(QStringLiteral("STOPPED.TXT"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty()) out.insert(line.toInt());
    return out;
}

// Two, then three workstations each open new transfers and save them on their proposals, at
// once, `saves` each (QUILMAR_CRASH_ROUNDS by hand, 100 for the full run): every number is
// handed out once and in order, none passed over, and the series' next number is the one
// after the highest stored.
TEST_F(TransferCrashTest, WorkstationsSavingProposalsAtOnceHandOutEveryNumberOnceInOrder) {
    data::setRetryClock({});
    const int saves = crash::rounds(6);
    int next = nextDas();
    for (const int count : {2, 3}) {
        SCOPED_TRACE(std::to_string(count) + " workstations");
        const MOV_X rows = grid({row("GAS", 10), row("OLIO", 1)});
        rt::closeAllAreas();
        for (int status : runAtOnce(count, [&](int who) {
                 for (int i = 0; i < 1000; ++i) ui.answer(true);  // Retry at every box
                 for (int i = 0; i < saves; ++i) {
                     InvoiceBuffer b = transfer(1 + who % 2, day(6, 1 + i % 28), rows);
                     if (!DTA_REG(b, 1, rows, true, true)) return 1;
                 }
                 return 0;
             }))
            EXPECT_EQ(status, 0);
        next += count * saves;
        const std::multiset<int> numbers = storedNumbers();
        std::multiset<int> expected;
        for (int n = 7; n < next; ++n) expected.insert(n);
        EXPECT_EQ(numbers, expected);
        EXPECT_EQ(nextDas(), next);
        if (HasFailure()) break;
    }
    expectBooksEqualTransfers("after the saves");
}

// The same with the workstations stopped at a random row write, round after round, and the
// program started again: no number is stored twice, the series stands above every stored one,
// and a number below the highest that no transfer holds is one a stopped save held.
TEST_F(TransferCrashTest, WorkstationsStoppedWhileSavingLeaveGapsOnlyAtNumbersPutBack) {
    data::setRetryClock({});
    std::mt19937 random(6363);
    const MOV_X rows = grid({row("GAS", 10), row("OLIO", 1)});
    for (int round = 0; round < crash::rounds(6); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        stopWorkstations(2 + round % 2, random, 60, [&](unsigned seed) {
            data::documentWriteHook = stopNotingNumbers;
            for (int i = 0; i < 1000; ++i) ui.answer(true);  // Retry at every box
            for (int i = 0; i < 8; ++i) {
                // A save refused all the same is saved again from its dialog.
                InvoiceBuffer b = transfer(1 + static_cast<int>(seed % 2), day(6, 1 + i), rows);
                for (int again = 0; again < 3 && !DTA_REG(b, 1, rows, true, true); ++again) {
                }
            }
        });
        EXPECT_TRUE(startAgain());
        const std::multiset<int> numbers = storedNumbers();
        const std::set<int> putBack = numbersNoted();
        for (int n : numbers) EXPECT_EQ(numbers.count(n), 1u) << n;
        if (!numbers.empty())
            for (int n = 7; n < *numbers.rbegin(); ++n)
                if (!numbers.count(n)) EXPECT_TRUE(putBack.count(n)) << "number " << n;
        expectSeriesAboveTransfers("after the start");
        expectBooksEqualTransfers("after the start");
        if (HasFailure()) break;
    }
    crash::report("DAS, numeri");
}

// A new transfer held once it took its number, another workstation's dialog opened meanwhile
// on the next one, the first killed there and the second saved on its proposal: the stopped
// save's number goes back to the series, and the series moves past the proposal saved, so its
// next number is one no stored transfer holds and the next transfer keeps its proposal.
TEST_F(TransferCrashTest, AProposalSavedAfterAStoppedSaveIsPutBackLeavesTheSeriesAboveIt) {
    const MOV_X rows = grid({row("GAS", 10), row("OLIO", 1)});
    InvoiceBuffer proposed;
    killHeldThenSave(
        2,
        [&] {
            InvoiceBuffer b = transfer(1, day(3, 2), rows);
            return DTA_REG(b, 1, rows, true, true) ? 0 : 1;
        },
        [&] { proposed = transfer(2, day(3, 2), rows); },
        [&] {
            EXPECT_EQ(proposed.AFATNUM, 8);  // the stopped save had taken 7
            return DTA_REG(proposed, 1, rows, true, true).has_value();
        });
    EXPECT_TRUE(told(ui, "riportato com'era")) << ui.texts().join("|").toStdString();
    const auto stored = transfers();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].first.number, 8);
    EXPECT_EQ(nextDas(), 9);
    ui.clear();
    EXPECT_EQ(saveNew(1, {row("GPL", 5)}).number, 9);
    EXPECT_FALSE(told(ui, "era già stato dato")) << ui.texts().join("|").toStdString();
    EXPECT_EQ(nextDas(), 10);
    expectBooksEqualTransfers("after both saves");
    expectSeriesAboveTransfers("after both saves");
}

// A workstation saving transfers at random, killed at a random row write twenty times over;
// after each next start the books add up.
TEST_F(TransferCrashTest, ASaveLoopKilledAtRandomLeavesTheBooksWhole) {
    crashLoop(
        "DAS, una postazione", 20, 1, 20261216, 120,
        [this](unsigned seed) { transfersAtRandom(seed, 30); },
        [this] {
            expectBooksEqualTransfers("after the start");
            expectSeriesAboveTransfers("after the start");
        });
}

// Two workstations saving transfers at once, both stopped at a random row write (every other
// time with the index the first was writing damaged too): one start puts both back.
TEST_F(TransferCrashTest, TwoWorkstationsStoppedAtOnceArePutBackByTheNextStart) {
    crashLoop(
        "DAS, due postazioni", 6, 2, 7272, 120,
        [this](unsigned seed) { transfersAtRandom(seed, 30); },
        [this] {
            expectBooksEqualTransfers("after the start");
            expectSeriesAboveTransfers("after the start");
        });
}

}  // namespace
}  // namespace test
