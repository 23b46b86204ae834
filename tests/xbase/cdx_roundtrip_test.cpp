// Round trips through the compound index: bulk build, insert, remove, navigation and seeks,
// descending and unique tags, binary keys, several tags and several opens of one file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "cdx_util.h"
#include "xbase/Error.h"

using namespace cdxtest;
using xbase::CdxCursor;
using xbase::CdxFile;
using xbase::CdxKeyBuffer;
using xbase::CdxKeyKind;

namespace {

// Numbers as the table stores them in a key: the IEEE double big-endian, sign bit set for
// positive values, every bit inverted for negative ones, so keys compare as bytes.
std::string numberKey(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    bits = v >= 0 ? bits | (std::uint64_t{1} << 63) : ~bits;
    std::string k(8, '\0');
    for (int i = 0; i < 8; ++i) k[i] = static_cast<char>(bits >> (56 - 8 * i));
    return k;
}

std::vector<Entry> names() {
    return {{"ROSSI", 1}, {"BIANCHI", 2}, {"VERDI", 3}, {"ROSSINI", 4}, {"ROSSI", 5}, {"NERI", 6}};
}

int addNames(CdxFile& f, const std::string& tag, bool descending, bool unique = false) {
    CdxKeyBuffer b(10, CdxKeyKind::Character);
    for (const Entry& e : names()) b.add(e.key, e.recno);
    return f.addTag(tag, "COGNOME", "", unique, descending, 10, CdxKeyKind::Character, b);
}

std::vector<Entry> padded(std::vector<Entry> v) {
    for (Entry& e : v) e.key = pad(e.key, 10);
    return v;
}

}  // namespace

TEST(CdxRoundTrip, BuildInsertRemoveReopen) {
    TempDir d;
    CdxFile f;
    f.create(d.file("T.CDX"));
    CdxKeyBuffer b(10, CdxKeyKind::Character);
    for (std::uint32_t r = 1; r <= 5000; ++r) b.add("K" + std::to_string((r * 7919) % 5000), r);
    EXPECT_EQ(f.addTag("CODICE", "CODICE", "", false, false, 10, CdxKeyKind::Character, b), 1);
    auto all = walk(f, 1);
    ASSERT_EQ(all.size(), 5000u);
    for (std::size_t i = 1; i < all.size(); ++i) ASSERT_LT(all[i - 1].key, all[i].key);
    EXPECT_EQ(walkBack(f, 1), all);
    f.verify();
    f.close();
    f.open(d.file("T.CDX"), true);
    EXPECT_EQ(walk(f, 1), all);
    for (std::uint32_t r = 5001; r <= 8000; ++r)
        ASSERT_TRUE(f.insert(1, "A" + std::to_string(r), r));
    f.verify();
    for (std::uint32_t r = 1; r <= 5000; ++r)
        ASSERT_TRUE(f.remove(1, pad("K" + std::to_string((r * 7919) % 5000), 10), r)) << r;
    EXPECT_FALSE(f.remove(1, "A5001", 9999));
    f.verify();
    EXPECT_EQ(walk(f, 1).size(), 3000u);
    f.close();
    f.open(d.file("T.CDX"), false);
    f.verify();
    EXPECT_EQ(walk(f, 1).size(), 3000u);
}

TEST(CdxRoundTrip, TagsNumberedInCreationOrderWithTheirHeaders) {
    TempDir d;
    CdxFile f;
    f.create(d.file("T.CDX"));
    CdxKeyBuffer empty(8, CdxKeyKind::Binary);
    // Created out of name order: numbering follows creation, not the sorted directory.
    addNames(f, "VORKEL002", false);
    f.addTag("ALIQUO3", "DATA", "", false, true, 8, CdxKeyKind::Binary, empty);
    addNames(f, "CODART1", false, true);
    f.addTag("DESART2", "Left(DESART,10)+DTOS(DATA)", "IMPORTO > 0", false, false, 10,
             CdxKeyKind::Character, CdxKeyBuffer(10, CdxKeyKind::Character));
    f.close();
    f.open(d.file("T.CDX"), false);
    ASSERT_EQ(f.tagCount(), 4);
    struct Want {
        const char* name;
        const char* key;
        const char* cond;
        bool unique, descending;
        int length;
    } want[] = {{"VORKEL002", "COGNOME", "", false, false, 10},
                {"ALIQUO3", "DATA", "", false, true, 8},
                {"CODART1", "COGNOME", "", true, false, 10},
                {"DESART2", "Left(DESART,10)+DTOS(DATA)", "IMPORTO > 0", false, false, 10}};
    for (int n = 1; n <= 4; ++n) {
        const auto& i = f.tagInfo(n);
        const Want& w = want[n - 1];
        EXPECT_EQ(i.name, w.name);
        EXPECT_EQ(i.keyExpr, w.key);
        EXPECT_EQ(i.forExpr, w.cond);
        EXPECT_EQ(i.unique, w.unique);
        EXPECT_EQ(i.descending, w.descending);
        EXPECT_EQ(i.keyLength, w.length);
        EXPECT_EQ(f.tagNumber(w.name), n);
    }
    EXPECT_EQ(f.tagNumber("desart2"), 4);
    EXPECT_EQ(f.tagNumber("NESSUNO"), 0);
    EXPECT_THROW(f.tagInfo(5), xbase::Error);
    EXPECT_EQ(walk(f, 2).size(), 0u);
    f.verify();
}

TEST(CdxRoundTrip, AddTagRefusesBadDefinitions) {
    TempDir d;
    CdxFile f;
    f.create(d.file("T.CDX"));
    addNames(f, "NOMI", false);
    CdxKeyBuffer b10(10, CdxKeyKind::Character);
    auto add = [&](const std::string& name, const std::string& expr, int len) {
        f.addTag(name, expr, "", false, false, len, CdxKeyKind::Character, b10);
    };
    EXPECT_THROW(add("NOMI", "X", 10), xbase::Error);         // already there
    EXPECT_THROW(add("nomi", "X", 10), xbase::Error);         // letter case does not matter
    EXPECT_THROW(add("TROPPOLUNGO", "X", 10), xbase::Error);  // more than 10 characters
    EXPECT_THROW(add("", "X", 10), xbase::Error);
    EXPECT_THROW(add("ALTRO", "X", 9), xbase::Error);  // buffer of another length
    EXPECT_THROW(add("ALTRO", std::string(600, 'X'), 10), xbase::Error);
    EXPECT_THROW(CdxKeyBuffer(241, CdxKeyKind::Character), xbase::Error);
    EXPECT_THROW(CdxKeyBuffer(0, CdxKeyKind::Character), xbase::Error);
    EXPECT_EQ(f.tagCount(), 1);
    f.verify();
}

TEST(CdxRoundTrip, EqualKeysInRecordOrderAndDescendingReversesAll) {
    TempDir d;
    CdxFile f;
    f.create(d.file("T.CDX"));
    addNames(f, "ASC", false);
    addNames(f, "DESC", true);
    std::vector<Entry> asc = padded(
        {{"BIANCHI", 2}, {"NERI", 6}, {"ROSSI", 1}, {"ROSSI", 5}, {"ROSSINI", 4}, {"VERDI", 3}});
    std::vector<Entry> desc(asc.rbegin(), asc.rend());
    EXPECT_EQ(walk(f, 1), asc);
    EXPECT_EQ(walk(f, 2), desc);
    EXPECT_EQ(walkBack(f, 2), desc);
    // Inserted entries land in the same orders.
    ASSERT_TRUE(f.insert(1, "ROSSI", 3));
    ASSERT_TRUE(f.insert(2, "ROSSI", 3));
    EXPECT_FALSE(f.insert(2, "ROSSI", 3));  // that very entry is there already
    asc.insert(asc.begin() + 3, {pad("ROSSI", 10), 3});
    desc.assign(asc.rbegin(), asc.rend());
    EXPECT_EQ(walk(f, 1), asc);
    EXPECT_EQ(walk(f, 2), desc);
    f.verify();
}

TEST(CdxRoundTrip, SeekIsSoftAndMatchesPrefixes) {
    TempDir d;
    CdxFile f;
    f.create(d.file("T.CDX"));
    addNames(f, "ASC", false);
    addNames(f, "DESC", true);
    using S = CdxCursor::Seek;
    struct Case {
        int tag;
        const char* key;
        bool soft;
        S result;
        const char* lands;  // key of the entry reached, "" when at end
        std::uint32_t recno;
    } cases[] = {
        {1, "ROS", true, S::Found, "ROSSI", 1},
        {1, "ROSSIN", true, S::Found, "ROSSINI", 4},
        {1, "ROSSI     ", true, S::Found, "ROSSI", 1},  // full width: exact key
        {1, "ROSSIX", true, S::Greater, "VERDI", 3},
        {1, "ROSSIX", false, S::End, "", 0},
        {1, "A", true, S::Greater, "BIANCHI", 2},
        {1, "ZETA", true, S::End, "", 0},
        {1, "", true, S::Found, "BIANCHI", 2},
        {1, "ROSSINI   EXTRA", true, S::Found, "ROSSINI", 4},  // cut to the key width
        // Descending: first in its own order, "greater" means the next one down.
        {2, "ROS", true, S::Found, "ROSSINI", 4},
        {2, "ROSSI     ", true, S::Found, "ROSSI", 5},
        {2, "ROSSIX", true, S::Greater, "ROSSINI", 4},
        {2, "ZETA", true, S::Greater, "VERDI", 3},
        {2, "A", true, S::End, "", 0},
    };
    for (const Case& c : cases) {
        CdxCursor cur = f.cursor(c.tag);
        EXPECT_EQ(cur.seek(c.key, c.soft), c.result) << c.tag << " " << c.key;
        EXPECT_EQ(std::string(cur.key()), *c.lands ? pad(c.lands, 10) : "") << c.key;
        EXPECT_EQ(cur.recno(), c.recno) << c.key;
        EXPECT_EQ(cur.atEnd(), *c.lands == 0) << c.key;
    }
}

TEST(CdxRoundTrip, CursorMovesAtTheEnds) {
    TempDir d;
    CdxFile f;
    f.create(d.file("T.CDX"));
    addNames(f, "ASC", false);
    CdxCursor c = f.cursor(1);
    EXPECT_TRUE(c.next());  // unpositioned: first
    EXPECT_EQ(c.recno(), 2u);
    EXPECT_FALSE(c.prev());
    EXPECT_TRUE(c.atBegin());
    EXPECT_EQ(c.recno(), 0u);
    EXPECT_TRUE(c.next());  // from before the beginning: first again
    EXPECT_EQ(c.recno(), 2u);
    ASSERT_TRUE(c.last());
    EXPECT_EQ(c.recno(), 3u);
    EXPECT_FALSE(c.next());
    EXPECT_TRUE(c.atEnd());
    EXPECT_FALSE(c.next());
    EXPECT_TRUE(c.prev());  // from past the end: last
    EXPECT_EQ(c.recno(), 3u);
    EXPECT_TRUE(c.goTo("ROSSI", 5));
    EXPECT_TRUE(c.next());
    EXPECT_EQ(c.recno(), 4u);
    EXPECT_FALSE(c.goTo("ROSSI", 7));  // not there: lands on what follows
    EXPECT_EQ(c.recno(), 4u);
    EXPECT_FALSE(c.goTo("ZZZ", 1));
    EXPECT_TRUE(c.atEnd());
    CdxCursor none = f.cursor(9);
    EXPECT_THROW(none.first(), xbase::Error);
}

TEST(CdxRoundTrip, UniqueTagKeepsTheFirstRowOfEachKey) {
    TempDir d;
    CdxFile f;
    f.create(d.file("T.CDX"));
    addNames(f, "UNICO", false, true);
    addNames(f, "UNICOD", true, true);
    auto asc = padded({{"BIANCHI", 2}, {"NERI", 6}, {"ROSSI", 1}, {"ROSSINI", 4}, {"VERDI", 3}});
    EXPECT_EQ(walk(f, 1), asc);
    EXPECT_EQ(walk(f, 2), std::vector<Entry>(asc.rbegin(), asc.rend()));
    for (int tag : {1, 2}) {
        EXPECT_FALSE(f.insert(tag, "ROSSI", 9));
        EXPECT_TRUE(f.insert(tag, "GIALLI", 9));
        EXPECT_TRUE(f.remove(tag, "ROSSI", 1));
        EXPECT_TRUE(f.insert(tag, "ROSSI", 5));
    }
    asc = padded(
        {{"BIANCHI", 2}, {"GIALLI", 9}, {"NERI", 6}, {"ROSSI", 5}, {"ROSSINI", 4}, {"VERDI", 3}});
    EXPECT_EQ(walk(f, 1), asc);
    EXPECT_EQ(walk(f, 2), std::vector<Entry>(asc.rbegin(), asc.rend()));
    f.verify();
}

TEST(CdxRoundTrip, BinaryKeysKeepTheirTrailingZeros) {
    TempDir d;
    const std::vector<double> values = {0, 1, 2, -1, -2.5, 100.5, 1e9, -1e-3, 2451545, 2460000};
    CdxFile f;
    f.create(d.file("T.CDX"));
    CdxKeyBuffer b(8, CdxKeyKind::Binary);
    for (std::size_t i = 0; i < values.size(); ++i)
        b.add(numberKey(values[i]), static_cast<std::uint32_t>(i + 1));
    f.addTag("IMPORTO", "IMPORTO", "", false, false, 8, CdxKeyKind::Binary, b);
    f.close();
    f.open(d.file("T.CDX"), true);
    f.setKeyKind(1, CdxKeyKind::Binary);
    EXPECT_EQ(f.keyKind(1), CdxKeyKind::Binary);
    ASSERT_TRUE(f.insert(1, numberKey(3), 11));
    auto sorted = values;
    sorted.push_back(3);
    std::sort(sorted.begin(), sorted.end());
    auto got = walk(f, 1);
    ASSERT_EQ(got.size(), sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(got[i].key, numberKey(sorted[i]));
    CdxCursor c = f.cursor(1);
    EXPECT_EQ(c.seek(numberKey(100.5)), CdxCursor::Seek::Found);
    EXPECT_EQ(c.recno(), 6u);
    EXPECT_EQ(c.seek(numberKey(50)), CdxCursor::Seek::Greater);
    EXPECT_EQ(c.recno(), 6u);
    f.verify();
}

TEST(CdxRoundTrip, CursorFollowsChangesUnderIt) {
    TempDir d;
    CdxFile f;
    f.create(d.file("T.CDX"));
    CdxKeyBuffer b(6, CdxKeyKind::Character);
    for (std::uint32_t r = 1; r <= 3000; ++r) b.add("K" + std::to_string(10000 + r), r);
    f.addTag("K", "K", "", false, false, 6, CdxKeyKind::Character, b);
    CdxCursor c = f.cursor(1);
    ASSERT_EQ(c.seek("K11500"), CdxCursor::Seek::Found);
    // The entry under the cursor goes away: next and prev reach its neighbours.
    ASSERT_TRUE(f.remove(1, "K11500", 1500));
    CdxCursor c2 = c;
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.recno(), 1501u);
    ASSERT_TRUE(c2.prev());
    EXPECT_EQ(c2.recno(), 1499u);
    // Many inserts split the leaf under the cursor; it still walks on in order.
    for (std::uint32_t r = 4000; r < 4400; ++r) ASSERT_TRUE(f.insert(1, "K11501", r));
    std::uint32_t expect[] = {4000, 4001, 4002};
    for (std::uint32_t r : expect) {
        ASSERT_TRUE(c.next());
        EXPECT_EQ(c.recno(), r);
    }
    // Everything after the cursor removed: the next step ends.
    for (bool ok = c2.seek("K11501") == CdxCursor::Seek::Found; ok && c2.onEntry();) {
        std::string k(c2.key());
        std::uint32_t r = c2.recno();
        ok = c2.next();
        ASSERT_TRUE(f.remove(1, k, r));
    }
    EXPECT_FALSE(c.next());
    EXPECT_TRUE(c.atEnd());
    EXPECT_TRUE(c.prev());
    EXPECT_EQ(c.recno(), 1499u);
    f.verify();
}

TEST(CdxRoundTrip, LongKeysSplitAndEmptyDownToNothing) {
    // 240-byte keys leave one entry per leaf and two per interior page: the deepest trees.
    for (int keyLength : {1, 240}) {
        TempDir d;
        CdxFile f;
        f.create(d.file("T.CDX"));
        f.addTag("T", "X", "", false, false, keyLength, CdxKeyKind::Character,
                 CdxKeyBuffer(keyLength, CdxKeyKind::Character));
        std::vector<Entry> model;
        for (std::uint32_t r = 1; r <= 400; ++r) {
            std::string k(static_cast<std::size_t>(keyLength), ' ');
            for (std::size_t i = 0; i < k.size(); ++i)
                k[i] = static_cast<char>('A' + (r * 31 + i * 7) % 26);
            ASSERT_TRUE(f.insert(1, k, r));
            model.push_back({k, r});
        }
        std::sort(model.begin(), model.end(), [](const Entry& a, const Entry& b) {
            return a.key != b.key ? a.key < b.key : a.recno < b.recno;
        });
        f.verify();
        EXPECT_EQ(walk(f, 1), model);
        f.close();
        f.open(d.file("T.CDX"), true);
        EXPECT_EQ(walkBack(f, 1), model);
        for (std::size_t i = 0; i < model.size(); i += 2)
            ASSERT_TRUE(f.remove(1, model[i].key, model[i].recno));
        f.verify();
        for (std::size_t i = 1; i < model.size(); i += 2)
            ASSERT_TRUE(f.remove(1, model[i].key, model[i].recno));
        f.verify();
        EXPECT_TRUE(walk(f, 1).empty());
        CdxCursor c = f.cursor(1);
        EXPECT_FALSE(c.first());
        EXPECT_FALSE(c.last());
        EXPECT_EQ(c.seek(""), CdxCursor::Seek::End);
        // The emptied pages are used again.
        f.flush();
        auto size = std::filesystem::file_size(d.file("T.CDX"));
        for (const Entry& e : model) ASSERT_TRUE(f.insert(1, e.key, e.recno));
        f.close();
        EXPECT_LE(std::filesystem::file_size(d.file("T.CDX")), size + 2048) << keyLength;
        f.open(d.file("T.CDX"), false);
        f.verify();
        EXPECT_EQ(walk(f, 1), model);
    }
}

TEST(CdxRoundTrip, ManyTagsSpillTheDirectoryOverSeveralPages) {
    TempDir d;
    CdxFile f;
    f.create(d.file("T.CDX"));
    for (int i = 1; i <= 120; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "TAG%03d", (i * 37) % 121);
        CdxKeyBuffer b(4, CdxKeyKind::Character);
        b.add(std::to_string(i), static_cast<std::uint32_t>(i));
        ASSERT_EQ(f.addTag(name, "X", "", false, false, 4, CdxKeyKind::Character, b), i);
    }
    f.close();
    f.open(d.file("T.CDX"), false);
    f.verify();
    ASSERT_EQ(f.tagCount(), 120);
    for (int i = 1; i <= 120; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "TAG%03d", (i * 37) % 121);
        EXPECT_EQ(f.tagInfo(i).name, name);
        std::vector<Entry> want{{pad(std::to_string(i), 4), static_cast<std::uint32_t>(i)}};
        EXPECT_EQ(walk(f, i), want);
    }
}

TEST(CdxRoundTrip, TwoOpensSeeEachOthersWritesAfterRevalidate) {
    TempDir d;
    CdxFile a, b;
    a.create(d.file("T.CDX"));
    addNames(a, "NOMI", false);
    b.open(d.file("T.CDX"), true);
    CdxCursor cb = b.cursor(1);
    ASSERT_EQ(cb.seek("ROSSI"), CdxCursor::Seek::Found);
    std::uint32_t before = b.version();
    b.revalidate();  // nothing changed: cache kept
    EXPECT_EQ(b.version(), before);
    for (std::uint32_t r = 100; r < 600; ++r) ASSERT_TRUE(a.insert(1, "ROSSI", r));
    ASSERT_TRUE(a.remove(1, "ROSSI", 5));
    a.flush();
    EXPECT_NE(a.version(), before);
    b.revalidate();
    EXPECT_EQ(b.version(), a.version());
    EXPECT_EQ(walk(b, 1), walk(a, 1));
    ASSERT_TRUE(cb.next());  // ROSSI/5 is gone on disk: the cursor finds its way
    EXPECT_EQ(cb.recno(), 100u);
    // And back the other way.
    ASSERT_TRUE(b.insert(1, "AAA", 700));
    b.flush();
    a.revalidate();
    CdxCursor ca = a.cursor(1);
    ASSERT_TRUE(ca.first());
    EXPECT_EQ(ca.recno(), 700u);
    a.verify();
}

TEST(CdxRoundTrip, ReadOnlyOpenRefusesWrites) {
    TempDir d;
    {
        CdxFile f;
        f.create(d.file("T.CDX"));
        addNames(f, "NOMI", false);
    }
    CdxFile f;
    f.open(d.file("T.CDX"), false);
    EXPECT_FALSE(f.writable());
    EXPECT_THROW(f.insert(1, "X", 1), xbase::Error);
    EXPECT_THROW(f.remove(1, "ROSSI", 1), xbase::Error);
    EXPECT_EQ(walk(f, 1).size(), 6u);
}

// A build packs its leaves full: every leaf but the last has no room for one more entry. The
// entries come in any order, with long shared beginnings (sorted a word at a time) and equal
// keys (by record number).
TEST(CdxRoundTrip, ABuildPacksItsLeavesFull) {
    TempDir d;
    const std::string path = d.file("T.CDX");
    const int keyLength = 30;
    std::vector<Entry> all;
    for (std::uint32_t r = 1; r <= 20000; ++r) {
        std::uint32_t v = (r * 7919u) % 4001u;
        all.push_back({pad("STESSO INIZIO LUNGO " + std::to_string(v), keyLength), r});
    }
    CdxKeyBuffer b(keyLength, CdxKeyKind::Character);
    for (std::size_t i = all.size(); i-- > 0;) b.add(all[i].key, all[i].recno);
    {
        CdxFile f;
        f.create(path);
        f.addTag("T", "T", "", false, false, keyLength, CdxKeyKind::Character, b);
        std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& e) {
            return a.key != e.key ? a.key < e.key : a.recno < e.recno;
        });
        EXPECT_EQ(walk(f, 1), all);
        f.verify();
    }
    std::vector<std::uint8_t> bytes(std::filesystem::file_size(path));
    FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), in), bytes.size());
    std::fclose(in);
    int leaves = 0;
    for (std::size_t page = 2048; page + 512 <= bytes.size(); page += 512) {
        const std::uint8_t* p = &bytes[page];
        const std::uint32_t right =
            p[8] | (p[9] << 8) | (p[10] << 16) | (std::uint32_t(p[11]) << 24);
        if ((p[0] & 2) == 0 || right == 0xFFFFFFFF) continue;  // not a leaf, or the last one
        ++leaves;
        const int free = p[12] | (p[13] << 8), entryBytes = p[23];
        EXPECT_LT(free, entryBytes + keyLength) << "foglia a " << page;
    }
    EXPECT_GT(leaves, 100);
}

// A walk through a tag far larger than the pages kept decoded lets the pages behind it go and
// reads them again when it turns back; changes not written yet stay through it.
TEST(CdxRoundTrip, AWalkThroughALargeTagKeepsItsUnwrittenChanges) {
    TempDir d;
    CdxFile f;
    f.create(d.file("T.CDX"));
    CdxKeyBuffer b(10, CdxKeyKind::Character);
    for (std::uint32_t r = 1; r <= 120000; ++r) b.add("K" + std::to_string(1000000 + r), r);
    f.addTag("CODICE", "CODICE", "", false, false, 10, CdxKeyKind::Character, b);
    f.close();
    f.open(d.file("T.CDX"), true);
    for (std::uint32_t r = 120001; r <= 120300; ++r)
        ASSERT_TRUE(f.insert(1, "K" + std::to_string(1000000 + (r % 97) * 1200), r));
    const std::vector<Entry> forward = walk(f, 1);
    ASSERT_EQ(forward.size(), 120300u);
    for (std::size_t i = 1; i < forward.size(); ++i) ASSERT_LE(forward[i - 1].key, forward[i].key);
    std::vector<Entry> backward;
    CdxCursor c = f.cursor(1);
    for (bool ok = c.last(); ok; ok = c.prev())
        backward.push_back({std::string(c.key()), c.recno()});
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward);
    f.flush();
    f.close();
    f.open(d.file("T.CDX"), false);
    f.verify();
    EXPECT_EQ(walk(f, 1), forward);
}
