#pragma once
// Pieces of Table shared by its source files (internal to the engine).
#include <string>

#include "xbase/Fail.h"
#include "xbase/Locks.h"
#include "xbase/Table.h"

namespace xbase {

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

// Settles what a pack stopped half-way left beside dbfPath (only while no pack can be running
// on it: the caller holds its open lock). When the packed memo file had already replaced the
// old one, the packed rows that point into it are put in place and true is returned (the
// table file changed); otherwise the leftovers are removed and the table stays as it was.
bool settleStoppedPack(const std::string& dbfPath);

// The text of a key value for tag comparisons: character keys blank-padded or cut to the
// key length, numbers and dates as transformed doubles, logicals as T or F.
void keyBytes(const ExprValue& value, int keyLength, std::string& out);

}  // namespace xbase
