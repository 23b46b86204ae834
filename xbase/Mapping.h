#pragma once
#include <cstddef>
#include <cstdint>

#include "xbase/File.h"

namespace xbase {

// A read-only view of the start of a file, shared with every process that has the file open
// on this machine: a row or an index header read through it costs no system call, and what
// another process writes is seen at once. Used only on local file systems, where the page
// cache is the file; on a network share the engine reads with pread as before.
//
// The view never reaches past the file's end as it was when mapped. Files are only ever cut
// shorter (pack, zap, rebuild) by an open that has the table to itself, so no other open can
// hold a view of them then.
class Mapping {
  public:
    Mapping() = default;
    ~Mapping() { unmap(); }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    // Maps the first `size` bytes; false (and no view) on a network file system or when the
    // system refuses.
    bool map(const File& file, std::uint64_t size);
    void unmap();
    bool mapped() const { return data_ != nullptr; }
    const std::uint8_t* data() const { return data_; }
    std::uint64_t size() const { return size_; }
    // Whether the file lies on a file system whose page cache is the file itself.
    static bool local(const File& file);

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
