#include "data/DocumentSave.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QHash>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "data/Drivers.h"
#include "data/Journal.h"
#include "data/JournalFolder.h"
#include "data/Table.h"
#include "data/TableAccess.h"
#include "data/TableCheck.h"
#include "runtime/Failure.h"
#include "runtime/Globals.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "xbase/Error.h"
#include "xbase/File.h"
#include "xbase/Locks.h"
#include "xbase/Paths.h"
#include "xbase/Table.h"
#include "xbase/WriteObserver.h"

namespace data {

namespace {

namespace fs = std::filesystem;
using journal::Kind;
using journal::Record;

using journal::kFolder;
using journal::kSuffix;
using journal::ownerGone;
const char* const kLockFile = "DOCUMENT.LCK";
// DOCUMENT.LCK: byte 0 is the gate every save holds shared and a recovery exclusive; a
// document's identity locks one byte of its own further on.
constexpr std::uint64_t kGate = 0;

QString hostName() {
    QString h = QSysInfo::machineHostName();
    QString out;
    for (QChar c : h)
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) out += c;
    return out.isEmpty() ? QStringLiteral("POSTAZIONE") : out.left(40);
}

std::uint64_t identityOffset(const QString& identity) {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : identity.toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return 1 + h % 0x3FFFFFFFFFFFFFFEull;
}

QString fromPath(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// ---- the journal file of this process

class OwnJournal {
  public:
    ~OwnJournal() {
        // Left empty by a normal end: nothing to tell anybody.
        if (file_.isOpen() && pid_ == getpid() && end_ == 0) {
            std::error_code ec;
            file_.close();
            fs::remove(path_, ec);
        }
    }
    // The journal of the current data folder, opened (and locked) at its first use and after
    // the process was forked or moved to another folder. Throws xbase::Error.
    void open(const fs::path& folder) {
        if (file_.isOpen() && pid_ == getpid() && folder_ == folder) return;
        if (file_.isOpen() && pid_ == getpid()) {
            // Another data folder: the one of the old folder goes if it is empty.
            std::error_code ec;
            const bool empty = end_ == 0;
            file_.close();
            if (empty) fs::remove(path_, ec);
        } else if (file_.isOpen()) {
            // A forked child: the file and its lock are the parent's. Closing our copy of the
            // descriptor leaves the lock with the parent, who keeps the open.
            file_.close();
        }
        folder_ = folder;
        std::error_code ec;
        fs::create_directories(folder / kFolder, ec);
        pid_ = getpid();
        end_ = 0;
        const std::string stem = hostName().toStdString() + "-" + std::to_string(pid_);
        for (int n = 0; n < 100; ++n) {
            path_ = folder / kFolder /
                    (n == 0 ? stem + kSuffix : stem + "-" + std::to_string(n) + kSuffix);
            if (claim()) return;
        }
        throw xbase::Error(xbase::Error::Kind::Busy, path_.string(),
                           "Il giornale " + path_.string() + " è in uso");
    }
    bool isOpen() const { return file_.isOpen() && pid_ == getpid(); }
    const fs::path& folder() const { return folder_; }
    const fs::path& path() const { return path_; }
    bool empty() const { return end_ == 0; }
    std::uint64_t end() const { return end_; }
    // What this process journaled, as written.
    journal::Contents read() const {
        QByteArray bytes(static_cast<qsizetype>(end_), '\0');
        const std::size_t got = file_.readAt(0, bytes.data(), static_cast<std::size_t>(end_));
        bytes.resize(static_cast<qsizetype>(got));
        return journal::parse(bytes);
    }
    // One piece: a stop leaves at most this record torn.
    void write(const QByteArray& bytes) {
        file_.writeAt(end_, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        end_ += static_cast<std::uint64_t>(bytes.size());
    }
    void clear() {
        file_.truncate(0);
        end_ = 0;
    }

  private:
    // Takes path_ as this process's journal: created empty if it is not there, and locked.
    // false when it is another's: locked (a workstation looking at it, or still running
    // under our number elsewhere), or holding a stopped save nobody could put back yet,
    // which must stay for the next recovery. A workstation that finds an empty journal
    // unlocked removes it, also between our creation and our lock: the lock is taken on
    // the file still under that name, or the name is claimed anew.
    bool claim() {
        for (int attempt = 0; attempt < 10; ++attempt) {
            // Nobody else creates a journal under our name: one not there is made here.
            file_ = xbase::File::openIfExists(path_.string(), xbase::File::Mode::ReadWrite);
            if (!file_.isOpen()) file_ = xbase::File::create(path_.string());
            if (!file_.tryLock(0, 1, xbase::File::LockType::Exclusive)) {
                file_.close();
                return false;
            }
            std::uint64_t size = 0;
            if (!file_.sameFileAs(path_.string(), &size)) {
                file_.close();
                continue;
            }
            if (size == 0) return true;
            file_.close();
            return false;
        }
        return false;
    }

    fs::path folder_, path_;
    xbase::File file_;
    pid_t pid_ = 0;
    std::uint64_t end_ = 0;
};

// ---- what the put-back needs of every row a save wrote

struct RowHistory {
    bool appended = false;
    bool hasBefore = false;
    // Another workstation wrote the row between two writes of the save (a counter that both
    // posted to): the first image would take back its change too.
    bool interleaved = false;
    std::string before;
    std::vector<std::string> afters;
};

struct TableHistory {
    std::string table;
    std::vector<std::uint32_t> order;  // rows in the order first written
    std::unordered_map<std::uint32_t, RowHistory> rows;
};

// The rows written by the records that begin at `from` or later in the journal.
std::vector<TableHistory> histories(const journal::Contents& c, std::uint64_t from) {
    std::vector<TableHistory> out;
    std::unordered_map<std::string, std::size_t> at;
    for (std::size_t i = 0; i < c.records.size(); ++i) {
        if (c.offsets[i] < from) continue;
        const Record& r = c.records[i];
        if (r.kind != Kind::Append && r.kind != Kind::Write) continue;
        auto [it, fresh] = at.try_emplace(r.table, out.size());
        if (fresh) out.push_back({r.table, {}, {}});
        TableHistory& t = out[it->second];
        auto [row, first] = t.rows.try_emplace(r.recno);
        if (first) t.order.push_back(r.recno);
        RowHistory& h = row->second;
        if (r.kind == Kind::Append) {
            h.appended = true;
            continue;
        }
        if (r.appended) h.appended = true;
        if (!h.hasBefore && !r.appended) {
            h.before = r.before;
            h.hasBefore = true;
        } else if (!r.appended && !h.afters.empty() && r.before != h.afters.back()) {
            h.interleaved = true;
        }
        h.afters.push_back(r.after);
    }
    return out;
}

QHash<QString, CounterRecompute>& counterTables() {
    static QHash<QString, CounterRecompute> tables;
    return tables;
}

QHash<QString, RowPutBack>& rowPutBacks() {
    static QHash<QString, RowPutBack> tables;
    return tables;
}

// The journals of the stopped saves a recovery is putting back now: none of them holds a row
// against another's put-back.
std::vector<std::string>& journalsPuttingBack() {
    static std::vector<std::string> paths;
    return paths;
}

// What a put-back does not count as another save: this process's own journal and those above.
std::vector<std::string> journalsOfThisPutBack();

QString baseName(const std::string& table) {
    return QString::fromStdString(fs::path(table).stem().string()).toUpper();
}

struct PutBackResult {
    bool done = true;          // every row was dealt with
    int changedElsewhere = 0;  // rows another workstation changed since: left as they are
    QStringList tables;        // …in these tables
    std::map<std::string, std::vector<std::uint32_t>> counters;  // counter rows to recompute
    // Tables whose rows were put back with their index left closed (it was damaged): their
    // index must be rebuilt before anybody reads them through it.
    QStringList rebuild;
    QStringList indexDamage;  // what was found wrong in those indexes, naming the files
    QStringList damage;       // what kept a table from being put back, naming its file
};

// How a put-back may go about a damaged index.
enum class IndexDamage {
    Refuse,       // the rows stay as they are and the journal waits for a rebuild
    PutBackRows,  // the rows are put back on the table file alone; the index is rebuilt next
};

// What one table's put-back found, kept apart until the table is done: a pass that meets a
// damaged index half-way is made again without it.
struct TableOutcome {
    int changedElsewhere = 0;
    std::vector<std::uint32_t> counters;
};

// Whether the row as it is now is one of the images the save gave it: a stop falls between a
// journal record and the write it announces, so the last image may or may not be on disk.
bool oneOf(const std::string& current, const std::vector<std::string>& images) {
    return std::find(images.begin(), images.end(), current) != images.end();
}

// Whether every byte of the row is the byte of one of the images: a row the save appended holds
// the blank row, what it wrote, or a write of it cut short by the stop.
bool madeOf(const std::string& current, const std::string& blank,
            const std::vector<std::string>& images) {
    for (std::size_t i = 0; i < current.size(); ++i) {
        if (i < blank.size() && current[i] == blank[i]) continue;
        bool found = false;
        for (const std::string& image : images)
            if (i < image.size() && current[i] == image[i]) {
                found = true;
                break;
            }
        if (!found) return false;
    }
    return true;
}

// What the put-back does with one row the save wrote.
enum class RowFinding {
    Back,       // it is as before the save already (or it was never the save's)
    Ours,       // as the save left it: it goes back
    Elsewhere,  // another workstation wrote it since: it is left as it is
    Recount,    // a counter row that cannot be told back from its image: recomputed
};

RowFinding judgeRow(const RowHistory& h, const std::string& current, const std::string& blank,
                    bool deleted, bool counter) {
    if (h.appended) {
        if (deleted) return RowFinding::Back;
        // With no write journaled the append may have stopped before its count, and the row
        // is another workstation's, added after the stop at the same place: left alone
        // unless it is still blank. Once a write of it was journaled the append was whole,
        // so the row is the save's whatever part of its writes reached the file.
        if (h.afters.empty()) return current == blank ? RowFinding::Ours : RowFinding::Back;
        return madeOf(current, blank, h.afters) ? RowFinding::Ours : RowFinding::Elsewhere;
    }
    if (counter) {
        // A counter is a sum other saves post to at any moment: only its last image, with no
        // other posting between the save's own writes, says that what it holds beyond the
        // save's first image is the save's alone. Anything else (the first image again
        // included: another save may have posted the opposite quantity) is recounted.
        if (!h.interleaved && !h.afters.empty() && current == h.afters.back())
            return RowFinding::Ours;
        return RowFinding::Recount;
    }
    if (h.hasBefore && current == h.before) return RowFinding::Back;
    if (!h.interleaved && oneOf(current, h.afters)) return RowFinding::Ours;
    return RowFinding::Elsewhere;
}

// Puts back the rows of one table by their row numbers on the table file, then writes their
// index keys again when the index is open; what it wrote is on disk before it returns.
// Throws xbase::Error.
void putBackRows(TableHistory& th, const std::string& path, bool withIndex, bool suspect,
                 bool counter, const RowPutBack* special, const fs::path& folder, TableOutcome& out,
                 bool& done) {
    xbase::OpenOptions options;
    options.withIndex = withIndex;
    options.restoring = true;
    std::unique_ptr<xbase::Table> table = xbase::Table::open(path, options);
    xbase::Table& x = *table;
    // A writer stopped between two page writes of this index may have left its pages
    // disagreeing: they are walked before the index is trusted with the keys.
    if (withIndex && suspect && x.hasIndex()) {
        const std::string bad = x.verifyIndexPages();
        if (!bad.empty()) throw xbase::Error(xbase::Error::Kind::Damaged, x.indexPath(), bad);
    }
    const std::size_t size = x.header().recordSize;
    const std::span<const std::uint8_t> blankRow = x.blankRow();
    const std::string blank(reinterpret_cast<const char*>(blankRow.data()), blankRow.size());
    bool wrote = false;
    for (auto it = th.order.rbegin(); it != th.order.rend(); ++it) {
        const std::uint32_t recno = *it;
        const RowHistory& h = th.rows[recno];
        if (recno > x.recordCount()) {
            // An append stopped before its count was written added no row; what it wrote
            // beyond the count goes, so that no mend of the count makes a row of it.
            if (h.appended && x.dropUncountedRow(recno)) wrote = true;
            continue;
        }
        x.goTo(recno);
        if (!x.lockRow()) {
            done = false;
            continue;
        }
        std::vector<std::string> images = h.afters;
        if (h.hasBefore) images.push_back(h.before);
        if (withIndex && x.repairRowKeys(recno, images) > 0) wrote = true;
        const std::string current(reinterpret_cast<const char*>(x.rowData()), size);
        const RowFinding found = judgeRow(h, current, blank, x.deleted(), counter);
        if (found == RowFinding::Ours && h.appended) {
            x.deleteRow();
            x.commit();
            wrote = true;
        } else if (found == RowFinding::Ours && current != h.before && h.before.size() == size) {
            std::string image = h.before;
            if (special && *special) {
                const OtherSaves others(folder.string(), journalsOfThisPutBack());
                image = (*special)(RowGoingBack{x, recno, h.before, current, others});
            }
            if (image != current && image.size() == size) {
                x.setRowImage(std::span<const std::uint8_t>(
                    reinterpret_cast<const std::uint8_t*>(image.data()), size));
                x.commit();
                wrote = true;
            }
        }
        if (found == RowFinding::Recount) out.counters.push_back(recno);
        if (found == RowFinding::Elsewhere) ++out.changedElsewhere;
        x.unlock();
    }
    // On disk before the journal that names these rows can go.
    if (wrote) x.sync();
    table->close();
}

void putBackTable(TableHistory& th, const fs::path& folder, bool suspect, IndexDamage damage,
                  PutBackResult& result) {
    fs::path file = fs::path(th.table);
    if (file.is_relative()) file = folder / file;
    const std::string path = xbase::resolveTablePath(file.string());
    const QString name = baseName(th.table);
    const bool counter = counterTables().contains(name);
    const auto special = rowPutBacks().constFind(name);
    const RowPutBack* putBackOf = special == rowPutBacks().constEnd() ? nullptr : &*special;
    bool withIndex = true;
    for (;;) {
        TableOutcome out;
        bool done = true;
        try {
            putBackRows(th, path, withIndex, suspect, counter, putBackOf, folder, out, done);
        } catch (const xbase::Error& e) {
            const bool index = e.kind() == xbase::Error::Kind::Damaged && isIndexFile(e.file());
            if (index && withIndex && damage == IndexDamage::PutBackRows) {
                // The rows do not need the index: they go back by their numbers, and the
                // index is rebuilt from them afterwards.
                withIndex = false;
                if (!result.rebuild.contains(name)) {
                    result.rebuild << name;
                    // Named as every other message names a file of the data folder.
                    QString said = QString::fromUtf8(e.what());
                    said.replace(QString::fromStdString((folder / "").string()), QString());
                    result.indexDamage << said;
                }
                continue;
            }
            // A table file no longer there holds nothing to put back.
            if (e.kind() == xbase::Error::Kind::Io && e.sysErrno() == ENOENT &&
                !xbase::File::exists(path))
                return;
            result.done = false;
            if (e.kind() != xbase::Error::Kind::Busy && e.kind() != xbase::Error::Kind::Lock)
                result.damage << QString::fromUtf8(e.what());
            return;
        }
        if (!done) result.done = false;
        if (!out.counters.empty()) {
            auto& rows = result.counters[th.table];
            rows.insert(rows.end(), out.counters.begin(), out.counters.end());
        }
        if (out.changedElsewhere > 0) {
            result.changedElsewhere += out.changedElsewhere;
            if (!result.tables.contains(name)) result.tables << name;
        }
        return;
    }
}

// The tables whose index a stop may have left half-written: the one the save wrote last,
// or every one when a put-back of the save had begun (it writes keys in all of them).
std::set<std::string> suspectTables(const journal::Contents& c, std::uint64_t from) {
    std::set<std::string> out;
    std::string last;
    for (std::size_t i = 0; i < c.records.size(); ++i) {
        if (c.offsets[i] < from) continue;
        const Record& r = c.records[i];
        if (r.kind == Kind::Undo) {
            for (std::size_t k = 0; k < c.records.size(); ++k)
                if (c.records[k].kind == Kind::Write || c.records[k].kind == Kind::Append)
                    out.insert(c.records[k].table);
            return out;
        }
        if (r.kind == Kind::Write) last = r.table;
    }
    if (!last.empty()) out.insert(last);
    return out;
}

// Puts back the rows of the records from `from` on, in the data folder: every tag made to
// hold exactly the row as it is, then each row appended by the save deleted and each row
// changed given its first image again, as long as nobody changed it since. A counter row
// that was changed since is left for its recomputation.
PutBackResult putBack(const journal::Contents& contents, std::uint64_t from, const fs::path& folder,
                      IndexDamage damage = IndexDamage::Refuse) {
    PutBackResult result;
    std::vector<TableHistory> all = histories(contents, from);
    const std::set<std::string> suspect = suspectTables(contents, from);
    // The later tables first: what a save wrote last is taken back first.
    std::reverse(all.begin(), all.end());
    for (TableHistory& th : all)
        putBackTable(th, folder, suspect.count(th.table) > 0, damage, result);
    return result;
}

// Counter rows waiting for their recount: one that failed (a damaged index met on the way)
// is tried again at the next recovery of this process.
std::map<std::string, std::vector<std::uint32_t>>& pendingCounters() {
    static std::map<std::string, std::vector<std::uint32_t>> rows;
    return rows;
}

// Counter rows to recount at the next recovery of this process, when no save is in progress.
void queueCounters(const PutBackResult& r) {
    auto& pending = pendingCounters();
    for (const auto& [table, recnos] : r.counters) {
        auto& rows = pending[table];
        rows.insert(rows.end(), recnos.begin(), recnos.end());
    }
}

void recomputeCounters(const PutBackResult& r) {
    queueCounters(r);
    auto& pending = pendingCounters();
    while (!pending.empty()) {
        const auto first = pending.begin();
        auto it = counterTables().constFind(baseName(first->first));
        if (it != counterTables().constEnd() && *it) (*it)(first->second);
        pending.erase(first);
    }
}

QString changedElsewhereText(const PutBackResult& r) {
    if (r.changedElsewhere == 0) return {};
    const QString rows =
        r.changedElsewhere == 1
            ? QString::fromUtf8(
                  "1 riga modificata nel frattempo da un'altra postazione è rimasta com'è (")
            : QString::number(r.changedElsewhere) +
                  QString::fromUtf8(
                      " righe modificate nel frattempo da un'altra postazione sono rimaste come "
                      "sono (");
    return QStringLiteral("\nAttenzione: ") + rows + r.tables.join(QStringLiteral(", ")) +
           QStringLiteral(").");
}

// ---- the process's saves

class Observer : public xbase::WriteObserver {
  public:
    void appending(const xbase::Table& table, std::uint32_t recno) override;
    void writing(const xbase::Table& table, std::uint32_t recno, bool appended,
                 std::span<const std::uint8_t> before,
                 std::span<const std::uint8_t> after) override;
};

struct SaveState {
    int depth = 0;
    OwnJournal journal;
    xbase::File locks;  // DOCUMENT.LCK of the outermost save: the gate and the identities
    std::set<std::uint64_t> held;
    QStringList identities;
    int writes = 0;
    bool rowsWritten = false;
    QString what;
    Observer observer;
    std::unordered_map<std::string, std::string> relative;  // table path → journal name
    std::vector<std::function<void()>> whenDone;
};

SaveState& state() {
    static SaveState s;
    return s;
}

std::vector<std::string> journalsOfThisPutBack() {
    std::vector<std::string> out = journalsPuttingBack();
    if (state().journal.isOpen()) out.push_back(state().journal.path().string());
    return out;
}

std::string journalName(const xbase::Table& table) {
    SaveState& s = state();
    auto it = s.relative.find(table.path());
    if (it != s.relative.end()) return it->second;
    std::error_code ec;
    fs::path full = fs::absolute(fs::path(table.path()), ec).lexically_normal();
    fs::path rel = full.lexically_relative(s.journal.folder());
    const bool inside = !rel.empty() && *rel.begin() != "..";
    const std::string name = inside ? rel.generic_string() : full.generic_string();
    s.relative.emplace(table.path(), name);
    return name;
}

void journalRow(Record r) {
    SaveState& s = state();
    ++s.writes;
    if (documentWriteHook) documentWriteHook(s.writes);
    s.journal.write(journal::encode(r));
    s.rowsWritten = true;
}

void Observer::appending(const xbase::Table& table, std::uint32_t recno) {
    Record r;
    r.kind = Kind::Append;
    r.table = journalName(table);
    r.recno = recno;
    r.size = table.header().recordSize;
    journalRow(std::move(r));
}

void Observer::writing(const xbase::Table& table, std::uint32_t recno, bool appended,
                       std::span<const std::uint8_t> before, std::span<const std::uint8_t> after) {
    Record r;
    r.kind = Kind::Write;
    r.table = journalName(table);
    r.recno = recno;
    r.appended = appended;
    if (!appended) r.before.assign(reinterpret_cast<const char*>(before.data()), before.size());
    r.after.assign(reinterpret_cast<const char*>(after.data()), after.size());
    journalRow(std::move(r));
}

// The save last put back because a failure unwound through it (DocumentSave::
// takeUndoneByFailure).
QString& undoneByFailure() {
    static QString text;
    return text;
}

// What the recoveries at the start of one save told: the start looks twice (before and after
// it takes its journal), and a stopped save that could not be put back is said once.
QStringList*& saidAtStart() {
    static QStringList* said = nullptr;
    return said;
}

// How many SavesHeld of this process hold the gate: its own saves (a regeneration re-posting
// rows) then pass, since nobody else can save meanwhile.
int& gateHeldHere() {
    static int n = 0;
    return n;
}

// Repeats attempt as the retry boxes do, asking first with `text`.
bool retryAsking(const std::function<bool()>& attempt, const QString& text) {
    if (attempt()) return true;
    for (;;) {
        if (!rt::ui().retryCancel(text, QStringLiteral("Salvataggio Documento"))) return false;
        if (retryFor(attempt)) return true;
    }
}

xbase::File openLocks(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder / kFolder, ec);
    const std::string path = (folder / kFolder / kLockFile).string();
    if (!xbase::File::exists(path)) xbase::File::create(path).close();
    return xbase::File::open(path, xbase::File::Mode::ReadWrite);
}

// The gate of the data folder held exclusive for the time of `work`: no save runs anywhere.
bool withGateExclusive(const fs::path& folder, const std::function<void()>& work) {
    if (gateHeldHere() > 0) {
        work();
        return true;
    }
    xbase::File gate = openLocks(folder);
    auto take = [&gate] {
        return xbase::locks::waitLock(gate, kGate, xbase::File::LockType::Exclusive,
                                      std::chrono::milliseconds(500));
    };
    if (!retryAsking(take, QString::fromUtf8("Un salvataggio interrotto deve essere "
                                             "ripristinato, ma altre postazioni stanno "
                                             "salvando.\nRiprovare ?")))
        return false;
    // What runs meanwhile in this process needs the gate no more.
    struct Held {
        xbase::File& gate;
        explicit Held(xbase::File& g) : gate(g) { ++gateHeldHere(); }
        ~Held() {
            --gateHeldHere();
            gate.unlock(kGate, 1);
        }
    } held(gate);
    work();
    return true;
}

// The document as the save last named it.
QString whatOf(const std::vector<Record>& records) {
    QString what;
    for (const Record& r : records)
        if (r.kind == Kind::Begin) what = r.text;
    return what;
}
QString hostOf(const std::vector<Record>& records) {
    for (const Record& r : records)
        if (r.kind == Kind::Begin) return r.host;
    return QString();
}

struct Orphan {
    fs::path path;
    xbase::File file;  // holding its lock: its owner is gone
    journal::Contents contents;
};

// The journals of stopped processes in the folder (locked here, so no other workstation
// takes them meanwhile); an empty one is removed at once. A journal that cannot be read goes to
// `unreadable`, when given: whether its save stopped is not known.
std::vector<Orphan> findOrphans(const fs::path& folder, bool removeEmpty,
                                QStringList* unreadable = nullptr) {
    std::vector<Orphan> out;
    SaveState& s = state();
    const fs::path own = s.journal.isOpen() ? s.journal.path() : fs::path();
    const journal::Walk walk =
        journal::walkFolder(folder, own, removeEmpty, [&](const fs::path& p) {
            xbase::File f;
            try {
                f = xbase::File::openIfExists(p.string(), xbase::File::Mode::ReadWrite);
            } catch (const xbase::Error&) {
                // Not ours to write: no orphan while the save that holds it runs.
                if (!ownerGone(p)) return false;
                throw;
            }
            if (!f.isOpen() || !f.tryLock(0, 1, xbase::File::LockType::Exclusive)) return false;
            const std::uint64_t n = f.size();
            std::error_code ec;
            if (n == 0) {
                fs::remove(p, ec);
                return false;
            }
            QByteArray bytes(static_cast<qsizetype>(n), '\0');
            const std::size_t got = f.readAt(0, bytes.data(), static_cast<std::size_t>(n));
            bytes.resize(static_cast<qsizetype>(got));
            Orphan o{p, std::move(f), journal::parse(bytes)};
            if (o.contents.status == journal::Contents::Status::Empty) {
                o.file.truncate(0);
                fs::remove(p, ec);
                return false;
            }
            out.push_back(std::move(o));
            return false;
        });
    if (unreadable) *unreadable << walk.unreadable;
    return out;
}

void setAside(Orphan& o, QStringList& messages) {
    std::error_code ec;
    fs::path kept = o.path;
    kept += ".BAD";
    fs::rename(o.path, kept, ec);
    messages << QStringLiteral("Il giornale dei salvataggi ") + fromPath(o.path.filename()) +
                    QString::fromUtf8(" non è stato applicato: ") + o.contents.problem +
                    QString::fromUtf8(
                        ".\nControllare gli ultimi documenti salvati su quella "
                        "postazione. Il file è stato conservato come ") +
                    fromPath(kept.filename()) + QLatin1Char('.');
}

// Marks in the orphan's own file that its put-back began, past its last whole record (a
// torn one is dropped: it announced nothing that happened): a stop during the put-back then
// leaves every index it may have been writing suspect.
void markUndo(Orphan& o) {
    for (const Record& r : o.contents.records)
        if (r.kind == Kind::Undo) return;  // marked by an earlier attempt
    Record undo;
    undo.kind = Kind::Undo;
    const QByteArray bytes = journal::encode(undo);
    o.file.truncate(o.contents.end);
    o.file.writeAt(o.contents.end, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    o.contents.end += static_cast<std::uint64_t>(bytes.size());
    o.contents.records.push_back(undo);
    o.contents.offsets.push_back(o.contents.end - static_cast<std::uint64_t>(bytes.size()));
}

// Whether the save wrote any row before it stopped: one that only waited for its locks
// changed nothing, and nobody needs to hear of it.
bool wroteRows(const std::vector<Record>& records) {
    for (const Record& r : records)
        if (r.kind == Kind::Append || r.kind == Kind::Write) return true;
    return false;
}

// Puts back the rows of every orphan; then again those of an orphan that found rows changed
// since, as long as that helps: a row two stopped saves wrote in turn (the next number of a
// series) holds the later save's image until that save is put back, and only then can the
// earlier one find its own there. Counter rows are recounted whatever a pass finds.
std::vector<PutBackResult> putBackEvery(const std::vector<Orphan*>& toPut, const fs::path& folder,
                                        IndexDamage damage) {
    std::vector<PutBackResult> results;
    struct PuttingBack {
        explicit PuttingBack(const std::vector<Orphan*>& orphans) {
            for (const Orphan* o : orphans) journalsPuttingBack().push_back(o->path.string());
        }
        ~PuttingBack() { journalsPuttingBack().clear(); }
    } puttingBack(toPut);
    for (Orphan* o : toPut) {
        markUndo(*o);
        results.push_back(putBack(o->contents, 0, folder, damage));
    }
    auto left = [&results] {
        std::size_t n = 0;
        for (const PutBackResult& r : results) n += static_cast<std::size_t>(r.changedElsewhere);
        return n;
    };
    for (std::size_t pass = 1; pass < toPut.size() && left() > 0; ++pass) {
        const std::size_t before = left();
        for (std::size_t i = 0; i < toPut.size(); ++i) {
            if (results[i].changedElsewhere == 0) continue;
            PutBackResult again = putBack(toPut[i]->contents, 0, folder, damage);
            for (const auto& [table, rows] : results[i].counters) {
                auto& merged = again.counters[table];
                merged.insert(merged.end(), rows.begin(), rows.end());
            }
            results[i] = std::move(again);
        }
        if (left() >= before) break;
    }
    return results;
}

QString interruptedText(const std::vector<Record>& records) {
    return QString::fromUtf8("Il salvataggio di \"") + whatOf(records) +
           QString::fromUtf8("\" interrotto sulla postazione ") + hostOf(records);
}

// Ends the put-back of one orphan whose rows are back (or could not be): the indexes it left
// damaged rebuilt and its message; false when the journal must stay.
bool finishOrphan(Orphan& o, PutBackResult& r, QStringList& messages) {
    const std::vector<Record>& records = o.contents.records;
    QString rebuilt;
    if (r.done && !r.rebuild.isEmpty()) {
        // The rows are back; until their indexes are rebuilt from them the journal stays (and
        // keeps the rebuild from moving them).
        QStringList lines;
        const bool all = rebuildIndexes(r.rebuild, lines);
        if (!all) {
            messages << interruptedText(records) +
                            QString::fromUtf8(" è stato riportato com'era, ma l'indice di ") +
                            r.rebuild.join(QStringLiteral(", ")) +
                            QString::fromUtf8(
                                ", danneggiato, non ha potuto essere ricostruito:\n") +
                            lines.join(QLatin1Char('\n')) +
                            QString::fromUtf8(
                                "\nUscire dal programma su tutte le altre postazioni ed "
                                "eseguire \"Verifica Archivi\".");
            return false;
        }
        rebuilt =
            r.rebuild.size() == 1
                ? QString::fromUtf8("\nL'indice di ") + r.rebuild.front() +
                      QString::fromUtf8(", danneggiato dall'interruzione, è stato ricostruito.")
                : QString::fromUtf8("\nGli indici di ") + r.rebuild.join(QStringLiteral(", ")) +
                      QString::fromUtf8(", danneggiati dall'interruzione, sono stati ricostruiti.");
    }
    if (!r.done) {
        if (!r.damage.isEmpty())
            messages << interruptedText(records) +
                            QString::fromUtf8(" non ha potuto essere ripristinato ora:\n") +
                            r.damage.join(QLatin1Char('\n')) +
                            QString::fromUtf8(
                                "\nEseguire \"Verifica Archivi\": il salvataggio viene "
                                "ripristinato prima della ricostruzione degli indici.");
        else
            messages << interruptedText(records) +
                            QString::fromUtf8(
                                " non ha potuto essere ripristinato ora: un archivio è in "
                                "uso. Verrà ripristinato al prossimo salvataggio.");
        return false;
    }
    if (wroteRows(records))
        messages << QString::fromUtf8("Il salvataggio di \"") + whatOf(records) +
                        QString::fromUtf8("\" si era interrotto sulla postazione ") +
                        hostOf(records) +
                        QString::fromUtf8(
                            ".\nIl documento è stato riportato com'era prima di quel "
                            "salvataggio: se serve, va salvato di nuovo.") +
                        changedElsewhereText(r) + rebuilt;
    return true;
}

// The journal of an orphan whose rows are all back, and its counters recounted, goes.
void removeJournal(Orphan& o) {
    std::error_code ec;
    o.file.truncate(0);
    fs::remove(o.path, ec);
}

// Puts back the orphans with every save held off: their rows, the indexes their stop left
// damaged, and the counters they posted to recounted from the rows; only then do their
// journals go, so that a stop on the way leaves each of them to the next recovery.
bool putBackOrphans(const std::vector<Orphan*>& toPut, const fs::path& folder, IndexDamage damage,
                    QStringList& messages) {
    bool allDone = true;
    std::vector<PutBackResult> results = putBackEvery(toPut, folder, damage);
    PutBackResult counters;
    std::vector<std::pair<Orphan*, bool>> finished;  // and whether it has counters to recount
    for (std::size_t i = 0; i < toPut.size(); ++i) {
        if (!finishOrphan(*toPut[i], results[i], messages)) {
            allDone = false;
            continue;
        }
        finished.emplace_back(toPut[i], !results[i].counters.empty());
        for (const auto& [table, rows] : results[i].counters) {
            auto& merged = counters.counters[table];
            merged.insert(merged.end(), rows.begin(), rows.end());
        }
    }
    // A save left half-done would be summed up with what it had not posted yet: the
    // counters wait for every stopped save to be back, and so do the journals that name them.
    if (allDone)
        recomputeCounters(counters);
    else
        queueCounters(counters);
    for (const auto& [o, counted] : finished)
        if (allDone || !counted) removeJournal(*o);
    return allDone;
}

// With the gate held exclusive: every stopped save found now put back (no save is in progress,
// so every journal left is one), then the counters waiting for their recount.
bool settleOrphans(const fs::path& folder, IndexDamage damage, QStringList& messages) {
    std::vector<Orphan> orphans = findOrphans(folder, false);
    std::vector<Orphan*> toPut;
    for (Orphan& o : orphans) {
        if (o.contents.status == journal::Contents::Status::Ok)
            toPut.push_back(&o);
        else
            setAside(o, messages);
    }
    return putBackOrphans(toPut, folder, damage, messages);
}

// Puts back every orphan, with every save of every workstation held off; false when one
// could not be done now (it stays, and the user is told).
bool recoverOrphans(const fs::path& folder, bool removeEmpty,
                    IndexDamage damage = IndexDamage::Refuse, bool quietUnreadable = false,
                    QStringList* unreadOut = nullptr) {
    QStringList unreadable;
    const bool found = !findOrphans(folder, removeEmpty, &unreadable).empty();
    // A journal that cannot be read may hold a stopped save: the others are put back, and
    // nothing goes on as if it were not there. `unreadOut` takes it to be said by the caller.
    auto readable = [&] {
        if (unreadable.isEmpty()) return true;
        if (unreadOut)
            *unreadOut = unreadable;
        else if (!quietUnreadable)
            rt::ui().alert(
                unreadable.join(QLatin1Char('\n')) +
                    QString::fromUtf8("\nUn salvataggio interrotto che vi fosse scritto "
                                      "non può essere ripristinato finché il giornale non "
                                      "è di nuovo leggibile."),
                rt::PRG_TIT);
        return false;
    };
    if (!found && pendingCounters().empty()) return readable();
    QStringList messages;
    bool allDone = true;
    xbase::WriteObserver* observer = xbase::writeObserver;
    xbase::writeObserver = nullptr;
    struct Restore {
        xbase::WriteObserver* observer;
        ~Restore() { xbase::writeObserver = observer; }
    } restore{observer};
    // The journals are let go before the messages: nobody waits on a box.
    auto tell = [&messages] {
        for (const QString& m : messages) {
            if (QStringList* said = saidAtStart()) {
                if (said->contains(m)) continue;
                *said << m;
            }
            rt::ui().alert(m, rt::PRG_TIT);
        }
    };
    try {
        const bool gate =
            withGateExclusive(folder, [&] { allDone = settleOrphans(folder, damage, messages); });
        if (!gate) {
            allDone = false;
            if (found)
                messages << QString::fromUtf8(
                    "Un salvataggio interrotto su un'altra postazione non "
                    "è stato ancora ripristinato: verrà ripristinato al "
                    "prossimo salvataggio.");
        }
    } catch (...) {
        // What was put back before the failure is told with it.
        tell();
        throw;
    }
    tell();
    const bool allRead = readable();
    return allDone && allRead;
}

// The counter rows recounted with every save held off, once every stopped save is put back:
// false when that could not be done now (they stay queued for the next recovery).
bool recountSettled(const fs::path& folder, const PutBackResult& r, IndexDamage damage) {
    queueCounters(r);
    recoverOrphans(folder, false, damage);
    return pendingCounters().empty();
}

// Whether another save, not stopped (still running, or still being ended by the system with
// its journal not yet let go), wrote rows after it locked the identity: the document may be
// half-written until that save ends or is put back, whoever holds the identity meanwhile.
bool heldByAnotherSave(const fs::path& folder, const QString& identity,
                       QStringList* unreadable = nullptr) {
    const SaveState& s = state();
    bool held = false;
    const journal::Walk walk = journal::walkFolder(
        folder, s.journal.isOpen() ? s.journal.path() : fs::path(), false, [&](const fs::path& p) {
            if (ownerGone(p)) return false;
            const std::optional<QByteArray> bytes = journal::readWhole(p);
            if (!bytes) return false;
            bool locked = false;
            for (const Record& r : journal::parse(*bytes).records) {
                if (r.kind == Kind::Lock && r.text == identity) locked = true;
                if (locked && (r.kind == Kind::Write || r.kind == Kind::Append)) return held = true;
            }
            return false;
        });
    // A journal that cannot be read may be that save's: the document is not taken meanwhile.
    if (unreadable) *unreadable << walk.unreadable;
    return held || !walk.unreadable.isEmpty();
}

// What is known of journals that cannot be read: a save on another workstation, still running
// or stopped, may have written them.
QString unreadableJournalsText(const QStringList& unreadable) {
    return unreadable.join(QLatin1Char('\n')) +
           QString::fromUtf8(
               "\nPuò essere il giornale di un salvataggio in corso su un'altra "
               "postazione o di uno interrotto: nessun documento viene salvato "
               "finché non è di nuovo leggibile.");
}

// Names the identity in the save's journal before its lock is taken: the system lets a killed
// save's document lock go a moment before its journal, which must already name the document.
void journalLock(SaveState& s, const QString& identity) {
    Record r;
    r.kind = Kind::Lock;
    r.text = identity;
    s.journal.write(journal::encode(r));
}

// Takes the identity's lock if nobody holds it now. A save killed while it held the document
// lets the lock go a moment before its journal: the document is taken only once that journal
// shows the save stopped.
bool takeIdentity(SaveState& s, const fs::path& folder, std::uint64_t at, const QString& identity,
                  QStringList* unreadable = nullptr) {
    if (!s.locks.tryLock(at, 1, xbase::File::LockType::Exclusive)) return false;
    if (!heldByAnotherSave(folder, identity, unreadable)) return true;
    s.locks.unlock(at, 1);
    return false;
}

// Whether a stopped process's journal names one of these identities.
bool orphanHolds(const fs::path& folder, const QStringList& identities) {
    for (Orphan& o : findOrphans(folder, false))
        for (const Record& r : o.contents.records)
            if (r.kind == Kind::Lock && identities.contains(r.text)) return true;
    return false;
}

void releaseLocks() {
    SaveState& s = state();
    s.locks.close();
    s.held.clear();
    s.identities.clear();
}

// The gate shared for the save; false when the user gave up waiting.
bool takeGate(const fs::path& folder) {
    SaveState& s = state();
    s.locks = openLocks(folder);
    if (gateHeldHere() > 0) return true;
    auto take = [&s] {
        return xbase::locks::waitLock(s.locks, kGate, xbase::File::LockType::Shared,
                                      std::chrono::milliseconds(500));
    };
    if (retryAsking(take, QString::fromUtf8("Un'altra postazione sta ripristinando un "
                                            "salvataggio interrotto.\nRiprovare ?")))
        return true;
    releaseLocks();
    return false;
}

void endOutermost() {
    SaveState& s = state();
    s.whenDone.clear();
    xbase::writeObserver = nullptr;
    releaseLocks();
    s.writes = 0;
    s.rowsWritten = false;
    s.depth = 0;
}

// Puts back the rows of this process's own journal, left by a put-back that could not be
// finished; true when nothing is left.
bool putBackOwn(const fs::path& folder, IndexDamage damage = IndexDamage::Refuse,
                bool* told = nullptr) {
    SaveState& s = state();
    if (s.journal.empty()) return true;
    PutBackResult r = putBack(s.journal.read(), 0, folder, damage);
    if (!r.done) return false;
    if (!r.rebuild.isEmpty()) {
        QStringList lines;
        const bool all = rebuildIndexes(r.rebuild, lines);
        if (!all) {
            rt::ui().alert(QString::fromUtf8("L'ultimo salvataggio non riuscito è stato riportato "
                                             "com'era, ma l'indice di ") +
                               r.rebuild.join(QStringLiteral(", ")) +
                               QString::fromUtf8(", danneggiato, non ha potuto essere "
                                                 "ricostruito:\n") +
                               lines.join(QLatin1Char('\n')),
                           rt::PRG_TIT);
            if (told) *told = true;
            return false;
        }
    }
    if (!r.counters.empty() && !recountSettled(folder, r, damage)) return false;
    s.journal.clear();
    return true;
}

// Tells the journal that a put-back of what it holds begins (see Kind::Undo). A journal that
// cannot take it (a full disk) is put back all the same.
void markOwnUndo() {
    try {
        Record undo;
        undo.kind = Kind::Undo;
        state().journal.write(journal::encode(undo));
    } catch (const xbase::Error&) {
    }
}

}  // namespace

struct SavesHeld::Gate {
    xbase::File file;
};

SavesHeld::SavesHeld(const QString& busy) {
    // Our own save holds the gate shared through another open: waiting for it would never end.
    if (DocumentSave::active()) return;
    std::error_code ec;
    const fs::path folder = fs::current_path(ec);
    try {
        gate_ = new Gate{openLocks(folder)};
        xbase::File& f = gate_->file;
        auto take = [&f] {
            return xbase::locks::waitLock(f, kGate, xbase::File::LockType::Exclusive,
                                          std::chrono::milliseconds(500));
        };
        held_ = retryAsking(take, busy);
        if (held_) {
            ++gateHeldHere();
            // What the run reads must not be a stopped save's half.
            recoverOrphans(folder, false);
        }
    } catch (const xbase::Error&) {
        held_ = false;
    }
}

SavesHeld::~SavesHeld() {
    if (gate_ && held_) {
        gate_->file.unlock(kGate, 1);
        --gateHeldHere();
    }
    delete gate_;
}

void registerRowPutBack(const QString& table, RowPutBack putBack) {
    rowPutBacks().insert(table.toUpper(), std::move(putBack));
}

std::vector<OtherSaves::Row> OtherSaves::writes(const std::string& tablePath) const {
    std::vector<Row> out;
    const fs::path folder(folder_);
    std::error_code ec;
    const QString wanted = fromPath(fs::absolute(fs::path(tablePath), ec).lexically_normal());
    const journal::Walk walk =
        journal::walkFolder(folder, fs::path(), false, [&](const fs::path& p) {
            const std::string name = p.lexically_normal().string();
            for (const std::string& s : skipped_)
                if (fs::path(s).lexically_normal().string() == name) return false;
            const std::optional<QByteArray> bytes = journal::readWhole(p);
            if (!bytes) return false;
            const journal::Contents c = journal::parse(*bytes);
            // What a journal of another version or a damaged one holds is not known.
            if (c.status == journal::Contents::Status::Damaged ||
                c.status == journal::Contents::Status::OtherVersion)
                throw xbase::Error(xbase::Error::Kind::Damaged, name, c.problem.toStdString());
            for (const Record& r : c.records) {
                if (r.kind != Kind::Write) continue;
                fs::path named = fs::path(r.table);
                if (named.is_relative()) named = folder / named;
                if (fromPath(named.lexically_normal()).compare(wanted, Qt::CaseInsensitive) == 0)
                    out.push_back({r.recno, r.appended ? std::string() : r.before, r.after});
            }
            return false;
        });
    if (!walk.unreadable.isEmpty())
        throw xbase::Error(xbase::Error::Kind::Io, tablePath,
                           walk.unreadable.join(QLatin1Char('\n')).toStdString());
    return out;
}

void registerCounterTable(const QString& table, CounterRecompute recompute) {
    counterTables().insert(table.toUpper(), std::move(recompute));
}

bool DocumentSave::active() {
    return state().depth > 0;
}

void DocumentSave::whenDone(std::function<void()> tell) {
    if (!tell) return;
    if (active())
        state().whenDone.push_back(std::move(tell));
    else
        tell();
}

DocumentSave::DocumentSave(const QString& what) {
    SaveState& s = state();
    if (s.depth > 0) {
        joined_ = true;
        started_ = true;
        savepoint_ = s.journal.end();
        ++s.depth;
        return;
    }
    std::error_code ec;
    const fs::path folder = fs::current_path(ec);
    const QString notSaved = QString::fromUtf8("\nIl documento non è stato salvato.");
    QStringList said;
    saidAtStart() = &said;
    struct Said {
        ~Said() { saidAtStart() = nullptr; }
    } forgetSaid;
    try {
        if (!s.journal.isOpen() || s.journal.folder() != folder) {
            // A journal left under this very name (a process of this workstation with our
            // number, stopped long ago) is one to put back like any other. A journal that
            // cannot be read is said by the recovery right after.
            recoverOrphans(folder, true, IndexDamage::Refuse, true);
        } else if (bool told = false; !putBackOwn(folder, IndexDamage::PutBackRows, &told)) {
            // An index that could not be rebuilt has been told of already.
            rt::ui().stop(told ? notSaved.mid(1)
                               : QString::fromUtf8("Un salvataggio precedente non è ancora "
                                                   "stato riportato com'era.") +
                                     notSaved);
            return;
        }
        s.journal.open(folder);
        if (QStringList unreadable;
            !recoverOrphans(folder, false, IndexDamage::Refuse, false, &unreadable)) {
            rt::ui().stop((unreadable.isEmpty()
                               ? QString::fromUtf8("Un salvataggio interrotto su un'altra "
                                                   "postazione deve prima essere ripristinato.")
                               : unreadableJournalsText(unreadable)) +
                          notSaved);
            return;
        }
        if (!takeGate(folder)) return;
        s.what = what;
        s.writes = 0;
        s.rowsWritten = false;
        Record begin;
        begin.kind = Kind::Begin;
        begin.text = what;
        begin.host = hostName();
        begin.pid = getpid();
        s.journal.write(journal::header() + journal::encode(begin));
    } catch (const xbase::Error& e) {
        releaseLocks();
        rt::ui().stop(QString::fromUtf8("Impossibile scrivere il giornale dei salvataggi "
                                        "(cartella JOURNAL): ") +
                      QString::fromUtf8(e.what()) + notSaved);
        return;
    }
    s.depth = 1;
    // What the save writes must not rely on a memo file damaged since the last save.
    xbase::lookAtMemosBeforeNextWrites();
    xbase::writeObserver = &s.observer;
    started_ = true;
    takeKeptFailure();  // one kept outside any save belongs to none
    undoneByFailure().clear();
}

DocumentSave::~DocumentSave() {
    if (!started_ || ended_) return;
    unwinding_ = std::uncaught_exceptions() > 0;
    try {
        rollback();
    } catch (const rt::Failure& f) {
        reportFromDestructor(f.info());
    } catch (const xbase::Error& e) {
        reportFromDestructor(
            engineError(e, rt::ErrorInfo::Kind::WriteError, QStringLiteral("DOCUMENTSAVE")));
    } catch (...) {
        // Nothing may leave a destructor.
    }
}

bool DocumentSave::lock(const QStringList& identities, const QString& busy) {
    if (!started_ || ended_) return false;
    // A joined save locks its own document too (the invoice a withdrawal writes): held with
    // the outer save's identities until the outer save ends.
    SaveState& s = state();
    std::error_code ec;
    const fs::path folder = s.journal.folder();
    for (;;) {
        std::vector<std::pair<std::uint64_t, QString>> wanted;
        for (const QString& id : identities) {
            const std::uint64_t at = identityOffset(id);
            if (!s.held.count(at)) wanted.emplace_back(at, id);
        }
        // One order on every workstation: two saves never wait on each other in a circle.
        std::sort(wanted.begin(), wanted.end());
        for (const auto& [at, id] : wanted) {
            journalLock(s, id);
            QStringList unreadable;
            // A journal that cannot be read ends the waiting: whether it holds the document is
            // not known, and no retry makes it known.
            auto take = [&s, &folder, &unreadable, at = at, id = id] {
                return takeIdentity(s, folder, at, id, &unreadable) || !unreadable.isEmpty();
            };
            // Another save of the document takes moments: it is waited for, as the retry boxes
            // wait, before the user is asked.
            if (!retryFor(take) && !retryAsking(take, busy)) return false;
            if (!unreadable.isEmpty()) {  // its lock was let go at once
                rt::ui().stop(unreadableJournalsText(unreadable) +
                              QString::fromUtf8("\nIl documento non è stato salvato."));
                return false;
            }
            s.held.insert(at);
            s.identities << id;
        }
        // A workstation that stopped between our start and these locks may have left one of
        // these documents half-done: it is put back before anything is read.
        if (!orphanHolds(folder, s.identities)) return true;
        if (s.rowsWritten) {
            rt::ui().stop(
                QString::fromUtf8("Il documento era in corso di salvataggio su una "
                                  "postazione che si è fermata.\nRiprovare: il "
                                  "documento non è stato salvato."));
            return false;
        }
        const QStringList had = s.identities;
        releaseLocks();
        const bool recovered = recoverOrphans(folder, false);
        if (!recovered || !takeGate(folder)) return false;
        if (had != identities) {
            // What was locked before this call is taken again first.
            QStringList earlier;
            for (const QString& id : had)
                if (!identities.contains(id)) earlier << id;
            if (!earlier.isEmpty() && !lock(earlier, busy)) return false;
        }
    }
}

DocumentSave::Claim DocumentSave::lockNow(const QString& identity, QString* why) {
    if (!started_ || ended_) return Claim::Held;
    SaveState& s = state();
    const std::uint64_t at = identityOffset(identity);
    if (s.held.count(at)) return Claim::Taken;
    const fs::path folder = s.journal.folder();
    QStringList unreadable;
    auto unknown = [&] {
        if (why) *why = unreadableJournalsText(unreadable);
        return Claim::Unknown;
    };
    // Looked at before the journal names it: a number another save holds, or one nobody can
    // tell of, is passed over or refused without a word written.
    if (heldByAnotherSave(folder, identity, &unreadable))
        return unreadable.isEmpty() ? Claim::Held : unknown();
    journalLock(s, identity);
    if (!takeIdentity(s, folder, at, identity, &unreadable))
        return unreadable.isEmpty() ? Claim::Held : unknown();
    if (orphanHolds(folder, {identity})) {
        s.locks.unlock(at, 1);
        return Claim::Held;
    }
    s.held.insert(at);
    s.identities << identity;
    return Claim::Taken;
}

void DocumentSave::describe(const QString& what) {
    if (!started_ || ended_ || joined_) return;
    SaveState& s = state();
    Record r;
    r.kind = Kind::Begin;
    r.text = what;
    r.host = hostName();
    r.pid = getpid();
    s.journal.write(journal::encode(r));
}

void DocumentSave::commit() {
    if (!started_ || ended_) return;
    // A table closed at the end of its scope that could not write what it held: the save is
    // not whole, and is put back.
    if (std::optional<rt::ErrorInfo> failed = takeKeptFailure()) {
        unwinding_ = true;  // put back for the failure that goes up from here
        rollback();
        throw rt::Failure(*failed);
    }
    ended_ = true;
    SaveState& s = state();
    if (joined_) {
        --s.depth;
        return;
    }
    xbase::writeObserver = nullptr;
    try {
        s.journal.clear();
    } catch (const xbase::Error& e) {
        endOutermost();
        throw rt::Failure(
            engineError(e, rt::ErrorInfo::Kind::WriteError, QStringLiteral("DOCUMENTSAVE")));
    }
    std::vector<std::function<void()>> tell = std::move(s.whenDone);
    endOutermost();
    for (const auto& t : tell) t();
}

QString DocumentSave::takeUndoneByFailure() {
    return std::exchange(undoneByFailure(), QString());
}

void DocumentSave::rollback() {
    if (!started_ || ended_) return;
    ended_ = true;
    SaveState& s = state();
    const fs::path folder = s.journal.folder();
    xbase::WriteObserver* observer = xbase::writeObserver;
    xbase::writeObserver = nullptr;
    markOwnUndo();
    if (joined_) {
        PutBackResult r = putBack(s.journal.read(), savepoint_, folder);
        xbase::writeObserver = observer;
        --s.depth;
        // Never while the outer save holds its documents: it is put back whole, or it stands
        // and the next save of this process recounts them first.
        queueCounters(r);
        if (const QString notice = changedElsewhereText(r);
            !r.counters.empty() && !notice.isEmpty())
            rt::ui().alert(notice.trimmed());
        return;
    }
    const bool wrote = s.rowsWritten;
    const QString what = s.what;
    // The rows go back by their numbers even past a damaged index, which is rebuilt from them
    // afterwards: the save is put back here and now, and nothing of it is left for the next
    // start to put back.
    PutBackResult r = putBack(s.journal.read(), 0, folder, IndexDamage::PutBackRows);
    QString notice = changedElsewhereText(r);
    // The counters are recounted once every row is back.
    bool kept = false;  // the journal stays for the rebuild
    if (r.done && !r.counters.empty()) {
        // Our gate shared goes first: the recomputation needs every save held off.
        releaseLocks();
        try {
            if (!recountSettled(folder, r, IndexDamage::Refuse)) r.done = false;
        } catch (const rt::Failure&) {
            // A damaged index the recount reads too: the rebuild puts the save back once more
            // and recounts then.
            if (r.rebuild.isEmpty()) throw;
            kept = true;
        }
    }
    if (r.done && !kept) s.journal.clear();
    endOutermost();
    if (r.done) {
        if (unwinding_ && wrote && !kept)
            undoneByFailure() = QString::fromUtf8("Il salvataggio di \"") + what +
                                QString::fromUtf8(
                                    "\" non è riuscito: il documento è stato "
                                    "riportato com'era e va salvato di nuovo.");
        // A damaged index met by the put-back alone (the save was refused for another reason)
        // is said here: no box about the damage follows.
        if (!r.rebuild.isEmpty() && (!unwinding_ || kept)) {
            for (const QString& damage : r.indexDamage) notice += QStringLiteral("\n") + damage;
            notice += QString::fromUtf8(
                          "\nIl salvataggio non riuscito è stato riportato com'era, ma l'indice "
                          "di ") +
                      r.rebuild.join(QStringLiteral(", ")) +
                      QString::fromUtf8(" va ricostruito (Utility → Verifica Archivi).");
        }
    } else if (!r.damage.isEmpty()) {
        notice += QString::fromUtf8(
                      "\nIl salvataggio non riuscito non ha potuto essere riportato del tutto "
                      "com'era:\n") +
                  r.damage.join(QLatin1Char('\n')) +
                  QString::fromUtf8(
                      "\nEseguire \"Verifica Archivi\": il salvataggio viene ripristinato "
                      "prima della ricostruzione degli indici.");
    } else {
        // Kept: the next save of this process tries again, and a stop leaves it to the other
        // workstations.
        notice += QString::fromUtf8(
            "\nIl salvataggio interrotto non ha potuto essere "
            "riportato del tutto com'era: un archivio è in uso. "
            "Verrà completato al prossimo salvataggio.");
    }
    if (!notice.isEmpty()) rt::ui().alert(notice.trimmed());
}

bool recoverStoppedSaves(DamagedIndex damaged) {
    std::error_code ec;
    const fs::path folder = fs::current_path(ec);
    if (ec) return true;
    const IndexDamage mode =
        damaged == DamagedIndex::Rebuild ? IndexDamage::PutBackRows : IndexDamage::Refuse;
    SaveState& s = state();
    bool own = true;
    if (!DocumentSave::active() && s.journal.isOpen() && s.journal.folder() == folder)
        own = putBackOwn(folder, mode);
    return recoverOrphans(folder, true, mode) && own;
}

namespace {

// Calls `take` with every row record the journals in the data folder (every workstation's,
// stopped or in progress; this process's own unless `others`) hold for the table, and whether
// its save stopped, until it answers true. Returns the journals that could not be read now.
QStringList eachJournaledRow(
    const std::string& tablePath, bool others,
    const std::function<bool(const Record&, bool stopped, bool undoing)>& take) {
    std::error_code ec;
    const fs::path folder = fs::current_path(ec);
    if (ec) return {};
    const fs::path wanted = fs::absolute(fs::path(tablePath), ec).lexically_normal();
    const QString wantedName = fromPath(wanted);
    const fs::path own = others && state().journal.isOpen() ? state().journal.path() : fs::path();
    return journal::walkFolder(folder, own, false,
                               [&](const fs::path& p) {
                                   const std::optional<QByteArray> bytes = journal::readWhole(p);
                                   if (!bytes) return false;
                                   const journal::Contents c = journal::parse(*bytes);
                                   // A damaged journal is set aside, with a word, by the next
                                   // recovery.
                                   if (c.status != journal::Contents::Status::Ok) return false;
                                   std::optional<bool> stopped;
                                   bool undoing = false;  // its save is being put back
                                   for (const Record& r : c.records)
                                       undoing = undoing || r.kind == Kind::Undo;
                                   for (const Record& r : c.records) {
                                       if (r.kind != Kind::Write && r.kind != Kind::Append)
                                           continue;
                                       fs::path named = fs::path(r.table);
                                       if (named.is_relative()) named = folder / named;
                                       if (fromPath(named.lexically_normal())
                                               .compare(wantedName, Qt::CaseInsensitive) != 0)
                                           continue;
                                       if (!stopped) stopped = ownerGone(p);
                                       if (take(r, *stopped, undoing)) return true;
                                   }
                                   return false;
                               })
        .unreadable;
}

}  // namespace

bool saveJournalNames(const std::string& tablePath) {
    bool named = false;
    const QStringList unread = eachJournaledRow(
        tablePath, false, [&named](const Record&, bool, bool) { return named = true; });
    return named || !unread.isEmpty();  // a journal unreadable now may name it
}

JournaledRows journaledRows(const std::string& tablePath) {
    JournaledRows out;
    // This process's own save puts back the rows it appended before those it deleted: a
    // number it drew again never stands twice.
    const QStringList unread =
        eachJournaledRow(tablePath, true, [&out](const Record& r, bool stopped, bool undoing) {
            if (stopped) out.stoppedWriter = true;
            if (r.kind == Kind::Write) {
                if (!r.before.empty()) out.images.push_back(r.before);
                out.images.push_back(r.after);
                if ((stopped || undoing) && !r.before.empty())
                    out.stoppedWrites.emplace_back(r.before, r.after);
                if (stopped && !undoing && !r.before.empty())
                    out.unputBackWrites.emplace_back(r.before, r.after);
            }
            return false;
        });
    // A number drawn without the rows of a journal not read could be one it holds.
    if (!unread.isEmpty())
        throw xbase::Error(xbase::Error::Kind::Io, tablePath,
                           (unread.join(QLatin1Char('\n')) +
                            QString::fromUtf8("\nUn numero dato ora potrebbe essere già preso "
                                              "dal salvataggio che vi è scritto: riprovare "
                                              "quando il giornale è di nuovo leggibile."))
                               .toStdString());
    return out;
}

void RowStamp::add(const rt::WorkArea& row) {
    const xbase::Table& t = row.table();
    const std::uint8_t* p = t.rowData();
    const std::size_t n = t.header().recordSize;
    for (std::size_t i = 0; i < n; ++i) {
        hash_ ^= p[i];
        hash_ *= 1099511628211ull;
    }
    ++rows_;
}

}  // namespace data
