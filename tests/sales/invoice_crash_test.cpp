// Invoice saves that meet another workstation's or stop half-way: the books always equal what
// the surviving invoices add up to. The other workstations are real processes; a save is
// stopped, or held, at one of its row writes by the document save's hook.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "data/DocumentSave.h"
#include "sales/InvoiceFixture.h"
#include "support/CrashChild.h"
#include "support/StoppedSave.h"

namespace test {
namespace {

using sales::FAT_REG;
using sales::InvoiceBuffer;
using sales::InvoiceIdentity;
using sales::MOV_X;

class InvoiceCrashTest : public InvoiceTest {
  protected:
    void TearDown() override {
        data::documentWriteHook = nullptr;
        InvoiceTest::TearDown();
    }

    InvoiceIdentity saveNew(int customer, const MOV_X& lines, const rt::Date& date = day(3, 4)) {
        const MOV_X rows = grid(lines);
        InvoiceBuffer b = invoice(customer, date, rows);
        const auto id = FAT_REG(b, 1, rows, true, true);
        EXPECT_TRUE(id);
        return id.value_or(InvoiceIdentity{});
    }
    // `saves` invoice saves at random (new, change, delete), as one workstation makes them.
    void savesAtRandom(unsigned seed, int saves) {
        std::mt19937 r(seed);
        auto pick = [&r](int n) { return static_cast<int>(r() % static_cast<unsigned>(n)); };
        const QString codes[] = {"GAS", "GPL", "OLIO"};
        for (int step = 0; step < saves; ++step) {
            const auto stored = invoices();
            const int what = stored.empty() ? 0 : pick(3);
            if (what == 0) {
                MOV_X rows;
                for (int k = 0, n = 1 + pick(3); k < n; ++k)
                    rows.push_back(row(codes[pick(3)], 1 + pick(300)));
                InvoiceBuffer b = invoice(1 + pick(2), day(1 + pick(6), 1 + pick(28)), grid(rows));
                FAT_REG(b, 1, grid(rows), true, true);
                continue;
            }
            const auto& [id, customer] =
                stored[static_cast<std::size_t>(pick(static_cast<int>(stored.size())))];
            auto a = *load(id, customer);
            if (what == 1) change(a.first, a.second);
            FAT_REG(a.first, what == 1 ? 2 : 3, a.second, true, true);
        }
    }
    // The change every test makes: other lines, another customer.
    static void change(InvoiceBuffer& b, MOV_X& rows) {
        rows = grid({row("GAS", 150), row("GPL", 20), text("TRASPORTO")});
        b.ACODCLI = 2;
        total(b, rows);
    }
};

TEST_F(InvoiceCrashTest, TheLoserOfAChangeAndADeleteIsRefusedWithNothingWritten) {
    // A change saved after a delete elsewhere.
    InvoiceIdentity x = saveNew(1, {row("GAS", 100), row("OLIO", 5)});
    auto a = *load(x, 1);
    auto b = *load(x, 1);
    ASSERT_TRUE(FAT_REG(b.first, 3, b.second, true, true));
    change(a.first, a.second);
    EXPECT_FALSE(FAT_REG(a.first, 2, a.second, true, true));
    EXPECT_TRUE(told(ui, "è stata cancellata da un'altra postazione"))
        << ui.texts().join("|").toStdString();
    expectBooksEqualInvoices("change after delete");
    EXPECT_TRUE(invoices().empty());

    // Two deletes: the second is told the invoice is gone.
    ui.clear();
    x = saveNew(1, {row("GAS", 100)});
    a = *load(x, 1);
    b = *load(x, 1);
    ASSERT_TRUE(FAT_REG(a.first, 3, a.second, true, true));
    EXPECT_FALSE(FAT_REG(b.first, 3, b.second, true, true));
    EXPECT_TRUE(told(ui, "era già stata cancellata da un'altra postazione"));
    expectBooksEqualInvoices("two deletes");

    // Two changes: the later one sees the first and is refused, not lost unseen.
    ui.clear();
    x = saveNew(1, {row("GAS", 100)});
    a = *load(x, 1);
    b = *load(x, 1);
    a.second = grid({row("GAS", 300)});
    total(a.first, a.second);
    ASSERT_TRUE(FAT_REG(a.first, 2, a.second, true, true));
    change(b.first, b.second);
    EXPECT_FALSE(FAT_REG(b.first, 2, b.second, true, true));
    EXPECT_TRUE(told(ui, "è stata modificata da un'altra postazione"));
    expectBooksEqualInvoices("two changes");
    EXPECT_EQ(counter("GAS", "SCAQT"), rt::Decimal::fromInt(300));

    // A delete of an invoice changed since it was opened is refused as well.
    ui.clear();
    EXPECT_FALSE(FAT_REG(b.first, 3, b.second, true, true));
    EXPECT_EQ(invoices().size(), 1u);
}

// Workstation A changes the invoice and is held half-way through its postings; B deletes it
// meanwhile: B waits in the retry box and gives up with nothing written; once A is
// done, B's delete of the version it had loaded is refused.
TEST_F(InvoiceCrashTest, ADeleteWhileAChangePostsWaitsAndIsRefused) {
    const InvoiceIdentity x = saveNew(1, {row("GAS", 100), row("OLIO", 5)});
    auto stale = *load(x, 1);
    // Held half-way, with its old rows removed and some of its new ones written.
    const int movementWrite = 12;
    HeldChild child(movementWrite, [&] {
        auto a = *load(x, 1);
        change(a.first, a.second);
        return FAT_REG(a.first, 2, a.second, true, true) ? 0 : 1;
    });
    ASSERT_TRUE(child.held());
    // B: the retry box is answered Retry twice, then Cancel.
    ui.answers({true, true, false});
    EXPECT_FALSE(FAT_REG(stale.first, 3, stale.second, true, true));
    EXPECT_TRUE(told(ui, "è in uso su un'altra postazione")) << ui.texts().join("|").toStdString();
    const int status = child.release();
    ASSERT_GE(status, 0);
    EXPECT_EQ(status, 0);
    ui.clear();
    // A moved it to customer 2: under the identity B loaded there is no invoice any more.
    EXPECT_FALSE(FAT_REG(stale.first, 3, stale.second, true, true));
    EXPECT_TRUE(told(ui, "era già stata cancellata da un'altra postazione"));
    const auto left = invoices();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].second, 2);
    expectBooksEqualInvoices("after the change");
}

// A new invoice, a change and a delete, each stopped at every one of its row writes in turn;
// the next start finds the books as before that save (or as after it, once it got through).
TEST_F(InvoiceCrashTest, ASaveStoppedAtAnyWriteIsPutBackWhole) {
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
            const auto before = invoices();
            const int status = inChildStoppedAt(step, [&] {
                if (mode == 1) {
                    const MOV_X rows = grid({row("GPL", 30), row("GAS", 7)});
                    InvoiceBuffer b = invoice(2, day(3, 9), rows);
                    return FAT_REG(b, 1, rows, true, true) ? 0 : 1;
                }
                auto a = *load(x, 1);
                if (mode == 2) change(a.first, a.second);
                return FAT_REG(a.first, mode, a.second, true, true) ? 0 : 1;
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
                EXPECT_EQ(invoices().size(), before.size());
            }
            expectBooksEqualInvoices("after the start");
            if (HasFailure()) return;
        }
        EXPECT_TRUE(finished);
        // Back to the one invoice x for the next kind of save.
        if (mode == 1) {
            for (const auto& [id, customer] : invoices())
                if (customer == 2) {
                    auto y = *load(id, customer);
                    ASSERT_TRUE(FAT_REG(y.first, 3, y.second, true, true));
                }
        } else if (mode == 2) {
            auto a = *load(x, 2);
            a.second = grid({row("GAS", 100), row("OLIO", 5), text("NOTA")});
            a.first.ACODCLI = 1;
            total(a.first, a.second);
            ASSERT_TRUE(FAT_REG(a.first, 2, a.second, true, true));
        }
    }
}

// A workstation saving invoices at random (new, change, delete), killed at a random row
// write thirty times over; after each next start every table verifies and the books add up.
TEST_F(InvoiceCrashTest, ASaveLoopKilledAtRandomLeavesTheBooksWhole) {
    crashLoop(
        "fatture, una postazione", 30, 1, 20261215, 150,
        [this](unsigned seed) { savesAtRandom(seed, 40); },
        [this] { expectBooksEqualInvoices("after the start"); });
}

// Two workstations saving invoices at once, both stopped at a random row write, ten times
// over (every other time with the index the first was writing damaged too): one start puts
// both saves back and the books add up.
TEST_F(InvoiceCrashTest, TwoWorkstationsStoppedAtOnceArePutBackByTheNextStart) {
    crashLoop(
        "fatture, due postazioni", 10, 2, 4242, 120,
        [this](unsigned seed) { savesAtRandom(seed, 40); },
        [this] {
            for (const QFileInfo& j : QDir(QStringLiteral("JOURNAL")).entryInfoList({"*.JNL"}))
                EXPECT_EQ(j.size(), 0) << j.fileName().toStdString();
            expectBooksEqualInvoices("after the start");
        });
}

// A new invoice held once it took its number, another workstation's dialog opened meanwhile
// (it shows the next number), the first killed there and the second saved: the second takes the
// number the stopped save gave back, and the series' next number is one no invoice holds.
TEST_F(InvoiceCrashTest, AnInvoiceSavedAfterAStoppedSaveIsPutBackLeavesTheSeriesAboveIt) {
    const MOV_X rows = grid({row("GAS", 10), row("OLIO", 1)});
    killHeldThenSave(
        2,
        [&] {
            InvoiceBuffer b = invoice(1, day(3, 2), rows);
            return FAT_REG(b, 1, rows, true, true) ? 0 : 1;
        },
        [&] { EXPECT_EQ(tables::EMI_PRG("F").proposal().number, 2); },
        [&] {
            InvoiceBuffer b = invoice(2, day(3, 2), rows);
            const auto id = FAT_REG(b, 1, rows, true, true);
            EXPECT_EQ(id.value_or(InvoiceIdentity{}).number, 1);
            return id.has_value();
        });
    EXPECT_TRUE(told(ui, "riportato com'era")) << ui.texts().join("|").toStdString();
    EXPECT_EQ(invoices().size(), 1u);
    EXPECT_EQ(seriesNext(seriesA), 2);
    EXPECT_EQ(saveNew(1, {row("GPL", 5)}).number, 2);
    EXPECT_EQ(seriesNext(seriesA), 3);
    expectBooksEqualInvoices("after both saves");
}

}  // namespace
}  // namespace test
