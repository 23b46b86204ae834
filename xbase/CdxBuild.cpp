// Bulk build of a tag: the entries are sorted once, packed into full leaves written left to
// right, then each interior level is written from the last entries of the level below. Memory
// is the caller's flat key buffer plus 16 bytes per entry for the sort. Leaves are full: a
// later insert in the middle first evens its leaf with a neighbour that has room and splits it
// in two only where both neighbours are full, and the half-full leaves then take the inserts
// around them, so free room left at the build pays only in the few leaves that see inserts.
#include <algorithm>
#include <cstring>

#include "xbase/CdxImpl.h"
#include "xbase/Error.h"

namespace xbase {

using namespace cdx;

namespace {

// How far ahead of its use an entry is asked for.
constexpr std::size_t kAhead = 16;

struct SortItem {
    std::uint64_t word;  // eight key bytes from the depth being sorted, big-endian
    std::uint32_t recno;
    std::uint32_t index;
};

// Asks for the memory of an entry the build will read shortly: entries are taken in key order,
// scattered over the key buffer, and waiting for each one in turn is most of a build's time.
inline void readSoon(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

std::uint32_t recnoOf(const std::uint8_t* rec, int keyLength) {
    std::uint32_t r;
    std::memcpy(&r, rec + keyLength, 4);
    return r;
}

// Eight key bytes from `from` as an integer that compares as the bytes do (zeros past the end).
std::uint64_t keyWord(const std::uint8_t* rec, int from, int keyLength) {
    std::uint64_t v = 0;
    for (int b = from; b < from + 8; ++b) v = (v << 8) | (b < keyLength ? rec[b] : 0u);
    return v;
}

// Sorts items[from, to) by key and record number with integer comparisons only: by the eight
// key bytes at `depth` and the record number, then each run that shares those bytes by the
// eight that follow, and so on (a radix sort by words). The key bytes of an entry are read
// once for each word that decides its place, not once for every comparison.
void sortItems(SortItem* items, std::size_t from, std::size_t to, int depth,
               const CdxKeyBuffer& entries) {
    const int keyLength = entries.keyLength();
    std::sort(items + from, items + to, [](const SortItem& a, const SortItem& b) {
        return a.word != b.word ? a.word < b.word : a.recno < b.recno;
    });
    if (depth + 8 >= keyLength) return;
    for (std::size_t run = from; run < to;) {
        std::size_t end = run + 1;
        while (end < to && items[end].word == items[run].word) ++end;
        if (end - run > 1) {
            for (std::size_t i = run; i < end; ++i) {
                if (i + kAhead < end) readSoon(entries.record(items[i + kAhead].index) + depth + 8);
                items[i].word = keyWord(entries.record(items[i].index), depth + 8, keyLength);
            }
            sortItems(items, run, end, depth + 8, entries);
        }
        run = end;
    }
}

// Contiguous pages written in batches.
class PageWriter {
  public:
    explicit PageWriter(CdxFile::Impl& m) : m_(m) {}
    std::uint8_t* page(std::uint32_t offset) {
        if (buf_.empty() || start_ + buf_.size() != offset || buf_.size() >= kBatch) {
            flush();
            start_ = offset;
        }
        buf_.resize(buf_.size() + kPageSize);
        return buf_.data() + buf_.size() - kPageSize;
    }
    void flush() {
        if (!buf_.empty()) m_.writeAt(start_, buf_.data(), buf_.size());
        buf_.clear();
    }

  private:
    static constexpr std::size_t kBatch = 128 * kPageSize;
    CdxFile::Impl& m_;
    std::uint32_t start_ = 0;
    std::vector<std::uint8_t> buf_;
};

// Last entry and page of each node of one level: what the level above is made of.
struct Level {
    int keyLength;
    std::vector<std::uint8_t> keys;
    std::vector<std::uint32_t> recnos, pages;
    void add(const std::uint8_t* k, std::uint32_t r, std::uint32_t p) {
        keys.insert(keys.end(), k, k + keyLength);
        recnos.push_back(r);
        pages.push_back(p);
    }
    std::size_t size() const { return pages.size(); }
};

}  // namespace

std::uint32_t CdxFile::Impl::buildTree(Tree& t, const CdxKeyBuffer& entries) {
    const int kl = t.keyLength;
    const std::size_t n = entries.size();
    // The sort's memory stays with the file from tag to tag of one rebuild.
    sortMemory.resize(std::max<std::size_t>(n, 1) * sizeof(SortItem));
    auto* const items = reinterpret_cast<SortItem*>(sortMemory.data());
    std::size_t count = 0;
    std::uint32_t maxRec = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* rec = entries.record(i);
        const std::uint32_t recno = recnoOf(rec, kl);
        if (recno == 0)
            throw Error(Error::Kind::Usage, path, "Numero di record nullo nell'indice: " + path);
        maxRec = std::max(maxRec, recno);
        items[count++] = {keyWord(rec, 0, kl), recno, static_cast<std::uint32_t>(i)};
    }
    sortItems(items, 0, count, 0, entries);
    if (t.unique) {
        // The first row of each key value stays: the lowest record number.
        count = static_cast<std::size_t>(
            std::unique(items, items + count,
                        [&](const SortItem& a, const SortItem& b) {
                            return std::memcmp(entries.record(a.index), entries.record(b.index),
                                               static_cast<std::size_t>(kl)) == 0;
                        }) -
            items);
    }

    PageWriter out(*this);
    Level level{kl, {}, {}, {}};
    LeafPacker packer(kl, t.fill, leafLayoutFor(kl, maxRec));
    std::uint32_t pending = kNoPage, previous = kNoPage;
    const std::uint8_t* pendingLast = nullptr;
    std::uint32_t pendingLastRec = 0;
    std::uint8_t image[kPageSize];
    // Writes the pending leaf now that we know what follows it.
    auto closeLeaf = [&](std::uint32_t next, bool root) {
        packer.finish(image, root ? (kAttrRoot | kAttrLeaf) : kAttrLeaf, previous, next);
        std::memcpy(out.page(pending), image, kPageSize);
        if (pendingLast != nullptr) level.add(pendingLast, pendingLastRec, pending);
        previous = pending;
    };
    for (std::size_t i = 0; i <= count; ++i) {
        if (i + kAhead < count) readSoon(entries.record(items[i + kAhead].index));
        const std::uint8_t* rec = i < count ? entries.record(items[i].index) : nullptr;
        std::uint32_t recno = rec != nullptr ? items[i].recno : 0;
        if (rec != nullptr && pending != kNoPage && packer.add(rec, recno)) {
            pendingLast = rec;
            pendingLastRec = recno;
            continue;
        }
        if (rec == nullptr) {
            if (pending == kNoPage) pending = appendPages(1);  // an empty tag: one empty root leaf
            closeLeaf(kNoPage, level.size() == 0);
            break;
        }
        std::uint32_t next = appendPages(1);
        if (pending != kNoPage) {
            closeLeaf(next, false);
            packer.reset();
        }
        pending = next;
        packer.add(rec, recno);
        pendingLast = rec;
        pendingLastRec = recno;
    }
    if (level.size() <= 1) {
        out.flush();
        return pending;
    }
    // Interior levels, each node as full as it goes.
    const auto cap = static_cast<std::size_t>(interiorCapacity(kl));
    while (level.size() > 1) {
        Level up{kl, {}, {}, {}};
        std::size_t nodes = (level.size() + cap - 1) / cap;
        std::uint32_t first = appendPages(static_cast<std::uint32_t>(nodes));
        for (std::size_t node = 0; node < nodes; ++node) {
            Node nd;
            nd.offset = first + static_cast<std::uint32_t>(node) * kPageSize;
            nd.keyLength = kl;
            nd.attr = nodes == 1 ? kAttrRoot : 0;
            nd.left = node == 0 ? kNoPage : nd.offset - kPageSize;
            nd.right = node + 1 == nodes ? kNoPage : nd.offset + kPageSize;
            std::size_t from = node * cap, to = std::min(level.size(), from + cap);
            for (std::size_t i = from; i < to; ++i)
                nd.insertAt(nd.count(), level.keys.data() + i * static_cast<std::size_t>(kl),
                            level.recnos[i], level.pages[i]);
            if (!encodeNode(nd, t.fill, out.page(nd.offset)))
                throw Error(Error::Kind::Io, path,
                            "Errore interno nella scrittura dell'indice " + path);
            up.add(nd.key(nd.count() - 1), nd.recnos.back(), nd.offset);
        }
        level = std::move(up);
    }
    out.flush();
    return level.pages[0];
}

}  // namespace xbase
