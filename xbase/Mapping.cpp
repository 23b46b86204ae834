#include "xbase/Mapping.h"

#include <sys/mman.h>

#include <new>

namespace xbase {

bool Mapping::map(const File& file, std::uint64_t size) {
    unmap();
    if (size == 0) return false;
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, file.fd(), 0);
    if (p == MAP_FAILED) return false;
    data_ = static_cast<const std::uint8_t*>(p);
    size_ = size;
    return true;
}

void Mapping::unmap() {
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
}

namespace {
constexpr std::size_t kHugePage = 2u << 20;
}

void LargeBuffer::resize(std::size_t bytes) {
    if (bytes <= size_) return;
    // Whole huge pages, so that the last one is not left in small ones.
    const std::size_t want = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p =
        data_ ? ::mremap(data_, size_, want, MREMAP_MAYMOVE)
              : ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(p, want, MADV_HUGEPAGE);
#endif
    data_ = static_cast<std::uint8_t*>(p);
    size_ = want;
}

void LargeBuffer::release() {
    if (data_) ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace xbase
