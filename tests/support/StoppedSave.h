#pragma once
#include <QDir>
#include <QFile>
#include <QString>
#include <string>

#include "data/GuardedRun.h"
#include "data/Journal.h"
#include "data/TableAccess.h"
#include "shell/Start.h"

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

}  // namespace test
