#pragma once
#include <cstdint>
#include <span>

namespace xbase {

class Table;

// Hears of every row this process is about to write, in every table, while it is installed:
// what a document save journals so that a save stopped half-way can be put back. It is told
// before the bytes reach the file, so what it records is on its way before the change is.
// When it throws, the write does not happen and the error goes to the caller of the write.
class WriteObserver {
  public:
    virtual ~WriteObserver() = default;
    // A row is about to be appended as row `recno`: the append lock and the new row's lock are
    // held, and neither the blank row nor the new count is written yet.
    virtual void appending(const Table& table, std::uint32_t recno) = 0;
    // Row `recno` is about to be written: `before` is the row as the file and the index hold
    // it (blank for a row appended and not written yet), `after` the row as it will be, memo
    // pointers included.
    virtual void writing(const Table& table, std::uint32_t recno, bool appended,
                         std::span<const std::uint8_t> before,
                         std::span<const std::uint8_t> after) = 0;
};

// The observer of this process; nullptr: none.
inline WriteObserver* writeObserver = nullptr;

}  // namespace xbase
