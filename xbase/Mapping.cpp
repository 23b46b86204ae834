#include "xbase/Mapping.h"

#include <sys/mman.h>
#include <sys/vfs.h>

#include <new>

namespace xbase {

bool Mapping::local(const File& file) {
    struct statfs fs;
    if (::fstatfs(file.fd(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0xEF53:      // ext2, ext3, ext4
        case 0x58465342:  // xfs
        case 0x9123683E:  // btrfs
        case 0x01021994:  // tmpfs
        case 0x794C7630:  // overlayfs
        case 0xF2F52010:  // f2fs
        case 0x2FC12FC1:  // zfs
        case 0x52654973:  // reiserfs
        case 0x3153464A:  // jfs
        case 0x4D44:      // vfat
        case 0x2011BAB0:  // exfat
        case 0x5346544E:  // ntfs
        case 0x7366746E:  // ntfs3
            return true;
        default:
            return false;
    }
}

bool Mapping::map(const File& file, std::uint64_t size) {
    unmap();
    if (size == 0 || !local(file)) return false;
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
