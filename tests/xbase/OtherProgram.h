#pragma once
// Another xBase program working on the same folder, run as a child process that locks the way
// such programs do on Linux: a whole-file flock on every file it opens, POSIX byte-range locks
// on the rows (at the offsets of the table's index type), on the append byte, on the index
// byte and on byte 0 of the memo file while it allocates.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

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

// Their edit of a note (a memo field) of row `recno` of a table with a CDX, run in the child of an
// OtherProgram, as the xBase programs do that keep a list of free blocks in the memo file: under
// the row's lock, and under the memo file's allocation lock (byte 0) while the list and the next
// free block change, the old memo's blocks are freed (joined with free blocks beside them; blocks
// freed at the end of the file are cut from it) and the new memo is written in the first free
// blocks it fits in, or at the end. The row's pointer is written only at commit(), which lets the
// row go: until then the row points at blocks that are free, and that other writes may take.
// Their list lies in the header after the block size: a count and (first block, blocks) pairs,
// big-endian. An empty text empties the note.
class TheirMemoEdit {
  public:
    static constexpr std::uint64_t kIndexByte = 0x7FFFFFFE;

    // `pointerAt`: where the row's memo pointer (10 characters) lies in the table file.
    TheirMemoEdit(const std::string& dbf, const std::string& fpt, std::uint32_t recno,
                  std::uint64_t pointerAt, const std::string& text)
        : recno_(recno), pointerAt_(pointerAt) {
        dbf_ = opened(dbf);
        fpt_ = opened(fpt);
        if (!byteLock(dbf_, kIndexByte - recno, true)) std::abort();
        edit(text);
    }
    TheirMemoEdit(const TheirMemoEdit&) = delete;
    TheirMemoEdit& operator=(const TheirMemoEdit&) = delete;
    // The block the new memo was written at (0: none).
    std::uint32_t block() const { return block_; }
    void commit() {
        char p[16];
        if (block_ == 0)
            std::snprintf(p, sizeof p, "%10s", "");
        else
            std::snprintf(p, sizeof p, "%10u", block_);
        if (pwrite(dbf_, p, 10, static_cast<off_t>(pointerAt_)) != 10) std::abort();
        byteUnlock(dbf_, kIndexByte - recno_);
    }

  private:
    using Run = std::pair<std::uint32_t, std::uint32_t>;  // first block, blocks

    // One open of each file for the whole program, as such programs keep: closing any open of a
    // file would let go of every POSIX lock the process holds on it.
    static int opened(const std::string& path) {
        static std::vector<std::pair<std::string, int>> files;
        for (const auto& [p, fd] : files)
            if (p == path) return fd;
        const int fd = openRw(path);
        if (fd < 0 || !flockNow(fd, LOCK_SH)) std::abort();
        files.emplace_back(path, fd);
        return fd;
    }

    static std::uint32_t be32(const unsigned char* b) {
        return static_cast<std::uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
    }
    static void putBe32(unsigned char* b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
    }

    void edit(const std::string& text) {
        char old[11] = {};
        if (pread(dbf_, old, 10, static_cast<off_t>(pointerAt_)) != 10) std::abort();
        const auto oldBlock = static_cast<std::uint32_t>(std::strtoul(old, nullptr, 10));
        if (!byteLock(fpt_, 0, true)) std::abort();
        unsigned char head[512];
        if (pread(fpt_, head, sizeof head, 0) != 512) std::abort();
        std::uint32_t next = be32(head);
        const std::uint32_t bs = static_cast<std::uint32_t>(head[6]) << 8 | head[7];
        std::vector<Run> free;
        for (std::uint32_t i = 0, n = be32(head + 8); i < n && i < 60; ++i)
            free.emplace_back(be32(head + 12 + 8 * i), be32(head + 16 + 8 * i));
        auto blocksOf = [bs](std::uint64_t length) {
            return static_cast<std::uint32_t>((8 + length + bs - 1) / bs);
        };
        if (oldBlock != 0) {
            unsigned char mh[8];
            if (pread(fpt_, mh, 8, static_cast<off_t>(std::uint64_t{oldBlock} * bs)) != 8)
                std::abort();
            free.emplace_back(oldBlock, blocksOf(be32(mh + 4)));
            std::sort(free.begin(), free.end());
            std::vector<Run> joined;
            for (const Run& r : free)
                if (!joined.empty() && joined.back().first + joined.back().second == r.first)
                    joined.back().second += r.second;
                else
                    joined.push_back(r);
            free = joined;
            if (free.back().first + free.back().second == next) {
                next = free.back().first;
                free.pop_back();
                if (ftruncate(fpt_, static_cast<off_t>(std::uint64_t{next} * bs)) != 0)
                    std::abort();
            }
        }
        if (!text.empty()) {
            const std::uint32_t need = blocksOf(text.size());
            auto fit = std::find_if(free.begin(), free.end(),
                                    [need](const Run& r) { return r.second >= need; });
            if (fit != free.end()) {
                block_ = fit->first;
                fit->first += need;
                fit->second -= need;
                if (fit->second == 0) free.erase(fit);
            } else {
                block_ = next;
                next += need;
            }
            std::string memo(std::size_t{need} * bs, '\0');
            putBe32(reinterpret_cast<unsigned char*>(memo.data()), 1);
            putBe32(reinterpret_cast<unsigned char*>(memo.data()) + 4,
                    static_cast<std::uint32_t>(text.size()));
            memo.replace(8, text.size(), text);
            if (pwrite(fpt_, memo.data(), memo.size(),
                       static_cast<off_t>(std::uint64_t{block_} * bs)) !=
                static_cast<ssize_t>(memo.size()))
                std::abort();
        }
        putBe32(head, next);
        putBe32(head + 8, static_cast<std::uint32_t>(free.size()));
        for (std::size_t i = 0; i < free.size() && i < 60; ++i) {
            putBe32(head + 12 + 8 * i, free[i].first);
            putBe32(head + 16 + 8 * i, free[i].second);
        }
        if (pwrite(fpt_, head, sizeof head, 0) != 512) std::abort();
        byteUnlock(fpt_, 0);
    }

    std::uint32_t recno_;
    std::uint64_t pointerAt_;
    int dbf_ = -1, fpt_ = -1;
    std::uint32_t block_ = 0;
};

}  // namespace xbase::test
