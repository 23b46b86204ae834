#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace rt {
class WorkArea;
}
namespace xbase {
class Table;
}

// The one way a document is saved across many tables (a movement, an invoice with its issue
// rows, register lines, counters, ledger row and due dates, an issue document, every document
// to come): whole or not at all, whatever another workstation does meanwhile and wherever the
// process stops.
//
//     data::DocumentSave save(QStringLiteral("Fattura n. 12/A del 15-12-2026"));
//     if (!save) return false;                      // the user was told why
//     if (!save.lock({identity})) return false;     // another workstation saves it: told
//     ... read the stored version, refuse it when changed meanwhile, write, post ...
//     save.commit();                                // only now is the save done
//
// - The document's identities are locked for the whole save: another workstation saving the
//   same document waits through the retry box or is refused. A change that moves a document
//   to another identity locks both.
// - Every row written between the start and commit() is journaled before it is written (a
//   journal file per process in the folder JOURNAL beside the tables): the row as it was and
//   as it becomes. A save that ends without commit() (a refusal half-way, an error, a full
//   disk) is put back at once; a process that stops half-way leaves its journal, and the next
//   workstation that starts or saves puts that document back as it was before the save and
//   says so. The index keys of every row in flight are mended first, so no row stays hidden
//   from its tags.
// - Counters are sums of rows (ARTICOLI, ENERGIA): a counter row written by the save is put
//   back only while nobody changed it since; otherwise its owner recomputes it from the rows
//   (registerCounterTable), with every other save held off meanwhile, so a counter never
//   drifts from its rows.
// - A save started while another is in progress in this process (the ledger posting inside
//   an invoice save) joins it: one journal, one commit, one put-back.
// Other xBase programs know nothing of the journal; the tables keep their format.
namespace data {

class DocumentSave {
  public:
    // `what` names the document as the user is told of it after a stop ("Fattura n. 12/A del
    // 15-12-2026"). Puts back first what a stopped workstation left half-done.
    explicit DocumentSave(const QString& what);
    // Without commit(): every row written since the start is put back.
    ~DocumentSave();
    DocumentSave(const DocumentSave&) = delete;
    DocumentSave& operator=(const DocumentSave&) = delete;

    // The save may go on: false when it could not start (the user was told why).
    explicit operator bool() const { return started_; }
    // Inside another save of this process: its locks and its commit are the outer save's.
    bool joined() const { return joined_; }

    // Locks the identities ("FAT|20261215|12|A|345") until the save ends, in one order on
    // every workstation. While another workstation holds one, asks to retry (busy is the
    // box's text); false when the user gave up, or when a journal of the folder cannot be read
    // (said: whether it holds the document is not known). A joined save locks its own identities as
    // well, held until the outermost save ends: a document written inside another (the
    // invoice of a withdrawal) is held against its own dialogs for the whole save.
    bool lock(const QStringList& identities, const QString& busy);
    // What lockNow found.
    enum class Claim {
        Taken,    // held by this save from now on
        Held,     // another save holds it, or a stopped save left it half-done
        Unknown,  // a journal of the folder cannot be read: it may be the save that holds it
    };
    // Locks one more identity only if nobody holds it now, without waiting or asking. For a
    // document whose number changes after its lock (a proposal another workstation took
    // meanwhile): the number it takes instead must be held from then on too. Held and Unknown
    // write nothing more to the journal than a lock record at most; on Unknown `why` (when
    // given) says which journal cannot be read, and the save must end: no other number can be
    // told free either until that journal is readable.
    Claim lockNow(const QString& identity, QString* why = nullptr);
    // Names the document anew once the save knows more of it (the number a new invoice
    // took): what the user is told if the save is put back.
    void describe(const QString& what);
    // Everything is written: the journal is cleared; from now on the save stands.
    void commit();
    // Puts back now what the save wrote, and ends it.
    void rollback();

    // A save is in progress in this process.
    static bool active();
    // What the user is told once the save stands ("Salvato !"): run after the outermost
    // commit, with every lock let go; dropped when the save is put back. Run at once when no
    // save is in progress.
    static void whenDone(std::function<void()> tell);

    // The save last put back because a failure left it unfinished ("Il salvataggio di …
    // non è riuscito …"), once: the failure's own message (a damaged index and its rebuild)
    // tells of the file, this of the document. Empty when none since the last save began.
    static QString takeUndoneByFailure();

  private:
    bool started_ = false;
    bool joined_ = false;
    bool ended_ = false;
    bool unwinding_ = false;     // put back for a failure on its way up
    std::size_t savepoint_ = 0;  // a joined save: the first record that is its own
};

// Recomputes the counter rows (row numbers of the table) from the rows they sum up. Runs
// while no other save is in progress on any workstation.
using CounterRecompute = std::function<void(const std::vector<std::uint32_t>& recnos)>;
// The counter tables, by base name ("ARTICOLI", "ENERGIA").
void registerCounterTable(const QString& table, CounterRecompute recompute);

// The rows of the other saves of the data folder, as a put-back of one save sees them: every
// journal but this process's own and those of the stopped saves being put back with it, so
// saves in progress on any workstation and stopped ones left for later.
class OtherSaves {
  public:
    OtherSaves(std::string folder, std::vector<std::string> skipped)
        : folder_(std::move(folder)), skipped_(std::move(skipped)) {}
    struct Row {
        std::uint32_t recno = 0;
        std::string before;  // empty for a row the save appended
        std::string after;
    };
    // Every row write of the table they journaled. Throws xbase::Error when a journal cannot
    // be read now: whatever it holds is not known.
    std::vector<Row> writes(const std::string& tablePath) const;

  private:
    std::string folder_;
    std::vector<std::string> skipped_;
};

// A row a put-back finds just as the save left it, of a table whose rows are not plain
// images: equal bytes do not prove that nobody wrote it since (the next number of a series,
// which another workstation's take may have brought back to that same value).
struct RowGoingBack {
    const xbase::Table& table;  // open on the row
    std::uint32_t recno;
    const std::string& before;   // the row before the save
    const std::string& current;  // the row now, one of the images the save gave it
    const OtherSaves& others;
};
// The image the row takes instead of `before`; `current` leaves it as it is. Runs inside the
// put-back: it reads tables, never writes them.
using RowPutBack = std::function<std::string(const RowGoingBack&)>;
// Tables by base name ("EMIDOC").
void registerRowPutBack(const QString& table, RowPutBack putBack);

// Holds off every document save of every workstation while it lives: a run that reads rows
// and then writes what they add up to (the recomputations, the regenerations) takes it, so
// that no posting falls between its reading and its writing and is lost. A save that starts
// meanwhile waits through its retry box. While saves are in progress elsewhere the hold asks
// `busy` with Retry/Cancel; false when the user gave up (or a save of this very process is in
// progress): then the run must change nothing.
inline const QString kSavesBusyText = QString::fromUtf8(
    "Altre postazioni stanno salvando dei documenti: la verifica attende che finiscano.\n"
    "Riprovare ?");
class SavesHeld {
  public:
    explicit SavesHeld(const QString& busy);
    ~SavesHeld();
    SavesHeld(const SavesHeld&) = delete;
    SavesHeld& operator=(const SavesHeld&) = delete;
    explicit operator bool() const { return held_; }

  private:
    struct Gate;
    Gate* gate_ = nullptr;
    bool held_ = false;
};

// What a stopped workstation left half-done, put back (or found finished), each with a
// message; at start before anything reads or rewrites the tables, and before every rebuild of
// indexes. false when a journal could not be dealt with now (it stays for the next start or
// save, and the user was told). The put-back goes by row number on the table files and then
// writes the keys of those rows again; an index found damaged on the way (a stop between two
// of its page writes) either keeps the journal waiting (Wait: the tables are in use) or lets
// the rows go back without it and rebuilds it from them right after (Rebuild: the start,
// "Verifica Archivi", a run with every other workstation out).
enum class DamagedIndex { Wait, Rebuild };
bool recoverStoppedSaves(DamagedIndex damaged = DamagedIndex::Wait);

// Whether a save's journal in the data folder (a stopped one not yet put back, or one in
// progress on any workstation) names rows of this table: its rows must not move (a pack)
// until it is gone, since a put-back finds them by their numbers.
bool saveJournalNames(const std::string& tablePath);

// The rows of this table the saves' journals in the data folder name (every other
// workstation's, stopped or in progress): what a number drawn as "highest + 1" counts beside
// the rows its tag shows, so that it is never held twice.
struct JournaledRows {
    // Every image of those rows: rows a put-back may bring back (a row a save deleted), and
    // rows whose keys a stop may have kept out of the index.
    std::vector<std::string> images;
    // A save that wrote the table stopped and is not put back yet: it may have left the
    // index half-written, so the rows are read without it.
    bool stoppedWriter = false;
    // The writes of such a stopped save, or of a save being put back now (one that failed on
    // its way), each row as it was and as it became: the put-back gives a row the first again
    // while the row still holds the second.
    std::vector<std::pair<std::string, std::string>> stoppedWrites;
    // Those of a stopped save whose put-back has not begun: a row as it was may be one the save
    // had not written yet. (Once a put-back begins, a row as it was may be one it gave back.)
    std::vector<std::pair<std::string, std::string>> unputBackWrites;
};
JournaledRows journaledRows(const std::string& tablePath);

// The content of stored rows as a loader saw them: a save compares it with the rows as they
// are under its locks, and refuses the change when another workstation changed them since.
class RowStamp {
  public:
    void add(const rt::WorkArea& row);
    std::uint64_t value() const { return hash_; }
    int rows() const { return rows_; }
    friend bool operator==(const RowStamp& a, const RowStamp& b) {
        return a.hash_ == b.hash_ && a.rows_ == b.rows_;
    }

  private:
    std::uint64_t hash_ = 14695981039346656037ull;
    int rows_ = 0;
};

// For the crash tests: called with the number of every row write of a save (1, 2, …)
// before it is made; the tests stop the process there.
inline void (*documentWriteHook)(int step) = nullptr;

}  // namespace data
