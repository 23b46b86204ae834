// Page cache of a compound index: pages are read and decoded once, changed in memory and
// written back by flush() in an order that keeps the file readable if the process dies
// between two writes: pages taken from the free list are first removed from it on disk, new
// pages are written before the pages that point to them, entries moved between two pages
// reach their new page before they leave the old one, pages that left the tree join the free
// list only after nothing on disk points to them, and the version counter moves before the
// first page is written. Whatever a stop leaves is then either the tree before or after each
// change, or pages that disagree (a separator, a link, keys out of order), which the check of
// the tree finds: never a tree that holds together but lost entries.
#include <algorithm>
#include <cstring>
#include <queue>
#include <span>
#include <unordered_map>

#include "xbase/CdxImpl.h"
#include "xbase/Error.h"

namespace xbase {

using namespace cdx;

namespace {
// Changed pages held back; past half this many they are written out between operations.
constexpr std::size_t kCacheLimit = 16384;
// Clean pages kept decoded; past this many the clean ones are dropped between operations. A
// decoded page holds its keys at full length, several times the 512 bytes it takes on disk:
// a walk through a whole tag of a large table (the register's movements of a year) must not
// keep every page it read, so the bound is what a descent and the pages near the current ones
// need, not the size of the index.
constexpr std::size_t kCleanLimit = 1024;
// Decoded pages kept for reuse once dropped, with the room their entries took.
constexpr std::size_t kSpareLimit = kCleanLimit / 4;
// Offsets of index pages must stay below the lock bytes every workstation uses.
constexpr std::uint64_t kMaxFileSize = 0x7FF00000;
}  // namespace

void CdxFile::Impl::checkPageOffset(std::uint32_t offset) const {
    if (offset % kPageSize != 0 || offset < kHeaderSize ||
        static_cast<std::uint64_t>(offset) + kPageSize > fileEnd)
        damaged(path, "riferimento a pagina non valida");
}

void CdxFile::Impl::readBytes(std::uint64_t offset, std::uint8_t* out, std::size_t n) {
    if (offset + n <= image.size()) {
        std::memcpy(out, image.data() + offset, n);
        return;
    }
    file.readExact(offset, out, n);
}

void CdxFile::Impl::readPage(std::uint32_t offset, std::uint8_t* page) {
    const std::uint64_t end = static_cast<std::uint64_t>(offset) + kPageSize;
    if (end <= image.size()) {
        std::memcpy(page, image.data() + offset, kPageSize);
        return;
    }
    // Large files are read through a view, made once the open has read a few pages.
    if (viewWanted && !viewRefused && !opening && end <= diskEnd && diskEnd >= Mapping::kMapFrom &&
        (view.mapped() || ++pagesReadDirect > Mapping::kReadsBeforeMap)) {
        // The file grew past the view: a larger one, with room to grow again.
        const std::uint64_t room = std::max<std::uint64_t>(diskEnd / 8, 1u << 20);
        if (end > view.size() && !view.map(file, diskEnd + room)) viewRefused = true;
        if (view.mapped()) {
            std::memcpy(page, view.data() + offset, kPageSize);
            return;
        }
    }
    file.readExact(offset, page, kPageSize);
}

void CdxFile::Impl::writeAt(std::uint64_t offset, const void* data, std::size_t n) {
    if (indexWriteHook) indexWriteHook(path);
    if (!image.empty()) std::vector<std::uint8_t>().swap(image);
    file.writeAt(offset, data, n);
    diskEnd = std::max(diskEnd, offset + n);
}

// Decoded pages are recycled: their buffers keep their capacity, so a walk through a large
// index does not allocate for every page it reads.
std::unique_ptr<Node> CdxFile::Impl::newNode() {
    if (spareNodes.empty()) return std::make_unique<Node>();
    std::unique_ptr<Node> n = std::move(spareNodes.back());
    spareNodes.pop_back();
    n->clear();
    n->left = n->right = kNoPage;
    n->dirty = n->fresh = false;
    n->origins.clear();
    return n;
}

void CdxFile::Impl::forget(std::uint32_t offset) {
    std::unique_ptr<Node> n = cache.take(offset);
    if (n && spareNodes.size() < kSpareLimit) spareNodes.push_back(std::move(n));
}

Node& CdxFile::Impl::load(Tree& t, std::uint32_t offset) {
    ++pageVisits;
    if (Node* n = cache.find(offset)) {
        if (n->owner != t.header || n->keyLength != t.keyLength)
            damaged(path, "pagina condivisa da due indici");
        return *n;
    }
    checkPageOffset(offset);
    std::uint8_t page[kPageSize];
    readPage(offset, page);
    auto node = newNode();
    decodeNode(page, offset, t.keyLength, t.fill, path, *node);
    node->owner = t.header;
    return cache.put(std::move(node));
}

std::uint32_t CdxFile::Impl::appendPages(std::uint32_t n) {
    std::uint64_t at = fileEnd;
    if (at + static_cast<std::uint64_t>(n) * kPageSize > kMaxFileSize)
        throw Error(Error::Kind::Io, path, "File indice troppo grande: " + path);
    fileEnd = at + static_cast<std::uint64_t>(n) * kPageSize;
    return static_cast<std::uint32_t>(at);
}

Node& CdxFile::Impl::allocate(Tree& t, bool leafNode) {
    std::uint32_t offset;
    if (!freedFresh.empty()) {
        offset = freedFresh.back();
        freedFresh.pop_back();
    } else if (freeHead != kNoPage) {
        offset = freeHead;
        checkPageOffset(offset);
        if (cache.find(offset) != nullptr || !takenFromFreeList.insert(offset).second)
            damaged(path, "lista delle pagine libere non valida");
        // A free page holds the next free page and zeros: anything else means the list
        // points into live pages, which must not be overwritten.
        std::uint8_t page[kPageSize];
        readPage(offset, page);
        if (std::any_of(page + 4, page + kPageSize, [](std::uint8_t b) { return b != 0; }))
            damaged(path, "lista delle pagine libere non valida");
        freeHead = getLE32(page);
        if (freeHead == 0) freeHead = kNoPage;
    } else {
        offset = appendPages(1);
    }
    auto node = newNode();
    node->offset = offset;
    node->attr = leafNode ? kAttrLeaf : 0;
    node->keyLength = t.keyLength;
    node->owner = t.header;
    node->fresh = true;
    Node& ref = cache.put(std::move(node));
    markDirty(ref);
    return ref;
}

void CdxFile::Impl::release(Node& n) {
    std::uint32_t offset = n.offset;
    bool wasFresh = n.fresh;
    forget(offset);
    (wasFresh ? freedFresh : freedOnDisk).push_back(offset);
    dirty = true;
    ++generation;
}

void CdxFile::Impl::markDirty(Node& n) {
    if (!n.dirty) dirtyPages.push_back(n.offset);
    n.dirty = true;
    dirty = true;
    ++generation;
}

void CdxFile::Impl::trimCache() {
    // Changes held back too long are written out: callers change the index only while they
    // hold its lock for writing, so an early flush is always allowed.
    if (dirtyPages.size() > kCacheLimit / 2 && writable) flush();
    if (cache.size() <= kCleanLimit + dirtyPages.size()) return;
    // Leaves go first: every descent passes through the interior pages above them, which are
    // few (one for every 8 to 60 pages below).
    const std::size_t keep = kCleanLimit / 2 + dirtyPages.size();
    for (bool leaves : {true, false}) {
        cache.forEach([&](Node& n) {
            if (cache.size() > keep && !n.dirty && n.leaf() == leaves) forget(n.offset);
        });
    }
}

void CdxFile::Impl::dropCache() {
    cache.clear();
    writeBefore.clear();
    dirtyPages.clear();
    freedFresh.clear();
    freedOnDisk.clear();
    dirty = false;
    ++generation;
}

bool CdxFile::Impl::mustPrecede(std::uint32_t first, std::uint32_t then) const {
    std::vector<std::uint32_t> todo{first};
    std::unordered_set<std::uint32_t> seen{first};
    while (!todo.empty()) {
        const auto it = writeBefore.find(todo.back());
        todo.pop_back();
        if (it == writeBefore.end()) continue;
        for (std::uint32_t next : it->second) {
            if (next == then) return true;
            if (seen.insert(next).second) todo.push_back(next);
        }
    }
    return false;
}

bool CdxFile::Impl::noteMove(const Node& from, Node& to) {
    const std::uint32_t self[] = {from.offset};
    const std::span<const std::uint32_t> held =
        from.fresh ? std::span<const std::uint32_t>(from.origins) : std::span(self);
    if (to.fresh) {
        for (std::uint32_t o : held)
            if (std::find(to.origins.begin(), to.origins.end(), o) == to.origins.end())
                to.origins.push_back(o);
        return true;
    }
    for (std::uint32_t o : held)
        if (o != to.offset && mustPrecede(o, to.offset)) return false;
    for (std::uint32_t o : held) {
        if (o == to.offset) continue;
        std::vector<std::uint32_t>& after = writeBefore[to.offset];
        if (std::find(after.begin(), after.end(), o) == after.end()) after.push_back(o);
    }
    return true;
}

// The pages the disk holds, in offset order but for the moves noted: a page before the pages
// whose entries it took, also through pages that are not written (that left the tree).
void CdxFile::Impl::orderMoves(std::vector<Node*>& pages) const {
    const auto old =
        std::find_if(pages.begin(), pages.end(), [](const Node* n) { return !n->fresh; });
    const std::vector<Node*> unordered(old, pages.end());
    std::unordered_map<std::uint32_t, Node*> written;
    std::unordered_map<std::uint32_t, int> waiting;  // pages each one waits for
    for (Node* n : unordered) {
        written[n->offset] = n;
        waiting[n->offset];
    }
    for (const auto& [first, after] : writeBefore) {
        waiting[first];
        for (std::uint32_t a : after) ++waiting[a];
    }
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> ready;
    for (const auto& [offset, count] : waiting)
        if (count == 0) ready.push(offset);
    auto out = old;
    while (!ready.empty()) {
        const std::uint32_t offset = ready.top();
        ready.pop();
        if (const auto w = written.find(offset); w != written.end()) *out++ = w->second;
        if (const auto it = writeBefore.find(offset); it != writeBefore.end())
            for (std::uint32_t a : it->second)
                if (--waiting[a] == 0) ready.push(a);
    }
    // A loop of moves is never noted (noteMove refuses it): what is left keeps offset order.
    for (Node* n : unordered)
        if (waiting[n->offset] > 0) *out++ = n;
}

void CdxFile::Impl::flush() {
    if (!dirty) return;
    if (!writable) throw Error(Error::Kind::Usage, path, "Indice aperto in sola lettura: " + path);
    std::uint8_t word[8];
    // The counter moves before the first page is written, so a workstation that takes the
    // lock after this write, or after a writer that died half-way, drops its cached pages.
    // The free list written here no longer holds the pages taken from it.
    ++version;
    putLE32(word, freeHead);
    putLE32(word + 4, version);
    writeAt(kHdrFree, word, 8);
    const std::uint32_t freeWritten = freeHead;
    std::vector<Node*> pages;
    std::sort(dirtyPages.begin(), dirtyPages.end());
    dirtyPages.erase(std::unique(dirtyPages.begin(), dirtyPages.end()), dirtyPages.end());
    for (std::uint32_t offset : dirtyPages) {
        Node* n = cache.find(offset);  // pages released since are gone
        if (n != nullptr && n->dirty) pages.push_back(n);
    }
    dirtyPages.clear();
    std::sort(pages.begin(), pages.end(), [](const Node* a, const Node* b) {
        if (a->fresh != b->fresh) return a->fresh;
        return a->offset < b->offset;
    });
    if (!writeBefore.empty()) orderMoves(pages);
    std::vector<std::uint8_t>& run = writeBuffer;
    run.clear();
    std::uint32_t runStart = 0;
    auto writeRun = [&] {
        if (!run.empty()) writeAt(runStart, run.data(), run.size());
        run.clear();
    };
    for (Node* n : pages) {
        if (run.empty() || runStart + run.size() != n->offset ||
            run.size() >= indexWritePages * kPageSize) {
            writeRun();
            runStart = n->offset;
        }
        std::size_t at = run.size();
        run.resize(at + kPageSize);
        Tree* owner = n->owner == 0 ? &dir : nullptr;
        for (Tree& t : tags)
            if (t.header == n->owner) owner = &t;
        if (!encodeNode(*n, owner != nullptr ? owner->fill : ' ', run.data() + at))
            throw Error(Error::Kind::Io, path,
                        "Errore interno nella scrittura dell'indice " + path);
    }
    writeRun();
    for (Tree& t : tags) {
        if (!t.rootDirty) continue;
        putLE32(word, t.root);
        writeAt(t.header + kHdrRoot, word, 4);
        t.rootDirty = false;
    }
    // Pages that left the tree: nothing on disk reaches them any more.
    freedOnDisk.insert(freedOnDisk.end(), freedFresh.begin(), freedFresh.end());
    freedFresh.clear();
    std::uint8_t freePage[kPageSize] = {};
    for (std::uint32_t offset : freedOnDisk) {
        putLE32(freePage, freeHead);
        writeAt(offset, freePage, kPageSize);
        freeHead = offset;
        takenFromFreeList.erase(offset);
    }
    freedOnDisk.clear();
    // The header again only when the tag directory's root or the free list moved: the counter
    // written above already tells every workstation that the index changed.
    if (dir.rootDirty || freeHead != freeWritten) writeFileHeaderFields();
    dir.rootDirty = false;
    for (Node* n : pages) {
        n->dirty = n->fresh = false;
        n->origins.clear();
    }
    writeBefore.clear();
    dirty = false;
}

}  // namespace xbase
