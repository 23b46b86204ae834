#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/Cdx.h"
#include "xbase/Dbf.h"
#include "xbase/Expr.h"
#include "xbase/File.h"
#include "xbase/Fpt.h"
#include "xbase/Locks.h"
#include "xbase/Mapping.h"

namespace xbase {

struct OpenOptions {
    bool exclusive = false;
    bool readOnly = false;
    // false leaves the index file closed: a rebuild that is about to replace it.
    bool withIndex = true;
    // false reads every row and index header with a system call even on a local disk, as on
    // a network share.
    bool views = true;
    // How long the short-lived locks (append, index, memo allocation) are waited for.
    std::chrono::milliseconds lockWait = locks::kShortWait;
    // An open that puts rows back as a stopped save found them: it writes back row images the
    // table held before (or marks its own appended rows deleted), which rely on nothing of the
    // memo file, so memos found damaged do not keep those writes out.
    bool restoring = false;
};

// A save begins: every open looks at its memo file again before its next write, since what
// the save writes must not rely on a memo file damaged since the last look.
void lookAtMemosBeforeNextWrites();
// Forgets which states of the memo files this process found sound: the next look before a write
// into each small table looks at every memo again (what a first look in a process does).
void forgetMemoFileLooks();

// A tag to build: its name, key and FOR condition as text, and its flags.
struct TagDef {
    TagDef() = default;
    TagDef(std::string tagName, std::string key, std::string condition = {}, bool isUnique = false,
           bool isDescending = false)
        : name(std::move(tagName)),
          keyExpr(std::move(key)),
          forExpr(std::move(condition)),
          unique(isUnique),
          descending(isDescending) {}

    std::string name;
    std::string keyExpr;
    std::string forExpr;
    bool unique = false;
    bool descending = false;
};

// One open table: the DBF with its FPT memos and, when there is one, its CDX. The table
// holds a current row and a position in the selected order: physical order (tag 0) or a tag
// of the index, chosen by number. Rows marked deleted and rows that fail the filter are
// invisible to every movement. Every write of a row updates every tag of the index.
//
// Shared use: several tables may be open on one file, in this process or in others. A row is
// changed only under its row lock (lockRow(); append() locks the new row); index reads and
// writes are done under the index lock and see what other workstations wrote before.
// Changes of the current row are kept in the row buffer and written (row, memos, index) when
// the table moves, commits, unlocks or closes.
class Table : public MemoSource {
  public:
    // Throws Error: Busy when another open prevents this one (an exclusive open elsewhere, or
    // any other open when this one asks for exclusive use), Denied/Io from the system,
    // Damaged for a file that does not hold (the DBF, its memo file or its index).
    static std::unique_ptr<Table> open(const std::string& path, const OpenOptions& options = {});
    ~Table() override;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Writes what is pending and releases every lock. Safe to call twice.
    void close();
    bool isOpen() const { return dbf_.isOpen(); }

    const std::string& path() const { return dbf_.path(); }
    const DbfHeader& header() const { return header_; }
    const std::vector<FieldInfo>& fields() const { return header_.fields; }
    int fieldCount() const { return static_cast<int>(header_.fields.size()); }
    // The first field of that name (case does not matter), or -1.
    int fieldIndex(std::string_view name) const { return header_.fieldIndex(name); }
    bool exclusive() const { return options_.exclusive; }
    bool readOnly() const { return options_.readOnly; }

    // ---- index
    bool hasIndex() const { return cdx_ != nullptr; }
    std::string indexPath() const;
    int tagCount() const;
    const CdxTagInfo& tagInfo(int n) const;
    // Attaching the index while no tag is selected selects tag 1 and goes to the first row.
    // Throws Error(Io) when the table has no index file.
    void attachIndex();
    // 0 selects physical order. Keeps the current row.
    void selectTag(int n);
    int selectedTag() const { return tag_; }
    CdxFile* index() { return cdx_.get(); }
    // Why the key or condition of tag n could not be compiled (empty when it could).
    const std::string& tagError(int n) const;

    // ---- position
    std::uint32_t recno() const {
        settle();
        return recno_;
    }
    // Rows in the file, deleted ones included; reread while the table is shared.
    std::uint32_t recordCount();
    // Why the table is not written until mended: its header counts more than one row more or
    // less than the file holds (a copy cut short, a header written over). Empty when sound.
    // The rows read are those both agree on; every write is refused with this text.
    std::string countProblem() const;
    bool eof() const {
        settle();
        return eof_;
    }
    bool bof() const {
        settle();
        return bof_;
    }
    bool found() const { return found_; }
    void goTop();
    void goBottom();
    // Positions on row n whatever its visibility; beyond the last row gives end of table.
    void goTo(std::uint32_t recno);
    void skip(long n = 1);
    // Seeks the selected tag. A character value shorter than the key matches keys beginning
    // with it. Soft: stops on the next visible row when nothing matches (found() false).
    bool seek(std::string_view key, bool soft = true);
    bool seekNumber(double value, bool soft = true);
    bool seekDate(std::int32_t jdn, bool soft = true);

    // ---- key range
    // While tag `tag` is selected, movements in its order keep to the entries whose keys lie
    // between `low` and `high`: not before `low`, and not after `high` over the first
    // high.size() bytes (a character value shorter than the key is a prefix, as for seek). The
    // first and last row, skips and seeks go straight into the range and stop at its ends, so
    // a list of one period reads the rows it shows and no others; rows outside the range are
    // invisible to those movements as deleted ones are. Keys as the tag holds them: text for a
    // character tag, numberKey() for a numeric or date tag. Ascending tags only: Error(Usage)
    // for a descending one. Physical order and the other tags are not limited.
    void setScope(int tag, std::string low, std::string high);
    void clearScope();

    // ---- current row (blank at end of table)
    // Marked deleted; so is a row whose mark is neither blank nor "*" (damagedMark): written
    // over, it is no row of the table, and every movement passes over it.
    bool deleted() const {
        settle();
        return row_[0] != ' ';
    }
    // A deletion mark that is neither of the two a row may have.
    static bool damagedMark(std::uint8_t mark) { return mark != ' ' && mark != '*'; }
    const std::uint8_t* rowData() const {
        settle();
        return row_.data();
    }
    // A row as append() adds it.
    std::span<const std::uint8_t> blankRow() const { return blank_; }
    RowView rowView() const {
        settle();
        return {row_.data(), recno_, this};
    }
    std::string_view fieldBytes(int i) const;
    double fieldNumber(int i) const;
    std::int32_t fieldDate(int i) const;
    bool fieldLogical(int i) const;
    std::string memo(int i) const;

    // Writing needs the row lock while the table is shared, and a current row. Character
    // values are cut or padded with blanks; numbers are right-aligned (Error(Usage) when the
    // text does not fit the field); dates are YYYYMMDD.
    void setFieldBytes(int i, std::string_view value);
    void setNumber(int i, double value);
    void setNumericText(int i, std::string_view text);
    void setDate(int i, std::int32_t jdn);
    void setLogical(int i, bool value);
    void setMemo(int i, std::string_view text);
    void deleteRow();
    void recall();
    // Replaces the whole current row, delete mark and memo pointers included, with a row as
    // it was once read (what a put-back restores); the write updates every tag as any other.
    void setRowImage(std::span<const std::uint8_t> image);

    // Adds a blank row at the end and makes it current (locked while shared). Throws
    // Error(Lock) when the append lock cannot be had; then no row is added.
    void append();
    // Locks the current row, releasing the row this table held before; false when another
    // open holds it. Rereads the row.
    bool lockRow();
    void unlock();
    bool rowLocked() const { return lockedRow_ != 0 && lockedRow_ == recno_; }
    // Writes the pending row, memos and index.
    void commit();
    // The numbering lock: the append lock, kept from the draw of a code "highest + 1" until
    // the row that carries it is appended (append() keeps it), so no other open, ours or
    // another program's, adds a row meanwhile. Waits up to the short-lock wait; false when
    // another open keeps it. Dropped by unlockNumbering() and by close, never by unlock().
    // An exclusive open needs no lock: nobody else can append.
    bool lockNumbering();
    void unlockNumbering();
    bool numberingLocked() const { return numberingLocked_; }
    // commit() and asks the system to put the files on disk.
    void sync();

    // ---- filter
    // A condition over the row's fields ("CODCLI = 12 .AND. DATAREG >= STOD('20240101')").
    // Throws Error(Expression).
    void setFilter(std::string_view condition);
    void setFilter(std::function<bool(const Table&)> predicate);
    void clearFilter();
    bool hasFilter() const { return static_cast<bool>(filter_); }

    // Runs the action on every visible row in the selected order from the first, optionally
    // only on those meeting the condition. Ends at end of table.
    void forEach(const std::function<void(Table&)>& action);
    void forEach(std::string_view condition, const std::function<void(Table&)>& action);
    // Compiles a condition or key over this table's fields.
    Expression compile(std::string_view text) const;

    // ---- maintenance (exclusive use)
    // Removes deleted rows, reclaims memo space, rebuilds every tag.
    void pack();
    // The same, giving the table an index of exactly these tags (none: no index file). The
    // new index is written beside the old files and put in place with the packed table, so a
    // stop leaves the table with its old index or with the new one, never without; the old
    // index file is not read (a damaged one is replaced like any other).
    void pack(const std::vector<TagDef>& tags);
    // Gives the table an index of exactly these tags, built from the rows as they are (deleted
    // ones stay where they are: no row moves), written beside the old index and put in its
    // place once complete; the old index file is not read.
    void rebuildTags(const std::vector<TagDef>& tags);
    // Removes every row; the tags stay, empty.
    void zap();
    // Adds a tag built from the rows (deleted ones included), creating the index file when
    // there is none. Returns the tag's number.
    int addTag(const TagDef& tag);
    // Rebuilds every tag from the expressions stored in the index.
    void reindex();
    // Appends every visible row of `source` in its selected order, memos included. Fields are
    // matched by position when both tables have the same layout, else by name.
    void appendFrom(Table& source);
    // Checks every tag against the rows: empty when they agree, else the first difference.
    std::string verifyIndex();
    // Checks that every row begins with a deletion mark (blank or "*"): a row that does not is
    // a row written over. Empty when so, else what is wrong, naming those rows.
    std::string verifyRows();
    // The same at start: a small table whole, a larger one at its last `lastRows` rows and
    // `spread` rows spread over it.
    std::string spotCheckRows(std::uint32_t lastRows = 64, std::uint32_t spread = 8);
    // What the last pack of this open did besides leaving out the deleted rows: the rows whose
    // mark was written over, which it leaves out too, are copied first, byte for byte, to the
    // end of NAME.DBF.resto. In Italian; empty when there were none.
    const std::string& lastPackNote() const { return packNote_; }
    // From now on every write of this open (a row, an append, a pack) is refused with
    // Error(Damaged) naming `file` and saying `why`: the table's memos cannot be trusted and
    // nothing is written beside them until the file is put back from a copy. Reads go on.
    void refuseWrites(const std::string& file, const std::string& why);
    // Memo damage that no rebuild mends, wherever it is found (before a write, by the checks
    // below, by the first memo read), is noted beside the memo file in NAME.FPT.danno with the
    // rows it was found at. Every open of the table, in any process, looks there again and at
    // the memos a write relies on, and refuses its writes for as long as the damage is there;
    // once the file is put back from a copy the note goes. The path of that note.
    std::string memoNotePath() const;
    // A cheap look at whether every tag holds these rows: the keys of the last `lastRows` rows
    // and of `spread` rows spread evenly over the table must stand in their tags with their row
    // numbers, the first and last entry of each tag must name rows of the table that carry
    // their keys, and each leaf reached must be linked to its neighbours as a walk needs. A
    // small table is looked at whole instead: every page of the index, and every entry of every
    // tag against its row. Empty when all holds; else what is wrong, naming the index file: a
    // damaged page met on the way is told the same way, not thrown. Rows another open holds
    // locked (an append under way) are passed over. Costs a descent per tag and row looked at,
    // bounded by the tree's depth. Nothing to say without an index.
    std::string spotCheckIndex(std::uint32_t lastRows = 4, std::uint32_t spread = 8);
    // The rows the last verifyIndex() or spotCheckIndex() passed over: their entries differed
    // from them while another open held them (or the whole table) locked, a write under way
    // that proves nothing either way; and those the last look at the memos (verifyMemos(),
    // spotCheckMemos()) passed over: their memos did not hold while another open held them,
    // whose write may have freed the blocks they still point to. 0 when every row was looked at.
    std::uint32_t heldRows() const;
    // The same, of the looks at the memos alone (true) or of the checks of the index alone.
    std::uint32_t heldRows(bool memos) const;
    // Waits for the holds of those rows to end, up to the lock wait in all and without the index
    // lock, which their writers need for the keys; then looks at those rows' entries and memos
    // again, as they are now. Empty when they hold; else what is wrong, naming the index file or
    // the memo file (memo damage is noted as any other: writesRefused()). heldRows() then counts
    // the rows still held, which could not be checked.
    std::string lookAgainAtHeldRows();
    // Whether this open refuses every write (refuseWrites: memo damage found, by this open or
    // noted beside the memo file).
    bool writesRefused() const { return !refusal_.empty(); }
    // Exclusive use: gives the header the count of the complete rows the file holds when the
    // two differ by more than one row (countProblem()), so the rows beyond the old count are
    // kept; bytes after the last complete row are copied first to the end of NAME.DBF.resto
    // (what an earlier mend put there stays). Returns what was done, in Italian; empty when
    // the count was sound.
    std::string mendCount();
    // Checks the memo file against the rows: its header, and for every row (deleted ones
    // included) every memo pointer and the head it finds there: a memo of the field's kind
    // whose length lies inside the file, sharing no block with another, and the next free
    // block after them all. Empty when sound or without memos; else the first fault.
    std::string verifyMemos();
    // The same look at the memos of the last `lastRows` rows and of `spread` rows spread over
    // the table (at start); a small table is looked at whole. A next free block lying among
    // the memos looked at, which a rebuild mends (the memo file is written anew), goes to
    // `nextFree` when given instead of the result.
    std::string spotCheckMemos(std::uint32_t lastRows = 64, std::uint32_t spread = 8,
                               std::string* nextFree = nullptr);
    // Rows read and index pages visited since the open: the work done, which the tests of
    // damaged files bound instead of timing it.
    std::uint64_t steps() const;
    // Makes every tag hold exactly row `recno`'s key as the file holds the row now (or none
    // where a tag's condition leaves it out): the entries the row's former images gave are
    // removed, the current key is added where it is missing. What a process stopped between
    // a row and its index leaves is mended so, while the table stays shared. Needs the row's
    // lock while shared. Returns how many entries changed.
    int repairRowKeys(std::uint32_t recno, const std::vector<std::string>& formerImages);
    // Takes back the row an append of this program wrote as row `recno` when the header does
    // not count it yet (a process stopped between the row and the count): the file ends again
    // right after the counted rows, so no mend of the count can take it for a row. Nothing
    // when `recno` is not the row after the count or the file holds nothing there. Under the
    // append lock while shared; true when the file was cut.
    bool dropUncountedRow(std::uint32_t recno);
    // Walks the pages of every tag (order, links, separators, depth) without reading a row:
    // what a writer stopped between two page writes may leave. Empty when they hold; else
    // what is wrong, naming the index file. Nothing to say without an index.
    std::string verifyIndexPages();

    // MemoSource
    void readMemo(int field, const std::uint8_t* row, std::string& out) const override;

    // Internal pieces (defined in the Table*.cpp files).
    struct MemoPointer;
    struct TagState;
    struct DamagedMark {
        std::uint32_t recno = 0;
        std::uint8_t mark = 0;
    };
    struct TagBuild;
    class IndexLock;

  private:
    Table();
    void openFiles(const std::string& path, const OpenOptions& options, int attempt = 0);
    // Opens the index file of that name; false when there is none.
    bool openIndex(const std::string& cdxPath);
    // Takes the whole-file lock of the open's kind; Error(Busy) when another program holds it.
    void lockWhole(File& file);
    void compileTags();
    void refuseUnmaintainableTags() const;
    // Error(Damaged) naming the index file when the header says the table has one and the
    // open found none.
    void refuseMissingIndex() const;
    void releaseAll();

    // Rows
    void readRow(std::uint32_t recno, std::uint8_t* into);
    // Reads the row into the current row buffer through the read-ahead of physical scans.
    void readRowAhead(std::uint32_t recno, bool forward);
    // Asks the memory for row `recno` when rows are read through a view: a hint, nothing read.
    void prefetchRow(std::uint32_t recno) const;
    void startMove();
    void dropReadAhead() { aheadCount_ = 0; }
    void loadRow(std::uint32_t recno);
    void setEof();
    bool visibleLoaded();
    bool loadVisible(std::uint32_t recno);
    void refreshCount();
    void recheckCount();
    // Error(Damaged) naming the table while countProblem() holds.
    void refuseDamagedCount() const;
    // The same, and naming the damage refuseWrites() or a read of the memos found.
    void refuseDamagedWrites() const;
    // Copies bytes that are no row to the end of NAME.DBF.resto, on disk before the caller
    // removes them from the table; says where ("copiati in …", "aggiunti in fondo a …"; of
    // `one` thing: "copiato in …").
    std::string keepAside(const std::uint8_t* bytes, std::size_t n, bool one = false);
    // The rows from `first` to `last` whose mark is damaged, read from the file.
    std::vector<std::uint32_t> rowsWithDamagedMark(std::uint32_t first, std::uint32_t last);
    // The damage of these rows' marks, naming them; empty for none.
    std::string damagedMarks(const std::vector<std::uint32_t>& rows) const;
    // Whether another open holds row `recno` locked (shared use only).
    bool heldElsewhere(std::uint32_t recno);
    // The entries of the checks of the index, or of the looks at the memos (tag 0), that a
    // check passed over, forgotten as it begins again.
    void forgetHeldIndexEntries();
    void forgetHeldMemos();
    // Row `recno`, whose memos a look met while another open held it, noted (once) for
    // lookAgainAtHeldRows() and heldRows().
    void passOverHeldMemo(std::uint32_t recno);
    // Whether the fault of memo pointer `p` proves nothing: another open holds the row (noted,
    // passOverHeldMemo), or the row points elsewhere now and its memo there holds (a write that
    // ended since it was read). Looked at only where a fault was met.
    bool memoUnderWay(const MemoPointer& p) const;
    // The block of a pointer that could not be read, for memoUnderWay.
    static constexpr std::uint32_t kUnreadBlock = 0xFFFFFFFF;
    // The memos of rows a look passed over, looked at again as they are now; a row still held
    // stays counted. The damage found is noted (noteMemoDamage) and returned.
    std::string lookAgainAtHeldMemos(const std::vector<std::uint32_t>& rows);
    // Whether this process found the memo file sound in the state it is in now, or in one it
    // reached since by appends alone (followed from the old end to the new next free block),
    // under the allocation; then `passedOver` gets the rows that look passed over. The header
    // must have been read again first.
    bool memoFileKnownSound(std::vector<std::uint32_t>& passedOver) const;
    // Remembers the memo file's state now as found sound, with the rows passed over.
    void rememberMemoFile() const;
    // Removes the temporary files of note writers stopped before they put their note in place.
    void settleStoppedNoteWrites();
    // The same in a check of tag `tag`: a held row is noted for lookAgainAtHeldRows(), with the
    // entry the tag had for it (`stale`) when that differed from the row.
    bool passedOverHeld(int tag, std::uint32_t recno, std::optional<std::string_view> stale = {});
    // Error(Damaged) naming the index file when tag `tag` lacks row `recno`'s key as the row is
    // now, or still holds `stale` for it.
    void lookAtRowEntry(int tag, std::uint32_t recno, const std::optional<std::string>& stale);
    // verifyIndex for tag n, under the index lock: empty when it holds the rows' entries.
    std::string verifyTag(int n);
    // The two looks of spotCheckIndex, under the index lock; they throw Error(Damaged).
    void checkWholeIndex();
    void checkSampledIndex(std::uint32_t lastRows, std::uint32_t spread);
    // An entry of the selected tag that names a row beyond the last, or a row whose key is not
    // the entry's: the index does not belong to these rows (or the count of the table is off).
    [[noreturn]] void entryBeyondRows(std::uint32_t recno);
    // What countProblem() says of a header's count against its rows.
    std::string countText(const DbfHeader& h) const;
    // The cursor's entry against the row just loaded for it, wherever a move lands: an entry
    // naming another row would show that row twice and hide its own.
    void checkLanding();
    // The same for an entry read ahead (key `want`) while the index lock was not held.
    bool landedOnAhead(std::string_view want);
    // Whether the current row, found under entry `key` that it does not carry, is held by
    // another open: a write under way, not damage (noted in heldLanding_).
    bool takenMidWrite(std::string_view key);
    // Error(Damaged): the current row does not carry its entry's key in the selected tag.
    [[noreturn]] void wrongEntry();
    // Whether the row carries `key` in tag `st` (its key, and its condition when it has one).
    bool carriesKey(TagState& st, const std::uint8_t* row, std::uint32_t recno,
                    std::string_view key);
    void beginChange();
    // What every change of a row is checked for first; `image` for a row written back as it
    // was (setRowImage), which needs only a count that holds.
    void checkWrite(int field, bool image = false);
    // Before the first write of this open since a save began (or since the open): the memos
    // the write relies on, looked at again (memoWriteFault); damage found there is noted and
    // every write of this open refused from then on (Error(Damaged)).
    void checkMemosBeforeWrite();
    // Under the memo allocation: the header as the file holds it now; the memo pointers of the
    // last rows, of rows spread over the table, of the rows near the current one, of `noted`
    // rows and of rows passed over before, with the memos they point to (in a small table every
    // row's, unless this process found the memo file sound as it is, or as it was before
    // appends alone); and the file's end against the next free block the header gives. Rows
    // another open holds are passed over. The first fault (the rows it was found at go to
    // `rows`), or empty. `whole` (when given) is false when another program's append kept the
    // header and the end from being looked at. `holding`: the caller holds the allocation.
    std::string memoWriteFault(std::vector<std::uint32_t>& rows,
                               const std::vector<std::uint32_t>& noted, bool* whole = nullptr,
                               bool holding = false);
    // The end of the memo file against its header: a file shorter than the blocks the header
    // counts as used has lost its end when a memo lying past the end of the memos looked at
    // (`usedEnd`) runs past the file's end, or none begins where the file ends.
    std::string memoEndFault(std::uint64_t usedEnd) const;
    // Writes NAME.FPT.danno (what was found, the files named as the data folder holds them, and
    // the rows it was found at, with those the note held already) under the memo file's
    // allocation, and refuses this open's writes with `fault`. Returns the refusal: `fault`, and
    // why the note could not be written when it could not (a folder that cannot be written).
    const std::string& noteMemoDamage(const std::string& fault,
                                      const std::vector<std::uint32_t>& rows);
    // At the open: a note of memo damage beside the memo file looked at again where it was
    // found, under the memo file's allocation; still there (or a noted row held by another
    // open), every write of this open is refused; gone, so is the note.
    void lookAtMemoNote();
    class NoteHold;
    std::uint32_t memoBlock(int field, const std::uint8_t* row) const;
    std::vector<int> memoFields() const;
    // What the looks at the memos begin with: the pending row written, the memo fields (none
    // without a memo file), the row count read again; the fault of the memo file's header.
    std::string beginMemoCheck(std::vector<int>& fields);
    std::string memoWhere(const MemoPointer& p) const;
    // Adds the row's memo pointers; the fault of a pointer that cannot be read, else empty.
    // Here and below, `faultRows` (when given) gets the rows a fault was found at.
    std::string addMemoPointers(const std::uint8_t* row, std::uint32_t recno,
                                const std::vector<int>& fields, std::vector<MemoPointer>& pointers,
                                std::vector<std::uint32_t>* faultRows = nullptr) const;
    // `usedEnd`, when given, is raised to where the last memo looked at ends.
    std::string checkMemoPointers(std::vector<MemoPointer>& pointers, std::size_t pieceSize,
                                  int stopAt, int& faults, std::uint64_t* usedEnd = nullptr,
                                  std::vector<std::uint32_t>* faultRows = nullptr) const;
    // Every memo pointer of the rows (verifyMemos without the next free block); `usedEnd` as
    // above.
    std::string checkAllMemos(std::uint64_t& usedEnd, std::vector<std::uint32_t>* faultRows);
    // The same without the memo check's first steps (the pending row written, the header).
    std::string checkEveryMemo(const std::vector<int>& fields, std::uint64_t& usedEnd,
                               std::vector<std::uint32_t>* faultRows);
    // The fault of a next free block of the memo file lying before `usedEnd`, where memos in
    // use end: the next memo written there by another program would cover one.
    std::string nextFreeFault(std::uint64_t usedEnd) const;
    // The memo pointers of the last rows, of rows spread over the table and of the rows near
    // `around` (0: none); the fault of a pointer that cannot be read, else empty.
    std::string sampleMemoPointers(std::uint32_t lastRows, std::uint32_t spread,
                                   std::uint32_t around, const std::vector<int>& fields,
                                   std::vector<MemoPointer>& pointers,
                                   std::vector<std::uint32_t>* faultRows = nullptr,
                                   const std::vector<std::uint32_t>& noted = {}) const;
    // Why no memo of this memo file can be trusted (empty when that is not so).
    std::string memoFileProblem(std::uint32_t around) const;
    // Error(Damaged) naming the memo file when the current row's memo (field, block, length)
    // holds the start of the memo of a row near it.
    void refuseOverlappingMemo(int field, std::uint32_t block, std::size_t length) const;

    // Movement
    void physicalFirst(bool fromTop);
    // An open stands on the first visible row in physical order. The first row is read at the
    // open; when it is deleted, the rows after it are read only when the position is first
    // looked at, since most callers select a tag and move at once, and the rows a year-end
    // closing deleted at the top would otherwise be read over by every open.
    void settle() const {
        if (placePending_) const_cast<Table*>(this)->placeAfterOpen();
    }
    void placeAfterOpen();
    void physicalSkip(long n);
    void indexFirst(bool fromTop);
    void indexSkip(long n);
    bool cursorToVisible(bool forward);
    // The cursor on the selected tag's first (or last) entry, inside the key range when it has
    // one; false when there is none.
    bool cursorToEnd(bool first);
    // Where a key of the selected tag lies against its key range: -1 before it, 0 inside (or
    // no range), 1 after it.
    int scopeSide(std::string_view key) const;
    void syncCursor();
    void placeMidWrite(std::string_view key);
    bool seekBytes(std::string_view key, bool soft);
    void prefetchEntries(bool forward);
    long skipPrefetched(bool forward, long steps);
    void dropEntries();
    bool indexHeaderUnchanged();

    // Writing
    void flush();
    void flushIndex(bool pendingAppend);
    void writeRow();
    void writeMemos();
    void keyOf(TagState& tag, const std::uint8_t* row, std::uint32_t recno, std::string& key,
               bool& in);
    void requireExclusive(const char* what) const;
    void requireKeys() const;
    void buildTag(int n, CdxKeyBuffer& entries);
    std::unique_ptr<TagState> compileTag(const TagDef& def) const;
    std::vector<TagBuild> prepareTags(const std::vector<TagDef>& defs, std::uint32_t rows) const;
    // Adds the row's key to the tag being built when the tag takes the row.
    void addEntry(TagBuild& build, const std::uint8_t* row, std::uint32_t recno);
    // A new index file holding the tags built (their entries are used up); scanEach takes each
    // tag's entries from the rows just before it is written.
    std::unique_ptr<CdxFile> writeIndex(const std::string& cdxPath, std::vector<TagBuild>& builds,
                                        bool scanEach);
    // The tags of the table's index: the open one, or the file this open left closed.
    std::vector<TagDef> indexTagDefs(const std::string& cdxPath) const;
    // Makes a rebuilt index the table's, keeping the selected tag.
    void installIndex(std::unique_ptr<CdxFile> index, std::vector<TagBuild>& builds);
    void rebuildIndex(const std::vector<TagDef>& defs);
    // newTags nullptr: the tags of the index as it is.
    void packRows(const std::vector<TagDef>* newTags);

    OpenOptions options_;
    File dbf_;
    FptFile fpt_;
    std::unique_ptr<CdxFile> cdx_;
    std::vector<std::unique_ptr<TagState>> tags_;  // index n-1 for tag n
    DbfHeader header_;
    std::vector<std::uint8_t> blank_;

    std::vector<std::uint8_t> row_;   // current row as changed
    std::vector<std::uint8_t> orig_;  // current row as the file and the index hold it
    std::vector<std::optional<std::string>> pendingMemo_;
    std::uint32_t recno_ = 0;
    std::uint64_t rowsRead_ = 0;
    bool eof_ = true, bof_ = true, found_ = false;
    bool dirty_ = false;
    bool appendPending_ = false;  // the current row was appended and is not in the index yet
    bool indexDirty_ = false;     // exclusive use: index pages not yet flushed

    int tag_ = 0;
    CdxCursor cursor_;
    bool cursorSynced_ = false;
    bool placePending_ = false;  // the open's place is still to be found (settle())

    // Rows read ahead by a physical scan. While the table is shared they serve one movement
    // only, since other workstations may change rows between movements.
    std::vector<std::uint8_t> ahead_;
    std::uint32_t aheadFirst_ = 0, aheadCount_ = 0;
    std::uint32_t aheadChunk_ = 1;
    std::uint32_t indexVersion_ = 0;  // index version seen by the last movement

    // While shared on a local file system, the rows of a large table and the index header of
    // a large index are read through views of the files instead of a system call each.
    bool useViews_ = false;
    bool mapRows_ = false;              // the rows are read through a view once one is made
    std::uint32_t rowsReadDirect_ = 0;  // rows read without a view since the open
    Mapping rowsView_;
    bool mapRowsFor(std::uint64_t end);
    const std::uint8_t* indexHeaderView() const;
    // The index header (root, free list, version) as last seen under the index lock.
    std::uint8_t indexHeader_[12] = {};
    bool indexKnown_ = false;
    void noteIndexHeader();

    // Entries of the selected tag read ahead of the cursor while the table is shared. The
    // next skips in the same direction take them without the index lock for as long as the
    // index file's header (root, free list, version counter) is what it was when they were
    // read: any write of the index, ours or another workstation's, changes it.
    struct EntriesAhead {
        CdxCursor cursor;  // on the last entry read ahead
        std::vector<std::uint32_t> recnos;
        std::string keys;  // their keys, one after the other, each of the tag's key length
        std::size_t keyLength = 0;
        std::size_t pos = 0;
        bool forward = true;
        bool valid = false;
        std::uint8_t header[12] = {};
    } entries_;

    // The entry the current row was last found under while another open held it mid-write
    // (or while the read-ahead found it without its key): where a walk goes on from when the
    // row's key is not yet in the index.
    struct HeldLanding {
        int tag = 0;
        std::uint32_t recno = 0;
        std::string key;
    } heldLanding_;

    struct Scope {
        int tag = 0;  // 0: no key range
        std::string low, high;
    } scope_;

    std::int64_t dateMinute_ = -1;  // minute of the header date last written

    // The look at the memo file made at the first memo read of this open, and what it found.
    mutable bool memoLooked_ = false;
    mutable std::string memoRefusal_;

    // Why every write is refused (refuseWrites), and the file named.
    std::string refusal_, refusalFile_;
    // The round of saves (lookAtMemosBeforeNextWrites) whose first write looked at the memos.
    std::uint64_t memoLookRound_ = ~0ull;
    // Damage of a note beside the memo file, found still there by the look at the open.
    std::string notedFault_;
    std::string packNote_;  // lastPackNote()
    // What the last check of the index passed over (passedOverHeld): tag, row, stale entry.
    struct HeldEntry {
        int tag = 0;
        std::uint32_t recno = 0;
        std::optional<std::string> stale;
    };
    std::vector<HeldEntry> heldSeen_;
    // A row whose mark is written over, and that mark, for the message.
    DamagedMark damagedMarkSeen_;

    std::uint32_t lockedRow_ = 0;
    bool numberingLocked_ = false;
    locks::RowLocks rowLocks_;
    bool local_ = false;  // the files lie on a local disk
    std::function<bool(const Table&)> filter_;
    std::shared_ptr<Expression> filterExpr_;
};

// Adds every byte of `file` to the end of `file` + ".resto" (created when missing; what it held
// stays), on disk before the caller lets the file go. Says where, in Italian, as the mends of a
// table do: "copiato in NAME.FPT.resto", or "aggiunto in fondo a … (dopo i N byte che vi erano
// già)".
std::string keepFileAside(const std::string& file);

}  // namespace xbase
