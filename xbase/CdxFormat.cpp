/*
 * Converts index nodes between their in-memory form (a flat key array, record numbers and, for
 * interior nodes, child page offsets) and page images. Leaves are packed by LeafPacker: a
 * bit-packed entry table grows up from the header while key bytes grow down from the page end,
 * each key dropping its trailing fill bytes and the prefix it shares with the previous key.
 * Interior pages hold fixed-size entries. Every Node edit resets the cached packed size, which
 * leafBytes, noteLeafInsert, encodeNode and decodeLeaf fill in again, so a leaf's fit can be
 * judged without encoding it. decodeNode checks each page it reads and reports damage through
 * damaged().
 */
#include "xbase/CdxFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "xbase/Error.h"
#include "xbase/Fail.h"

namespace xbase::cdx {

void damaged(const std::string& path, const std::string& what) {
    indexDamaged(path, what);
}

// Orders by key bytes first and record number second, always returning -1, 0 or 1: equal keys with
// ra 5 and rb 9 give -1.
int compareEntries(const std::uint8_t* a, std::uint32_t ra, const std::uint8_t* b, std::uint32_t rb,
                   int keyLength) {
    int c = std::memcmp(a, b, static_cast<std::size_t>(keyLength));
    if (c == 0) return ra < rb ? -1 : (ra > rb ? 1 : 0);
    return c < 0 ? -1 : 1;
}

// ---- Node -------------------------------------------------------------------------------

void Node::insertAt(int i, const std::uint8_t* k, std::uint32_t recno, std::uint32_t child) {
    // Any change to the entries makes the cached packed measure stale, so it is set to -1 and
    // leafBytes measures the leaf again.
    packedKeys = -1;
    keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(i) * keyLength, k, k + keyLength);
    recnos.insert(recnos.begin() + i, recno);
    if (!leaf()) children.insert(children.begin() + i, child);
}

void Node::eraseAt(int i) {
    packedKeys = -1;
    auto at = keys.begin() + static_cast<std::ptrdiff_t>(i) * keyLength;
    keys.erase(at, at + keyLength);
    recnos.erase(recnos.begin() + i);
    if (!leaf()) children.erase(children.begin() + i);
}

void Node::setEntry(int i, const std::uint8_t* k, std::uint32_t recno) {
    packedKeys = -1;
    std::memmove(key(i), k, static_cast<std::size_t>(keyLength));
    recnos[static_cast<std::size_t>(i)] = recno;
}

// Appends the entries from `from` to the end onto `to` and removes them here; both nodes lose
// their cached measure.
void Node::moveTailTo(int from, Node& to) {
    packedKeys = to.packedKeys = -1;
    auto kb = keys.begin() + static_cast<std::ptrdiff_t>(from) * keyLength;
    to.keys.insert(to.keys.end(), kb, keys.end());
    keys.erase(kb, keys.end());
    to.recnos.insert(to.recnos.end(), recnos.begin() + from, recnos.end());
    recnos.erase(recnos.begin() + from, recnos.end());
    if (!leaf()) {
        to.children.insert(to.children.end(), children.begin() + from, children.end());
        children.erase(children.begin() + from, children.end());
    }
}

void Node::clear() {
    packedKeys = -1;
    keys.clear();
    recnos.clear();
    children.clear();
}

// ---- Leaf layout and packing ------------------------------------------------------------

namespace {

// Count of significant bits: 0 gives 0, 5 gives 3, 255 gives 8.
int bitsFor(std::uint32_t v) {
    int n = 0;
    while (v != 0) {
        ++n;
        v >>= 1;
    }
    return n;
}

std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

constexpr bool kLittle = std::endian::native == std::endian::little;

// The `bytes` low-order bytes of a leaf entry, least significant first. `room` bytes may be
// read from p: eight at once when there are that many.
std::uint64_t loadEntry(const std::uint8_t* p, int bytes, std::size_t room) {
    // The fast path needs a little-endian host and eight readable bytes; the mask keeps only the
    // entry's own bytes, and eight bytes are taken whole because shifting by 64 would be
    // undefined.
    if (kLittle && room >= 8) {
        const std::uint64_t v = load64(p);
        return bytes == 8 ? v : v & ((std::uint64_t{1} << (8 * bytes)) - 1);
    }
    std::uint64_t v = 0;
    for (int b = 0; b < bytes; ++b) v |= static_cast<std::uint64_t>(p[b]) << (8 * b);
    return v;
}

// Bytes at the low and the high end of a word loaded from memory that are zero: the first and
// the last bytes in memory order.
int lowZeroBytes(std::uint64_t x) {
    // Used on a XOR of two words: on a little-endian host the first byte in memory is the least
    // significant, so trailing zero bits divided by eight give the count of leading equal bytes.
    if constexpr (std::endian::native == std::endian::little) return std::countr_zero(x) / 8;
    return std::countl_zero(x) / 8;
}
int highZeroBytes(std::uint64_t x) {
    if constexpr (std::endian::native == std::endian::little) return std::countl_zero(x) / 8;
    return std::countr_zero(x) / 8;
}

// Both run once per key whenever a leaf is measured or written: eight bytes at a time.
int trailingFill(const std::uint8_t* key, int keyLength, std::uint8_t fill) {
    // The fill repeated in every byte, so a XOR is zero exactly where the key holds fill. Key
    // length 10, fill a space, key "AB" and eight spaces: bytes 2..9 XOR to zero, n becomes 8,
    // then the byte loop stops at 'B', giving 8.
    const std::uint64_t pattern = 0x0101010101010101ull * fill;
    int n = 0;
    for (; n + 8 <= keyLength; n += 8) {
        std::uint64_t x = load64(key + keyLength - n - 8) ^ pattern;
        if (x != 0) return n + highZeroBytes(x);
    }
    while (n < keyLength && key[keyLength - 1 - n] == fill) ++n;
    return n;
}

int commonPrefix(const std::uint8_t* a, const std::uint8_t* b, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x = load64(a + i) ^ load64(b + i);
        if (x != 0) return i + lowZeroBytes(x);
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// Bytes a key shares with the previous one in the same leaf. They never reach into the
// trailing bytes dropped from the previous key, so a reader that fills dropped bytes with any
// value still rebuilds every key exactly.
int sharedBytes(const std::uint8_t* prev, int prevTrail, const std::uint8_t* key, int trail,
                int keyLength) {
    // The limit keeps the shared prefix out of either key's dropped tail: key length 10, previous
    // "ABC" plus seven fill bytes, key "ABD" plus seven, limit 3, shared 2.
    return commonPrefix(prev, key, keyLength - std::max(trail, prevTrail));
}

// Key bytes entry i of a leaf stores when entry `prev` (-1: none) comes before it.
int storedBytes(const Node& leaf, int prev, int i, std::uint8_t fill) {
    // A first entry shares nothing, so it stores all but its trailing fill.
    const int kl = leaf.keyLength;
    const int trail = trailingFill(leaf.key(i), kl, fill);
    if (prev < 0) return kl - trail;
    const int prevTrail = trailingFill(leaf.key(prev), kl, fill);
    return kl - trail - sharedBytes(leaf.key(prev), prevTrail, leaf.key(i), trail, kl);
}

}  // namespace

LeafLayout leafLayoutFor(int keyLength, std::uint32_t maxRec) {
    LeafLayout l;
    // The shared and dropped counts each need room for values up to keyLength. Key length 10 and
    // maxRec 1000: 4 + 4 + 10 bits is 18, rounded to 3 bytes, and the record field takes the 16
    // bits left, so it holds up to 65535.
    l.dupBits = l.trailBits = bitsFor(static_cast<std::uint32_t>(keyLength));
    int need = std::max(1, bitsFor(maxRec));
    int total = need + l.dupBits + l.trailBits;
    l.bytes = std::max(3, (total + 7) / 8);
    l.recBits = std::min(32, l.bytes * 8 - l.dupBits - l.trailBits);
    return l;
}

// The record mask is built in 64 bits since recBits can be 32; room is kept free below the key
// bytes on every add.
LeafPacker::LeafPacker(int keyLength, std::uint8_t fill, LeafLayout layout, std::uint32_t room)
    : keyLength_(keyLength),
      fill_(fill),
      layout_(layout),
      room_(room),
      recMask_((std::uint64_t{1} << layout.recBits) - 1),
      prev_(nullptr) {
    reset();
}

// The buffer is zeroed because add may store eight bytes for an entry narrower than that and
// relies on the unused table bytes being zero; key bytes start at the page end.
void LeafPacker::reset() {
    std::memset(buf_, 0, sizeof buf_);
    count_ = 0;
    keyPos_ = kPageSize;
    prevTrail_ = 0;
}

// Returns false with nothing changed when the record number does not fit the layout or the entry
// would leave less than room free. The key is kept by pointer as the next entry's predecessor, so
// it must stay valid until the following add.
bool LeafPacker::add(const std::uint8_t* key, std::uint32_t recno) {
    if (recno > recMask_) return false;
    int trail = trailingFill(key, keyLength_, fill_);
    int dup = count_ > 0 ? sharedBytes(prev_, prevTrail_, key, trail, keyLength_) : 0;
    auto stored = static_cast<std::uint32_t>(keyLength_ - dup - trail);
    // The table size here already counts the entry being added.
    std::uint32_t table = kLeafHeader + static_cast<std::uint32_t>(count_ + 1) * layout_.bytes;
    if (table + stored + room_ > keyPos_) return false;
    // Entry bits from the low end: record number, shared count, dropped-fill count.
    std::uint64_t bits = recno | (static_cast<std::uint64_t>(dup) << layout_.recBits) |
                         (static_cast<std::uint64_t>(trail) << (layout_.recBits + layout_.dupBits));
    std::uint8_t* e = buf_ + kLeafHeader + static_cast<std::uint32_t>(count_) * layout_.bytes;
    keyPos_ -= stored;
    // Eight bytes at once where they end before the keys: the bytes after the entry are
    // those of the entries still to come, zero until then.
    if (kLittle && e + 8 <= buf_ + keyPos_)
        std::memcpy(e, &bits, 8);
    else
        for (int i = 0; i < layout_.bytes; ++i) e[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    // Only the bytes between the shared prefix and the dropped fill are stored.
    std::memcpy(buf_ + keyPos_, key + dup, stored);
    prev_ = key;
    prevTrail_ = trail;
    ++count_;
    return true;
}

void LeafPacker::finish(std::uint8_t* page, std::uint16_t attr, std::uint32_t left,
                        std::uint32_t right) {
    // Header: attribute, count, left and right links, free bytes between table and keys, record
    // mask, shared and fill masks, then the three bit widths and the entry size.
    putLE16(buf_ + 0, attr);
    putLE16(buf_ + 2, static_cast<std::uint32_t>(count_));
    putLE32(buf_ + 4, left);
    putLE32(buf_ + 8, right);
    std::uint32_t used = kLeafHeader + static_cast<std::uint32_t>(count_) * layout_.bytes;
    putLE16(buf_ + 12, keyPos_ - used);
    putLE32(buf_ + 14, static_cast<std::uint32_t>(recMask_));
    buf_[18] = static_cast<std::uint8_t>((1u << layout_.dupBits) - 1);
    buf_[19] = static_cast<std::uint8_t>((1u << layout_.trailBits) - 1);
    buf_[20] = static_cast<std::uint8_t>(layout_.recBits);
    buf_[21] = static_cast<std::uint8_t>(layout_.dupBits);
    buf_[22] = static_cast<std::uint8_t>(layout_.trailBits);
    buf_[23] = static_cast<std::uint8_t>(layout_.bytes);
    std::memcpy(page, buf_, kPageSize);
}

std::uint32_t maxRecno(const Node& leaf) {
    std::uint32_t m = 0;
    for (std::uint32_t r : leaf.recnos) m = std::max(m, r);
    return m;
}

// Measures the packed size of entries [from, to) without encoding them, using the cache only for a
// whole leaf. The entry of `from` is measured in full, as it would be as the first of a leaf, and
// the entry width follows the largest record number in the range.
std::uint32_t leafBytes(const Node& leaf, int from, int to, std::uint8_t fill) {
    const int kl = leaf.keyLength;
    const bool whole = from == 0 && to == leaf.count();
    std::uint32_t maxRec = 0;
    std::uint32_t keyBytes = 0;
    if (whole && leaf.packedKeys >= 0) {
        maxRec = leaf.packedMaxRec;
        keyBytes = static_cast<std::uint32_t>(leaf.packedKeys);
    } else {
        int prevTrail = 0;
        for (int i = from; i < to; ++i) {
            maxRec = std::max(maxRec, leaf.recnos[static_cast<std::size_t>(i)]);
            const std::uint8_t* k = leaf.key(i);
            int trail = trailingFill(k, kl, fill);
            int dup = i > from ? sharedBytes(leaf.key(i - 1), prevTrail, k, trail, kl) : 0;
            keyBytes += static_cast<std::uint32_t>(kl - dup - trail);
            prevTrail = trail;
        }
        if (whole) {
            leaf.packedKeys = static_cast<int>(keyBytes);
            leaf.packedMaxRec = maxRec;
        }
    }
    const LeafLayout layout = leafLayoutFor(kl, maxRec);
    return kLeafHeader + static_cast<std::uint32_t>(to - from) * layout.bytes + keyBytes;
}

// Expects the cached measure and largest record number from before the insert at slot, since
// insertAt reset the cache; -1 leaves the leaf unmeasured.
void noteLeafInsert(Node& leaf, int slot, int packedKeys, std::uint32_t maxRec, std::uint8_t fill) {
    if (packedKeys < 0) return;
    int keyBytes = packedKeys + storedBytes(leaf, slot - 1, slot, fill);
    if (slot + 1 < leaf.count()) {
        // The entry after the new one was stored against the entry before it.
        keyBytes +=
            storedBytes(leaf, slot, slot + 1, fill) - storedBytes(leaf, slot - 1, slot + 1, fill);
    }
    leaf.packedKeys = keyBytes;
    leaf.packedMaxRec = std::max(maxRec, leaf.recnos[static_cast<std::size_t>(slot)]);
}

bool leafFits(const Node& leaf, std::uint8_t fill) {
    return leafBytes(leaf, 0, leaf.count(), fill) <= kPageSize;
}

// Each interior entry is the key plus a four-byte record number and a four-byte child offset.
int interiorCapacity(int keyLength) {
    return static_cast<int>((kPageSize - kInteriorHeader) /
                            static_cast<std::uint32_t>(keyLength + 8));
}

// A leaf is packed with a layout sized for its own largest record number and gives false when its
// entries overflow the page; an interior node gives false past interiorCapacity. Its record
// numbers and children are big-endian, unlike the little-endian header.
bool encodeNode(const Node& node, std::uint8_t fill, std::uint8_t* page) {
    if (node.leaf()) {
        const std::uint32_t maxRec = maxRecno(node);
        LeafPacker p(node.keyLength, fill, leafLayoutFor(node.keyLength, maxRec));
        for (int i = 0; i < node.count(); ++i)
            if (!p.add(node.key(i), node.recnos[static_cast<std::size_t>(i)])) return false;
        p.finish(page, node.attr, node.left, node.right);
        node.packedKeys = static_cast<int>(p.keyBytes());
        node.packedMaxRec = maxRec;
        return true;
    }
    if (node.count() > interiorCapacity(node.keyLength)) return false;
    std::memset(page, 0, kPageSize);
    putLE16(page + 0, node.attr);
    putLE16(page + 2, static_cast<std::uint32_t>(node.count()));
    putLE32(page + 4, node.left);
    putLE32(page + 8, node.right);
    std::uint8_t* e = page + kInteriorHeader;
    for (int i = 0; i < node.count(); ++i) {
        std::memcpy(e, node.key(i), static_cast<std::size_t>(node.keyLength));
        putBE32(e + node.keyLength, node.recnos[static_cast<std::size_t>(i)]);
        putBE32(e + node.keyLength + 4, node.children[static_cast<std::size_t>(i)]);
        e += node.keyLength + 8;
    }
    return true;
}

// ---- Decoding ---------------------------------------------------------------------------

namespace {

// Room for a few more entries than the page holds, so that the inserts that follow a read do
// not move the entries to a larger buffer each time.
void reserveEntries(Node& n, int count) {
    const auto room = static_cast<std::size_t>(count) + 8;
    n.keys.reserve(room * static_cast<std::size_t>(n.keyLength));
    n.recnos.reserve(room);
    if (!n.leaf()) n.children.reserve(room);
}

// Whether entry i of a leaf being decoded, stored with these counts, is stored as LeafPacker
// stores it: every trailing fill byte dropped, and as many bytes shared with the previous key
// as sharedBytes() finds.
bool packedAsOurs(const Node& leaf, int i, int dup, int trail, int prevTrail, std::uint8_t fill) {
    // The byte before the dropped fill must not be fill, or more could have been dropped; the
    // shared count must equal the common prefix, reaching the limit or stopping where this key
    // differs from the previous one, kept just keyLength bytes before it.
    const int kl = leaf.keyLength;
    const std::uint8_t* k = leaf.key(i);
    if (trail < kl && k[kl - trail - 1] == fill) return false;
    if (i == 0) return true;
    const int limit = kl - std::max(trail, prevTrail);
    if (dup > limit) return false;
    return dup == limit || k[dup] != k[dup - kl];
}

void decodeLeaf(const std::uint8_t* page, int keyLength, std::uint8_t fill, const std::string& path,
                Node& out) {
    // The widths and entry size are checked before use so the masks, the table and the packed
    // fields stay within one page.
    int count = getLE16(page + 2);
    int recBits = page[20], dupBits = page[21], trailBits = page[22], bytes = page[23];
    if (recBits < 1 || recBits > 32 || dupBits > 8 || trailBits > 8 || bytes < 1 || bytes > 8 ||
        recBits + dupBits + trailBits > bytes * 8)
        damaged(path, "formato della foglia non valido");
    if (kLeafHeader + static_cast<std::uint32_t>(count) * bytes > kPageSize)
        damaged(path, "numero di chiavi non valido");
    const std::uint64_t recMask = (std::uint64_t{1} << recBits) - 1;
    const std::uint64_t dupMask = (std::uint64_t{1} << dupBits) - 1;
    const std::uint64_t trailMask = (std::uint64_t{1} << trailBits) - 1;
    const std::uint32_t table = kLeafHeader + static_cast<std::uint32_t>(count) * bytes;
    reserveEntries(out, count);
    out.keys.resize(static_cast<std::size_t>(count) * keyLength);
    out.recnos.resize(static_cast<std::size_t>(count));
    std::uint32_t pos = kPageSize;
    const std::uint8_t* e = page + kLeafHeader;
    // Whether the page is packed as encodeNode packs it: then its key bytes are the leaf's
    // measure, and the first insert need not measure the leaf again.
    bool ours = true;
    std::uint32_t maxRec = 0;
    int prevTrail = 0;
    for (int i = 0; i < count; ++i, e += bytes) {
        const std::uint64_t bits =
            loadEntry(e, bytes, static_cast<std::size_t>(page + kPageSize - e));
        auto recno = static_cast<std::uint32_t>(bits & recMask);
        int dup = static_cast<int>((bits >> recBits) & dupMask);
        int trail = static_cast<int>((bits >> (recBits + dupBits)) & trailMask);
        if (recno == 0) damaged(path, "numero di record nullo");
        // A first entry has no key to share with.
        if (dup + trail > keyLength || (i == 0 && dup != 0))
            damaged(path, "compressione delle chiavi non valida");
        auto stored = static_cast<std::uint32_t>(keyLength - dup - trail);
        // Key bytes are taken downward from the page end and must stay above the table; pos never
        // drops below table, so the subtraction cannot wrap.
        if (stored > pos - table) damaged(path, "chiavi oltre la pagina");
        pos -= stored;
        std::uint8_t* k = out.key(i);
        // The shared prefix comes from the previous decoded key, which lies just before this one.
        if (dup > 0) std::memcpy(k, k - keyLength, static_cast<std::size_t>(dup));
        std::memcpy(k + dup, page + pos, stored);
        std::memset(k + dup + stored, fill, static_cast<std::size_t>(trail));
        out.recnos[static_cast<std::size_t>(i)] = recno;
        maxRec = std::max(maxRec, recno);
        if (ours) ours = packedAsOurs(out, i, dup, trail, prevTrail, fill);
        prevTrail = trail;
    }
    if (ours) {
        // The page's key bytes are the measure only when every entry matched LeafPacker's packing;
        // otherwise leafBytes must measure the leaf itself.
        out.packedKeys = static_cast<int>(kPageSize - pos);
        out.packedMaxRec = maxRec;
    }
}

void decodeInterior(const std::uint8_t* page, int keyLength, const std::string& path, Node& out) {
    int count = getLE16(page + 2);
    // An interior page needs at least one child, while a leaf may be empty.
    if (count < 1 || count > interiorCapacity(keyLength))
        damaged(path, "numero di chiavi non valido");
    reserveEntries(out, count);
    out.keys.resize(static_cast<std::size_t>(count) * keyLength);
    out.recnos.resize(static_cast<std::size_t>(count));
    out.children.resize(static_cast<std::size_t>(count));
    const std::uint8_t* e = page + kInteriorHeader;
    for (int i = 0; i < count; ++i, e += keyLength + 8) {
        std::memcpy(out.key(i), e, static_cast<std::size_t>(keyLength));
        out.recnos[static_cast<std::size_t>(i)] = getBE32(e + keyLength);
        out.children[static_cast<std::size_t>(i)] = getBE32(e + keyLength + 4);
    }
}

}  // namespace

void decodeNode(const std::uint8_t* page, std::uint32_t offset, int keyLength, std::uint8_t fill,
                const std::string& path, Node& out) {
    // The node is reused, so every field and the dirty, fresh and origins state are reset from the
    // page.
    out.clear();
    out.offset = offset;
    out.keyLength = keyLength;
    out.attr = getLE16(page);
    out.left = getLE32(page + 4);
    out.right = getLE32(page + 8);
    out.dirty = out.fresh = false;
    out.origins.clear();
    // Only the root and leaf bits may be set.
    if (out.attr > (kAttrRoot | kAttrLeaf)) damaged(path, "tipo di pagina non valido");
    if (out.leaf())
        decodeLeaf(page, keyLength, fill, path, out);
    else
        decodeInterior(page, keyLength, path, out);
    // Entries must rise strictly by key and record number, so a repeated entry counts as damage
    // too.
    for (int i = 1; i < out.count(); ++i)
        if (compareEntries(out.key(i - 1), out.recnos[static_cast<std::size_t>(i - 1)], out.key(i),
                           out.recnos[static_cast<std::size_t>(i)], keyLength) >= 0)
            damaged(path, "chiavi fuori ordine");
}

}  // namespace xbase::cdx
