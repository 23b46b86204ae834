#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <functional>
#include <random>
#include <string>

#include "data/GuardedRun.h"
#include "data/Journal.h"
#include "data/TableAccess.h"
#include "shell/Start.h"
#include "support/CrashChild.h"

// What the crash tests do after a workstation stopped in the middle of a save: damage the
// index the stop may have been writing, and start the program again on the folder.
namespace test {

// The table the stopped save wrote last, as its journal in JOURNAL/ names it; empty when no
// journal is left.
inline std::string lastJournaledTable() {
    const QDir folder(QStringLiteral("JOURNAL"));
    for (const QString& name : folder.entryList({QStringLiteral("*.JNL")}, QDir::Files)) {
        QFile f(folder.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const data::journal::Contents c = data::journal::parse(f.readAll());
        std::string last;
        for (const data::journal::Record& r : c.records)
            if (r.kind == data::journal::Kind::Write) last = r.table;
        if (!last.empty()) return last;
    }
    return {};
}

// Damages the index of the table the stopped save wrote last, as a stop in the middle of its
// page writes can: the second half of the file is cut off. Returns the index file, or empty
// when the save left no journal (it had finished, or stopped before its first row).
inline QString damageLastWrittenIndex() {
    const std::string table = lastJournaledTable();
    if (table.empty()) return {};
    const QString cdx = data::indexFileOf(QString::fromStdString(table));
    QFile f(cdx);
    if (!f.exists() || !f.open(QIODevice::ReadWrite)) return {};
    const qint64 half = f.size() / 2 / 512 * 512;
    f.resize(half > 512 ? half : 512);
    return cdx;
}

// The program started again on the folder: its own start chain over the tables (presence,
// the stopped saves put back, every table looked at and rebuilt where damaged), then the
// presence let go as the program's end does.
inline bool startAgain() {
    const bool started = shell::openDataFolder();
    data::endPresence();
    return started;
}

// Another workstation's save of a new document held at its row write `at` (once it took its
// number), a dialog opened here meanwhile (`propose` reads what it proposes), that workstation
// then switched off there, and the document of the dialog saved (`save`): a save that first
// puts the stopped one back.
inline void killHeldThenSave(int at, const std::function<int()>& first,
                             const std::function<void()>& propose,
                             const std::function<bool()>& save) {
    HeldChild child(at, first);
    ASSERT_TRUE(child.held());
    propose();
    ASSERT_EQ(child.kill(), crash::kStopped);
    EXPECT_TRUE(save());
}

// A crash loop: `rounds` times (QUILMAR_CRASH_ROUNDS by hand) `count` workstations run
// `saves` at once and are stopped half-way (stopWorkstations), the program is started again
// (every other time with the index the last stopped save was writing damaged too), and
// `check` looks at the books; it ends at the first round that failed. `what` names the loop
// in the tally said by hand.
inline void crashLoop(const char* what, int rounds, int count, unsigned seed, int maxWrite,
                      const std::function<void(unsigned seed)>& saves,
                      const std::function<void()>& check) {
    std::mt19937 random(seed);
    for (int round = 0; round < crash::rounds(rounds); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        stopWorkstations(count, random, maxWrite, saves);
        if (round % 2 == 1) damageLastWrittenIndex();
        EXPECT_TRUE(startAgain());
        check();
        if (::testing::Test::HasFailure()) break;
    }
    crash::report(what);
}

}  // namespace test
