#pragma once
// Pieces of Table shared by its source files (internal to the engine).
#include <functional>
#include <memory>
#include <string>

#include "xbase/Fail.h"
#include "xbase/Locks.h"
#include "xbase/Table.h"

namespace xbase {

// A table this small is looked at whole by the start's checks (every index page and entry,
// every row's mark, every memo); a few milliseconds at most. Larger ones are looked at where
// damage shows first, and a walk that meets the rest says so.
constexpr std::uint64_t kWholeCheckBytes = 2u << 20;

// A row's memo pointer, for the checks of the memo file against the rows.
struct Table::MemoPointer {
    std::uint32_t block = 0, recno = 0;
    int field = 0;
};

struct Table::TagState {
    Expression key;
    Expression condition;  // valid only when the tag has a FOR condition
    std::string error;     // why the expressions could not be compiled
    bool foreign = false;  // because they name fields the table does not have
    CdxKeyKind kind = CdxKeyKind::Character;
    int keyLength = 0;
    // The key made from the row's stored bytes (Expression::rowBytesPlan), when it can be: a
    // move looks at the key of the row it lands on through them, and computes the key only
    // when they differ. Empty when it cannot.
    std::vector<RowBytesStep> rowBytes;
    std::vector<char> rowBytesOut;  // room for every byte the steps copy
    // The steps' fields, when the key is fields one after the other (+) or joined (-: each but
    // the last without its trailing blanks, which go to the end): then the key is looked at in
    // the row itself, without being made. Empty for keys of another form.
    std::vector<RowBytesStep> keyFields;
    bool joined = false;
    std::string oldKey, newKey;  // reused for every row written
    // Sets the forms above once the key and condition are compiled.
    void noteRowBytes() {
        rowBytesOut.clear();
        keyFields.clear();
        joined = false;
        if (kind != CdxKeyKind::Character || condition.valid() || !key.valid() ||
            !key.rowBytesPlan(rowBytes)) {
            rowBytes.clear();
            return;
        }
        for (const RowBytesStep& s : rowBytes)
            if (s.kind == RowBytesStep::Kind::Copy) keyFields.push_back(s);
        std::size_t room = 0;
        for (const RowBytesStep& s : keyFields) room += s.width;
        rowBytesOut.resize(room);
        if (keyFields.size() == rowBytes.size()) return;
        // The key join of fields, left to right, as the steps of a - b - c are laid out.
        using Kind = RowBytesStep::Kind;
        std::vector<Kind> chain(keyFields.size() - 1, Kind::Begin);
        chain.push_back(Kind::Copy);
        for (std::size_t i = 1; i < keyFields.size(); ++i)
            chain.insert(chain.end(), {Kind::Trim, Kind::Copy, Kind::Pad});
        joined = chain.size() == rowBytes.size();
        for (std::size_t i = 0; joined && i < chain.size(); ++i)
            joined = chain[i] == rowBytes[i].kind;
        if (!joined) keyFields.clear();
    }
};

// The index lock for one operation while the table is shared: shared to read, exclusive to
// write, with the index revalidated right after taking it. Nothing while the table is
// exclusive (nobody else can have the index).
class Table::IndexLock {
  public:
    IndexLock(Table& table, bool write);
    ~IndexLock() { release(); }
    IndexLock(const IndexLock&) = delete;
    IndexLock& operator=(const IndexLock&) = delete;
    void release();

  private:
    CdxFile* cdx_ = nullptr;
};

// A tag being built: what defines it, its compiled key and condition, and its entries.
struct Table::TagBuild {
    TagDef def;
    std::unique_ptr<TagState> state;
    CdxKeyBuffer entries;
};

// What a pack stopped half-way left beside a table: nothing, work files to remove, or a
// packed table that is complete and must be put in place before the table is opened.
enum class StoppedPack { None, Leftovers, Complete };
StoppedPack stoppedPackAt(const std::string& dbfPath);

// Settles what a pack stopped half-way left beside dbfPath; the caller makes sure no pack is
// running (it holds the open lock of the table file at the path, exclusive for a complete
// packed table). Returns true when the table file was replaced.
bool settleStoppedPack(const std::string& dbfPath);

// Runs `look` (told whether the memo file's allocation is held) with the allocation held shared,
// as FptFile::holdAllocation() holds it, when it can be had at once, and lets it go afterwards. A
// look that found a fault without it (another program allocating as it began) runs again with it,
// waited for up to `wait`: meanwhile that program may have freed, and taken again, the blocks of
// rows it let go since they were read. Returns what the last look returned.
std::string lookUnderMemoAllocation(FptFile& fpt, std::chrono::milliseconds wait,
                                    const std::function<std::string(bool held)>& look);

// Called by pack() between its steps with the step's name, when set: the crash tests stop the
// process there.
inline void (*packStepHook)(const char* step) = nullptr;

// Called by lookAgainAtHeldRows() with the wait it is about to allow for the holds of the rows
// it passed over, when set: a test lets the other program go on there, or shortens the wait, so
// that no test waits on the clock.
inline std::function<void(std::chrono::milliseconds& wait)> heldRowsWaitHook;

// "i record 5, 9-14 hanno un segno di cancellazione che non è né uno spazio né "*" (0x00 nel
// record 14)": rows whose mark was written over, named for a message, with one of their marks.
std::string damagedMarkText(const std::vector<std::uint32_t>& rows, Table::DamagedMark seen);

// The text of a key value for tag comparisons: character keys blank-padded or cut to the
// key length, numbers and dates as transformed doubles, logicals as T or F.
void keyBytes(const ExprValue& value, int keyLength, std::string& out);

}  // namespace xbase
