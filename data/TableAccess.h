#pragma once
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/Failure.h"
#include "runtime/Ui.h"
#include "xbase/Dbf.h"
#include "xbase/Error.h"

namespace data {

// The alias of a table opened in a work area: the first three characters of the base name
// (the text after the last backslash or slash), an underscore and the area number: MOVIME in
// area 5 is MOV_5, C:\DATI\2024\CARICO in area 7 is CAR_7.
QString aliasFor(const QString& name, int area);

// Opens table `name` (bare name in the data folder, or a path) in the lowest free work area
// under the alias rule, exclusive when mode is 1, else shared, with its index file. When the
// table is busy, asks to retry; Retry tries again every 0.1 s for up to 5 s. A table found
// damaged, or a file the system does not let this user write, is said as such instead (no
// retry). Returns the alias in every case: rt::area(alias) is nullptr when the open failed,
// and the caller then leaves the operation without touching any other table. A table whose
// memos were found damaged opens with its writes refused (data/TableCheck.h: knownMemoDamage).
QString APRI_DB(const QString& name, int mode = 0);

// Why an APRI_DB failed when no other workstation's use kept it out: the damage of the table
// ("… non può essere aperto: va ripreso da una copia"), or a file of it that the system does
// not let this user open for writing. The first such refusal since forgetOpenRefusal (opens
// that succeed after it, or that another's use refused, leave it); empty text when none.
struct OpenRefusal {
    QString text;
    bool damage = false;  // else the file's permissions
};
const OpenRefusal& lastOpenRefusal();
void forgetOpenRefusal();
// While one lives (a step of a rebuild run), such refusals are kept for lastOpenRefusal()
// alone instead of being told each in a box: the run's summary says them. It forgets the
// refusal before it.
class QuietRefusals {
  public:
    QuietRefusals();
    ~QuietRefusals();
    QuietRefusals(const QuietRefusals&) = delete;
    QuietRefusals& operator=(const QuietRefusals&) = delete;
};

// Locks the current row of the open table `alias`; when another workstation holds it, asks
// to retry; Retry tries again every 0.1 s for up to 5 s. true when locked.
bool R_LOCK(const QString& alias);

// The clock of the retry loops of APRI_DB and R_LOCK: how long they go on after Retry (5 s),
// their pause between attempts (0.1 s), and where time comes from. Empty functions take the
// monotonic clock and a real pause; tests put a virtual clock in, so that no test waits.
struct RetryClock {
    std::chrono::milliseconds window{5000};
    std::chrono::milliseconds pause{100};
    std::function<std::chrono::milliseconds()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
};
void setRetryClock(RetryClock clock);
const RetryClock& retryClock();
// Repeats `attempt` every pause until it succeeds or the window has passed since the first
// attempt, on the monotonic clock (midnight changes nothing): what the retry boxes do after
// Retry.
bool retryFor(const std::function<bool()>& attempt);

// The text line and the meter a rebuild reports to, who hears of a table the rebuild had to
// leave as it was (another workstation had it open, or a file of it is damaged beyond what a
// rebuild mends) and who hears what a rebuild mended; any of them may be absent.
struct Progress {
    std::function<void(const QString&)> setText;
    std::function<void(double)> setPercent;
    std::function<void(const QString& title)> setSkipped;
    // The table left as it was because of the damage told (naming the file).
    std::function<void(const QString& title, const QString& damage)> setFailed;
    // What was mended besides the index (a row count), as a line for the user.
    std::function<void(const QString& line)> setMended;
    void text(const QString& s) const {
        if (setText) setText(s);
    }
    void percent(double p) const {
        if (setPercent) setPercent(p);
    }
    void skip(const QString& title) const {
        if (setSkipped) setSkipped(title);
    }
    void fail(const QString& title, const QString& damage) const {
        if (setFailed) setFailed(title, damage);
    }
    void mended(const QString& line) const {
        if (setMended) setMended(line);
    }
    static Progress of(rt::MeterBox* box);
};

// The table file of `name` (bare name in the data folder, or a path; found in any letter
// case) as the engine opens it, whether it is there, and the index file beside it.
std::string tablePath(const QString& name);
bool tableExists(const QString& name);
QString indexFileOf(const QString& name);

// The sub-code of a failure that reports a damaged table, index or memo file (the one xBase
// table drivers give a corruption), set by the work areas and by engineError below.
inline constexpr int kDamagedFileCode = 1012;
inline bool damagedFileFailure(const rt::ErrorInfo& e) {
    return e.subsystem == QLatin1String("DBFCDX") && e.subCode == kDamagedFileCode;
}

// What the error handler is told of an engine error in one of the data layer's own
// operations (a table or index created, rows copied), thrown as rt::Failure where it arose.
rt::ErrorInfo engineError(const xbase::Error& e, rt::ErrorInfo::Kind kind,
                          const QString& operation);

using FieldList = std::vector<xbase::FieldDef>;

// Creates NAME.DBF when missing, showing "Generazione Archivio " + title + " in corso ...".
// Returns 1 for a created table plus 1 when NAME.CDX is missing.
int CREA_DBF(const QString& name, const FieldList& fields, const QString& title);

// Creates table `name` (titled `title`) in place of its missing table file, as CREA_DBF does
// without its box. What a table of that name left behind is not lost: the bytes of its memo
// file, which the new table's replaces, and of its index file, which belongs to no rows any
// more and is removed so that it is rebuilt, are first added to NAME.FPT.resto and
// NAME.CDX.resto; then a note for the user tells that the table was missing, has been created
// empty and where those bytes are (takeMissingTables). In a data folder this user cannot write
// nothing is created: the note says that the table is missing and why it cannot be created.
// Throws rt::Failure when a file cannot be written for another reason; then no file is replaced.
void createMissingTable(const QString& name, const FieldList& fields, const QString& title);
// What createMissingTable did since the last call.
struct MissingTables {
    QStringList notes;     // for the user, one line each
    QStringList replaced;  // the table files created empty in place of missing ones
};
MissingTables takeMissingTables();

// One entry of a tag list: its number, the key expression and, when the list has them, the
// third element: empty (a plain tag), "UNIQUE" in any case, or a condition.
struct TagEntry {
    int number = 0;
    QString key;
    std::optional<QString> third;
};

// Rebuilds NAME.CDX from the list: tags VORKEL001, VORKEL002 … in number order, after the
// deleted rows are purged. The new index replaces the old one only once every tag is built.
// Returns the row count after the purge. When the table cannot be had for exclusive use it is
// left untouched, its index included, 0 is returned and the progress hears of the skip. A
// header that lost count of the rows the file holds is mended first, the rows beyond the old
// count kept, and the progress hears what was done; a file damaged beyond that (a memo file
// that cannot be read) leaves the table as it was, and the progress hears why.
int CREA_CDX(const QString& name, const std::vector<TagEntry>& tags, const QString& title,
             const Progress& progress = {});

// A tag that its module names itself ("CODART1", "DESART2").
struct NamedTag {
    QString name;
    QString key;
    bool descending = false;
};

// The rebuild of the modules that name their tags: the same steps as CREA_CDX with the tags
// in the order given (their number order) and the meter advancing by 100 ÷ tags, then 100.
int rebuildIndex(const QString& name, const std::vector<NamedTag>& tags, const QString& title,
                 const Progress& progress = {});

}  // namespace data
