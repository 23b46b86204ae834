#pragma once
// Page layout of a compound index: 512-byte pages, a 1024-byte header for the file (whose tree
// is the tag directory: tag names as 10-byte keys, the offset of each tag's header as record
// number) and one for each tag (512 bytes of fields, then the key and FOR expressions as
// zero-terminated text), interior nodes holding the last entry of each child (key, then record
// number and child page big-endian), compact leaves whose entries are bit-packed (record number
// in the low bits, then the count of bytes shared with the previous key, then the count of
// trailing fill bytes dropped) with the remaining key bytes packed from the end of the page
// towards the entry table. Each leaf sizes its bit fields from its own largest record number.
//
// Choices of this engine where the format leaves room:
// - every tree is stored in ascending order (keys as unsigned bytes, equal keys by record
//   number); a descending tag differs only by the flag in its header and is read backwards,
//   so its equal keys come most recent row first, as every other reader of the format expects;
// - the free-page list starts at offset 4 of the file header; a free page holds the next one in
//   its first four bytes (little-endian, -1 at the end) and zeros after them;
// - the four bytes at offset 8 of the file header count the writes, so a workstation that sees
//   them change drops the pages it has cached;
// - only the machine collation (keys compared as bytes) is read and written.
#include <cstdint>
#include <string>
#include <vector>

namespace xbase::cdx {

constexpr std::uint32_t kPageSize = 512;
constexpr std::uint32_t kHeaderSize = 1024;  // file header and each tag header
constexpr int kMaxKeyLength = 240;
constexpr int kTagNameLength = 10;  // key length of the tag directory
constexpr std::uint32_t kLeafHeader = 24;
constexpr std::uint32_t kInteriorHeader = 12;
constexpr std::uint32_t kNoPage = 0xFFFFFFFF;
constexpr int kMaxDepth = 32;

// Node attributes.
constexpr std::uint16_t kAttrRoot = 1;
constexpr std::uint16_t kAttrLeaf = 2;

// Header fields (offsets within a 1024-byte header).
constexpr std::uint32_t kHdrRoot = 0;
constexpr std::uint32_t kHdrFree = 4;
constexpr std::uint32_t kHdrVersion = 8;
constexpr std::uint32_t kHdrKeyLength = 12;
constexpr std::uint32_t kHdrOptions = 14;
constexpr std::uint32_t kHdrSignature = 15;
constexpr std::uint32_t kHdrPoolTotal = 0x1F4;
constexpr std::uint32_t kHdrDescending = 0x1F6;
constexpr std::uint32_t kHdrForPos = 0x1F8;
constexpr std::uint32_t kHdrForLen = 0x1FA;
constexpr std::uint32_t kHdrKeyPos = 0x1FC;
constexpr std::uint32_t kHdrKeyLen = 0x1FE;
constexpr std::uint32_t kHdrPool = 512;

// Index option bits.
constexpr std::uint8_t kOptUnique = 0x01;
constexpr std::uint8_t kOptFor = 0x08;
constexpr std::uint8_t kOptCompact = 0x20;
constexpr std::uint8_t kOptCompound = 0x40;
constexpr std::uint8_t kOptDirectory = 0x80;

inline std::uint16_t getLE16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t getLE32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint32_t getBE32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
inline void putLE16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putLE32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void putBE32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Order of two entries as stored: keys as unsigned bytes, then record numbers.
int compareEntries(const std::uint8_t* a, std::uint32_t ra, const std::uint8_t* b, std::uint32_t rb,
                   int keyLength);

// One decoded page of a tree.
struct Node {
    std::uint32_t offset = 0;
    std::uint16_t attr = 0;
    std::uint32_t left = kNoPage;
    std::uint32_t right = kNoPage;
    int keyLength = 0;
    std::vector<std::uint8_t> keys;       // count() keys of keyLength bytes
    std::vector<std::uint32_t> recnos;    // one per key
    std::vector<std::uint32_t> children;  // interior nodes: child page of each key
    std::uint32_t owner = 0;              // header offset of the tree the page was read for
    bool dirty = false;
    bool fresh = false;  // allocated since the last flush: nothing on disk points to it yet
    // A page allocated since the last flush: the pages on disk whose entries it took (by a
    // split, or from a neighbour), which the disk still holds there.
    std::vector<std::uint32_t> origins;
    // What a leaf takes in its page, remembered between changes so that an insert measures
    // the entries next to it instead of the whole leaf: the key bytes stored after prefix and
    // trailing compression (-1: not known) and the largest record number. Every change but
    // noteLeafInsert() forgets it.
    mutable int packedKeys = -1;
    mutable std::uint32_t packedMaxRec = 0;

    bool leaf() const { return (attr & kAttrLeaf) != 0; }
    bool root() const { return (attr & kAttrRoot) != 0; }
    int count() const { return static_cast<int>(recnos.size()); }
    const std::uint8_t* key(int i) const {
        return keys.data() + static_cast<std::size_t>(i) * keyLength;
    }
    std::uint8_t* key(int i) { return keys.data() + static_cast<std::size_t>(i) * keyLength; }
    void insertAt(int i, const std::uint8_t* key, std::uint32_t recno, std::uint32_t child);
    void eraseAt(int i);
    void setEntry(int i, const std::uint8_t* key, std::uint32_t recno);
    // Moves entries [from, count) to the end of `to` (which must be empty or follow them).
    void moveTailTo(int from, Node& to);
    void clear();
};

// How a leaf packs record number, duplicate count and trailing count into its entry bytes.
struct LeafLayout {
    int recBits = 0;
    int dupBits = 0;
    int trailBits = 0;
    int bytes = 0;
};
LeafLayout leafLayoutFor(int keyLength, std::uint32_t maxRecno);

// Packs the entries of one leaf, in order, into a page image; refuses an entry that does not
// fit, or that would leave less than `room` bytes free. The bytes of each key added must stay
// in place until the next one is added.
class LeafPacker {
  public:
    LeafPacker(int keyLength, std::uint8_t fill, LeafLayout layout, std::uint32_t room = 0);
    void reset();
    bool add(const std::uint8_t* key, std::uint32_t recno);
    int count() const { return count_; }
    std::uint32_t keyBytes() const { return kPageSize - keyPos_; }  // key bytes stored so far
    void finish(std::uint8_t* page, std::uint16_t attr, std::uint32_t left, std::uint32_t right);

  private:
    int keyLength_;
    std::uint8_t fill_;
    LeafLayout layout_;
    std::uint32_t room_;
    std::uint64_t recMask_;
    std::uint8_t buf_[kPageSize];
    int count_ = 0;
    std::uint32_t keyPos_ = kPageSize;  // start of the packed keys
    int prevTrail_ = 0;
    const std::uint8_t* prev_;  // the key added last: the caller keeps it until the next add
};

std::uint32_t maxRecno(const Node& leaf);
// Bytes the entries [from, to) of a leaf take in a page of their own, header included.
std::uint32_t leafBytes(const Node& leaf, int from, int to, std::uint8_t fill);
// True when the leaf's entries fit in one page.
bool leafFits(const Node& leaf, std::uint8_t fill);
// Keeps the leaf's remembered measure after insertAt(slot) on a leaf whose measure before the
// insert was (packedKeys, maxRec): only the new entry and the one after it change.
void noteLeafInsert(Node& leaf, int slot, int packedKeys, std::uint32_t maxRec, std::uint8_t fill);
// Page image of a node; false (and nothing usable) when its entries do not fit in a page.
bool encodeNode(const Node& node, std::uint8_t fill, std::uint8_t* page);
// Entries an interior node of this key length holds at most.
int interiorCapacity(int keyLength);

// Decodes a page image; a count, width or length that does not hold, or entries out of order,
// throws Error(Damaged) naming `path`.
void decodeNode(const std::uint8_t* page, std::uint32_t offset, int keyLength, std::uint8_t fill,
                const std::string& path, Node& out);

[[noreturn]] void damaged(const std::string& path, const std::string& what);

}  // namespace xbase::cdx
