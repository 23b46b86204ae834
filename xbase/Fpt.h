#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "xbase/File.h"
#include "xbase/Locks.h"

namespace xbase {

// The memo file of a table (.FPT): a 512-byte header holding, big-endian, the next free block
// and the block size, then memo blocks, each an 8-byte head (type, length; big-endian) and the
// data. A changed memo goes to new blocks appended at the end; pack reclaims the old ones.
class FptFile {
  public:
    static constexpr std::uint32_t kDefaultBlockSize = 64;
    static constexpr std::uint32_t kHeaderSize = 512;
    static constexpr std::uint32_t kTextType = 1;

    FptFile() = default;
    FptFile(FptFile&&) noexcept = default;
    FptFile& operator=(FptFile&&) noexcept = default;

    // Throws Error: Io/Denied from the system, Damaged when the file is shorter than its
    // header. A header whose next free block lies inside the header itself (zeroed, or written
    // over) leaves the file open, for the rows' other fields, with headerProblem() set: every
    // memo read and write then reports it.
    void open(const std::string& path, bool writable);
    // The same on a file already open.
    void open(File file);
    // Writes an empty memo file (header only), replacing any existing one.
    static void create(const std::string& path, std::uint32_t blockSize = kDefaultBlockSize);
    void close() { file_.close(); }
    bool isOpen() const { return file_.isOpen(); }
    File& file() { return file_; }
    const File& file() const { return file_; }
    const std::string& path() const { return file_.path(); }
    std::uint32_t blockSize() const { return blockSize_; }
    // The next free block as the file's header holds it now.
    std::uint32_t nextFree() const { return readNextFree(); }
    // Why the header cannot be trusted; empty when it holds.
    const std::string& headerProblem() const { return headerProblem_; }
    // Reads the header again, as the file holds it now (another program, or a damage, may have
    // written it since the open): the next free block, the block size and headerProblem().
    const std::string& rereadHeader();
    // The whole header as the last rereadHeader() found it (what other programs keep there
    // besides the next free block and the block size, a list of free blocks, included).
    const std::uint8_t* lastHeader() const { return head_.data(); }
    // Keeps memo appends out, while other opens share the file, for as long as `other` and
    // `own` live (a shared hold of the allocation locks, which a read-only open may take too):
    // the header and the memos before the next free block are looked at as a whole. false, and
    // nothing held, while another program is appending a memo right now.
    bool holdAllocation(locks::Held& other, locks::Held& own);

    // While other opens share the file, every append rereads the next free block under the
    // allocation lock.
    void setShared(bool shared, std::chrono::milliseconds wait = std::chrono::milliseconds(5000)) {
        shared_ = shared;
        wait_ = wait;
    }

    // The data of the memo starting at `block` into out; block 0 is an empty memo. Throws
    // Error(Damaged) when the block or its length lies outside the file, or when the block
    // does not begin a memo (an unknown type, or a zeroed block), or, for a text field
    // (`text`), a memo of another kind: never empty or foreign text.
    void read(std::uint32_t block, std::string& out, bool text = false) const;
    // The same checks without reading the data, for a file of `size` bytes; returns the
    // memo's length (0 for block 0). `head`, when given, holds the 8 bytes at the block, read
    // by the caller (a check of many memos reads the file in large pieces).
    std::uint32_t check(std::uint32_t block, std::uint64_t size, const std::uint8_t* head = nullptr,
                        bool text = false) const;
    // The blocks a memo of `length` bytes takes, its head included.
    std::uint64_t blocksOf(std::uint32_t length) const {
        return (8 + static_cast<std::uint64_t>(length) + blockSize_ - 1) / blockSize_;
    }
    std::string read(std::uint32_t block) const {
        std::string s;
        read(block, s);
        return s;
    }
    // Stores a new memo at the end of the file and returns its first block; empty data
    // stores nothing and returns 0.
    std::uint32_t append(std::string_view data, std::uint32_t type = kTextType);
    // Back to the header only (zap).
    void clear();

  private:
    std::uint32_t readNextFree() const;
    void takeHeader(const std::uint8_t* head);
    void refuseDamagedHeader() const;
    void lockAllocation(locks::Held& other, locks::Held& own,
                        File::LockType type = File::LockType::Exclusive);

    File file_;
    std::uint32_t blockSize_ = kDefaultBlockSize;
    std::uint32_t nextFree_ = 0;
    std::string headerProblem_;
    std::array<std::uint8_t, kHeaderSize> head_{};
    bool shared_ = false;
    std::chrono::milliseconds wait_{5000};
};

}  // namespace xbase
