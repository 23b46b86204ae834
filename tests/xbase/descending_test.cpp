// Descending tags in the standard form: keys stored ascending exactly as in an ascending tag,
// the descending flag in the tag header, the tag read backwards, so equal keys come most recent
// row first. A tag made byte by byte as other programs write it is read and kept in that form,
// and the independent reader lists our own descending tags in stored (ascending) order.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../support/Checkers.h"
#include "TableFixture.h"
#include "xbase/Paths.h"

namespace xbase {
namespace {

using test::column;
using test::text;

using Bytes = std::vector<std::uint8_t>;

void le16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void le32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void be32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

struct Entry {
    std::string key;  // blank-padded to the key length
    std::uint32_t recno;
};

// A compact leaf: entries of three bytes (16 bits of record number, 4 of shared bytes, 4 of
// trailing blanks dropped), the remaining key bytes stored from the end of the page down.
void leaf(Bytes& b, std::size_t at, int attr, std::uint32_t left, std::uint32_t right,
          const std::vector<Entry>& entries) {
    le16(b, at, attr);
    le16(b, at + 2, static_cast<std::uint32_t>(entries.size()));
    le32(b, at + 4, left);
    le32(b, at + 8, right);
    le32(b, at + 14, 0xFFFF);
    b[at + 18] = 0x0F;
    b[at + 19] = 0x0F;
    b[at + 20] = 16;
    b[at + 21] = 4;
    b[at + 22] = 4;
    b[at + 23] = 3;
    std::size_t keys = at + 512;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& k = entries[i].key;
        std::size_t trail = 0;
        while (trail < k.size() && k[k.size() - 1 - trail] == ' ') ++trail;
        const std::size_t stored = k.size() - trail;
        keys -= stored;
        std::memcpy(&b[keys], k.data(), stored);
        const std::uint32_t bits = entries[i].recno | (static_cast<std::uint32_t>(trail) << 20);
        for (int j = 0; j < 3; ++j)
            b[at + 24 + i * 3 + j] = static_cast<std::uint8_t>(bits >> (8 * j));
    }
    le16(b, at + 12, static_cast<std::uint32_t>(keys - (at + 24 + entries.size() * 3)));
}

void header(Bytes& b, std::size_t at, std::uint32_t root, int keyLength, std::uint8_t options,
            bool descending, const std::string& key) {
    le32(b, at, root);
    le32(b, at + 4, 0xFFFFFFFF);
    le16(b, at + 12, keyLength);
    b[at + 14] = options;
    b[at + 15] = 1;
    le16(b, at + 0x1F4, static_cast<std::uint32_t>(key.size() + 2));
    le16(b, at + 0x1F6, descending ? 1 : 0);
    le16(b, at + 0x1F8, static_cast<std::uint32_t>(key.size() + 1));
    le16(b, at + 0x1FA, 1);
    le16(b, at + 0x1FC, 0);
    le16(b, at + 0x1FE, static_cast<std::uint32_t>(key.size() + 1));
    std::memcpy(&b[at + 512], key.data(), key.size());
}

// NOME.CDX with one descending tag on NOME (6 characters) over the rows BETA, ALFA, GAMMA,
// BETA, ALFA, DELTA: an interior root over two leaves, keys ascending.
Bytes standardDescendingIndex() {
    Bytes b(1024 + 512 + 1024 + 3 * 512, 0);
    header(b, 0, 1024, 10, 0xE0, false, "");
    leaf(b, 1024, 3, 0xFFFFFFFF, 0xFFFFFFFF, {{"NOME1     ", 1536}});
    header(b, 1536, 2560, 6, 0x60, true, "NOME");
    // Root: the last entry of each leaf, record number and child page big-endian.
    le16(b, 2560, 1);
    le16(b, 2562, 2);
    le32(b, 2564, 0xFFFFFFFF);
    le32(b, 2568, 0xFFFFFFFF);
    std::memcpy(&b[2572], "BETA  ", 6);
    be32(b, 2578, 1);
    be32(b, 2582, 3072);
    std::memcpy(&b[2586], "GAMMA ", 6);
    be32(b, 2592, 3);
    be32(b, 2596, 3584);
    leaf(b, 3072, 2, 0xFFFFFFFF, 3584, {{"ALFA  ", 2}, {"ALFA  ", 5}, {"BETA  ", 1}});
    leaf(b, 3584, 2, 3072, 0xFFFFFFFF, {{"BETA  ", 4}, {"DELTA ", 6}, {"GAMMA ", 3}});
    return b;
}

std::string makeNames(const test::TempDir& dir) {
    const std::string path = dir.file("NOME.DBF");
    createDbf(path, {{"NOME", 'C', 6, 0}});
    auto t = test::openExclusive(path);
    for (const char* n : {"BETA", "ALFA", "GAMMA", "BETA", "ALFA", "DELTA"}) {
        t->append();
        t->setFieldBytes(0, n);
    }
    return path;
}

std::vector<std::uint32_t> recnos(Table& t) {
    std::vector<std::uint32_t> out;
    for (t.goTop(); !t.eof(); t.skip()) out.push_back(t.recno());
    return out;
}

// The entries of the tag as another reader sees them: the leaves in their stored order.
std::vector<std::string> stored(const std::string& cdx, const char* tag) {
    std::vector<std::string> lines;
    std::istringstream out(::test::runCommand(std::string(::test::kIndexDump) + " --type char '" +
                                              cdx + "' " + tag + " 2>/dev/null"));
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    return lines;
}

TEST(DescendingTag, TheStandardFormIsReadBackwardsAndKeptInIt) {
    test::TempDir dir;
    const std::string path = makeNames(dir);
    const std::string cdx = dir.file("NOME.CDX");
    {
        Bytes b = standardDescendingIndex();
        std::ofstream(cdx, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    {
        auto t = Table::open(path);
        ASSERT_EQ(t->tagCount(), 1);
        EXPECT_TRUE(t->tagInfo(1).descending);
        t->selectTag(1);
        // Keys from the greatest down; equal keys most recent row first.
        EXPECT_EQ(recnos(*t), (std::vector<std::uint32_t>{3, 6, 4, 1, 5, 2}));
        EXPECT_TRUE(t->seek("BETA"));
        EXPECT_EQ(t->recno(), 4u);
        EXPECT_FALSE(t->seek("C"));  // soft: the next key down
        EXPECT_EQ(t->recno(), 4u);
        EXPECT_TRUE(t->seek("ALFA"));
        EXPECT_EQ(t->recno(), 5u);
        t->skip();
        EXPECT_EQ(t->recno(), 2u);
        t->skip();
        EXPECT_TRUE(t->eof());
        t->goBottom();
        EXPECT_EQ(t->recno(), 2u);
        t->skip(-2);
        EXPECT_EQ(t->recno(), 1u);
        EXPECT_EQ(t->verifyIndex(), "");
        // A new row with an equal key comes first of them, and the tag stays ascending.
        t->append();
        t->setFieldBytes(0, "BETA");
        t->unlock();
        EXPECT_TRUE(t->seek("BETA"));
        EXPECT_EQ(t->recno(), 7u);
        EXPECT_EQ(recnos(*t), (std::vector<std::uint32_t>{3, 6, 7, 4, 1, 5, 2}));
        EXPECT_EQ(t->verifyIndex(), "");
    }
    if (!std::filesystem::exists(::test::kIndexDump)) GTEST_SKIP() << "index_dump non installato";
    EXPECT_EQ(stored(cdx, "NOME1"),
              (std::vector<std::string>{"ALFA 2", "ALFA 5", "BETA 1", "BETA 4", "BETA 7", "DELTA 6",
                                        "GAMMA 3"}));
}

TEST(DescendingTag, OursIsStoredAscendingForOtherReaders) {
    if (!std::filesystem::exists(::test::kIndexDump)) GTEST_SKIP() << "index_dump non installato";
    test::TempDir dir;
    const std::string path = makeNames(dir);
    auto t = test::openExclusive(path);
    t->addTag({"NOMED", "NOME", "", false, true});
    for (int i = 0; i < 300; ++i) {  // several leaves, changed in place after the build
        t->append();
        t->setFieldBytes(0, i % 3 ? "ZETA" : "BETA");
    }
    t->close();
    t = Table::open(path);
    t->selectTag(1);
    std::vector<std::string> expected;
    std::vector<std::uint32_t> order = recnos(*t);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        t->goTo(*it);
        expected.push_back(text(*t, "NOME") + " " + std::to_string(*it));
    }
    EXPECT_EQ(stored(t->indexPath(), "NOMED"), expected);
    // Our own reading: most recent first among equal keys.
    t->seek("BETA");
    EXPECT_EQ(t->recno(), 1 + 6 + 297u);
}

}  // namespace
}  // namespace xbase
