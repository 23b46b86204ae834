/*
 * Tests GuardedRun and the presence lock. A GuardedRun refuses to start while another workstation
 * is present. It is given the tables and extra files that a run may change, and if the run throws,
 * those files are put back as they were. If the process dies instead, the next startPresence puts
 * the files back and says so. Every outcome must leave no restore folder behind. The fixture
 * clears rt::PRG_DIR and rt::PRG_ARC for the test, puts them back afterwards and keeps the bytes
 * of a two-row MOVIME.DBF as the reference state.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "data/DataFixture.h"
#include "data/GuardedRun.h"
#include "runtime/Failure.h"
#include "runtime/Globals.h"
#include "xbase/File.h"

namespace data::test {
namespace {

class GuardedRunTest : public DataTest {
  protected:
    void SetUp() override {
        oldDir = rt::PRG_DIR;
        oldArc = rt::PRG_ARC;
        rt::PRG_DIR.clear();
        rt::PRG_ARC.clear();
        makeTable("MOVIME.DBF", {"PRIMA", "SECONDA"});
        before = bytes("MOVIME.DBF");
    }
    void TearDown() override {
        endPresence();
        rt::PRG_DIR = oldDir;
        rt::PRG_ARC = oldArc;
        DataTest::TearDown();
    }
    static void overwrite(const char* file, const QByteArray& text) {
        QFile f(QString::fromLatin1(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    static bool restoreFolderThere() { return QDir(kRestoreFolder).exists(); }
    QByteArray before;
    QString oldDir, oldArc;
};

TEST_F(GuardedRunTest, AnotherWorkstationInRefusesTheRunBeforeAnyChange) {
    xbase::File other = xbase::File::create("PRESENZA.LCK");
    // A shared lock on byte 0 of PRESENZA.LCK marks another workstation as present.
    ASSERT_TRUE(other.tryLock(0, 1, xbase::File::LockType::Shared));
    GuardedRun guard(QStringLiteral("Rigenerazione Registri Accise"));
    EXPECT_FALSE(guard);
    EXPECT_FALSE(guard.protect({QStringLiteral("MOVIME")}));
    EXPECT_EQ(ui.texts("alert"), QStringList{kOthersInText});
    // The refusal comes before any copy is taken, so no restore folder is made.
    EXPECT_FALSE(restoreFolderThere());
}

TEST_F(GuardedRunTest, AFailureHalfWayPutsEveryFileBack) {
    ASSERT_TRUE(startPresence());
    GuardedRun guard(QStringLiteral("Chiusura Gestione"));
    ASSERT_TRUE(guard);
    // O_MOVIME.DBF does not exist beforehand, so putting files back means deleting it.
    ASSERT_TRUE(guard.protect({QStringLiteral("MOVIME")}, {QStringLiteral("O_MOVIME.DBF")}));
    const bool done = guard.run([] {
        overwrite("MOVIME.DBF", "half written");
        overwrite("O_MOVIME.DBF", "new");
        rt::ErrorInfo info;
        info.kind = rt::ErrorInfo::Kind::WriteError;
        info.description = QString::fromUtf8("Spazio su disco esaurito");
        // run catches the Failure, restores the files, shows a stop box with the description and
        // returns false.
        throw rt::Failure(info);
        return true;
    });
    EXPECT_FALSE(done);
    EXPECT_EQ(bytes("MOVIME.DBF"), before);
    EXPECT_FALSE(QFile::exists("O_MOVIME.DBF"));
    EXPECT_FALSE(restoreFolderThere());
    ASSERT_EQ(ui.texts("stop").size(), 1);
    EXPECT_TRUE(ui.texts("stop")[0].contains("Spazio su disco esaurito"));
}

TEST_F(GuardedRunTest, AFinishedRunStandsAndLeavesNoCopies) {
    GuardedRun guard(QStringLiteral("Chiusura Gestione"));
    ASSERT_TRUE(guard.protect({QStringLiteral("MOVIME")}));
    EXPECT_TRUE(guard.run([] {
        overwrite("MOVIME.DBF", "rewritten");
        return true;
    }));
    EXPECT_EQ(bytes("MOVIME.DBF"), QByteArray("rewritten"));
    EXPECT_FALSE(restoreFolderThere());
}

// A run killed half-way is put back by the next start, which says so.
TEST_F(GuardedRunTest, TheNextStartPutsBackARunKilledHalfWay) {
    // The child process does the run; _exit skips destructors, so the guard gets no chance to
    // restore, which imitates a killed process. Exit codes 2 and 3 mark the paths that never reach
    // the exit inside the run.
    const pid_t child = fork();
    if (child == 0) {
        GuardedRun guard(QStringLiteral("Chiusura Gestione"));
        if (!guard.protect({QStringLiteral("MOVIME")}, {QStringLiteral("O_MOVIME.DBF")})) _exit(2);
        guard.run([] {
            overwrite("MOVIME.DBF", "half written");
            overwrite("O_MOVIME.DBF", "new");
            // A document save of the run half-way: its journal stays behind.
            QDir().mkpath(QStringLiteral("JOURNAL"));
            overwrite("JOURNAL/POSTAZIONE-1.JNL", "QUILMARJ");
            _exit(0);
            return true;
        });
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_NE(bytes("MOVIME.DBF"), before);
    // The next startPresence finds the leftover restore state, restores the files and alerts with
    // the run's title.
    ASSERT_TRUE(startPresence());
    EXPECT_EQ(bytes("MOVIME.DBF"), before);
    EXPECT_FALSE(QFile::exists("O_MOVIME.DBF"));
    // The save's rows as the run saw them are not written over the copies.
    EXPECT_FALSE(QFile::exists("JOURNAL/POSTAZIONE-1.JNL"));
    EXPECT_FALSE(restoreFolderThere());
    ASSERT_EQ(ui.texts("alert").size(), 1);
    EXPECT_TRUE(ui.texts("alert")[0].contains("Chiusura Gestione"));
}

// While a guarded run goes on, another workstation does not start.
TEST_F(GuardedRunTest, AStartDuringARunIsRefused) {
    xbase::File other = xbase::File::create("PRESENZA.LCK");
    // An exclusive lock on byte 0 marks a guarded run in progress, so startPresence refuses with a
    // stop box.
    ASSERT_TRUE(other.tryLock(0, 1, xbase::File::LockType::Exclusive));
    EXPECT_FALSE(startPresence());
    EXPECT_EQ(ui.texts("stop").size(), 1);
}

}  // namespace
}  // namespace data::test
