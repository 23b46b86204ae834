#pragma once
// Another xBase program working on the same folder, run as a child process that locks the way
// such programs do on Linux: a whole-file flock on every file it opens, POSIX byte-range locks
// on the rows (at the offsets of the table's index type), on the append byte, on the index
// byte and on byte 0 of the memo file while it allocates.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "xbase/Cdx.h"

namespace xbase::test {

// The child runs `hold`, reports its result (0..255) and keeps every lock it took until the
// test lets it go (or the object ends).
class OtherProgram {
  public:
    explicit OtherProgram(const std::function<int()>& hold) {
        if (pipe(ready_) != 0 || pipe(go_) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            ::close(ready_[0]);
            ::close(go_[1]);
            const auto c = static_cast<unsigned char>(hold());
            if (write(ready_[1], &c, 1) != 1) _exit(1);
            unsigned char g;
            while (read(go_[0], &g, 1) == 1) {
                if (next_) {
                    next_();
                    next_ = nullptr;
                }
                if (write(ready_[1], &g, 1) != 1) _exit(1);
            }
            _exit(0);
        }
        ::close(ready_[1]);
        ::close(go_[0]);
        unsigned char c = 255;
        if (read(ready_[0], &c, 1) != 1) c = 255;
        status_ = c;
    }
    ~OtherProgram() { finish(); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    // What `hold` returned.
    int status() const { return status_; }
    // Runs `then` in the child (set before the fork) and waits until it is done.
    void proceed() {
        unsigned char g = 1;
        if (write(go_[1], &g, 1) != 1 || read(ready_[0], &g, 1) != 1) ADD_FAILURE() << "figlio";
    }
    void finish() {
        if (pid_ <= 0) return;
        ::close(go_[1]);
        waitpid(pid_, nullptr, 0);
        ::close(ready_[0]);
        pid_ = 0;
    }
    // What the child does at proceed(); set before constructing.
    static inline std::function<void()> next_;

  private:
    int ready_[2] = {-1, -1}, go_[2] = {-1, -1};
    pid_t pid_ = 0;
    int status_ = 255;
};

inline int openRw(const std::string& path) {
    return ::open(path.c_str(), O_RDWR);
}

inline bool flockNow(int fd, int kind) {
    return ::flock(fd, kind | LOCK_NB) == 0;
}

// A POSIX (process) lock of `length` bytes, as other programs take them; `wait` blocks until
// it is had, as their waits for the short locks do.
inline bool byteLock(int fd, std::uint64_t offset, bool wait = false, std::uint64_t length = 1) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    return ::fcntl(fd, wait ? F_SETLKW : F_SETLK, &fl) == 0;
}

inline void byteUnlock(int fd, std::uint64_t offset, std::uint64_t length = 1) {
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    ::fcntl(fd, F_SETLK, &fl);
}

// Their write of one character field of a row of a table with a CDX, run in the child of an
// OtherProgram: the row's bytes under its row lock (the table's lock with `wholeTable`), and,
// at keys(), the field's key in tag `tag` under the index lock, then both locks let go. Between
// the two the row differs from its entry: what a check of the index meets as a write under way.
class TheirFieldWrite {
  public:
    static constexpr std::uint64_t kIndexByte = 0x7FFFFFFE;
    static constexpr std::uint64_t kTableLockLength = 0x07FFFFFF;  // every row's byte

    TheirFieldWrite(const std::string& dbf, std::uint32_t recno, std::uint64_t fieldAt,
                    const std::string& value, bool wholeTable)
        : recno_(recno), wholeTable_(wholeTable), value_(value) {
        fd_ = openRw(dbf);
        if (fd_ < 0 || !flockNow(fd_, LOCK_SH) || !byteLock(fd_, rowLock(), true, lockLength()))
            std::abort();
        old_.resize(value.size());
        if (pread(fd_, old_.data(), old_.size(), static_cast<off_t>(fieldAt)) !=
                static_cast<ssize_t>(old_.size()) ||
            pwrite(fd_, value.data(), value.size(), static_cast<off_t>(fieldAt)) !=
                static_cast<ssize_t>(value.size()))
            std::abort();
    }
    void keys(const std::string& cdxPath, int tag) {
        xbase::CdxFile cdx;
        cdx.open(cdxPath, true,
                 [](xbase::File& f) { f.tryLockWhole(xbase::File::LockType::Shared); });
        if (!byteLock(cdx.file().fd(), kIndexByte, true)) std::abort();
        cdx.revalidate();
        if (!cdx.remove(tag, old_, recno_)) std::abort();
        cdx.insert(tag, value_, recno_);
        cdx.flush();
        byteUnlock(cdx.file().fd(), kIndexByte);
        byteUnlock(fd_, rowLock(), lockLength());
    }

  private:
    std::uint64_t rowLock() const {
        return wholeTable_ ? kIndexByte - kTableLockLength : kIndexByte - recno_;
    }
    std::uint64_t lockLength() const { return wholeTable_ ? kTableLockLength : 1; }

    int fd_ = -1;
    std::uint32_t recno_;
    bool wholeTable_;
    std::string value_, old_;
};

}  // namespace xbase::test
