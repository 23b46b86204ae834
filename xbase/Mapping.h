#pragma once
#include <cstddef>
#include <cstdint>

#include "xbase/File.h"

namespace xbase {

// A read-only view of the start of a file, shared with every process that has the file open
// on this machine: a row or an index page read through it costs no system call, and what
// another process writes is seen at once. Used only on local file systems (File::onLocalDisk),
// where the page cache is the file, and only for files of kMapFrom bytes or more: a view costs
// more to make and to undo than a small file costs to read, on a virtual machine by far. On a
// network share and for small files the engine reads with pread.
//
// The view never reaches past the file's end as it was when mapped. Files are only ever cut
// shorter (pack, zap, rebuild) by an open that has the table to itself, so no other open can
// hold a view of them then.
class Mapping {
  public:
    // Files smaller than this are read with pread, never mapped.
    static constexpr std::uint64_t kMapFrom = 256 * 1024;
    // An open maps a large file only once it has read this many rows or pages of it: a view
    // pays for itself over a walk, while an open that reads a few pages (a document's save,
    // a seek) pays more to make and undo it, and more the larger the file, than it saves.
    static constexpr std::uint32_t kReadsBeforeMap = 64;

    Mapping() = default;
    ~Mapping() { unmap(); }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    // Maps the first `size` bytes; false (and no view) when the system refuses. The caller
    // knows the file lies on a local disk.
    bool map(const File& file, std::uint64_t size);
    void unmap();
    bool mapped() const { return data_ != nullptr; }
    const std::uint8_t* data() const { return data_; }
    std::uint64_t size() const { return size_; }

  private:
    const std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
};

// Memory for the large buffers of an index build (a million keys and their sort): anonymous
// pages, in huge pages where the system gives them on request. Filled once, written in place:
// in small pages such a buffer costs tens of thousands of page faults, which on a virtual
// machine take longer than the sort itself.
class LargeBuffer {
  public:
    LargeBuffer() = default;
    ~LargeBuffer() { release(); }
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;
    LargeBuffer(LargeBuffer&& o) noexcept : data_(o.data_), size_(o.size_) {
        o.data_ = nullptr;
        o.size_ = 0;
    }
    LargeBuffer& operator=(LargeBuffer&& o) noexcept {
        if (this != &o) {
            release();
            data_ = o.data_;
            size_ = o.size_;
            o.data_ = nullptr;
            o.size_ = 0;
        }
        return *this;
    }

    // At least `bytes` bytes, keeping what the buffer held. Throws std::bad_alloc.
    void resize(std::size_t bytes);
    void release();
    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace xbase
