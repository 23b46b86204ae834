#pragma once
#include <chrono>
#include <cstdint>

#include "xbase/File.h"

namespace xbase {

// The locking scheme shared by every workstation on the data folder. The offsets are those the
// other xBase programs use on the same files, so they conflict with us where they should. Locks
// are open-file-description locks (xbase::File::tryLock): they belong to one open, so two work
// areas of one process exclude each other, and closing one open drops only its locks.
//
// Rows and appends: where they lie depends on the table's index type, as in other programs.
// With a compound index (the FoxPro offsets):
//   DBF byte 0x7FFFFFFE - n   row n (exclusive): the row lock of R_LOCK and of an append
//   DBF byte 0x7FFFFFFE       append (exclusive): held while a row is appended and the row
//                             count rewritten, so two appends never take the same row
// Without one:
//   DBF byte 0x40000000 + header length + (n - 1) x record length   row n
//   DBF byte 0x40000000       append
// Numbering (data::NextCode) holds the append lock from the moment a code "highest + 1" is
// drawn until the row that carries it is appended: no workstation, ours or another program's,
// can add a row meanwhile, so no two rows get the same code.
//
// Every table:
//   DBF byte 0x3FFFFFFF       open mode: every open holds it, shared for a shared open and
//                             exclusive for an exclusive one, so an exclusive open fails while
//                             any other open exists and every open fails while one is
//                             exclusive. It lies below the row bytes of both schemes.
//   DBF, FPT, CDX whole file  open mode again, as a whole-file lock (flock) of the same kind:
//                             what other programs take for their opens (local disks only)
//   CDX byte 0x7FFFFFFE       index (shared to read, exclusive to write); after taking it the
//                             index rereads its version counter and drops stale pages
//   FPT byte 0                memo allocation (exclusive): held while a memo is appended, as
//                             other programs do; byte 0x7FFFFFFE with it, which earlier
//                             versions of this program locked
//
// The row, open-mode and allocation locks fail at once when held elsewhere (the caller
// retries, as R_LOCK and APRI_DB do); the append, index and allocation locks are held for
// the duration of one write only (numbering: one draw and its append), so the engine itself
// waits for them a few seconds.
namespace locks {

inline constexpr std::uint64_t kHeader = 0x7FFFFFFE;
inline constexpr std::uint64_t kOpenMode = 0x3FFFFFFF;
inline constexpr std::uint64_t kIndex = 0x7FFFFFFE;
inline constexpr std::uint64_t kMemoAllocation = 0;
inline constexpr std::uint64_t kMemoAllocationOwn = 0x7FFFFFFE;
inline constexpr std::uint64_t kNoIndexBase = 0x40000000;
// Row n of a table with a compound index.
inline constexpr std::uint64_t row(std::uint32_t recno) {
    return 0x7FFFFFFEull - recno;
}

// Where the row and append locks of one table lie.
struct RowLocks {
    bool withIndex = true;  // the table has a compound index: the FoxPro offsets
    std::uint64_t headerSize = 0;
    std::uint64_t recordSize = 0;

    std::uint64_t append() const { return withIndex ? kHeader : kNoIndexBase; }
    std::uint64_t row(std::uint32_t recno) const {
        return withIndex ? locks::row(recno)
                         : kNoIndexBase + headerSize + (std::uint64_t{recno} - 1) * recordSize;
    }
};

// How long the engine waits for a short-lived lock (header, index, memo allocation).
inline constexpr std::chrono::milliseconds kShortWait{5000};

// Retries tryLock with a growing pause until it succeeds or `wait` has passed on the
// monotonic clock. Returns false on timeout.
bool waitLock(File& file, std::uint64_t offset, File::LockType type,
              std::chrono::milliseconds wait = kShortWait);

// Holds a short-lived lock for one scope.
class Held {
  public:
    Held() = default;
    Held(File& file, std::uint64_t offset) : file_(&file), offset_(offset) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Held(Held&& o) noexcept : file_(o.file_), offset_(o.offset_) { o.file_ = nullptr; }
    Held& operator=(Held&& o) noexcept {
        if (this != &o) {
            release();
            file_ = o.file_;
            offset_ = o.offset_;
            o.file_ = nullptr;
        }
        return *this;
    }
    ~Held() { release(); }
    void release() {
        if (file_) file_->unlock(offset_, 1);
        file_ = nullptr;
    }

  private:
    File* file_ = nullptr;
    std::uint64_t offset_ = 0;
};

}  // namespace locks
}  // namespace xbase
