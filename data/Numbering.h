#pragma once
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <string_view>

#include "data/Table.h"

namespace xbase {
class Table;
}

namespace data {

// The one allocator of codes "highest + 1" (suppliers, customers, consignees, reports of
// receipt, warehouse rows): the next code is drawn under the table's append lock, the one
// every workstation takes to add a row (ours for every append and every draw, other xBase
// programs for theirs), and the lock is held until the row carrying the code is appended and
// written, so no row can be added between the draw and its row and no two rows share a code.
//
//     data::Table t(kSuppliers.table);
//     data::NextCode next(t, "CODFOR", 1);   // tag 1 orders CODFOR; 0 reads every row
//     if (!next) return busy();              // another workstation kept the lock
//     if (!t->append()) return busy();
//     t->put("CODFOR", next.code());         // and the rest of the row
//     next.release();                        // writes the row, then lets the next draw in
//
// The highest code is read through an open of its own, so the caller's order, position and
// filter stay as they are and a filtered list still numbers after every row. Deleted rows
// do not count: the code of a deleted last row is given again, as a purge would give it.
class NextCode {
  public:
    // Takes the numbering lock of the open table (waiting the engine's short wait)
    // and reads the highest `field`: the last row in tag `tag` order (an ascending tag on
    // the code), or the highest of every row when tag is 0. Failures of the engine are
    // raised as rt::Failure.
    NextCode(const Table& table, const QString& field, int tag = 0);
    // release(); a failure to write the row goes to the error handler.
    ~NextCode();
    NextCode(const NextCode&) = delete;
    NextCode& operator=(const NextCode&) = delete;

    // The lock is held: false when another workstation kept it past the wait (the network
    // error condition is set), and after release().
    explicit operator bool() const { return held_; }
    // Highest + 1; 1 for an empty table.
    qint64 code() const { return code_; }
    // Several rows of one draw (the lines of a document): once a row with code() is appended
    // and written, the next row takes the code after it, the lock still held.
    void advance() { ++code_; }
    // Writes the table's pending row and lets the next draw in. A failed write is raised as
    // rt::Failure, the lock released all the same. When the table was closed meanwhile, its
    // close wrote the row and dropped the lock.
    void release();

  private:
    Table table_;  // borrowed: stale once the caller's open ends
    bool held_ = false;
    qint64 code_ = 0;
};

// The code a new row would get now, read without the lock: what a record dialog shows when
// it opens. The save draws it again with NextCode.
qint64 peekNextCode(const Table& table, const QString& field, int tag = 0);

// What a draw of "highest + 1" counts, in the order that leaves no row out: `readTag` reads
// the highest the caller's tag shows (not while a save that stopped, not yet put back, names
// the table: its stop may have left the index half-written, and every stored row is given to
// `row` instead, read without the index); then `row` is given every row image the journals
// of the other saves hold (a row a save deleted comes back if that save is put back; a row a
// stopped save wrote may be missing from the tag). The journals are read after the rows, as a
// save journals a row before it writes it. Failures of the engine are raised as rt::Failure.
void eachRowToCount(const xbase::Table& table, const std::function<void()>& readTag,
                    const std::function<void(const std::uint8_t* row)>& row);
// A field of such a row: its bytes, and its value as a number.
std::string_view bytesAt(const xbase::Table& table, const std::uint8_t* row, int field);
double numberAt(const xbase::Table& table, const std::uint8_t* row, int field);

}  // namespace data
