#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "data/ClosingNote.h"
#include "data/TableAccess.h"
#include "runtime/Date.h"

// The year-end closing: every data file of the running year copied into the folder of the
// closing date's year, each side trimmed at that date (the archive keeps what happened up to
// it, the running data what happened after it), the open customer and supplier positions and
// the warehouse stock carried into the running data.
//
// The closing is whole or not at all. It runs guarded (every other workstation out, every file
// it writes copied first, data/GuardedRun.h) with every running table it trims opened
// exclusive before the first change. It ends with the rebuild, in both folders, of every table
// it trims that holds rows marked deleted: the rows of the other side of the date (and any
// deleted before) are purged (packed) and the indexes built again, so no move in a tag walks
// over them afterwards. The archive is
// built in a sibling folder whose name reads as no year (the selection never lists it),
// written to the disk, and takes the year's name last: after a crash or a full disk both
// folders are as before or as after.
namespace data {

// The folder the archive is built in before it takes its year's name.
inline const QString kClosingFolder = QStringLiteral("CHIUSURA.TMP");

// CMB_COPY: the names of the data files of `from` (the current folder when empty): "*.DBF",
// then "*.FPT", "*.CDX", "*.EMF", "*.MEM", each group by name. The access codes (CHIAVI.MEM)
// stay with the program: an archive is opened by anyone who may browse a past year. When both
// folders are given each file is copied from `from` to `to`, replacing an existing one, and
// written to the disk.
QStringList CMB_COPY(const QString& from = {}, const QString& to = {});

// What a carry-over step of the closing is given: the running folder and the archive folder
// being built (both ending with a separator), the closing date, the progress, and where it
// leaves lines for the final message. A step that cannot finish throws: the whole closing is
// then put back.
struct ClosingRun {
    QString running;
    QString archive;
    rt::Date date;
    Progress progress;
    QStringList* notes = nullptr;
};
using ClosingStep = std::function<void(const ClosingRun&)>;

// The carry-overs live with the ledgers and the warehouse, which register them under their
// names at start: CMB_PAPE (open items) or CMB_SALDI (balances), then CMB_MAGA.
void registerClosingStep(const QString& name, ClosingStep step);
bool closingStepRegistered(const QString& name);

// The tables trimmed at the closing with the date field that decides where a row belongs, in
// the order the archive is trimmed.
struct TrimmedTable {
    QString table;
    QString dateField;
};
const std::vector<TrimmedTable>& trimmedTables();

enum class Carry { OpenItems, Balances };

// The outcome of closeYear: done, or why not (the user was already told).
struct ClosingResult {
    bool done = false;
    QStringList notes;  // lines for the final message: first where it purged and rebuilt
};

// Whether the year of `date` was closed already (its folder is there): the user is told, and
// the closing must not go on. Asked as soon as the date is known.
bool yearAlreadyClosed(const rt::Date& date);

// Runs the closing at `date` from the running folder (PRG_DIR, which must be the data folder in
// use). Refuses, telling the user and changing nothing, when the year's folder is already
// there, another workstation is in, a table is held elsewhere or the disk is short of space.
ClosingResult closeYear(const rt::Date& date, Carry carry, const Progress& progress = {});

// Tests: called with the name of every step the closing reaches ("copia", "archivio",
// "corrente", "riporti", "magazzino", "compattazione", "scrittura", "nome", "fine"); it may
// throw (a failed write) or end the process (a crash). Empty: nothing.
void setClosingStepHook(std::function<void(const QString& step)> hook);
// Tests: the free bytes of the program folder's disk as the closing sees them. Empty: the disk's.
void setClosingFreeSpace(std::function<std::uintmax_t()> probe);

}  // namespace data
