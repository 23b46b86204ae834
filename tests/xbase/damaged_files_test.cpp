// Damaged tables, indexes and memo files, each made by a small change to a good copy: every
// one is found and named, no walk goes on without end, and nothing is read as good that is not.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

#include "TableFixture.h"
#include "xbase/Error.h"

namespace xbase {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readFile(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::uint32_t getLe32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
void setLe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void setBe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

constexpr std::uint32_t kGoodRows = 300;

// The table every variant starts from: names, codes and a memo on every third row, with a
// character tag and a numeric one.
void makeGood(const std::string& path, std::uint32_t rows, const std::string& prefix = "N") {
    createDbf(path, {{"CODICE", 'N', 6, 0}, {"NOME", 'C', 20, 0}, {"NOTE", 'M', 10, 0}});
    auto t = test::openExclusive(path);
    for (std::uint32_t r = 1; r <= rows; ++r) {
        t->append();
        t->setNumber(0, r);
        t->setFieldBytes(1, prefix + std::to_string(r * 37 % 1009));
        if (r % 3 == 0) t->setMemo(2, "nota del record " + std::to_string(r));
    }
    t->addTag({"NOME1", "NOME"});
    t->addTag({"CODICE2", "CODICE"});
}

// Where the tag headers and pages of the good index are.
struct IndexLayout {
    std::uint32_t tagHeader[2] = {};
    std::uint32_t root[2] = {};
    std::uint32_t firstLeaf[2] = {};
};

IndexLayout layoutOf(const Bytes& b) {
    IndexLayout l;
    // A tag header holds its key expression 512 bytes in; headers lie on page boundaries.
    const char* keys[] = {"NOME", "CODICE"};
    for (int n = 0; n < 2; ++n) {
        for (std::size_t h = 1024; h + 1024 <= b.size(); h += 512) {
            if (std::memcmp(&b[h + 512], keys[n], std::strlen(keys[n]) + 1) != 0) continue;
            l.tagHeader[n] = static_cast<std::uint32_t>(h);
            break;
        }
        l.root[n] = getLe32(b, l.tagHeader[n]);
        std::uint32_t page = l.root[n];
        const int keyLength = n == 0 ? 20 : 8;
        while ((b[page] & 2) == 0) {
            const std::size_t child = page + 12 + keyLength + 4;
            page = (b[child] << 24) | (b[child + 1] << 16) | (b[child + 2] << 8) | b[child + 3];
        }
        l.firstLeaf[n] = page;
    }
    return l;
}

// What a user of the table meets: the start's spot check, walks of both tags both ways, seeks
// and every memo. `said` is the first damage named (or empty); the walks stop at a bound far
// above what a sound table needs, and `steps` tells the work done.
struct Outcome {
    std::string check;
    std::string said;
    std::string file;
    std::vector<std::string> names;  // tag 1 order
    std::uint64_t steps = 0;
    bool endless = false;
    bool atOpen = false;  // the open itself named the damage
};

Outcome use(const std::string& path) {
    Outcome o;
    std::unique_ptr<Table> t;
    try {
        try {
            t = Table::open(path);
        } catch (const Error&) {
            o.atOpen = true;
            throw;
        }
        o.check = t->spotCheckIndex();
        if (o.check.empty()) o.check = t->countProblem();
        const std::uint32_t bound = 4 * kGoodRows;
        for (int tag : {1, 2}) {
            t->selectTag(tag);
            std::uint32_t n = 0;
            for (t->goTop(); !t->eof() && n < bound; t->skip(), ++n)
                if (tag == 1) o.names.push_back(test::text(*t, "NOME"));
            for (t->goBottom(); !t->bof() && !t->eof() && n < 2 * bound; t->skip(-1)) ++n;
            o.endless = o.endless || n >= bound;
            // A row reached by number, then the next in tag order.
            t->goTo(kGoodRows / 2);
            t->skip();
        }
        t->selectTag(1);
        for (int k = 0; k < 20; ++k) t->seek("N" + std::to_string(k * 50));
        for (std::uint32_t r = 1; r <= t->recordCount(); ++r) {
            t->goTo(r);
            t->memo(2);
        }
        o.steps = t->steps();
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::Damaged) << e.what();
        o.said = e.what();
        o.file = e.file();
        if (t) o.steps = t->steps();
    }
    return o;
}

class DamagedFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        path = dir.file("MOVI.DBF");
        makeGood(path, kGoodRows);
        dbf = readFile(path);
        cdx = readFile(dir.file("MOVI.CDX"));
        fpt = readFile(dir.file("MOVI.FPT"));
        layout = layoutOf(cdx);
        good = use(path);
    }
    void restore() {
        writeFile(path, dbf);
        writeFile(dir.file("MOVI.CDX"), cdx);
        writeFile(dir.file("MOVI.FPT"), fpt);
    }
    // The index of another table with the same fields and tags.
    Bytes foreignIndex(std::uint32_t rows, const std::string& prefix) {
        const std::string other = dir.file("ALTRO.DBF");
        std::remove(dir.file("ALTRO.CDX").c_str());
        makeGood(other, rows, prefix);
        return readFile(dir.file("ALTRO.CDX"));
    }
    test::TempDir dir;
    std::string path;
    Bytes dbf, cdx, fpt;
    IndexLayout layout;
    Outcome good;
};

TEST_F(DamagedFiles, EveryVariantIsNamedAndNoWalkIsEndless) {
    ASSERT_EQ(good.said, "");
    ASSERT_EQ(good.check, "");
    ASSERT_EQ(good.names.size(), kGoodRows);
    const std::uint32_t rowSize = 1 + 6 + 20 + 10;
    const std::uint32_t headerSize = 32 + 3 * 32 + 1;
    struct Variant {
        const char* what;
        const char* file;   // the file the damage is told of
        const char* words;  // in what is said
        std::function<void(Bytes& dbf, Bytes& cdx, Bytes& fpt)> damage;
        bool byCheck = true;  // the open or the start's check finds it (else the first use)
    };
    const Bytes otherIndex = foreignIndex(kGoodRows, "X");
    const Bytes shortIndex = foreignIndex(kGoodRows - 40, "N");
    const Bytes longIndex = foreignIndex(kGoodRows + 40, "N");
    const Bytes otherMemo = readFile(dir.file("ALTRO.FPT"));
    const IndexLayout l = layout;
    const Variant variants[] = {
        {"radici dei tag oltre la fine", "MOVI.CDX", "Indice danneggiato",
         [&](Bytes&, Bytes& c, Bytes&) {
             for (std::uint32_t h : l.tagHeader) setLe32(c, h, 0x00100000);
         }},
        {"radice di un tag su sé stessa", "MOVI.CDX", "Indice danneggiato",
         [&](Bytes&, Bytes& c, Bytes&) { setBe32(c, l.root[0] + 12 + 20 + 4, l.root[0]); }},
        {"foglia che rimanda a sé", "MOVI.CDX", "Indice danneggiato",
         [&](Bytes&, Bytes& c, Bytes&) { setLe32(c, l.firstLeaf[0] + 8, l.firstLeaf[0]); }, false},
        {"pagina azzerata", "MOVI.CDX", "Indice danneggiato",
         [&](Bytes&, Bytes& c, Bytes&) { std::memset(&c[l.firstLeaf[1]], 0, 512); }},
        {"indice tagliato a metà", "MOVI.CDX", "Indice danneggiato",
         [&](Bytes&, Bytes& c, Bytes&) { c.resize(c.size() / 2); }},
        {"indice di un altro archivio", "MOVI.CDX", "Indice danneggiato",
         [&](Bytes&, Bytes& c, Bytes&) { c = otherIndex; }},
        {"indice di quando c'erano meno record", "MOVI.CDX", "manca dal tag",
         [&](Bytes&, Bytes& c, Bytes&) { c = shortIndex; }},
        {"indice con record oltre l'ultimo", "MOVI.CDX", "oltre l'ultimo",
         [&](Bytes&, Bytes& c, Bytes&) { c = longIndex; }},
        {"conteggio di tre sotto i record", "MOVI.DBF", "l'intestazione conta 297",
         [&](Bytes& d, Bytes&, Bytes&) { setLe32(d, 4, kGoodRows - 3); }},
        {"conteggio di tre sopra i record", "MOVI.DBF", "l'intestazione conta 303",
         [&](Bytes& d, Bytes&, Bytes&) { setLe32(d, 4, kGoodRows + 3); }},
        {"archivio tagliato di tre record", "MOVI.DBF", "il file ne contiene 297",
         [&](Bytes& d, Bytes&, Bytes&) { d.resize(headerSize + (kGoodRows - 3) * rowSize + 5); }},
        {"intestazione del memo azzerata", "MOVI.FPT", "intestazione del file memo",
         [&](Bytes&, Bytes&, Bytes& f) { std::memset(f.data(), 0, 512); }, false},
        {"blocco memo azzerato", "MOVI.FPT", "non è l'inizio di un memo",
         [&](Bytes&, Bytes&, Bytes& f) { std::memset(&f[f.size() - 64], 0, 64); }, false},
        {"memo tagliato", "MOVI.FPT", "è danneggiato",
         [&](Bytes&, Bytes&, Bytes& f) { f.resize(f.size() / 2); }, false},
        {"memo di un altro archivio con blocchi diversi", "MOVI.FPT", "MOVI.FPT",
         [&](Bytes&, Bytes&, Bytes& f) {
             f = otherMemo;
             f[7] = 32;  // the same memos in blocks half as large
         },
         false},
    };
    for (const Variant& v : variants) {
        restore();
        Bytes d = dbf, c = cdx, f = fpt;
        v.damage(d, c, f);
        writeFile(path, d);
        writeFile(dir.file("MOVI.CDX"), c);
        writeFile(dir.file("MOVI.FPT"), f);
        const Outcome o = use(path);
        const std::string named = o.check.empty() ? o.said : o.check;
        EXPECT_FALSE(o.endless) << v.what;
        EXPECT_NE(named.find(v.words), std::string::npos) << v.what << ": " << named;
        EXPECT_NE(named.find(v.file), std::string::npos) << v.what << ": " << named;
        if (v.byCheck) EXPECT_TRUE(o.atOpen || !o.check.empty()) << v.what;
        if (!o.said.empty()) EXPECT_NE(o.file.find(v.file), std::string::npos) << v.what;
        // However the damage lies, the work stays within a few times a sound table's.
        EXPECT_LE(o.steps, 3 * good.steps + 1000) << v.what;
    }
}

TEST_F(DamagedFiles, ACountOffByMoreThanOneRowRefusesWritesUntilMended) {
    // One row more than counted is what a stop in the middle of an append leaves.
    Bytes d = dbf;
    setLe32(d, 4, kGoodRows - 1);
    writeFile(path, d);
    EXPECT_EQ(Table::open(path)->countProblem(), "");

    setLe32(d, 4, kGoodRows - 3);
    writeFile(path, d);
    {
        auto t = Table::open(path);
        EXPECT_EQ(t->recordCount(), kGoodRows - 3);
        EXPECT_NE(
            t->countProblem().find("l'intestazione conta 297 record, il file ne contiene 300"),
            std::string::npos)
            << t->countProblem();
        EXPECT_THROW(t->append(), Error);
        t->goTo(1);
        ASSERT_TRUE(t->lockRow());
        EXPECT_THROW(t->setFieldBytes(1, "X"), Error);
    }
    auto t = test::openExclusive(path);
    EXPECT_THROW(t->pack(), Error);  // it would leave the three rows out
    const std::string said = t->mendCount();
    EXPECT_NE(said.find("corretto a 300"), std::string::npos) << said;
    EXPECT_NE(said.find("i 3 record oltre il vecchio numero sono conservati"), std::string::npos);
    EXPECT_EQ(t->countProblem(), "");
    EXPECT_EQ(t->recordCount(), kGoodRows);
    EXPECT_EQ(t->mendCount(), "");
    t->close();
    EXPECT_EQ(readFile(path), dbf) << "the mended file is the good one";
    t = test::openExclusive(path);
    t->pack();
    t->close();
    EXPECT_EQ(use(path).names, good.names);
}

TEST_F(DamagedFiles, BytesAfterTheLastWholeRowAreKeptAside) {
    Bytes d = dbf;
    d.resize(d.size() - 1 - 30);  // the last row cut, and the count of 300 left
    setLe32(d, 4, kGoodRows + 5);
    writeFile(path, d);
    auto t = test::openExclusive(path);
    const std::string said = t->mendCount();
    EXPECT_NE(said.find("corretto a 299"), std::string::npos) << said;
    EXPECT_NE(said.find("MOVI.DBF.resto"), std::string::npos) << said;
    EXPECT_EQ(readFile(path + ".resto").size(), 37u - 30u);
    EXPECT_EQ(t->recordCount(), kGoodRows - 1);
    t->goBottom();
    EXPECT_EQ(t->recno(), kGoodRows - 1);
}

TEST_F(DamagedFiles, MemoChecksOfTheCommandLineTool) {
    auto t = Table::open(path);
    EXPECT_EQ(t->verifyMemos(), "");
    t->close();
    // Two rows pointing at one memo: the memo file of another table.
    Bytes d = dbf;
    const std::size_t note = 32 + 3 * 32 + 1 + 1 + 6 + 20;
    const std::size_t rowSize = 37;
    std::memcpy(&d[note + 5 * rowSize], &d[note + 2 * rowSize], 10);  // row 6 as row 3
    writeFile(path, d);
    t = Table::open(path);
    const std::string shared = t->verifyMemos();
    EXPECT_NE(shared.find("memo sovrapposti"), std::string::npos) << shared;
    t->close();
    restore();
    Bytes f = fpt;
    std::memset(&f[f.size() - 64], 0, 64);
    writeFile(dir.file("MOVI.FPT"), f);
    t = Table::open(path);
    const std::string zeroed = t->verifyMemos();
    EXPECT_NE(zeroed.find("Record 300, campo NOTE"), std::string::npos) << zeroed;
    EXPECT_NE(zeroed.find("MOVI.FPT"), std::string::npos) << zeroed;
}

}  // namespace
}  // namespace xbase
