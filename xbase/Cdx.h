#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/File.h"
#include "xbase/Mapping.h"

namespace xbase {

// How the trailing bytes of a key are compressed in a leaf: character keys drop trailing
// blanks, binary keys (numbers and dates as 8-byte transformed doubles) drop trailing zeros.
// The index file does not record this; the table tells it after compiling each key expression.
enum class CdxKeyKind { Character, Binary };

struct CdxTagInfo {
    std::string name;     // upper case, at most 10 characters
    std::string keyExpr;  // as stored in the tag header
    std::string forExpr;  // empty when the tag has no condition
    bool unique = false;
    bool descending = false;
    int keyLength = 0;
};

// The (key, record number) pairs of a whole tag, held in one flat buffer so that a million
// rows cost a million fixed-size records and no allocation each. Keys shorter than the key
// length are padded with the kind's fill byte; longer keys are cut.
class CdxKeyBuffer {
  public:
    CdxKeyBuffer(int keyLength, CdxKeyKind kind);
    void reserve(std::size_t entries);
    void add(std::string_view key, std::uint32_t recno);
    std::size_t size() const { return count_; }
    int keyLength() const { return keyLength_; }
    CdxKeyKind kind() const { return kind_; }
    // Record i as stored: keyLength bytes of key, then the record number (native order).
    const std::uint8_t* record(std::size_t i) const { return data_.data() + i * stride(); }
    std::size_t stride() const { return static_cast<std::size_t>(keyLength_) + 4; }
    // Drops every entry and gives the memory back.
    void clear();

  private:
    void grow(std::size_t entries);

    int keyLength_;
    CdxKeyKind kind_;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
    LargeBuffer data_;
};

class CdxFile;

// For the crash tests: called with the index file's path before each write of its pages or
// headers; the tests stop the process there, as a stop between two page writes would.
inline void (*indexWriteHook)(const std::string& path) = nullptr;
// The most index pages one write carries. A stop can cut a longer write between two of its
// pages (the system copies it a memory page at a time); at 1 the hook sees every such place.
inline std::uint32_t indexWritePages = 64;

// A position in one tag. Entries come in the tag's order: keys as unsigned bytes, equal keys
// by record number, the whole order reversed for a descending tag. Each move returns true
// when it lands on an entry; false means the cursor is past the end (or, for prev(), before
// the beginning), where recno() is 0 and key() empty. A cursor stays valid when the index
// changes under it (own writes or another workstation's after revalidate): it finds its
// entry again by key and record number, or the entry that now follows it.
class CdxCursor {
  public:
    enum class Seek { Found, Greater, End };

    CdxCursor() = default;
    CdxCursor(CdxFile* file, int tag);

    bool first();
    bool last();
    bool next();
    bool prev();
    // Positions on the first entry whose key begins with `key` (a shorter character key
    // matches every key it begins; a full-length key matches exactly) → Found. When there is
    // none: soft → the first entry that follows in the tag's order (Greater) or End; not soft →
    // End. Descending tags seek in their own order ("follows" means smaller).
    Seek seek(std::string_view key, bool soft = true);
    // Repositions on exactly (key, recno); false (and positioned on the entry that would follow
    // it) when that entry is not in the tag.
    bool goTo(std::string_view key, std::uint32_t recno);

    bool atEnd() const { return state_ == State::AfterEnd; }
    bool atBegin() const { return state_ == State::BeforeBegin; }
    bool onEntry() const { return state_ == State::OnEntry; }
    std::uint32_t recno() const { return state_ == State::OnEntry ? recno_ : 0; }
    std::string_view key() const;
    int tag() const { return tag_; }

  private:
    friend class CdxFile;
    struct Ops;
    friend struct Ops;
    enum class State { Unpositioned, OnEntry, AfterEnd, BeforeBegin };

    CdxFile* file_ = nullptr;
    int tag_ = 0;
    State state_ = State::Unpositioned;
    std::uint64_t generation_ = 0;  // file generation when page_/slot_ were set
    std::uint32_t page_ = 0;        // leaf page offset
    int slot_ = 0;                  // entry within the leaf (physical order)
    std::uint32_t recno_ = 0;
    std::string key_;
};

// One compound index file (.CDX): a tag directory and any number of tags, each a B-tree of
// compact leaves and interior nodes in 512-byte pages. Pages are cached; writes stay in the
// cache until flush(), which first bumps the version counter (so other workstations drop
// their cached pages), then writes new pages before the pages that link them, then the headers.
class CdxFile {
  public:
    // The byte every workstation locks in the index file: shared to read, exclusive to write.
    static constexpr std::uint64_t kLockOffset = 0x7FFFFFFE;

    CdxFile();
    ~CdxFile();
    CdxFile(const CdxFile&) = delete;
    CdxFile& operator=(const CdxFile&) = delete;

    // Throws Error: Io/Denied from the system, Damaged when the headers do not hold, including
    // a tag sorted by a collation other than the machine one (the caller rebuilds the index).
    // `beforeReading`, when given, runs on the open file before anything is read from it (the
    // caller takes its locks there).
    void open(const std::string& path, bool writable,
              const std::function<void(File&)>& beforeReading = {});
    // A new index file with an empty tag directory (replaces an existing file).
    void create(const std::string& path);
    // Flushes (when writable) and closes.
    void close();
    // Renames the open file (an index built beside the one it replaces); its locks stay held.
    void renameTo(const std::string& path);
    // Reads the pages of a large file through a shared view of it, made at the first page read
    // after the open: no system call for each page read. Only for files on a local disk
    // (File::onLocalDisk). Holds for the next open() or create().
    void readThroughView(bool on);
    // The file header (root, free list, version counter) as the view shows it now, when the
    // pages are read through one; else null.
    const std::uint8_t* headerView() const;
    bool isOpen() const;
    bool writable() const;
    File& file();
    const std::string& path() const;

    int tagCount() const;
    const CdxTagInfo& tagInfo(int n) const;  // n = 1..tagCount(), creation order
    // 0 when there is no tag of that name (compared without regard to letter case).
    int tagNumber(std::string_view name) const;
    void setKeyKind(int n, CdxKeyKind kind);
    CdxKeyKind keyKind(int n) const;

    // Builds a whole new tag from entries in any order; returns its number. Throws Usage for a
    // name already present or invalid, a key length outside 1..240.
    int addTag(const std::string& name, const std::string& keyExpr, const std::string& forExpr,
               bool unique, bool descending, int keyLength, CdxKeyKind kind,
               const CdxKeyBuffer& entries);

    // addTag keeps the memory of its sort for the next tag of a rebuild; this gives it back.
    void releaseBuildMemory();

    // Adds the entry; a unique tag keeps only the first entry of each key (returns false when
    // the key was already present and nothing was added).
    bool insert(int n, std::string_view key, std::uint32_t recno);
    // Removes exactly (key, recno); false when absent.
    bool remove(int n, std::string_view key, std::uint32_t recno);

    CdxCursor cursor(int n) { return CdxCursor(this, n); }

    // Called right after taking the index lock: rereads the version counter and drops every
    // cached page (and the tag list) when another workstation wrote since.
    void revalidate();
    // Writes dirty pages and headers and bumps the version counter; nothing when clean.
    void flush();
    std::uint32_t version() const;
    // Pages visited since the first open of this object, cached or read: the work done,
    // bounded by the tests of damaged files instead of a clock.
    std::uint64_t pageVisits() const;

    // Walks every tag and checks order, links and counts, then the list of free pages
    // (checkFreeList); throws Error(Damaged) on the first fault found.
    void verify();
    // The list of free pages, from which the next page the index needs is taken: its first
    // page must lie inside the file, and with `walk` every page of it, each holding only the
    // link to the next (a page in use there would be written over). Throws Error(Damaged).
    void checkFreeList(bool walk);
    // The links of the leaf the cursor stands on with its neighbours, which a walk follows:
    // neither names the leaf itself, each neighbour is a leaf that names it back, and the
    // entries go on in order across them. Throws Error(Damaged); two pages read at most.
    void checkLeafLinks(const CdxCursor& at);

    struct Impl;

  private:
    friend class CdxCursor;
    friend struct CdxCursor::Ops;
    std::unique_ptr<Impl> impl_;
};

}  // namespace xbase
