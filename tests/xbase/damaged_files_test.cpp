// Damaged tables, indexes and memo files, each made by a small change to a good copy: every
// one is found and named, no walk goes on without end, and nothing is read as good that is not.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "../support/Checkers.h"
#include "OtherProgram.h"
#include "TableFixture.h"
#include "xbase/Error.h"
#include "xbase/TableInternal.h"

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
void setLe16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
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
        if (o.check.empty()) o.check = t->spotCheckMemos();
        if (o.check.empty()) o.check = t->spotCheckRows();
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
    // The good files with the index of one entry changed: the entry of row `from` in tag 1
    // names row `to` instead, as a record number written over in the middle of a leaf.
    Bytes indexWithEntryOf(std::uint32_t from, std::uint32_t to) {
        restore();
        {
            auto t = test::openExclusive(path);
            t->goTo(from);
            const std::string key(t->fieldBytes(t->fieldIndex("NOME")));
            EXPECT_TRUE(t->index()->remove(1, key, from));
            EXPECT_TRUE(t->index()->insert(1, key, to));
        }
        Bytes changed = readFile(dir.file("MOVI.CDX"));
        restore();
        return changed;
    }
    // The memo file of another table with the same fields, whose memos are longer and of other
    // lengths: many pointers of this table land inside them, some on their first block.
    Bytes foreignMemo() {
        test::makeArticleNotes(dir.file("ARTIC.DBF"), kGoodRows);
        return readFile(dir.file("ARTIC.FPT"));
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
        // An empty memo file is removed.
        std::function<void(Bytes& dbf, Bytes& cdx, Bytes& fpt)> damage;
        bool byCheck = true;  // the open or the start's check finds it
        bool byWalk = false;  // and a walk that does not look first finds it too
    };
    const Bytes otherIndex = foreignIndex(kGoodRows, "X");
    const Bytes shortIndex = foreignIndex(kGoodRows - 40, "N");
    const Bytes longIndex = foreignIndex(kGoodRows + 40, "N");
    const Bytes otherMemo = readFile(dir.file("ALTRO.FPT"));
    const Bytes wrongEntry = indexWithEntryOf(kGoodRows / 2, kGoodRows / 2 + 1);
    const Bytes articleMemo = foreignMemo();
    const IndexLayout l = layout;
    const std::size_t field2 = 32 + 32;  // the descriptor of NOME
    auto noteOf = [&](std::uint32_t recno) { return headerSize + (recno - 1) * rowSize + 27; };
    const Variant variants[] = {
        {"radici dei tag oltre la fine", "MOVI.CDX", "Indice danneggiato",
         [&](Bytes&, Bytes& c, Bytes&) {
             for (std::uint32_t h : l.tagHeader) setLe32(c, h, 0x00100000);
         }},
        {"radice di un tag su sé stessa", "MOVI.CDX", "Indice danneggiato",
         [&](Bytes&, Bytes& c, Bytes&) { setBe32(c, l.root[0] + 12 + 20 + 4, l.root[0]); }},
        {"foglia che rimanda a sé", "MOVI.CDX", "collegamenti tra pagine",
         [&](Bytes&, Bytes& c, Bytes&) { setLe32(c, l.firstLeaf[0] + 8, l.firstLeaf[0]); }, true,
         true},
        {"una voce di un tag con un altro record", "MOVI.CDX", "una chiave che non è la sua",
         [&](Bytes&, Bytes& c, Bytes&) { c = wrongEntry; }, true, true},
        {"record azzerato a metà", "MOVI.CDX", "una chiave che non è la sua",
         [&](Bytes& d, Bytes&, Bytes&) {
             std::memset(&d[headerSize + (kGoodRows / 2 - 1) * rowSize], 0, rowSize);
         },
         true, true},
        {"un byte del nome cambiato", "MOVI.CDX", "una chiave che non è la sua",
         [&](Bytes& d, Bytes&, Bytes&) { d[headerSize + (kGoodRows / 3) * rowSize + 8] ^= 0x5A; },
         true, true},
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
        {"conteggio di uno sotto i record", "MOVI.DBF",
         "l'intestazione conta 299 record, il file ne contiene 300",
         [&](Bytes& d, Bytes&, Bytes&) { setLe32(d, 4, kGoodRows - 1); }},
        {"ultimo record tagliato", "MOVI.DBF",
         "il file ne contiene 299 e dopo l'ultimo record completo 17 byte",
         [&](Bytes& d, Bytes&, Bytes&) { d.resize(d.size() - 1 - 20); }},
        {"segni di fine file dopo i record", "MOVI.DBF",
         "contiene 300 record e dopo l'ultimo record completo 1201 byte",
         [&](Bytes& d, Bytes&, Bytes&) { d.insert(d.end(), 1200, 0x1A); }},
        {"lunghezza dell'intestazione oltre il file", "MOVI.DBF",
         "lunghezza dell'intestazione errata",
         [&](Bytes& d, Bytes&, Bytes&) { setLe16(d, 8, 65520); }},
        {"lunghezza dell'intestazione di un byte in più", "MOVI.DBF",
         "lunghezza dell'intestazione errata (130 invece di 129)",
         [&](Bytes& d, Bytes&, Bytes&) { setLe16(d, 8, headerSize + 1); }},
        {"lunghezza del record cambiata", "MOVI.DBF", "non corrisponde ai campi",
         [&](Bytes& d, Bytes&, Bytes&) { setLe16(d, 10, rowSize + 3); }},
        {"campo di tipo X", "MOVI.DBF", "il campo NOME ha un tipo non valido (X)",
         [&](Bytes& d, Bytes&, Bytes&) { d[field2 + 11] = 'X'; }},
        {"nome di campo danneggiato", "MOVI.DBF", "il campo numero 2 ha un nome non valido",
         [&](Bytes& d, Bytes&, Bytes&) { d[field2 + 1] = 0xB0; }},
        {"campo di larghezza zero", "MOVI.DBF", "il campo NOME ha larghezza zero",
         [&](Bytes& d, Bytes&, Bytes&) { d[field2 + 16] = 0; }},
        {"campo più largo del record", "MOVI.DBF", "i campi superano la lunghezza del record",
         [&](Bytes& d, Bytes&, Bytes&) { d[field2 + 16] = 200; }},
        {"intestazione tagliata", "MOVI.DBF", "MOVI.DBF",
         [&](Bytes& d, Bytes&, Bytes&) { d.resize(100); }},
        {"file memo mancante", "MOVI.DBF", "manca il file memo",
         [&](Bytes&, Bytes&, Bytes& f) { f.clear(); }},
        {"intestazione del memo azzerata", "MOVI.FPT", "intestazione del file memo",
         [&](Bytes&, Bytes&, Bytes& f) { std::memset(f.data(), 0, 512); }},
        {"blocco memo azzerato", "MOVI.FPT", "non è l'inizio di un memo",
         [&](Bytes&, Bytes&, Bytes& f) { std::memset(&f[f.size() - 64], 0, 64); }},
        {"memo tagliato", "MOVI.FPT", "è danneggiato",
         [&](Bytes&, Bytes&, Bytes& f) { f.resize(f.size() / 2); }},
        {"memo di un altro archivio con blocchi diversi", "MOVI.FPT", "MOVI.FPT",
         [&](Bytes&, Bytes&, Bytes& f) {
             f = otherMemo;
             f[7] = 32;  // the same memos in blocks half as large
         }},
        {"memo di un altro archivio", "MOVI.FPT", "MOVI.FPT",
         [&](Bytes&, Bytes&, Bytes& f) { f = articleMemo; }},
        {"segno di cancellazione scritto sopra", "MOVI.DBF",
         "il record 150 ha un segno di cancellazione che non è né uno spazio né \"*\" (0x58)",
         [&](Bytes& d, Bytes&, Bytes&) { d[headerSize + 149 * rowSize] = 'X'; }},
        {"lettere nel riferimento a un memo", "MOVI.DBF", "che non è un numero di blocco",
         [&](Bytes& d, Bytes&, Bytes&) { d[noteOf(6) + 8] = 'A'; }},
        {"un memo condiviso da due record", "MOVI.FPT", "memo sovrapposti",
         [&](Bytes& d, Bytes&, Bytes&) { std::memcpy(&d[noteOf(6)], &d[noteOf(3)], 10); }},
        {"primo blocco libero del memo tra i memo in uso", "MOVI.FPT",
         "il primo blocco libero (20) è tra i memo in uso",
         [&](Bytes&, Bytes&, Bytes& f) { setBe32(f, 0, 20); }},
        {"lista delle pagine libere oltre la fine dell'indice", "MOVI.CDX",
         "la lista delle pagine libere rimanda alla posizione 1048576, oltre la fine del file",
         [&](Bytes&, Bytes& c, Bytes&) { setLe32(c, 4, 0x00100000); }},
    };
    for (const Variant& v : variants) {
        restore();
        Bytes d = dbf, c = cdx, f = fpt;
        v.damage(d, c, f);
        writeFile(path, d);
        writeFile(dir.file("MOVI.CDX"), c);
        if (f.empty())
            std::remove(dir.file("MOVI.FPT").c_str());
        else
            writeFile(dir.file("MOVI.FPT"), f);
        const Outcome o = use(path);
        const std::string named = o.check.empty() ? o.said : o.check;
        EXPECT_FALSE(o.endless) << v.what;
        EXPECT_NE(named.find(v.words), std::string::npos) << v.what << ": " << named;
        EXPECT_NE(named.find(v.file), std::string::npos) << v.what << ": " << named;
        if (v.byCheck) {
            EXPECT_TRUE(o.atOpen || !o.check.empty()) << v.what;
        }
        if (v.byWalk) {
            EXPECT_NE(o.said.find(v.words), std::string::npos) << v.what << ": " << o.said;
        }
        if (!o.said.empty()) {
            EXPECT_NE(o.file.find(v.file), std::string::npos) << v.what;
        }
        // However the damage lies, the work stays within a few times a sound table's.
        EXPECT_LE(o.steps, 3 * good.steps + 1000) << v.what;
    }
}

TEST_F(DamagedFiles, ACountThatDiffersFromTheRowsRefusesWritesUntilMended) {
    // A blank row after the counted ones is an append of ours stopped before its count: no row
    // yet, and the next append takes its place.
    Bytes d = dbf;
    d.pop_back();
    d.resize(d.size() + 37, ' ');
    d.push_back(0x1A);
    writeFile(path, d);
    {
        auto t = Table::open(path);
        EXPECT_EQ(t->countProblem(), "");
        t->append();
        t->setNumber(0, 301);
        t->commit();
        EXPECT_EQ(t->recordCount(), kGoodRows + 1);
    }
    // A row the count does not hold, one or more: what another program's stopped append, a
    // copy or a header written over leaves. The rows read are those both agree on.
    struct Case {
        std::uint32_t count;
        const char* said;
        const char* mended;
    } cases[] = {
        {kGoodRows - 1, "l'intestazione conta 299 record, il file ne contiene 300",
         "corretto a 300, il record oltre il vecchio numero è conservato"},
        {kGoodRows - 3, "l'intestazione conta 297 record, il file ne contiene 300",
         "corretto a 300, i 3 record oltre il vecchio numero sono conservati"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        d = dbf;
        setLe32(d, 4, c.count);
        writeFile(path, d);
        {
            auto t = Table::open(path);
            EXPECT_EQ(t->recordCount(), c.count);
            EXPECT_NE(t->countProblem().find(c.said), std::string::npos) << t->countProblem();
            // The new row would go over the first row the count lost.
            EXPECT_THROW(t->append(), Error);
            t->goTo(1);
            ASSERT_TRUE(t->lockRow());
            EXPECT_THROW(t->setFieldBytes(1, "X"), Error);
        }
        auto t = test::openExclusive(path);
        EXPECT_THROW(t->pack(), Error);  // it would leave the rows out
        const std::string said = t->mendCount();
        EXPECT_NE(said.find(c.mended), std::string::npos) << said;
        EXPECT_EQ(t->countProblem(), "");
        EXPECT_EQ(t->recordCount(), kGoodRows);
        EXPECT_EQ(t->mendCount(), "");
        t->close();
        EXPECT_EQ(readFile(path), dbf) << "the mended file is the good one";
    }
    auto t = test::openExclusive(path);
    t->pack();
    t->close();
    EXPECT_EQ(use(path).names, good.names);
}

// A count one short that could not be settled (an append of this workstation holds the append
// lock) and an entry naming the row it lost: the count is the damage named, which a rebuild
// mends, not the index.
TEST_F(DamagedFiles, AnEntryOfTheRowTheCountLostNamesTheCount) {
    Bytes d = dbf;
    setLe32(d, 4, kGoodRows - 1);
    writeFile(path, d);
    OpenOptions o;
    o.lockWait = std::chrono::milliseconds(10);
    auto appending = Table::open(path, o);
    ASSERT_TRUE(appending->lockNumbering());
    auto t = Table::open(path, o);
    EXPECT_EQ(t->countProblem(), "") << "not settled";
    t->selectTag(2);  // CODICE: row 300 last
    try {
        t->goBottom();
        ADD_FAILURE() << "walked on";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::Damaged);
        EXPECT_EQ(e.file(), path);
        EXPECT_NE(std::string(e.what()).find(
                      "l'intestazione conta 299 record, il file ne contiene 300; non si può "
                      "modificare finché il conteggio non è corretto"),
                  std::string::npos)
            << e.what();
    }
}

// Each mend adds what it keeps aside to the end of NAME.DBF.resto: bytes rescued once, by an
// earlier mend or put there by hand, are never written over.
TEST_F(DamagedFiles, BytesAfterTheLastWholeRowAreKeptAside) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* said;
        std::size_t aside;  // bytes in NAME.DBF.resto
        std::uint32_t rows;
    } cases[] = {
        {"conteggio oltre i record e ultimo tagliato",
         [](Bytes& d) {
             d.resize(d.size() - 1 - 30);
             setLe32(d, 4, kGoodRows + 5);
         },
         "corretto a 299 (6 record mancano dal file); i 7 byte", 7, kGoodRows - 1},
        {"ultimo record tagliato, conteggio intatto", [](Bytes& d) { d.resize(d.size() - 1 - 20); },
         "corretto a 299 (1 record manca dal file); i 17 byte", 17, kGoodRows - 1},
        {"segni di fine file dopo i record", [](Bytes& d) { d.insert(d.end(), 1200, 0x1A); },
         "i 1201 byte dopo l'ultimo record completo", 1201, kGoodRows},
    };
    Bytes kept;  // what NAME.DBF.resto must hold: every case's bytes, one after the other
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes d = dbf;
        c.damage(d);
        writeFile(path, d);
        auto t = test::openExclusive(path);
        const std::string said = t->mendCount();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        const std::string where = kept.empty()
                                      ? "sono copiati in " + path + ".resto"
                                      : "sono aggiunti in fondo a " + path + ".resto (dopo i " +
                                            std::to_string(kept.size()) + " byte che vi erano già)";
        EXPECT_NE(said.find(where), std::string::npos) << said;
        kept.insert(kept.end(), d.end() - static_cast<std::ptrdiff_t>(c.aside), d.end());
        EXPECT_EQ(readFile(path + ".resto"), kept);
        EXPECT_EQ(t->recordCount(), c.rows);
        EXPECT_EQ(t->countProblem(), "");
        t->close();
        // The rows kept are the good file's rows, and the file ends after them.
        const Bytes mended = readFile(path);
        EXPECT_EQ(mended.size(), 129u + c.rows * 37u + 1);
        EXPECT_TRUE(std::equal(mended.begin() + 12, mended.end() - 1, dbf.begin() + 12))
            << "rows as they were";
    }
}

// A row whose deletion mark is neither blank nor "*" was written over: no row of the table. It
// is named by the checks, passed over by every movement, and a pack leaves it out after
// adding its bytes to NAME.DBF.resto, after what was there already.
TEST_F(DamagedFiles, RowsWhoseMarkWasWrittenOverAreNoRows) {
    constexpr std::size_t kHeader = 129, kRow = 37;
    struct Case {
        const char* what;
        std::vector<std::uint32_t> rows;  // the rows written over
        std::function<void(Bytes&)> damage;
        const char* said;
    } cases[] = {
        {"0x00", {10}, [](Bytes& d) { d[kHeader + 9 * kRow] = 0x00; }, "il record 10 ha"},
        {"fine file", {300}, [](Bytes& d) { d[kHeader + 299 * kRow] = 0x1A; }, "(0x1A)"},
        {"una lettera", {150}, [](Bytes& d) { d[kHeader + 149 * kRow] = 'X'; }, "(0x58)"},
        {"un bit cambiato", {2}, [](Bytes& d) { d[kHeader + kRow] ^= 0x10; }, "(0x30)"},
        {"4 KB azzerati",
         {},  // from inside row 100: the marks of rows 101 to 210
         [](Bytes& d) { std::memset(&d[kHeader + 99 * kRow + 5], 0, 4096); },
         "i record 101-210 hanno"},
    };
    const Bytes before = {'P', 'R', 'I', 'M', 'A'};  // what an earlier mend kept
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rows.empty())
            for (std::uint32_t r = 101; r <= 210; ++r) c.rows.push_back(r);
        restore();
        Bytes d = dbf;
        c.damage(d);
        writeFile(path, d);
        writeFile(path + ".resto", before);
        std::vector<std::string> live;  // the good rows but those, in physical order
        {
            auto t = Table::open(path);
            for (std::uint32_t r = 1; r <= kGoodRows; ++r) {
                t->goTo(r);
                if (std::find(c.rows.begin(), c.rows.end(), r) == c.rows.end())
                    live.push_back(test::text(*t, "NOME"));
            }
            EXPECT_NE(t->spotCheckRows().find(c.said), std::string::npos) << t->spotCheckRows();
            EXPECT_NE(t->verifyRows().find(c.said), std::string::npos) << t->verifyRows();
            EXPECT_EQ(test::column(*t, "NOME"), live) << "never shown as rows";
            t->goTo(c.rows.front());
            EXPECT_TRUE(t->deleted());
        }
        auto t = test::openExclusive(path);
        t->pack();
        const std::string note = t->lastPackNote();
        EXPECT_NE(note.find(c.said), std::string::npos) << note;
        const std::string added =
            c.rows.size() == 1 ? "; è aggiunto in fondo a " : "; sono aggiunti in fondo a ";
        EXPECT_NE(note.find(added + path + ".resto (dopo i 5 byte"), std::string::npos) << note;
        EXPECT_EQ(test::column(*t, "NOME"), live);
        t->close();
        Bytes aside = before;
        for (std::uint32_t r : c.rows) {
            const auto at = d.begin() + static_cast<std::ptrdiff_t>(kHeader + (r - 1) * kRow);
            aside.insert(aside.end(), at, at + kRow);
        }
        EXPECT_EQ(readFile(path + ".resto"), aside) << "their bytes, exactly";
    }
}

// While its memos cannot be trusted a table is only read: every write is refused naming the
// damage, before anything reaches the files.
TEST_F(DamagedFiles, NoWriteWhileTheMemosCannotBeTrusted) {
    const std::string memoFile = dir.file("MOVI.FPT");
    struct Case {
        const char* what;
        std::function<void(Table&)> write;
    } writes[] = {
        {"un campo",
         [](Table& t) {
             t.goTo(3);
             ASSERT_TRUE(t.lockRow());
             t.setFieldBytes(1, "ALTRO");
         }},
        {"un memo",
         [](Table& t) {
             t.goTo(4);
             ASSERT_TRUE(t.lockRow());
             t.setMemo(2, "nota nuova");
         }},
        {"una cancellazione",
         [](Table& t) {
             t.goTo(5);
             ASSERT_TRUE(t.lockRow());
             t.deleteRow();
         }},
        {"un record nuovo", [](Table& t) { t.append(); }},
    };
    // Refused by the caller that found the damage (the start), or by this open's own read of
    // another table's memo file.
    const Bytes otherMemo = foreignMemo();
    for (bool byRead : {false, true}) {
        for (const Case& c : writes) {
            SCOPED_TRACE(std::string(c.what) + (byRead ? ", dopo la lettura" : ""));
            restore();
            if (byRead) writeFile(memoFile, otherMemo);
            const Bytes table = readFile(path), memo = readFile(memoFile);
            auto t = Table::open(path);
            if (byRead) {
                t->goTo(3);
                EXPECT_THROW(t->memo(2), Error);
            } else {
                t->refuseWrites(memoFile, "Il file " + memoFile + " è danneggiato: prova");
            }
            try {
                c.write(*t);
                t->commit();
                ADD_FAILURE() << "written";
            } catch (const Error& e) {
                EXPECT_EQ(e.kind(), Error::Kind::Damaged);
                EXPECT_EQ(e.file(), memoFile);
                EXPECT_NE(std::string(e.what()).find("non si può modificare"), std::string::npos)
                    << e.what();
            }
            t->close();
            EXPECT_EQ(readFile(path), table);
            EXPECT_EQ(readFile(memoFile), memo);
        }
    }
    restore();
    auto t = test::openExclusive(path);
    t->refuseWrites(memoFile, "prova");
    EXPECT_THROW(t->pack(), Error) << "no memo copied into a new memo file as if it were good";
}

// An index that is not the table's (missing while the header says it has one, another table's
// with keys over other fields, one with fewer tags) is index damage, which a rebuild mends,
// whatever meets it first: an open that means to write, or a tag asked for.
TEST_F(DamagedFiles, AnIndexThatIsNotTheTablesIsDamage) {
    auto otherFields = [&](bool oneTag) {
        const std::string other = dir.file("ARTIC.DBF");
        std::remove(dir.file("ARTIC.CDX").c_str());
        createDbf(other, {{"CODART", 'C', 10, 0}, {"NOME", 'C', 20, 0}});
        auto t = test::openExclusive(other);
        t->append();
        t->addTag({"NOME1", "NOME"});
        if (!oneTag) t->addTag({"CODART2", "CODART"});
        t->close();
        return readFile(dir.file("ARTIC.CDX"));
    };
    const Bytes foreign = otherFields(false), oneTag = otherFields(true);
    struct Case {
        const char* what;
        Bytes index;  // none: the index file removed
        const char* said;
        bool atOpen;  // the open that means to write finds it
    } cases[] = {
        {"indice mancante", {}, "Manca il file indice", false},
        {"indice di un archivio con altri campi", foreign, "non è di questo archivio", true},
        {"indice con un tag solo", oneTag, "manca il tag 2, l'indice ne ha 1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restore();
        if (c.index.empty())
            std::remove(dir.file("MOVI.CDX").c_str());
        else
            writeFile(dir.file("MOVI.CDX"), c.index);
        try {
            auto t = Table::open(path);
            EXPECT_FALSE(c.atOpen) << "opened";
            t->selectTag(2);
            ADD_FAILURE() << "tag 2 selected";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), Error::Kind::Damaged) << e.what();
            EXPECT_EQ(e.file(), dir.file("MOVI.CDX"));
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
        }
    }
}

// Every form of key the program's tags use is looked at where a walk lands: a sound index walks
// through every row (blank and empty parts included), and one entry naming another row is
// named, whichever tag it is in, both ways.
TEST(WalkChecks, EveryFormOfKeyIsLookedAtWhereAWalkLands) {
    test::TempDir dir;
    const std::string path = dir.file("FORME.DBF");
    createDbf(path, {{"CODACC", 'C', 10, 0},
                     {"PROTO", 'C', 4, 0},
                     {"PROG", 'N', 8, 0},
                     {"DATA", 'D', 8, 0},
                     {"NOME", 'C', 20, 0},
                     {"IMPORTO", 'N', 10, 2}});
    const char* keys[] = {"CODACC-PROTO-Str(PROG,8)",
                          "DTOS(DATA)-NOME",
                          "Left(NOME,5)",
                          "NOME+CODACC",
                          "IMPORTO",
                          "Str(PROG,10)"};
    constexpr std::uint32_t kRows = 120;
    {
        auto t = test::openExclusive(path);
        for (std::uint32_t r = 1; r <= kRows; ++r) {
            t->append();
            if (r % 7) t->setFieldBytes(0, "IT" + std::to_string(r % 13));
            if (r % 5) t->setFieldBytes(1, "P" + std::to_string(r % 3));
            t->setNumber(2, r * 37 % 101);
            if (r % 4) t->setDate(3, jdnFromYmd(2024, 1 + r % 12, 1 + r % 28));
            if (r % 6) t->setFieldBytes(4, "NOME " + std::to_string(r * 7 % 97));
            t->setNumber(5, r * 1.25);
        }
        for (std::size_t n = 0; n < std::size(keys); ++n)
            t->addTag({"T" + std::to_string(n + 1), keys[n]});
    }
    auto walk = [&](int tag, bool forward) {
        auto t = Table::open(path);
        t->selectTag(tag);
        std::uint32_t n = 0;
        if (forward)
            for (t->goTop(); !t->eof(); t->skip()) ++n;
        else
            for (t->goBottom(); !t->bof() && !t->eof(); t->skip(-1)) ++n;
        return n;
    };
    for (int tag = 1; tag <= static_cast<int>(std::size(keys)); ++tag) {
        SCOPED_TRACE(keys[tag - 1]);
        EXPECT_EQ(walk(tag, true), kRows);
        EXPECT_EQ(walk(tag, false), kRows);
    }
    const std::vector<std::uint8_t> sound = readFile(dir.file("FORME.CDX"));
    for (int tag = 1; tag <= static_cast<int>(std::size(keys)); ++tag) {
        SCOPED_TRACE(keys[tag - 1]);
        {
            // Row 60's entry names row 61, whose key differs in every tag.
            auto t = test::openExclusive(path);
            Expression key = t->compile(keys[tag - 1]);
            t->goTo(60);
            std::string k;
            keyBytes(key.evaluate(t->rowView()), t->tagInfo(tag).keyLength, k);
            t->goTo(61);
            std::string other;
            keyBytes(key.evaluate(t->rowView()), t->tagInfo(tag).keyLength, other);
            ASSERT_NE(k, other);
            ASSERT_TRUE(t->index()->remove(tag, k, 60));
            ASSERT_TRUE(t->index()->insert(tag, k, 61));
        }
        for (bool forward : {true, false}) {
            try {
                walk(tag, forward);
                ADD_FAILURE() << "walked through";
            } catch (const Error& e) {
                EXPECT_NE(std::string(e.what()).find("una chiave che non è la sua"),
                          std::string::npos)
                    << e.what();
            }
        }
        writeFile(dir.file("FORME.CDX"), sound);
    }
}

// The memo file of another table: no note is read as this table's, whichever block its
// pointer lands on.
TEST_F(DamagedFiles, NoMemoOfAnotherTableIsReadAsThisTablesOwn) {
    writeFile(dir.file("MOVI.FPT"), foreignMemo());
    auto t = Table::open(path);
    int refused = 0;
    for (std::uint32_t r = 1; r <= kGoodRows; ++r) {
        t->goTo(r);
        try {
            const std::string note = t->memo(2);
            EXPECT_EQ(note, r % 3 == 0 ? "nota del record " + std::to_string(r) : "") << r;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("MOVI.FPT"), std::string::npos) << e.what();
            ++refused;
        }
    }
    EXPECT_EQ(refused, static_cast<int>(kGoodRows / 3));
    // One memo damaged alone is refused where it is read; the others stay readable.
    t->close();
    Bytes f = fpt;
    std::memset(&f[f.size() - 64], 0, 64);
    writeFile(dir.file("MOVI.FPT"), f);
    t = Table::open(path);
    t->goTo(3);
    EXPECT_EQ(t->memo(2), "nota del record 3");
    t->goTo(kGoodRows);
    EXPECT_THROW(t->memo(2), Error);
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

// Another program writing row 150's name as such programs do (the row under its row lock or the
// table's lock, then the key under the index lock) is met between the two by every check: the
// row is passed over and counted, never called damage. Looked at again once the hold ends within
// the lock wait, it holds (their key written) or is damage (they stopped before the key); while
// they still hold it after the wait it stays counted, unchecked.
TEST_F(DamagedFiles, RowsAnotherProgramHoldsAreCountedAndLookedAtAgain) {
    constexpr std::uint32_t kRow = 150;
    const std::uint64_t nameAt = 32 + 3 * 32 + 1 + (kRow - 1) * 37 + 1 + 6;
    std::string newName = "ZZZ SCRITTO DA ALTRI";
    newName.resize(20, ' ');
    struct Case {
        bool wholeTable;
        bool keys;  // else they stop before writing the key
    };
    for (const Case c : {Case{false, true}, Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message()
                     << "blocco dell'archivio " << c.wholeTable << ", chiave " << c.keys);
        restore();
        std::unique_ptr<test::TheirFieldWrite> theirs;
        test::OtherProgram::next_ = [&] { theirs->keys(dir.file("MOVI.CDX"), 1); };
        test::OtherProgram other([&] {
            theirs =
                std::make_unique<test::TheirFieldWrite>(path, kRow, nameAt, newName, c.wholeTable);
            return 0;
        });
        ASSERT_EQ(other.status(), 0);
        auto ours = Table::open(path);
        EXPECT_EQ(ours->verifyIndex(), "");
        EXPECT_EQ(ours->heldRows(), 1u);
        EXPECT_EQ(ours->spotCheckIndex(), "");
        EXPECT_EQ(ours->heldRows(), 1u);
        // Still held when the wait is over: counted, not looked at.
        heldRowsWaitHook = [](std::chrono::milliseconds& wait) { wait = {}; };
        EXPECT_EQ(ours->lookAgainAtHeldRows(), "");
        EXPECT_EQ(ours->heldRows(), 1u);
        // The hold ends within the wait.
        heldRowsWaitHook = [&](std::chrono::milliseconds&) {
            if (c.keys)
                other.proceed();
            else
                other.finish();
        };
        const std::string again = ours->lookAgainAtHeldRows();
        heldRowsWaitHook = nullptr;
        EXPECT_EQ(ours->heldRows(), 0u);
        if (c.keys) {
            EXPECT_EQ(again, "");
            EXPECT_EQ(ours->verifyIndex(), "");
        } else {
            EXPECT_NE(again.find("Indice danneggiato: " + dir.file("MOVI.CDX")), std::string::npos)
                << again;
            EXPECT_NE(again.find("record 150"), std::string::npos) << again;
            EXPECT_NE(ours->verifyIndex(), "");
        }
        EXPECT_EQ(ours->heldRows(), 0u);
        other.finish();
        test::OtherProgram::next_ = nullptr;
    }
}

// Another xBase program that keeps a list of free blocks edits the note of a row under the row's
// lock: the old memo's blocks are freed and may be taken again before the row's new pointer is
// written at its commit. Until then the row points inside another memo, past the file's end, or at
// a memo another row now owns: every look at the memos (a save's before its first write, the
// start's, verify's) passes the row over and counts it, no note of damage is written, and writes
// go on. Looked at again once the program commits within the lock wait, the row holds; still held,
// it stays counted. Damage on a row nobody holds beside it is still found and refused.
TEST_F(DamagedFiles, ANoteAnotherProgramEditsUnderItsRowLockIsNoDamage) {
    const std::string memoFile = dir.file("MOVI.FPT"), noteFile = memoFile + ".danno";
    auto pointerAt = [](std::uint32_t r) { return 32 + 3 * 32 + 1 + (r - 1) * 37 + 27; };
    struct Case {
        const char* what;
        std::uint32_t row;  // the row they hold
        // Their edits before and after the held one, each committed at once.
        std::vector<std::pair<std::uint32_t, std::string>> before, after;
        std::string text;  // the held row's new note
    } cases[] = {
        // Row 147's old block freed first: joined with row 150's, it takes the new note, whose
        // text lies where row 150 still points.
        {"dentro un'altra nota", 150, {{147, std::string(200, 'L')}}, {}, std::string(90, 'N')},
        // The last note emptied: its blocks are cut from the end of the file.
        {"oltre la fine del file", kGoodRows, {}, {}, ""},
        // Row 150's old block taken by the new note of row 151, committed.
        {"nota di un altro record", 150, {}, {{151, "breve"}}, std::string(500, 'N')},
    };
    for (bool damageBeside : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (damageBeside ? ", danno sul record 30" : ""));
            restore();
            std::remove(noteFile.c_str());
            if (damageBeside) {
                Bytes d = readFile(path);
                d[pointerAt(30) + 8] = 'Z';
                writeFile(path, d);
            }
            std::unique_ptr<test::TheirMemoEdit> theirs;
            test::OtherProgram::next_ = [&] { theirs->commit(); };
            test::OtherProgram other([&] {
                for (const auto& [r, text] : c.before)
                    test::TheirMemoEdit(path, memoFile, r, pointerAt(r), text).commit();
                theirs = std::make_unique<test::TheirMemoEdit>(path, memoFile, c.row,
                                                               pointerAt(c.row), c.text);
                for (const auto& [r, text] : c.after)
                    test::TheirMemoEdit(path, memoFile, r, pointerAt(r), text).commit();
                return 0;
            });
            ASSERT_EQ(other.status(), 0);
            // A save's look before its first write: every memo of this small table.
            lookAtMemosBeforeNextWrites();
            auto ours = Table::open(path);
            ours->goTo(10);
            ASSERT_TRUE(ours->lockRow());
            if (damageBeside) {
                try {
                    ours->setFieldBytes(1, "CAMBIATA");
                    ADD_FAILURE() << "written";
                } catch (const Error& e) {
                    EXPECT_NE(std::string(e.what()).find("Record 30, campo NOTE"),
                              std::string::npos)
                        << e.what();
                }
                std::ifstream note(noteFile);
                std::string said, rows;
                std::getline(note, said);
                std::getline(note, rows);
                EXPECT_EQ(rows, "record: 30");
                EXPECT_NE(ours->verifyMemos(), "");
                other.finish();
                continue;
            }
            ours->setFieldBytes(1, "CAMBIATA");
            ours->commit();
            ours->unlock();
            // The start's look and verify's.
            EXPECT_EQ(ours->spotCheckMemos(), "");
            EXPECT_EQ(ours->heldRows(), 1u);
            EXPECT_EQ(ours->heldRows(true), 1u);
            EXPECT_EQ(ours->verifyMemos(), "");
            EXPECT_EQ(ours->heldRows(), 1u);
            heldRowsWaitHook = [](std::chrono::milliseconds& wait) { wait = {}; };
            EXPECT_EQ(ours->lookAgainAtHeldRows(), "");
            EXPECT_EQ(ours->heldRows(), 1u);
            // They commit within the wait.
            heldRowsWaitHook = [&](std::chrono::milliseconds&) { other.proceed(); };
            EXPECT_EQ(ours->verifyMemos(), "");
            EXPECT_EQ(ours->lookAgainAtHeldRows(), "");
            heldRowsWaitHook = nullptr;
            EXPECT_EQ(ours->heldRows(), 0u);
            EXPECT_EQ(ours->verifyMemos(), "");
            EXPECT_EQ(ours->heldRows(), 0u);
            ours->goTo(c.row);
            EXPECT_EQ(ours->memo(2), c.text);
            EXPECT_FALSE(File::exists(noteFile));
            other.finish();
        }
    }
    test::OtherProgram::next_ = nullptr;
}

// The same damage on a table another xBase program wrote (python3-dbf, FoxPro with memos): the
// rows it holds whole are kept, what is not a whole row is put aside, and a header that does
// not hold is refused without a byte written.
TEST(DamagedForeignTable, RowsAnotherProgramWroteAreKeptAsOurs) {
    if (!::test::pythonHas("dbf")) GTEST_SKIP() << "python3-dbf non installato";
    test::TempDir dir;
    const std::string path = dir.file("altro.dbf");
    const std::string script = dir.file("make.py");
    std::ofstream(script) << "import dbf\n"
                             "t = dbf.Table('"
                          << path
                          << "', 'CODICE N(6,0); NOME C(20); NOTE M',"
                             " dbf_type='fp')\n"
                             "t.open(dbf.READ_WRITE)\n"
                             "for i in range(1, 11): t.append((i, 'NOME %d' % i, 'nota %d' % i))\n"
                             "t.close()\n"
                             "print('ok')\n";
    ASSERT_EQ(::test::runCommand(std::string(::test::kPython) + " '" + script + "' 2>&1"), "ok\n");
    const Bytes good = readFile(path);
    const std::uint32_t headerSize = good[8] | good[9] << 8;
    const std::uint32_t rowSize = good[10] | good[11] << 8;
    const std::size_t rowsEnd = headerSize + 10u * rowSize;
    ASSERT_GE(good.size(), rowsEnd);
    // The rows as the engine reads them, from the table as it is now.
    auto rows = [&path] {
        std::vector<std::string> out;
        auto t = Table::open(path);
        for (t->goTop(); !t->eof(); t->skip())
            out.push_back(std::to_string(static_cast<long>(t->fieldNumber(0))) + " " +
                          test::text(*t, "NOME") + " " + t->memo(2));
        return out;
    };
    const std::vector<std::string> all = rows();
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(all.back(), "10 NOME 10 nota 10");
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        std::size_t kept;   // rows read back after the mend
        std::size_t aside;  // bytes put in NAME.resto
    } cases[] = {
        {"conteggio di uno sotto i record", [](Bytes& d) { setLe32(d, 4, 9); }, 10, 0},
        {"ultimo record tagliato", [&](Bytes& d) { d.resize(rowsEnd - 5); }, 9, rowSize - 5},
        {"segni di fine file dopo i record",
         [&](Bytes& d) {
             d.resize(rowsEnd);
             d.insert(d.end(), 600, 0x1A);
         },
         10, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((path + ".resto").c_str());
        Bytes d = good;
        c.damage(d);
        writeFile(path, d);
        {
            auto t = test::openExclusive(path);
            EXPECT_NE(t->mendCount(), "");
            EXPECT_EQ(t->recordCount(), c.kept);
        }
        EXPECT_EQ(readFile(path + ".resto").size(), c.aside);
        const std::vector<std::string> back = rows();
        EXPECT_EQ(back, std::vector<std::string>(all.begin(), all.begin() + c.kept));
    }
    // A header length that does not match the field list: refused, the file left as it was.
    Bytes d = good;
    setLe16(d, 8, 65520);
    writeFile(path, d);
    EXPECT_THROW(Table::open(path), Error);
    EXPECT_EQ(readFile(path), d);
}

// Memo damage found in the last rows of a table too large to be looked at whole is noted beside
// the memo file with the rows it was found at. Rows another program appends afterwards push those
// rows out of the rows looked at, yet every open still says the damage and refuses its writes,
// until the file is put back from a copy: then the note goes and writes go on.
// A table of `rows` rows too large to be looked at whole by the checks (over 2 MB of rows), a
// note on every third row in field 9.
void makeLarge(const std::string& path, std::uint32_t rows) {
    std::vector<FieldDef> fields = {{"CODICE", 'N', 6, 0}};
    for (char c = 'A'; c <= 'H'; ++c) fields.push_back({std::string("TESTO") + c, 'C', 250, 0});
    fields.push_back({"NOTE", 'M', 10, 0});
    createDbf(path, fields);
    auto t = test::openExclusive(path);
    for (std::uint32_t r = 1; r <= rows; ++r) {
        t->append();
        t->setNumber(0, r);
        t->setFieldBytes(1, "RIGA " + std::to_string(r));
        if (r % 3 == 0) t->setMemo(9, "nota del record " + std::to_string(r));
    }
}

TEST(MemoDamageNote, StaysWhereItWasFoundUntilTheFilesArePutBack) {
    test::TempDir dir;
    const std::string path = dir.file("LARGO.DBF");
    const std::uint32_t rows = 1100;
    const int note = 9;
    makeLarge(path, rows + 70);
    const Bytes longer = readFile(path), fpt = readFile(dir.file("LARGO.FPT"));
    const std::uint32_t recordSize = longer[10] | longer[11] << 8;
    const std::uint32_t headerSize = longer[8] | longer[9] << 8;
    // The table before another program appended its last 70 rows.
    Bytes dbf(longer.begin(), longer.begin() + headerSize + rows * recordSize);
    dbf.push_back(0x1A);
    setLe32(dbf, 4, rows);
    const std::string noteFile = dir.file("LARGO.FPT.danno");
    // Letters in the memo pointer of a row among the last ones.
    const std::size_t pointer = headerSize + (rows - 3) * recordSize + recordSize - 10;
    auto damaged = [pointer](Bytes b) {
        b[pointer + 8] = 'Z';
        return b;
    };
    writeFile(path, damaged(dbf));
    OpenOptions readOnly;
    readOnly.readOnly = true;
    EXPECT_NE(Table::open(path, readOnly)->spotCheckMemos().find("non è un numero di blocco"),
              std::string::npos);
    ASSERT_TRUE(File::exists(noteFile));
    // Another program, which knows nothing of the note, appends 70 rows.
    writeFile(path, damaged(longer));
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        auto t = Table::open(path);
        EXPECT_NE(t->spotCheckMemos().find("non è un numero di blocco"), std::string::npos);
        EXPECT_THROW(t->append(), Error);
        t->goTo(2);
        ASSERT_TRUE(t->lockRow());
        EXPECT_THROW(t->setFieldBytes(1, "CAMBIATA"), Error);
    }
    // The files put back from a copy.
    writeFile(path, longer);
    writeFile(dir.file("LARGO.FPT"), fpt);
    auto t = Table::open(path);
    EXPECT_FALSE(File::exists(noteFile));
    EXPECT_EQ(t->spotCheckMemos(), "");
    t->append();
    t->setMemo(note, "nota nuova");
    t->close();
    EXPECT_EQ(Table::open(path)->verifyMemos(), "");
}

// In a large table the rows looked at before a write may not own the last memo (an old row
// whose note was changed last): a memo file cut inside that memo is found by following the memos
// from the last one looked at to the next free block, and the write is refused.
TEST(MemoDamageNote, AFileCutInsideAMemoNoRowLookedAtOwnsIsFoundBeforeAWrite) {
    test::TempDir dir;
    const std::string path = dir.file("LARGO.DBF");
    makeLarge(path, 1170);
    {
        auto t = Table::open(path);
        t->goTo(5);
        ASSERT_TRUE(t->lockRow());
        t->setMemo(9, "la nota del record 5 cambiata per ultima, lunga quanto basta");
    }
    const std::string memo = dir.file("LARGO.FPT");
    const Bytes fpt = readFile(memo);
    writeFile(memo, Bytes(fpt.begin(), fpt.end() - 100));  // inside its text
    auto t = Table::open(path);
    t->goTo(1000);
    ASSERT_TRUE(t->lockRow());
    try {
        t->setFieldBytes(1, "CAMBIATA");
        ADD_FAILURE() << "written";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::Damaged);
        EXPECT_NE(std::string(e.what()).find("oltre la fine del file"), std::string::npos)
            << e.what();
    }
    t->close();
    EXPECT_EQ(readFile(memo).size(), fpt.size() - 100);
}

// The note of damage as a workstation other than the one that wrote it reads it: the files named
// as the data folder holds them, whatever path the look was given (verify's command line); a note
// that cannot be written (a folder this user cannot write) is said with the damage; and the
// temporary files of writers stopped before they put their note in place are removed by the next
// start's look once the memo file is put back, and by the next note written or removed.
TEST(MemoDamageNote, NamesTheFolderFilesSaysWhenUnwrittenAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    const std::string path = dir.file("MOVI.DBF"), memoFile = dir.file("MOVI.FPT");
    const std::string noteFile = memoFile + ".danno";
    makeGood(path, kGoodRows);
    const Bytes fpt = readFile(memoFile);
    Bytes zeroed = fpt;
    std::memset(&zeroed[zeroed.size() - 64], 0, 64);
    writeFile(memoFile, zeroed);
    OpenOptions readOnly;
    readOnly.readOnly = true;
    // As typed on a command line: another spelling of the folder.
    const std::string typed =
        dir.path() + "/./../" + std::filesystem::path(dir.path()).filename().string() + "/MOVI.DBF";
    EXPECT_NE(Table::open(typed, readOnly)->verifyMemos(), "");
    std::string said;
    std::getline(std::ifstream(noteFile), said);
    EXPECT_EQ(said, "Record 300, campo NOTE: Il file MOVI.FPT è danneggiato: il blocco memo " +
                        std::to_string(fpt.size() / 64 - 1) + " non è l'inizio di un memo");
    std::remove(noteFile.c_str());
    // A folder this user cannot write: the damage is said with the note's fate. Root writes
    // whatever the modes: the child becomes nobody, to whom the folder is another user's.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(10);
        const std::string found = Table::open(path, readOnly)->verifyMemos();
        _exit(found.find("; la nota del danno MOVI.FPT.danno non può essere scritta (permessi "
                         "della cartella): le altre postazioni non ne sono avvisate") ==
                      std::string::npos
                  ? 11
                  : 0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(File::exists(noteFile));
    // Writers stopped between their temporary file and its rename, this version's and an earlier
    // one's; the memo file put back from a copy.
    const std::string stopped[] = {noteFile + ".4242-0badf00d.tmp", noteFile + ".tmp"};
    for (const std::string& f : stopped) std::ofstream(f) << "Il file MOVI.FPT è danneggiato\n";
    writeFile(memoFile, fpt);
    EXPECT_EQ(Table::open(path, readOnly)->spotCheckMemos(), "");
    for (const std::string& f : stopped) EXPECT_FALSE(File::exists(f)) << f;
    // The same beside a note the next open removes.
    for (const std::string& f : stopped) std::ofstream(f) << "Il file MOVI.FPT è danneggiato\n";
    std::ofstream(noteFile) << "Il file MOVI.FPT è danneggiato\nrecord: 300\n";
    Table::open(path);
    EXPECT_FALSE(File::exists(noteFile));
    for (const std::string& f : stopped) EXPECT_FALSE(File::exists(f)) << f;
}

// Two workstations at once on a table too large to be looked at whole before a write: one finds
// a note naming a row put back since (its opens remove the note), the other finds damage on
// another row, which the first's looks do not reach (its looks write the note). The note is
// written and removed under the memo file's allocation: a note just written is never lost to a
// removal decided on the note as it was before, and a third open always refuses its writes.
// QUILMAR_NOTE_RACE_ROUNDS sets the rounds of each (100 by default).
TEST(MemoDamageNote, TwoWorkstationsWritingAndRemovingTheNoteAtOnceLoseNoNote) {
    test::TempDir dir;
    const std::string path = dir.file("LARGO.DBF"), noteFile = dir.file("LARGO.FPT.danno");
    constexpr std::uint32_t kRows = 1170;
    makeLarge(path, kRows);
    const Bytes dbf = readFile(path);
    const std::uint32_t recordSize = dbf[10] | dbf[11] << 8;
    const std::uint32_t headerSize = dbf[8] | dbf[9] << 8;
    // Letters in row 300's pointer: looked at by the whole check alone.
    Bytes damaged = dbf;
    damaged[headerSize + 299 * recordSize + recordSize - 10 + 8] = 'Z';
    writeFile(path, damaged);
    const char* env = std::getenv("QUILMAR_NOTE_RACE_ROUNDS");
    const int rounds = env ? std::atoi(env) : 100;
    auto run = [](const std::function<int()>& body) {
        const pid_t pid = fork();
        if (pid == 0) _exit(body());
        return pid;
    };
    // The remover: a note naming row 600 alone (its damage put back since) is put there when
    // there is none, and the next open looks at row 600, finds it sound and removes the note.
    const pid_t remover = run([&] {
        for (int k = 0; k < rounds; ++k) {
            const int fd = ::open(noteFile.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd >= 0) {
                const std::string stale = "Il file LARGO.FPT è danneggiato\nrecord: 600\n";
                if (write(fd, stale.data(), stale.size()) < 0) return 2;
                ::close(fd);
            }
            Table::open(path);
        }
        return 0;
    });
    // The writer: every look at every memo finds row 300 and notes it; the note it just wrote
    // must still name row 300 once it has let the allocation go.
    const pid_t writer = run([&] {
        int lost = 0;
        for (int k = 0; k < rounds; ++k) {
            OpenOptions o;
            o.readOnly = true;
            if (Table::open(path, o)->verifyMemos().find("Record 300") == std::string::npos)
                return 3;
            std::ifstream note(noteFile);
            std::string line, rows;
            while (std::getline(note, line))
                if (line.rfind("record:", 0) == 0) rows = line;
            if (rows.find(" 300") == std::string::npos) ++lost;
        }
        return lost == 0 ? 0 : 1;
    });
    for (const pid_t pid : {remover, writer}) {
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << pid << ": " << status;
    }
    // A third workstation: the note holds row 300, whatever the order of the last two.
    ASSERT_TRUE(File::exists(noteFile));
    auto third = Table::open(path);
    EXPECT_THROW(third->append(), Error);
}

}  // namespace
}  // namespace xbase
