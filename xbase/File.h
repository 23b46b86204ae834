#pragma once
#include <cstdint>
#include <string>

namespace xbase {

// One open file of a table set (DBF, FPT or CDX) with positioned reads and writes and
// byte-range locks. Locks are Linux open-file-description locks: they belong to this open,
// so two opens of one file in one process exclude each other, and closing one open drops
// only its own locks.
class File {
  public:
    enum class Mode { ReadOnly, ReadWrite };
    enum class LockType { Shared, Exclusive };

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;

    // Throws Error (Io, Denied) naming the path.
    static File open(const std::string& path, Mode mode);
    // As open(), but a file that is not there gives a closed File instead of an error.
    static File openIfExists(const std::string& path, Mode mode);
    // Creates or truncates. Throws Error.
    static File create(const std::string& path);
    static bool exists(const std::string& path);
    // Whether path names the file this open holds (it may have been renamed over since).
    // `size` receives the size of the open file.
    bool sameFileAs(const std::string& path, std::uint64_t* size = nullptr) const;

    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    int fd() const { return fd_; }

    // Reads exactly n bytes at offset; returns the count actually read (short at end of file).
    std::size_t readAt(std::uint64_t offset, void* buf, std::size_t n) const;
    // Reads exactly n bytes or throws Error(Damaged) naming the file.
    void readExact(std::uint64_t offset, void* buf, std::size_t n) const;
    void writeAt(std::uint64_t offset, const void* buf, std::size_t n);
    std::uint64_t size() const;
    void truncate(std::uint64_t size);
    void sync();
    void close();
    // Renames the file while it stays open (locks held on it stay held).
    void renameTo(const std::string& newPath);

    // Non-blocking: false when another open holds a conflicting lock.
    bool tryLock(std::uint64_t offset, std::uint64_t length, LockType type);
    void unlock(std::uint64_t offset, std::uint64_t length);
    // The whole-file lock (flock) other xBase programs on Linux take for their opens. It
    // belongs to this open as the byte-range locks do and goes with it. Non-blocking: false
    // when another open holds a conflicting one.
    bool tryLockWhole(LockType type);

    // Whether the file lies on a local file system: one whose page cache is the file itself
    // (shared views show what other processes write) and whose whole-file locks are kept
    // apart from byte-range locks. Network file systems emulate flock with a byte-range lock
    // over the whole file, which would conflict with every row lock.
    bool onLocalDisk() const;

  private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace xbase
