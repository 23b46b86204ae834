/*
 * Wraps one POSIX descriptor together with its path: the static factories open or create it,
 * positioned reads and writes loop over pread and pwrite, and errno values become Error exceptions
 * that name the file. Ownership moves with the object, and the descriptor is closed on
 * destruction. Locking uses two separate mechanisms: open-file-description byte-range locks
 * through fcntl, and the whole-file lock through flock.
 */
#include "xbase/File.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "xbase/Error.h"

namespace xbase {

namespace {

[[noreturn]] void fail(const std::string& path, const char* what, int err) {
    Error::Kind kind = Error::Kind::Io;
    // Permission and read-only file system errors become Denied so callers can report them apart
    // from other I/O failures; the message adds strerror's text.
    if (err == EACCES || err == EPERM || err == EROFS) kind = Error::Kind::Denied;
    throw Error(kind, path, std::string(what) + " " + path + ": " + std::strerror(err), err);
}

}  // namespace

File::~File() {
    close();
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
    // Without the self check, close() would drop the very descriptor about to be kept.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

File File::open(const std::string& path, Mode mode) {
    int flags = (mode == Mode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) fail(path, "Impossibile aprire il file", errno);
    File f;
    f.fd_ = fd;
    f.path_ = path;
    return f;
}

File File::openIfExists(const std::string& path, Mode mode) {
    int flags = (mode == Mode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags);
    // Only a missing file gives a closed File; other failures, such as a permission error, still
    // throw.
    if (fd < 0 && errno == ENOENT) return File();
    if (fd < 0) fail(path, "Impossibile aprire il file", errno);
    File f;
    f.fd_ = fd;
    f.path_ = path;
    return f;
}

File File::create(const std::string& path) {
    // O_TRUNC empties an existing file. The mode 0666 is reduced by the process umask.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) fail(path, "Impossibile creare il file", errno);
    File f;
    f.fd_ = fd;
    f.path_ = path;
    return f;
}

bool File::exists(const std::string& path) {
    struct stat st;
    // Directories and other non-regular entries count as absent.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool File::sameFileAs(const std::string& path, std::uint64_t* size) const {
    struct stat mine, named;
    if (fd_ < 0 || ::fstat(fd_, &mine) != 0) return false;
    // The size is filled in from the open file even when path cannot be looked up, in which case
    // the result is false.
    if (size) *size = static_cast<std::uint64_t>(mine.st_size);
    // Device and inode together identify a file, so a path that was renamed over with another file
    // compares as different.
    return ::stat(path.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
           mine.st_ino == named.st_ino;
}

std::size_t File::readAt(std::uint64_t offset, void* buf, std::size_t n) const {
    std::size_t done = 0;
    auto* p = static_cast<char*>(buf);
    while (done < n) {
        // Each retry reads from offset + done into the rest of the buffer, so a partial or
        // interrupted read resumes where it stopped.
        ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            fail(path_, "Errore di lettura del file", errno);
        }
        // A zero return means end of file, so the loop stops and returns a count below n.
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

void File::readExact(std::uint64_t offset, void* buf, std::size_t n) const {
    // A short read is treated as a truncated file and reported as Damaged, not Io.
    if (readAt(offset, buf, n) != n)
        throw Error(Error::Kind::Damaged, path_,
                    "Il file " + path_ + " è danneggiato (troppo corto)");
}

void File::writeAt(std::uint64_t offset, const void* buf, std::size_t n) {
    std::size_t done = 0;
    const auto* p = static_cast<const char*>(buf);
    while (done < n) {
        ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            fail(path_, "Errore di scrittura del file", errno);
        }
        done += static_cast<std::size_t>(r);
    }
}

std::uint64_t File::size() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) fail(path_, "Errore di lettura del file", errno);
    return static_cast<std::uint64_t>(st.st_size);
}

void File::truncate(std::uint64_t size) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
        fail(path_, "Errore di scrittura del file", errno);
}

void File::sync() {
    // fdatasync flushes the data and only the metadata needed to read it back.
    if (::fdatasync(fd_) != 0) fail(path_, "Errore di scrittura del file", errno);
}

void File::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Resetting to -1 makes a second close() and the destructor do nothing.
        fd_ = -1;
    }
}

void File::renameTo(const std::string& newPath) {
    if (::rename(path_.c_str(), newPath.c_str()) != 0)
        fail(newPath, "Impossibile rinominare il file", errno);
    // path_ changes only after a successful rename; a failure is reported under the new name.
    path_ = newPath;
}

bool File::tryLock(std::uint64_t offset, std::uint64_t length, LockType type) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type == LockType::Shared ? F_RDLCK : F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    // With l_len 0, the lock extends from l_start to the end of the file, however much it grows.
    fl.l_len = static_cast<off_t>(length);
    fl.l_pid = 0;  // required by open-file-description locks
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return true;
    // These two errno values mean a conflicting lock is held elsewhere; any other failure throws.
    if (errno == EACCES || errno == EAGAIN) return false;
    fail(path_, "Errore di blocco del file", errno);
}

void File::unlock(std::uint64_t offset, std::uint64_t length) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    fl.l_pid = 0;
    ::fcntl(fd_, F_OFD_SETLK, &fl);
}

bool File::tryLockWhole(LockType type) {
    // LOCK_NB makes flock return at once with EWOULDBLOCK instead of waiting.
    const int op = (type == LockType::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    for (;;) {
        if (::flock(fd_, op) == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return false;
        fail(path_, "Errore di blocco del file", errno);
    }
}

bool File::onLocalDisk() const {
    struct statfs fs;
    // If fstatfs fails, the answer is false, the same as for a file system that is not in the list
    // below.
    if (::fstatfs(fd_, &fs) != 0) return false;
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

}  // namespace xbase
