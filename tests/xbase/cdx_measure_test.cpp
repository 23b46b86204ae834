// The size of a leaf is remembered between inserts and updated from the entries next to the
// new one. It must always equal a fresh measure of the whole leaf, and the page written must
// hold exactly that many bytes: a smaller figure would let a leaf overflow its page, a larger
// one would split leaves that still had room.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "xbase/CdxFormat.h"

using namespace xbase::cdx;

namespace {

struct Case {
    const char* name;
    int keyLength;
    std::uint8_t fill;
    std::string alphabet;  // few bytes, the fill among them: shared prefixes and trailing fill
    std::uint32_t maxRecno;
};

std::uint32_t freshMeasure(const Node& leaf, std::uint8_t fill) {
    Node copy = leaf;
    copy.packedKeys = -1;
    return leafBytes(copy, 0, copy.count(), fill);
}

}  // namespace

TEST(CdxMeasure, RememberedLeafSizeMatchesAFreshMeasureAfterEveryInsert) {
    const Case cases[] = {
        {"character", 12, ' ', "AB Z", 5000},
        {"binary", 8, 0, std::string("\x00\x01\x80\xff", 4), 70000},
        {"one byte", 1, ' ', "A ", 300},
        {"long key", 120, ' ', "XY ", 1u << 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& alphabet = c.alphabet;
        std::mt19937 rng(7);
        Node leaf;
        leaf.attr = kAttrLeaf;
        leaf.keyLength = c.keyLength;
        ASSERT_EQ(leafBytes(leaf, 0, 0, c.fill), kLeafHeader);  // empty: measure remembered
        std::vector<std::uint8_t> key(static_cast<std::size_t>(c.keyLength));
        for (int step = 0; step < 400; ++step) {
            int used = std::uniform_int_distribution<int>(0, c.keyLength)(rng);
            for (int i = 0; i < c.keyLength; ++i)
                key[static_cast<std::size_t>(i)] =
                    i < used ? static_cast<std::uint8_t>(alphabet[rng() % alphabet.size()])
                             : c.fill;
            std::uint32_t recno = 1 + rng() % c.maxRecno;
            // Anywhere in the leaf: first, last and between (order does not matter here).
            int slot = std::uniform_int_distribution<int>(0, leaf.count())(rng);
            const int packed = leaf.packedKeys;
            const std::uint32_t maxRec = leaf.packedMaxRec;
            leaf.insertAt(slot, key.data(), recno, 0);
            noteLeafInsert(leaf, slot, packed, maxRec, c.fill);
            ASSERT_GE(leaf.packedKeys, 0) << "step " << step;
            const std::uint32_t fresh = freshMeasure(leaf, c.fill);
            ASSERT_EQ(leafBytes(leaf, 0, leaf.count(), c.fill), fresh) << "step " << step;
            if (fresh <= kPageSize) {
                std::uint8_t page[kPageSize];
                ASSERT_TRUE(encodeNode(leaf, c.fill, page)) << "step " << step;
                // The free space the page records is what the measure left over.
                EXPECT_EQ(getLE16(page + 12), kPageSize - fresh) << "step " << step;
            } else {
                // Full: start again with a leaf of the last few entries, as a split would.
                Node right;
                right.attr = kAttrLeaf;
                right.keyLength = c.keyLength;
                leaf.moveTailTo(leaf.count() - 3, right);
                leaf = right;
                ASSERT_EQ(leafBytes(leaf, 0, leaf.count(), c.fill), freshMeasure(leaf, c.fill));
            }
        }
    }
}

namespace {

// A leaf page of 4-byte keys written by hand: record numbers in 8 bits, 3 bits each for the
// shared and the trailing counts, two bytes per entry.
std::vector<std::uint8_t> handPackedLeaf(const std::vector<std::array<int, 3>>& entries,
                                         const std::string& keyBytes) {
    std::vector<std::uint8_t> page(kPageSize, 0);
    putLE16(page.data(), kAttrLeaf | kAttrRoot);
    putLE16(page.data() + 2, static_cast<std::uint32_t>(entries.size()));
    putLE32(page.data() + 4, kNoPage);
    putLE32(page.data() + 8, kNoPage);
    page[20] = 8;
    page[21] = 3;
    page[22] = 3;
    page[23] = 2;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [recno, dup, trail] = entries[i];
        putLE16(page.data() + kLeafHeader + 2 * i,
                static_cast<std::uint32_t>(recno | (dup << 8) | (trail << 11)));
    }
    std::memcpy(page.data() + kPageSize - keyBytes.size(), keyBytes.data(), keyBytes.size());
    putLE16(page.data() + 12, static_cast<std::uint32_t>(kPageSize - kLeafHeader -
                                                         2 * entries.size() - keyBytes.size()));
    return page;
}

}  // namespace

TEST(CdxMeasure, ReadLeafRemembersItsSizeOnlyWhenPackedAsWeWouldPackIt) {
    // Keys "AB  ", "ABC ", "ABD ". Stored bytes run from the end of the page backwards.
    struct Page {
        const char* name;
        std::vector<std::array<int, 3>> entries;  // record number, shared, trailing
        std::string keyBytes;
        bool ours;
    };
    const Page pages[] = {
        {"packed as ours", {{1, 0, 2}, {2, 2, 1}, {3, 2, 1}}, "DCAB", true},
        {"trailing blank kept", {{1, 0, 1}, {2, 2, 1}, {3, 2, 1}}, "DCAB ", false},
        {"fewer bytes shared", {{1, 0, 2}, {2, 1, 1}, {3, 2, 1}}, "DBCAB", false},
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.name);
        const auto image = handPackedLeaf(p.entries, p.keyBytes);
        Node leaf;
        decodeNode(image.data(), 1024, 4, ' ', "T.CDX", leaf);
        ASSERT_EQ(leaf.count(), 3);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(leaf.key(1)), 4), "ABC ");
        EXPECT_EQ(leaf.packedKeys >= 0, p.ours);
        EXPECT_EQ(leafBytes(leaf, 0, 3, ' '), freshMeasure(leaf, ' '));
        // And the measure of the page as written again is what the leaf remembers.
        std::uint8_t again[kPageSize];
        ASSERT_TRUE(encodeNode(leaf, ' ', again));
        Node reread;
        decodeNode(again, 1024, 4, ' ', "T.CDX", reread);
        EXPECT_EQ(reread.packedKeys, leaf.packedKeys);
        EXPECT_EQ(leafBytes(reread, 0, 3, ' '), freshMeasure(leaf, ' '));
    }
}
