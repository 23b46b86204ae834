// Credit-note saves that meet another workstation's or stop half-way: the notes, their lines,
// their ledger rows and due dates always agree. The other workstations are real processes; a
// save is stopped, or held, at one of its row writes by the document save's hook.
#include <gtest/gtest.h>

#include <random>

#include "data/DocumentSave.h"
#include "sales/CreditNoteFixture.h"
#include "support/CrashChild.h"
#include "support/StoppedSave.h"

namespace test {
namespace {

using sales::CreditNoteIdentity;
using sales::MOV_X;
using sales::NOT_REG;

class CreditNoteCrashTest : public CreditNoteTest {
  protected:
    void TearDown() override {
        data::documentWriteHook = nullptr;
        CreditNoteTest::TearDown();
    }
    static void changeNote(sales::CreditNoteBuffer& b, MOV_X& rows) {
        rows = grid({noteRow("ALTRO RESO", "3", "40"), noteRow("TRASPORTO", "1", "12", 10)});
        b.ACODCLI = 2;
        sales::NCALC_IVA(rows, b);
    }
    // `saves` note saves at random (new, change, delete), as one workstation makes them.
    void savesAtRandom(unsigned seed, int saves) {
        std::mt19937 r(seed);
        auto pick = [&r](int n) { return static_cast<int>(r() % static_cast<unsigned>(n)); };
        for (int step = 0; step < saves; ++step) {
            const auto stored = notes();
            const int what = stored.empty() ? 0 : pick(3);
            if (what == 0) {
                MOV_X rows;
                for (int k = 0, n = 1 + pick(3); k < n; ++k)
                    rows.push_back(noteRow("RIGA", "1", pick(2) ? "10" : "7.5", pick(2) ? 22 : 10));
                saveNote(1 + pick(2), rows, day(1 + pick(6), 1 + pick(28)));
                continue;
            }
            const auto& [id, customer] =
                stored[static_cast<std::size_t>(pick(static_cast<int>(stored.size())))];
            auto a = *loadNote(id, customer);
            if (what == 1) changeNote(a.first, a.second);
            NOT_REG(a.first, what == 1 ? 2 : 3, a.second, true);
        }
    }
};

// A new note, a change and a delete, each stopped at every one of its row writes in turn; the
// next start finds the books as before that save (or as after it, once it got through).
TEST_F(CreditNoteCrashTest, ASaveStoppedAtAnyWriteIsPutBackWhole) {
    const auto x = saveNote(1, {noteRow("RESO", "10", "2"), noteRow("NOTA", "0", "0")});
    ASSERT_TRUE(x);
    for (int mode : {1, 2, 3}) {
        bool finished = false;
        for (int run = 2; !finished && run < 2 * 200; ++run) {
            // Each write is stopped at twice: the second time the stop also damaged the index
            // it was writing.
            const int step = run / 2;
            const bool damage = run % 2 == 1;
            SCOPED_TRACE("mode " + std::to_string(mode) + " step " + std::to_string(step) +
                         (damage ? " damaged index" : ""));
            const auto before = notes();
            const int status = inChildStoppedAt(step, [&] {
                if (mode == 1) return saveNote(2, {noteRow("NUOVA", "5", "7")}, day(3, 9)) ? 0 : 1;
                auto a = *loadNote(*x, 1);
                if (mode == 2) changeNote(a.first, a.second);
                return NOT_REG(a.first, mode, a.second, true) ? 0 : 1;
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
                EXPECT_EQ(notes().size(), before.size());
            }
            expectBooksEqualNotes("after the start");
            if (HasFailure()) return;
        }
        EXPECT_TRUE(finished);
        // Back to the one note x for the next kind of save.
        if (mode == 1) {
            for (const auto& [id, customer] : notes())
                if (customer == 2) {
                    auto y = *loadNote(id, customer);
                    ASSERT_TRUE(NOT_REG(y.first, 3, y.second, true));
                }
        } else if (mode == 2) {
            auto a = *loadNote(*x, 2);
            a.first.ACODCLI = 1;
            ASSERT_TRUE(NOT_REG(a.first, 2, a.second, true));
        }
    }
}

// Workstation A changes the note and is held half-way through its writes; B deletes it
// meanwhile: B waits in the retry box and gives up with nothing written; once A is done, B's
// delete of the version it had loaded is refused.
TEST_F(CreditNoteCrashTest, ADeleteWhileAChangeWritesWaitsAndIsRefused) {
    const auto x = saveNote(1, {noteRow("RESO", "10", "2"), noteRow("BIS", "1", "5")});
    ASSERT_TRUE(x);
    auto stale = *loadNote(*x, 1);
    // Held with the old rows removed, the new header written, the lines not yet.
    HeldChild child(4, [&] {
        auto a = *loadNote(*x, 1);
        changeNote(a.first, a.second);
        return NOT_REG(a.first, 2, a.second, true) ? 0 : 1;
    });
    ASSERT_TRUE(child.held());
    ui.answers({true, false});
    EXPECT_FALSE(NOT_REG(stale.first, 3, stale.second, true));
    EXPECT_TRUE(told(ui, "è in uso su un'altra postazione")) << ui.texts().join("|").toStdString();
    const int status = child.release();
    ASSERT_GE(status, 0);
    EXPECT_EQ(status, 0);
    ui.clear();
    EXPECT_FALSE(NOT_REG(stale.first, 3, stale.second, true));
    EXPECT_TRUE(told(ui, "era già stata cancellata da un'altra postazione"));
    const auto left = notes();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].second, 2);
    expectBooksEqualNotes("after the change");
}

// A workstation saving notes at random (new, change, delete), killed at a random row write
// fifteen times over; after each next start the books add up to the surviving notes.
TEST_F(CreditNoteCrashTest, ASaveLoopKilledAtRandomLeavesTheBooksWhole) {
    crashLoop(
        "note di credito, una postazione", 15, 1, 20261215, 80,
        [this](unsigned seed) { savesAtRandom(seed, 30); },
        [this] { expectBooksEqualNotes("after the start"); });
}

// Two workstations saving notes at once, both stopped at a random row write (every other time
// with the index the first was writing damaged too): one start puts both back.
TEST_F(CreditNoteCrashTest, TwoWorkstationsStoppedAtOnceArePutBackByTheNextStart) {
    crashLoop(
        "note di credito, due postazioni", 6, 2, 5151, 80,
        [this](unsigned seed) { savesAtRandom(seed, 30); },
        [this] { expectBooksEqualNotes("after the start"); });
}

// A new note held once it took its number, another workstation's dialog opened meanwhile (it
// shows the next number), the first killed there and the second saved: the second takes the
// number the stopped save gave back, and the series' next number is one no note holds.
TEST_F(CreditNoteCrashTest, ANoteSavedAfterAStoppedSaveIsPutBackLeavesTheSeriesAboveIt) {
    const MOV_X rows = grid({noteRow("RESO", "10", "2")});
    killHeldThenSave(
        2, [&] { return saveNote(1, rows, day(3, 2)) ? 0 : 1; },
        [&] { EXPECT_EQ(tables::EMI_PRG("N").proposal().number, 2); },
        [&] {
            const auto id = saveNote(2, rows, day(3, 2));
            EXPECT_EQ(id.value_or(CreditNoteIdentity{}).number, 1);
            return id.has_value();
        });
    EXPECT_TRUE(told(ui, "riportato com'era")) << ui.texts().join("|").toStdString();
    EXPECT_EQ(notes().size(), 1u);
    EXPECT_EQ(seriesNext(noteSeries), 2);
    EXPECT_EQ(saveNote(1, rows).value_or(CreditNoteIdentity{}).number, 2);
    EXPECT_EQ(seriesNext(noteSeries), 3);
    expectBooksEqualNotes("after both saves");
}

}  // namespace
}  // namespace test
