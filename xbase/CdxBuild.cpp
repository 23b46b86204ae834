// Bulk build of a tag: the entries are sorted once, packed into full leaves written left to
// right, then each interior level is written from the last entries of the level below. Memory
// is the caller's flat key buffer plus 16 bytes per entry for the sort.
#include <algorithm>
#include <cstring>

#include "xbase/CdxImpl.h"
#include "xbase/Error.h"

namespace xbase {

using namespace cdx;

namespace {

// Bytes a built leaf leaves free, about a tenth of the page: keys added later in the middle
// of the order (new rows of a tag not in row order) mostly fit in their leaf instead of
// splitting it, which would write four pages instead of one. A leaf always takes at least
// one entry, however long.
constexpr std::uint32_t kLeafRoom = kPageSize / 10;

struct SortItem {
    std::uint64_t prefix;  // first eight key bytes, big-endian, so integers compare as the bytes
    std::uint32_t index;
};

std::uint32_t recnoOf(const std::uint8_t* rec, int keyLength) {
    std::uint32_t r;
    std::memcpy(&r, rec + keyLength, 4);
    return r;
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
    std::vector<SortItem> items(n);
    const int pre = std::min(kl, 8);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* rec = entries.record(i);
        std::uint64_t v = 0;
        for (int b = 0; b < 8; ++b) v = (v << 8) | (b < pre ? rec[b] : 0u);
        items[i] = {v, static_cast<std::uint32_t>(i)};
    }
    std::sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        const std::uint8_t* ra = entries.record(a.index);
        const std::uint8_t* rb = entries.record(b.index);
        if (kl > 8) {
            int c = std::memcmp(ra + 8, rb + 8, static_cast<std::size_t>(kl - 8));
            if (c != 0) return c < 0;
        }
        return recnoOf(ra, kl) < recnoOf(rb, kl);
    });
    if (t.unique) {
        // The first row of each key value stays: the lowest record number.
        auto last =
            std::unique(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
                return a.prefix == b.prefix &&
                       std::memcmp(entries.record(a.index), entries.record(b.index),
                                   static_cast<std::size_t>(kl)) == 0;
            });
        items.erase(last, items.end());
    }
    std::uint32_t maxRec = 0;
    for (const SortItem& it : items)
        maxRec = std::max(maxRec, recnoOf(entries.record(it.index), kl));
    for (const SortItem& it : items)
        if (recnoOf(entries.record(it.index), kl) == 0)
            throw Error(Error::Kind::Usage, path, "Numero di record nullo nell'indice: " + path);

    PageWriter out(*this);
    Level level{kl, {}, {}, {}};
    LeafPacker packer(kl, t.fill, leafLayoutFor(kl, maxRec), kLeafRoom);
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
    for (std::size_t i = 0; i <= items.size(); ++i) {
        const std::uint8_t* rec = i < items.size() ? entries.record(items[i].index) : nullptr;
        std::uint32_t recno = rec != nullptr ? recnoOf(rec, kl) : 0;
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
