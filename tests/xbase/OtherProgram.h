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

}  // namespace xbase::test
