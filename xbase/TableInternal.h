#pragma once
// Pieces of Table shared by its source files (internal to the engine).
#include <memory>
#include <string>

#include "xbase/Fail.h"
#include "xbase/Locks.h"
#include "xbase/Table.h"

namespace xbase {

// A row's memo pointer, for the checks of the memo file against the rows.
struct Table::MemoPointer {
    std::uint32_t block = 0, recno = 0;
    int field = 0;
};

struct Table::TagState {
    Expression key;
    Expression condition;  // valid only when the tag has a FOR condition
    std::string error;     // why the expressions could not be compiled
    CdxKeyKind kind = CdxKeyKind::Character;
    int keyLength = 0;
    std::string oldKey, newKey;  // reused for every row written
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

// Called by pack() between its steps with the step's name, when set: the crash tests stop the
// process there.
inline void (*packStepHook)(const char* step) = nullptr;

// The text of a key value for tag comparisons: character keys blank-padded or cut to the
// key length, numbers and dates as transformed doubles, logicals as T or F.
void keyBytes(const ExprValue& value, int keyLength, std::string& out);

}  // namespace xbase
