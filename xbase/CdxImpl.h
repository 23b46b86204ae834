#pragma once
// Inside of CdxFile: the page cache, the trees (tag directory and tags) and their operations.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "xbase/Cdx.h"
#include "xbase/CdxFormat.h"
#include "xbase/Mapping.h"

namespace xbase {

namespace cdx {

// One B-tree of the file: the tag directory (header at offset 0) or a tag.
struct Tree {
    std::uint32_t header = 0;  // offset of its 1024-byte header
    std::uint32_t root = 0;
    int keyLength = 0;
    std::uint8_t fill = ' ';
    bool descending = false;
    bool unique = false;
    bool rootDirty = false;
    CdxTagInfo info;
    CdxKeyKind kind = CdxKeyKind::Character;
};

// Decides, for an entry, whether it comes before the place being looked for. Entries for
// which it holds form a prefix of the tree's order (keys ascending, then record numbers:
// descending tags are stored the same way), so the place is found by descent.
struct Probe {
    const std::uint8_t* key = nullptr;
    int length = 0;           // bytes of the key compared
    std::uint32_t recno = 0;  // compared only when `exact`
    bool exact = false;
    // Without `exact`: entries whose first `length` bytes equal the key come before the place
    // too (the place after them rather than before).
    bool past = false;
    bool before(const std::uint8_t* k, std::uint32_t r) const;
};

struct PathStep {
    std::uint32_t page;
    int slot;
};

// The pages from the root down to a leaf, root first, held without allocating: descents stop
// at kMaxDepth levels.
class Path {
  public:
    void push_back(PathStep s) {
        if (size_ == steps_.size()) throw std::length_error("albero troppo profondo");
        steps_[size_++] = s;
    }
    PathStep& operator[](std::size_t i) { return steps_[i]; }
    const PathStep& operator[](std::size_t i) const { return steps_[i]; }
    PathStep& back() { return steps_[size_ - 1]; }
    const PathStep& back() const { return steps_[size_ - 1]; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void resize(std::size_t n) { size_ = n; }  // only ever shrinks
    void clear() { size_ = 0; }

  private:
    std::array<PathStep, kMaxDepth> steps_;
    std::size_t size_ = 0;
};

// Decoded pages by page number: a lookup is one index into a vector. The vector grows with
// the highest page cached, a pointer for every 512 bytes of the file at most.
class PageCache {
  public:
    Node* find(std::uint32_t offset) const {
        const std::size_t i = offset / kPageSize;
        return i < slots_.size() ? slots_[i].get() : nullptr;
    }
    Node& put(std::unique_ptr<Node> n) {
        const std::size_t i = n->offset / kPageSize;
        if (i >= slots_.size()) slots_.resize(std::max(i + 1, slots_.size() * 2));
        if (!slots_[i]) ++count_;
        slots_[i] = std::move(n);
        return *slots_[i];
    }
    std::unique_ptr<Node> take(std::uint32_t offset) {
        const std::size_t i = offset / kPageSize;
        if (i >= slots_.size() || !slots_[i]) return nullptr;
        --count_;
        return std::move(slots_[i]);
    }
    std::size_t size() const { return count_; }
    void clear() {
        slots_.clear();
        count_ = 0;
    }
    // Calls f(node) for every cached page, in offset order; f may take() the page it is given.
    template <class F>
    void forEach(F&& f) {
        for (std::size_t i = 0; i < slots_.size() && count_ > 0; ++i)
            if (slots_[i]) f(*slots_[i]);
    }

  private:
    std::vector<std::unique_ptr<Node>> slots_;
    std::size_t count_ = 0;
};

}  // namespace cdx

struct CdxFile::Impl {
    File file;
    std::string path;
    bool isOpen = false;
    bool writable = false;

    cdx::Tree dir;                // tag directory
    std::vector<cdx::Tree> tags;  // creation (header offset) order

    cdx::PageCache cache;
    std::uint32_t version = 0;
    std::uint64_t generation = 1;  // bumped when any tree changes shape or content
    std::uint64_t fileEnd = 0;
    // Pages read through a shared view of the file when wanted and the file system allows it.
    // Only bytes known to be in the file are read through it: those it held when last read
    // and those written since (files shrink only under exclusive use, by create()).
    bool viewWanted = false;
    bool viewRefused = false;  // the system gave no view
    Mapping view;
    std::uint32_t pagesReadDirect = 0;  // pages read since the open without a view
    // A small file read whole when its headers are read (at open, and again when another
    // workstation changed it): pages come from it instead of one read each. It is the file as
    // long as the version counter is the one read with it, which the index lock checks before
    // every use; any write of this open drops it.
    std::vector<std::uint8_t> image;
    bool opening = false;  // the headers are being read: no view yet
    std::uint64_t diskEnd = 0;
    std::uint32_t freeHead = cdx::kNoPage;
    std::vector<std::uint32_t> freedOnDisk;  // freed pages still referenced by the disk image
    std::vector<std::uint32_t> freedFresh;   // freed pages never written: reusable at once
    std::unordered_set<std::uint32_t> takenFromFreeList;
    std::vector<std::uint32_t> dirtyPages;  // pages marked dirty since the last flush
    // Entries moved since the last flush between pages the disk holds: each page that took
    // some, with the pages that still hold them on disk, which flush() writes after it.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> writeBefore;
    bool dirty = false;

    std::vector<std::unique_ptr<cdx::Node>> spareNodes;  // decoded pages kept for reuse
    LargeBuffer sortMemory;                              // the sort of a tag being built
    std::vector<std::uint8_t> writeBuffer;
    std::vector<std::uint8_t> keyBuffer;  // the key of the operation under way, padded
    // Pages visited (read or found in the cache) since the open: the work an operation did,
    // which the tests bound on damaged files instead of timing them.
    std::uint64_t pageVisits = 0;

    // ---- pages (CdxPages.cpp)
    std::unique_ptr<cdx::Node> newNode();
    void forget(std::uint32_t offset);
    cdx::Node& load(cdx::Tree& t, std::uint32_t offset);
    cdx::Node& allocate(cdx::Tree& t, bool leaf);
    void release(cdx::Node& n);
    void markDirty(cdx::Node& n);
    void checkPageOffset(std::uint32_t offset) const;
    void readPage(std::uint32_t offset, std::uint8_t* page);
    // Bytes of the file: from the image while there is one, else with a read.
    void readBytes(std::uint64_t offset, std::uint8_t* out, std::size_t n);
    void writeAt(std::uint64_t offset, const void* data, std::size_t n);
    std::uint32_t appendPages(std::uint32_t n);
    void trimCache();
    // Notes that entries of `from` went to `to`. False, noting nothing, when the order of
    // writes this asks for goes against one noted before (entries passed back): then they
    // must not move.
    bool noteMove(const cdx::Node& from, cdx::Node& to);
    bool mustPrecede(std::uint32_t first, std::uint32_t then) const;
    void orderMoves(std::vector<cdx::Node*>& pages) const;
    void flush();
    void dropCache();
    // Forgets everything held in memory and reads the file again (tag key kinds kept).
    void reload();
    // After a failed change: back to what the file holds, so a half-made change is never
    // written; when even that fails, no tag is left to use.
    void discardChanges() noexcept;

    // ---- headers (CdxHeaders.cpp)
    void createEmpty();
    void readAll();
    void readTagHeader(cdx::Tree& t);
    void writeTagHeader(const cdx::Tree& t);
    void writeFileHeaderFields();

    // ---- tree operations (CdxTree.cpp)
    cdx::Path descend(cdx::Tree& t, const cdx::Probe& p);
    bool nextLeafOnPath(cdx::Tree& t, cdx::Path& path);
    // Moves a leaf position past the end of its leaf onto the next entry; false at the end.
    bool settle(cdx::Tree& t, cdx::Path& path);
    bool insert(cdx::Tree& t, const std::uint8_t* key, std::uint32_t recno);
    bool remove(cdx::Tree& t, const std::uint8_t* key, std::uint32_t recno);
    void splitUp(cdx::Tree& t, cdx::Path& path, bool appendAtEnd);
    // An overfull leaf gives entries to a neighbour under the same parent that has room; false
    // when neither has enough.
    bool shareWithNeighbour(cdx::Tree& t, cdx::Path& path);
    void fixSeparators(cdx::Tree& t, const cdx::Path& path, std::size_t level);
    void removeEmptyLeaf(cdx::Tree& t, cdx::Path& path);
    void collapseRoot(cdx::Tree& t);
    void verifyTree(cdx::Tree& t);

    // ---- bulk build (CdxBuild.cpp)
    std::uint32_t buildTree(cdx::Tree& t, const CdxKeyBuffer& entries);

    cdx::Tree& tag(int n);
    // The key padded with the tag's fill byte or cut to its length, in keyBuffer.
    const std::uint8_t* normalizeKey(const cdx::Tree& t, std::string_view key);
};

}  // namespace xbase
