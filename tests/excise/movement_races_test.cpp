// Two workstations saving the same register line: the second process is a real one, so its
// opens, locks and writes meet ours only through the files, as another workstation's do.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "ExciseFixture.h"
#include "data/DocumentSave.h"
#include "excise/movements/Entry.h"
#include "excise/tables/Energy.h"
#include "support/CrashChild.h"
#include "support/StoppedSave.h"

using excise::MovementBuffer;
using rt::operator""_dec;

namespace test {
namespace {

// Another workstation: a child process that runs the steps it is given, one each time it is
// told to, and answers whether the step's save went through.
class Workstation {
  public:
    using Step = std::function<bool()>;
    explicit Workstation(std::vector<Step> steps) {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            char c = 0;
            for (const Step& step : steps) {
                if (read(toChild[0], &c, 1) != 1) _exit(1);
                bool done = false;
                try {
                    done = step();
                    rt::closeAllAreas();
                } catch (...) {
                }
                c = done ? 'Y' : 'N';
                if (write(fromChild[1], &c, 1) != 1) _exit(1);
            }
            _exit(0);
        }
        close(toChild[0]);
        close(fromChild[1]);
        to_ = toChild[1];
        from_ = fromChild[0];
    }
    ~Workstation() {
        if (to_ >= 0) close(to_);
        if (from_ >= 0) close(from_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    bool started() const { return pid_ > 0; }
    // Runs the next step over there and waits for it: true when its save went through.
    bool next() {
        char c = 'G';
        if (write(to_, &c, 1) != 1 || read(from_, &c, 1) != 1) return false;
        return c == 'Y';
    }

  private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
};

class RaceTest : public ExciseTest {
  protected:
    void SetUp() override {
        ExciseTest::SetUp();
        addRegister({"IT00TEST", "A1", "GASOLIO AGRICOLO", "OLIMDA", "GASOLIO"});
        addProduct("GASOLIO");
        excise::LOAD_INIT();
    }

    MovementBuffer stored(std::uint32_t recno) {
        data::Table t(excise::kMovementTable);
        t->goTo(recno);
        MovementBuffer b;
        excise::loadMovementBuffer(b, t.alias());
        return b;
    }

    // The product totals as the visible rows of MOVIME add them up: loads, unloads, the
    // latest book stock in tag-1 order, and the stock.
    Totals fromRows(const QString& product) {
        Totals out;
        for (const char* f : {"KGINI", "KGCAR", "KGSCA", "LTINI", "LTCAR", "LTSCA"})
            out[QString::fromLatin1(f)] = {};
        data::Table t(excise::kMovementTable);
        t->selectTag(1);
        for (t->goTop(); !t->eof(); t->skip(1)) {
            if (rt::alltrim(t->get("CODENE").text()) != product) continue;
            const QString kind = rt::alltrim(t->get("MOV").text());
            const rt::Decimal kg = t->get("QTKG").number(), lt = t->get("QTLT").number();
            if (kind == "G") {
                out["KGINI"] = kg;
                out["LTINI"] = lt;
            } else if (kind == "C") {
                out["KGCAR"] += kg;
                out["LTCAR"] += lt;
            } else if (kind == "S") {
                out["KGSCA"] += kg;
                out["LTSCA"] += lt;
            }
        }
        out["KGESI"] = out["KGINI"] + out["KGCAR"] - out["KGSCA"];
        out["LTESI"] = out["LTINI"] + out["LTCAR"] - out["LTSCA"];
        return out;
    }

    void expectTotalsFollowTheRows() {
        const Totals want = fromRows("GASOLIO"), have = totals("GASOLIO");
        for (auto it = want.begin(); it != want.end(); ++it)
            EXPECT_EQ(have.value(it.key()), it.value()) << it.key().toStdString();
    }
};

// B changes a 100 kg load to 120 while A has it open; A then saves 150. A's save takes the
// 120 the row holds off the loads, not the 100 its dialog loaded.
TEST_F(RaceTest, AChangeSavedAfterAnotherWorkstationsChangeMovesTheTotalsFromTheStoredRow) {
    MovementBuffer load = movement("C", day(1), "GASOLIO", "100"_dec, "118"_dec);
    ASSERT_TRUE(save(lists::RecordMode::New, load));
    ASSERT_TRUE(rt::openAreas().empty());
    Workstation b({[this] {
        MovementBuffer theirs = stored(1);
        theirs.AQTKG = "120"_dec;
        theirs.AQTLT = "140"_dec;
        return save(lists::RecordMode::Modify, theirs, 1);
    }});
    ASSERT_TRUE(b.started());

    MovementBuffer mine = stored(1);  // A's dialog opens on the 100 kg load
    ASSERT_TRUE(b.next());
    EXPECT_EQ(totals("GASOLIO")["KGCAR"], "120"_dec);
    mine.AQTKG = "150"_dec;
    mine.AQTLT = "175"_dec;
    EXPECT_TRUE(save(lists::RecordMode::Modify, mine, 1));

    EXPECT_EQ(stored(1).AQTKG, "150"_dec);
    EXPECT_EQ(totals("GASOLIO")["KGCAR"], "150"_dec);
    EXPECT_EQ(totals("GASOLIO")["LTCAR"], "175"_dec);
    expectTotalsFollowTheRows();
    EXPECT_TRUE(ui.boxes().empty()) << ui.texts().join("|").toStdString();
}

// B deletes the row; A then saves a change of it, or deletes it too. Nothing is written or
// deleted again, A is told, and the totals keep what the rows hold.
TEST_F(RaceTest, ARowDeletedByAnotherWorkstationIsNeitherWrittenNorDeletedAgain) {
    for (lists::RecordMode mode : {lists::RecordMode::Modify, lists::RecordMode::Delete}) {
        SCOPED_TRACE(lists::modeNumber(mode));
        ui.clear();
        MovementBuffer load = movement("C", day(1), "GASOLIO", "50"_dec, "60"_dec);
        ASSERT_TRUE(save(lists::RecordMode::New, load));
        data::Table last(excise::kMovementTable);
        const std::uint32_t recno = last->lastRec();
        last.close();
        ASSERT_TRUE(rt::openAreas().empty());
        Workstation b({[this, recno] {
            MovementBuffer theirs = stored(recno);
            return save(lists::RecordMode::Delete, theirs, recno);
        }});
        ASSERT_TRUE(b.started());

        MovementBuffer mine = stored(recno);
        ASSERT_TRUE(b.next());
        EXPECT_EQ(totals("GASOLIO")["KGCAR"], "0"_dec);
        mine.AQTKG = "70"_dec;
        EXPECT_FALSE(save(mode, mine, recno));

        EXPECT_TRUE(rowsInTag(1).empty());
        EXPECT_EQ(totals("GASOLIO")["KGCAR"], "0"_dec);
        EXPECT_EQ(totals("GASOLIO")["KGESI"], "0"_dec);
        expectTotalsFollowTheRows();
        ASSERT_EQ(ui.texts("alert").size(), 1);
        EXPECT_TRUE(
            ui.texts("alert")[0].contains(QString::fromUtf8("cancellato da un'altra postazione")))
            << ui.texts("alert")[0].toStdString();
        EXPECT_TRUE(ui.texts("info").isEmpty());
    }
}

// The same races on a book stock, with a load beside it: the opening stock is the latest book
// stock the rows hold.
TEST_F(RaceTest, BookStocksChangedAndDeletedFromTwoWorkstationsKeepTheOpeningOfTheRows) {
    MovementBuffer load = movement("C", day(5), "GASOLIO", "100"_dec, "120"_dec);
    ASSERT_TRUE(save(lists::RecordMode::New, load));
    MovementBuffer early = movement("G", day(1), "GASOLIO", "300"_dec, "360"_dec);
    ASSERT_TRUE(save(lists::RecordMode::New, early));
    MovementBuffer late = movement("G", day(10), "GASOLIO", "500"_dec, "600"_dec);
    ASSERT_TRUE(save(lists::RecordMode::New, late));
    ASSERT_TRUE(rt::openAreas().empty());
    Workstation b({[this] {
                       MovementBuffer theirs = stored(3);
                       theirs.AQTKG = "550"_dec;
                       return save(lists::RecordMode::Modify, theirs, 3);
                   },
                   [this] {
                       MovementBuffer theirs = stored(2);
                       return save(lists::RecordMode::Delete, theirs, 2);
                   }});
    ASSERT_TRUE(b.started());

    MovementBuffer mine = stored(3);
    ASSERT_TRUE(b.next());
    mine.AQTKG = "450"_dec;
    EXPECT_TRUE(save(lists::RecordMode::Modify, mine, 3));
    EXPECT_EQ(totals("GASOLIO")["KGINI"], "450"_dec);
    expectTotalsFollowTheRows();

    MovementBuffer gone = stored(2);
    ASSERT_TRUE(b.next());
    EXPECT_FALSE(save(lists::RecordMode::Delete, gone, 2));
    EXPECT_EQ(totals("GASOLIO")["KGINI"], "450"_dec);
    EXPECT_EQ(totals("GASOLIO")["KGESI"], "550"_dec);
    expectTotalsFollowTheRows();
}

// A movement saved (new, changed, deleted) by a workstation killed at each of its row writes in
// turn: after the next start the product totals equal what the rows add up to and every tag
// holds its rows.

TEST_F(RaceTest, AMovementSaveStoppedAtAnyWriteIsPutBackWhole) {
    MovementBuffer first = movement("C", day(1), "GASOLIO", "100"_dec, "118"_dec);
    ASSERT_TRUE(save(lists::RecordMode::New, first));
    MovementBuffer book = movement("G", day(1), "GASOLIO", "40"_dec, "47"_dec);
    ASSERT_TRUE(save(lists::RecordMode::New, book));
    for (lists::RecordMode mode :
         {lists::RecordMode::New, lists::RecordMode::Modify, lists::RecordMode::Delete}) {
        bool finished = false;
        for (int run = 2; !finished && run < 2 * 50; ++run) {
            // Each write is stopped at twice: the second time the stop also damaged the index
            // it was writing.
            const int step = run / 2;
            const bool damage = run % 2 == 1;
            SCOPED_TRACE("mode " + std::to_string(lists::modeNumber(mode)) + " step " +
                         std::to_string(step) + (damage ? " damaged index" : ""));
            const int status = inChildStoppedAt(step, [&] {
                MovementBuffer b = mode == lists::RecordMode::New
                                       ? movement("S", day(2), "GASOLIO", "30"_dec, "35"_dec)
                                       : stored(1);
                if (mode == lists::RecordMode::Modify) {
                    b.AMOV = QStringLiteral("S");
                    b.AQTKG = "60"_dec;
                }
                return save(mode, b, mode == lists::RecordMode::New ? 0 : 1) ? 0 : 1;
            });
            ASSERT_TRUE(status == 0 || status == crash::kStopped) << status;
            finished = status == 0;
            if (damage) damageLastWrittenIndex();
            EXPECT_TRUE(startAgain());
            expectTotalsFollowTheRows();
            data::Table t(excise::kMovementTable);
            EXPECT_EQ(t->table().verifyIndex(), "");
            data::Table e(excise::kEnergyTable);
            EXPECT_EQ(e->table().verifyIndex(), "");
            if (HasFailure()) return;
        }
        EXPECT_TRUE(finished);
    }
}

}  // namespace
}  // namespace test
