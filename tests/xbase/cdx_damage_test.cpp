// Damaged index files give xbase::Error(Damaged) naming the file, never a crash or a hang.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "cdx_util.h"
#include "xbase/Error.h"

using namespace cdxtest;
using xbase::CdxFile;
using xbase::CdxKeyBuffer;
using xbase::CdxKeyKind;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readAll(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::uint32_t le32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
void putLe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void putBe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

constexpr int kKey = 10;

// Where things are in the good file.
struct Layout {
    std::uint32_t tagHeader, root, firstLeaf, secondLeaf;
};

Layout layoutOf(const Bytes& b) {
    Layout l{};
    std::uint32_t dirRoot = le32(b, 0);
    // The single directory entry: its record number is the tag header offset.
    std::uint32_t bytes = b[dirRoot + 23], recBits = b[dirRoot + 20];
    std::uint64_t e = 0;
    for (std::uint32_t i = 0; i < bytes; ++i)
        e |= static_cast<std::uint64_t>(b[dirRoot + 24 + i]) << (8 * i);
    l.tagHeader = static_cast<std::uint32_t>(e & ((std::uint64_t{1} << recBits) - 1));
    l.root = le32(b, l.tagHeader);
    std::uint32_t page = l.root;
    while ((b[page] & 2) == 0) {
        std::size_t child = page + 12 + kKey + 4;
        page = (b[child] << 24) | (b[child + 1] << 16) | (b[child + 2] << 8) | b[child + 3];
    }
    l.firstLeaf = page;
    l.secondLeaf = le32(b, page + 8);
    return l;
}

// Opens the file and uses everything in it: both walks, seeks, the structural check.
void useAll(const std::string& path, bool writable) {
    CdxFile f;
    f.open(path, writable);
    for (int n = 1; n <= f.tagCount(); ++n) {
        walk(f, n);
        walkBack(f, n);
        xbase::CdxCursor c = f.cursor(n);
        c.seek("K1");
        c.seek("K2999");
        if (writable)
            for (std::uint32_t r = 1; r <= 2000; ++r)
                f.insert(n, "N" + std::to_string(r), 5000 + r);
    }
    f.verify();
    f.close();
}

}  // namespace

TEST(CdxDamage, EveryKindOfDamageIsReportedNamingTheFile) {
    TempDir d;
    const std::string good = d.file("GOOD.CDX");
    {
        CdxFile f;
        f.create(good);
        CdxKeyBuffer b(kKey, CdxKeyKind::Character);
        for (std::uint32_t r = 1; r <= 3000; ++r) b.add("K" + std::to_string(r), r);
        f.addTag("T", "T", "", false, false, kKey, CdxKeyKind::Character, b);
        // Some pages on the free list.
        for (std::uint32_t r = 1; r <= 600; ++r) f.remove(1, "K" + std::to_string(r), r);
    }
    ASSERT_NO_THROW(useAll(good, false));
    const Bytes original = readAll(good);
    const Layout l = layoutOf(original);
    ASSERT_NE(l.secondLeaf, 0xFFFFFFFFu);
    ASSERT_NE(le32(original, 4), 0xFFFFFFFFu);  // free list present

    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        bool writable = false;
    } cases[] = {
        {"file troncato", [](Bytes& b) { b.resize(700); }},
        {"ultima pagina a metà", [](Bytes& b) { b.resize(b.size() - 300); }},
        {"radice dell'elenco non allineata", [](Bytes& b) { putLe32(b, 0, 0x12345); }},
        {"radice dell'elenco oltre la fine", [](Bytes& b) { putLe32(b, 0, 1u << 30); }},
        {"elenco con chiave di 11", [](Bytes& b) { b[12] = 11; }},
        {"intestazione d'indice fuori file", [&](Bytes& b) { b.resize(l.tagHeader + 600); }},
        {"chiave di lunghezza 0",
         [&](Bytes& b) {
             b[l.tagHeader + 12] = 0;
             b[l.tagHeader + 13] = 0;
         }},
        {"chiave di lunghezza 241", [&](Bytes& b) { b[l.tagHeader + 12] = 241; }},
        {"radice sull'intestazione", [&](Bytes& b) { putLe32(b, l.tagHeader, 0); }},
        {"radice dentro l'intestazione", [&](Bytes& b) { putLe32(b, l.tagHeader, l.tagHeader); }},
        {"figlio oltre la fine", [&](Bytes& b) { putBe32(b, l.root + 12 + kKey + 4, 0x7FFF0000); }},
        {"figlio che è la radice", [&](Bytes& b) { putBe32(b, l.root + 12 + kKey + 4, l.root); }},
        {"foglia che rimanda a sé", [&](Bytes& b) { putLe32(b, l.firstLeaf + 8, l.firstLeaf); }},
        {"giro tra due foglie", [&](Bytes& b) { putLe32(b, l.secondLeaf + 8, l.firstLeaf); }},
        {"giro all'indietro", [&](Bytes& b) { putLe32(b, l.secondLeaf + 4, l.secondLeaf); }},
        {"troppe chiavi in foglia",
         [&](Bytes& b) {
             b[l.firstLeaf + 2] = 0xFF;
             b[l.firstLeaf + 3] = 0xFF;
         }},
        {"bit del record nulli", [&](Bytes& b) { b[l.firstLeaf + 20] = 0; }},
        {"byte per voce nulli", [&](Bytes& b) { b[l.firstLeaf + 23] = 0; }},
        {"voce illeggibile", [&](Bytes& b) { std::memset(&b[l.firstLeaf + 24], 0xFF, 3); }},
        {"chiavi fuori ordine",
         [&](Bytes& b) {
             std::swap(b[l.firstLeaf + 511], b[l.firstLeaf + 500]);
             b[l.firstLeaf + 511] = 'Z';
         }},
        {"nodo interno vuoto",
         [&](Bytes& b) {
             b[l.root + 2] = 0;
             b[l.root + 3] = 0;
         }},
        {"tipo di pagina ignoto", [&](Bytes& b) { b[l.firstLeaf] = 9; }},
        {"ordinamento GENERAL",
         [&](Bytes& b) { std::memcpy(&b[l.tagHeader + 0x1E8], "GENERAL", 7); }},
        {"pagine libere su pagine vive", [&](Bytes& b) { putLe32(b, 4, l.firstLeaf); }, true},
        {"pagine libere oltre la fine", [&](Bytes& b) { putLe32(b, 4, 0x7000000); }, true},
    };
    const std::string bad = d.file("BAD.CDX");
    for (const Case& c : cases) {
        Bytes b = original;
        c.damage(b);
        writeAll(bad, b);
        try {
            useAll(bad, c.writable);
            ADD_FAILURE() << "non rilevato: " << c.what;
        } catch (const xbase::Error& e) {
            EXPECT_EQ(e.kind(), xbase::Error::Kind::Damaged) << c.what << ": " << e.what();
            EXPECT_EQ(e.file(), bad) << c.what;
            EXPECT_NE(std::string(e.what()).find("BAD.CDX"), std::string::npos) << c.what;
        }
    }
}

TEST(CdxDamage, ForeignCollationAsksForARebuild) {
    TempDir d;
    const std::string path = d.file("T.CDX");
    {
        CdxFile f;
        f.create(path);
        f.addTag("T", "T", "", false, false, kKey, CdxKeyKind::Character,
                 CdxKeyBuffer(kKey, CdxKeyKind::Character));
    }
    Bytes b = readAll(path);
    const std::uint32_t tagHeader = layoutOf(b).tagHeader;
    // The machine collation named in the header is ours.
    std::memcpy(&b[tagHeader + 0x1E8], "MACHINE", 7);
    writeAll(path, b);
    CdxFile f;
    EXPECT_NO_THROW(f.open(path, false));
    f.close();
    std::memcpy(&b[tagHeader + 0x1E8], "SPANISH", 7);
    writeAll(path, b);
    try {
        f.open(path, false);
        ADD_FAILURE() << "ordinamento non rilevato";
    } catch (const xbase::Error& e) {
        EXPECT_NE(std::string(e.what()).find("SPANISH"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("ricostruito"), std::string::npos) << e.what();
    }
}

TEST(CdxDamage, AFailedChangeNeverReachesTheFile) {
    TempDir d;
    const std::string path = d.file("T.CDX");
    {
        CdxFile f;
        f.create(path);
        CdxKeyBuffer b(kKey, CdxKeyKind::Character);
        for (std::uint32_t r = 1; r <= 3000; ++r) b.add("K" + std::to_string(r), r);
        f.addTag("T", "T", "", false, false, kKey, CdxKeyKind::Character, b);
    }
    Bytes b = readAll(path);
    putLe32(b, 4, layoutOf(b).firstLeaf);  // the free list points into the tree
    writeAll(path, b);
    std::vector<Entry> before;
    {
        CdxFile f;
        f.open(path, false);
        before = walk(f, 1);
    }
    CdxFile f;
    f.open(path, true);
    bool failed = false;
    for (std::uint32_t r = 1; r <= 5000 && !failed; ++r) {
        try {
            f.insert(1, "N" + std::to_string(r), 9000 + r);
        } catch (const xbase::Error& e) {
            EXPECT_EQ(e.kind(), xbase::Error::Kind::Damaged) << e.what();
            failed = true;
        }
    }
    ASSERT_TRUE(failed);
    f.close();  // nothing half-made is written
    f.open(path, false);
    EXPECT_EQ(walk(f, 1), before);
    // The tree is whole; the free list pointing into it is the damage that stays, and the
    // check names it.
    try {
        f.verify();
        ADD_FAILURE() << "lista delle pagine libere non rilevata";
    } catch (const xbase::Error& e) {
        EXPECT_NE(
            std::string(e.what()).find("lista delle pagine libere rimanda a una pagina in uso"),
            std::string::npos)
            << e.what();
    }
}
