// Damaged copies of a table, its index and its memo file, each made from a good one: what the
// start, a list's walk and "Verifica Archivi" answer, and the rows read back afterwards.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <map>
#include <stdexcept>

#include "DataFixture.h"
#include "data/DocumentSave.h"
#include "data/Drivers.h"
#include "data/Table.h"
#include "data/TableCheck.h"
#include "support/CrashChild.h"
#include "xbase/OtherProgram.h"
#include "xbase/Table.h"
#include "xbase/TableFixture.h"
#include "xbase/TableInternal.h"

namespace data {
namespace {

using test::DataTest;

constexpr std::uint32_t kMovements = 300;
constexpr int kHeader = 129, kRow = 37;
const FieldList kFields = {{"CODICE", 'N', 6, 0}, {"NOME", 'C', 20, 0}, {"NOTE", 'M', 10, 0}};

class DamagedStart : public DataTest {
  protected:
    void SetUp() override {
        clearRegistrations();
        registerCreator("MOV", [] { return CREA_DBF("MOVIME", kFields, "Movimenti"); }, {"MOVIME"});
        declareIndex("MOVIME", {"NOME", "CODICE"});
        declareFields("MOVIME", kFields);
        registerIndexBuilder("MOV", [this](const Progress& p) {
            ++rebuilds;
            return CREA_CDX("MOVIME", {{1, "NOME", {}}, {2, "CODICE", {}}}, "Movimenti", p);
        });
        GEN_DBF();
        fill("MOVIME.DBF", kMovements, "N");
        ASSERT_EQ(CREA_CDX("MOVIME", {{1, "NOME", {}}, {2, "CODICE", {}}}, "Movimenti"),
                  static_cast<int>(kMovements));
        for (const char* f : {"MOVIME.DBF", "MOVIME.CDX", "MOVIME.FPT"}) good[f] = bytes(f);
        goodRows = listRows();
        ASSERT_EQ(goodRows.size(), kMovements);
        ui.clear();
        rebuilds = 0;
    }
    void TearDown() override {
        clearRegistrations();
        DataTest::TearDown();
    }

    static void fill(const char* table, std::uint32_t rows, const std::string& prefix) {
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open(table, o);
        for (std::uint32_t r = 1; r <= rows; ++r) {
            t->append();
            t->setNumber(0, r);
            t->setFieldBytes(1, prefix + std::to_string(r * 37 % 1009));
            if (r % 3 == 0) t->setMemo(2, "nota " + std::to_string(r));
        }
    }
    // An index of the same tags over other rows: the one of another folder.
    QByteArray indexOf(std::uint32_t rows, const std::string& prefix) {
        QFile::remove("ALTRO.CDX");
        xbase::createDbf("ALTRO.DBF",
                         {{"CODICE", 'N', 6, 0}, {"NOME", 'C', 20, 0}, {"NOTE", 'M', 10, 0}});
        fill("ALTRO.DBF", rows, prefix);
        CREA_CDX("ALTRO", {{1, "NOME", {}}, {2, "CODICE", {}}}, "Altro");
        return bytes("ALTRO.CDX");
    }
    static void put(const char* file, const QByteArray& b) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
    }
    // The rows as the list shows them: tag 1 order, code and name, the walk bounded.
    std::vector<std::string> listRows() {
        std::vector<std::string> rows;
        Table t("MOVIME");
        if (!t) return rows;
        t->selectTag(1);
        std::uint32_t n = 0;
        try {
            for (t->goTop(); !t->eof() && n < 4 * kMovements; t->skip(1), ++n)
                rows.push_back(t->get("CODICE").toString().toStdString() + " " +
                               t->get("NOME").toString().trimmed().toStdString());
        } catch (...) {
            steps = t->table().steps();
            throw;
        }
        steps = t->table().steps();
        return rows;
    }

    // What the start says of the damage it found, having rebuilt `rebuilt` modules.
    QString startSays(int rebuilt) {
        ui.clear();
        rebuilds = 0;
        GEN_DBF();
        EXPECT_EQ(rebuilds, rebuilt);
        const QStringList told = ui.texts("info");
        if (told.size() != 1) {
            ADD_FAILURE() << told.join('\n').toStdString();
            return {};
        }
        EXPECT_TRUE(told[0].startsWith("All'avvio sono stati trovati archivi danneggiati:\n"))
            << told[0].toStdString();
        return told[0];
    }
    // The damage of one file: the good copy changed.
    std::function<void()> changed(const char* file, std::function<void(QByteArray&)> change) {
        return [this, file, change] {
            QByteArray b = good[file];
            change(b);
            put(file, b);
        };
    }
    static std::uint32_t le32(const QByteArray& b, int at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
        return v;
    }
    static std::uint32_t be32(const QByteArray& b, int at) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
        return v;
    }
    static void setLe32(QByteArray& b, int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
    }
    // The first or last leaf of tag 1 (key NOME, 20 bytes) of the good index.
    int leafOfFirstTag(bool last) {
        const QByteArray& b = good["MOVIME.CDX"];
        const int header = b.indexOf(QByteArray("NOME\0", 5), 1024) - 512;
        int page = static_cast<int>(le32(b, header));
        while ((static_cast<unsigned char>(b[page]) & 2) == 0) {
            const int count = static_cast<unsigned char>(b[page + 2]) |
                              static_cast<unsigned char>(b[page + 3]) << 8;
            page = static_cast<int>(be32(b, page + 12 + (last ? count - 1 : 0) * 28 + 24));
        }
        return page;
    }
    // The good index with the entry of row `from` in tag 1 naming row `to` instead.
    QByteArray indexWithEntryOf(std::uint32_t from, std::uint32_t to) {
        {
            xbase::OpenOptions o;
            o.exclusive = true;
            auto t = xbase::Table::open("MOVIME.DBF", o);
            t->goTo(from);
            const std::string key(t->fieldBytes(1));
            EXPECT_TRUE(t->index()->remove(1, key, from));
            EXPECT_TRUE(t->index()->insert(1, key, to));
        }
        const QByteArray changed = bytes("MOVIME.CDX");
        put("MOVIME.CDX", good["MOVIME.CDX"]);
        return changed;
    }
    // The memo file of another table, whose memos are longer than these and of other lengths.
    QByteArray foreignMemo() {
        xbase::test::makeArticleNotes("ARTIC.DBF", kMovements);
        return bytes("ARTIC.FPT");
    }

    std::map<std::string, QByteArray> good;
    std::vector<std::string> goodRows;
    int rebuilds = 0;
    std::uint64_t steps = 0;
};

// Damage the start finds and mends: the index rebuilt (the count of rows mended first, rows
// written over kept aside), the user told which file and what was done, and the list shows the
// good rows. "Verifica Archivi" mends the same.
TEST_F(DamagedStart, TheStartRebuildsWhatItFindsAndSaysSo) {
    const QByteArray otherIndex = indexOf(kMovements, "X");
    const QByteArray olderIndex = indexOf(kMovements - 30, "N");
    const QByteArray largerIndex = indexOf(kMovements + 30, "N");
    const QByteArray wrongEntry = indexWithEntryOf(kMovements / 2, kMovements / 2 + 1);
    const int firstLeaf = leafOfFirstTag(false);
    const int rootOfFirstTag = good["MOVIME.CDX"].indexOf(QByteArray("NOME\0", 5), 1024) - 512;
    ASSERT_EQ(rootOfFirstTag % 512, 0);
    auto row = [](std::uint32_t r) { return kHeader + static_cast<int>(r - 1) * kRow; };
    struct Variant {
        const char* what;
        const char* file;
        std::function<void()> damage;
        const char* said;                                       // in the start's message
        std::pair<std::uint32_t, std::uint32_t> gone = {1, 0};  // rows no longer rows
        std::int64_t aside = -1;  // bytes kept in MOVIME.DBF.resto, -1 none
        bool rowsAside = false;   // those are the rows gone, else the end of the file
    } variants[] = {
        {"conteggio di uno sotto i record", "MOVIME.DBF",
         changed("MOVIME.DBF", [&](QByteArray& b) { setLe32(b, 4, kMovements - 1); }),
         "l'intestazione conta 299 record, il file ne contiene 300"},
        {"ultimo record tagliato",
         "MOVIME.DBF",
         changed("MOVIME.DBF", [&](QByteArray& b) { b.chop(1 + 20); }),
         "il file ne contiene 299 e dopo l'ultimo record completo 17 byte",
         {300, 300},
         17},
        {"segni di fine file dopo i record",
         "MOVIME.DBF",
         [&] { put("MOVIME.DBF", good["MOVIME.DBF"] + QByteArray(1200, '\x1A')); },
         "dopo l'ultimo record completo 1201 byte",
         {1, 0},
         1201},
        {"una voce di un tag con un altro record", "MOVIME.CDX",
         [&] { put("MOVIME.CDX", wrongEntry); }, "una chiave che non è la sua"},
        {"foglia che rimanda a sé", "MOVIME.CDX",
         changed("MOVIME.CDX",
                 [&](QByteArray& b) {
                     setLe32(b, firstLeaf + 8, static_cast<std::uint32_t>(firstLeaf));
                 }),
         "collegamenti tra pagine"},
        {"radici oltre la fine", "MOVIME.CDX",
         changed("MOVIME.CDX", [&](QByteArray& b) { setLe32(b, rootOfFirstTag, 0x00200000); }),
         "riferimento a pagina non valida"},
        {"indice di un'altra cartella", "MOVIME.CDX", [&] { put("MOVIME.CDX", otherIndex); },
         "una chiave che non è la sua"},
        {"indice di prima degli ultimi record", "MOVIME.CDX",
         [&] { put("MOVIME.CDX", olderIndex); }, "manca dal tag"},
        {"indice con record in più", "MOVIME.CDX", [&] { put("MOVIME.CDX", largerIndex); },
         "oltre l'ultimo"},
        {"indice azzerato a metà", "MOVIME.CDX",
         changed("MOVIME.CDX",
                 [&](QByteArray& b) {
                     b.replace(b.size() / 2, b.size() / 2, QByteArray(b.size() / 2, '\0'));
                 }),
         "Indice danneggiato"},
        {"conteggio di tre sotto i record", "MOVIME.DBF",
         changed("MOVIME.DBF", [&](QByteArray& b) { setLe32(b, 4, kMovements - 3); }),
         "l'intestazione conta 297 record, il file ne contiene 300"},
        {"archivio tagliato di tre record",
         "MOVIME.DBF",
         changed("MOVIME.DBF", [&](QByteArray& b) { b.chop(1 + 3 * kRow); }),
         "il file ne contiene 297",
         {298, 300}},
        {"segno di cancellazione scritto sopra",
         "MOVIME.DBF",
         changed("MOVIME.DBF", [&](QByteArray& b) { b[row(150)] = 'X'; }),
         "il record 150 ha un segno di cancellazione che non è né uno spazio né \"*\" (0x58)",
         {150, 150},
         kRow,
         true},
        {"4 KB di record azzerati",
         "MOVIME.DBF",
         changed("MOVIME.DBF",
                 [&](QByteArray& b) { b.replace(row(101), 4096, QByteArray(4096, '\0')); }),
         "i record 101-211 hanno un segno di cancellazione",
         {101, 211},
         111 * kRow,
         true},
        {"lista delle pagine libere oltre la fine dell'indice", "MOVIME.CDX",
         changed("MOVIME.CDX", [&](QByteArray& b) { setLe32(b, 4, 0x00100000); }),
         "la lista delle pagine libere rimanda alla posizione 1048576"},
        {"primo blocco libero del memo tra i memo in uso", "MOVIME.FPT",
         changed("MOVIME.FPT", [&](QByteArray& b) { b[2] = 0, b[3] = 20; }),
         "il primo blocco libero (20) è tra i memo in uso"},
    };
    for (bool verifica : {false, true}) {
        for (const Variant& v : variants) {
            SCOPED_TRACE(std::string(v.what) + (verifica ? ", Verifica Archivi" : ", avvio"));
            for (const auto& [f, b] : good) put(f.c_str(), b);
            QFile::remove("MOVIME.DBF.resto");
            v.damage();
            const QByteArray damaged = bytes("MOVIME.DBF");
            QString told;
            if (verifica) {
                ui.clear();
                ui.answer(true);
                IND_DBF();
                told = ui.boxes().back().text;
                EXPECT_FALSE(told.contains("non ricostruiti")) << told.toStdString();
            } else {
                told = startSays(1);
                EXPECT_TRUE(told.contains(v.file)) << told.toStdString();
                EXPECT_TRUE(told.contains(QString::fromUtf8(v.said))) << told.toStdString();
            }
            if (QString(v.file).endsWith("DBF")) {
                EXPECT_TRUE(told.contains("Correzioni:\nArchivio MOVIME.DBF: "))
                    << told.toStdString();
            }
            EXPECT_EQ(told.contains("MOVIME.DBF.resto"), v.aside >= 0) << told.toStdString();
            // What is no row is kept aside byte for byte: the end of the file, or the rows.
            const int kept = static_cast<int>(std::max<std::int64_t>(v.aside, 0));
            EXPECT_EQ(bytes("MOVIME.DBF.resto"),
                      v.rowsAside ? damaged.mid(row(v.gone.first), kept) : damaged.right(kept));
            // The rows kept are the good ones, but those that are no longer rows.
            std::vector<std::string> rows = goodRows;
            rows.erase(std::remove_if(rows.begin(), rows.end(),
                                      [&](const std::string& r) {
                                          const auto code = std::stoul(r);
                                          return code >= v.gone.first && code <= v.gone.second;
                                      }),
                       rows.end());
            EXPECT_EQ(listRows(), rows);
            EXPECT_TRUE(indexTrusted("MOVIME"));
            // The next start finds nothing more to do.
            ui.clear();
            rebuilds = 0;
            GEN_DBF();
            EXPECT_EQ(rebuilds, 0);
            EXPECT_TRUE(ui.texts("info").isEmpty()) << ui.texts("info").join('\n').toStdString();
        }
    }
}

// Bytes kept aside once are never lost: a second mend adds its own after them, and says so.
TEST_F(DamagedStart, ASecondMendAddsToWhatTheFirstKeptAside) {
    // Less than a row each, after the end mark: the start of a row another program was adding.
    const QByteArray first(30, 'A'), second(20, 'B');
    put("MOVIME.DBF", good["MOVIME.DBF"] + first);
    const QString start = startSays(1);
    EXPECT_TRUE(
        start.contains("i 31 byte dopo l'ultimo record completo sono copiati in "
                       "MOVIME.DBF.resto"))
        << start.toStdString();
    put("MOVIME.DBF", bytes("MOVIME.DBF") + second);
    ui.clear();
    ui.answer(true);
    IND_DBF();
    const QString verifica = ui.boxes().back().text;
    EXPECT_TRUE(verifica.contains(
        QString::fromUtf8("i 21 byte dopo l'ultimo record completo sono aggiunti in fondo a "
                          "MOVIME.DBF.resto (dopo i 31 byte che vi erano già)")))
        << verifica.toStdString();
    EXPECT_EQ(bytes("MOVIME.DBF.resto"), "\x1A" + first + "\x1A" + second);
    EXPECT_EQ(listRows(), goodRows);
}

// Damage met by a walk (in a table too large for the start to look at whole, or that came after
// the start): the walk names the file instead of going on for ever, and the rebuild offered
// for it gives the good rows back.
TEST_F(DamagedStart, AWalkNamesTheDamageItMeets) {
    // The right link of the first leaf of tag 1 made to point at that leaf itself.
    QByteArray b = good["MOVIME.CDX"];
    const int page = leafOfFirstTag(false);
    setLe32(b, page + 8, static_cast<std::uint32_t>(page));
    put("MOVIME.CDX", b);
    try {
        listRows();
        ADD_FAILURE() << "walk ended";
    } catch (const rt::Failure& f) {
        EXPECT_TRUE(damagedFileFailure(f.info()));
        EXPECT_TRUE(f.info().description.startsWith("Indice danneggiato: ")) << f.what();
        EXPECT_EQ(tableOfFile(f.info().fileName), "MOVIME");
        EXPECT_TRUE(rebuildMends(f.info().fileName));
    }
    EXPECT_LT(steps, 20u * kMovements);
    EXPECT_EQ(rebuildTable("MOVIME"),
              QStringList{"L'indice dell'archivio MOVIME è stato ricostruito."});
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(listRows(), goodRows);

    // The start's steps are run the same way: a step that meets the damage runs again after it.
    put("MOVIME.CDX", b);
    int runs = 0;
    ui.clear();
    mendingDamage([&] {
        ++runs;
        listRows();
    });
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(ui.texts("info").join("").contains("Indice danneggiato"))
        << ui.texts("info").join("").toStdString();
    // Other failures go on up, and a step failing again on the same table is not run for ever.
    EXPECT_THROW(mendingDamage([] { throw std::runtime_error("altro"); }), std::runtime_error);
    EXPECT_THROW(mendingDamage([&] {
                     put("MOVIME.CDX", b);
                     listRows();
                 }),
                 rt::Failure);
}

// A memo file whose header was zeroed: no rebuild mends it, so none is offered; "Verifica
// Archivi" leaves that table as it was and says why, and goes on with the others.
TEST_F(DamagedStart, AMemoFileNoRebuildMendsIsSaidNotCut) {
    QByteArray f = good["MOVIME.FPT"];
    f.replace(0, 512, QByteArray(512, '\0'));
    put("MOVIME.FPT", f);
    GEN_DBF();
    EXPECT_EQ(rebuilds, 0);
    {
        Table t("MOVIME");
        ASSERT_TRUE(t);
        t->goTo(3);
        try {
            t->get("NOTE");
            ADD_FAILURE() << "memo read";
        } catch (const rt::Failure& e) {
            EXPECT_TRUE(damagedFileFailure(e.info()));
            EXPECT_TRUE(e.info().description.contains("MOVIME.FPT")) << e.what();
            EXPECT_FALSE(rebuildMends(e.info().fileName));
        }
    }
    ui.answer(true);
    IND_DBF();
    const QString said = ui.boxes().back().text;
    EXPECT_TRUE(said.contains("MOVIMENTI: archivio non ricostruito")) << said.toStdString();
    EXPECT_TRUE(said.contains("Archivi non ricostruiti perché danneggiati:\nMovimenti: Il file "))
        << said.toStdString();
    EXPECT_EQ(bytes("MOVIME.DBF"), good["MOVIME.DBF"]);
    EXPECT_EQ(bytes("MOVIME.FPT"), f);
}

// "Verifica Archivi" keeps the rows beyond a count the header lost and says what it did.
TEST_F(DamagedStart, VerificaArchiviKeepsTheRowsBeyondTheCount) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {kMovements - 3, "i 3 record oltre il vecchio numero sono conservati"},
        {kMovements - 1, "il record oltre il vecchio numero è conservato"},
    };
    for (const auto& [count, kept] : cases) {
        SCOPED_TRACE(count);
        QByteArray b = good["MOVIME.DBF"];
        setLe32(b, 4, count);
        put("MOVIME.DBF", b);
        ui.clear();
        ui.answer(true);
        IND_DBF();
        const QString said = ui.boxes().back().text;
        EXPECT_TRUE(said.contains("\n300 MOVIMENTI")) << said.toStdString();
        EXPECT_TRUE(said.contains(
            QString::fromUtf8("Correzioni:\nArchivio MOVIME.DBF: il numero dei record "
                              "nell'intestazione era %1, il file ne contiene 300: corretto a 300, ")
                .arg(count) +
            QString::fromUtf8(kept)))
            << said.toStdString();
        EXPECT_EQ(listRows(), goodRows);
        EXPECT_EQ(bytes("MOVIME.DBF").mid(12), good["MOVIME.DBF"].mid(12));
    }
}

// Damage no rebuild mends (a header that does not hold, fields that are not those declared, a
// memo file missing, cut or of another table, memo pointers shared or written over): the start
// says so and leaves the table as it was, never rewritten from it; a table whose header does
// not hold is not opened, one whose memos cannot be trusted is only read, every write refused
// with the damage named; "Verifica Archivi" lists it among the tables it could not rebuild,
// says it cannot mend it, and names the damage (never "in uso") for the totals it had to
// leave, instead of ending in an error report.
TEST_F(DamagedStart, WhatNoRebuildMendsIsSaidAndLeftAsItWas) {
    const QByteArray articleMemo = foreignMemo();
    const int nome = 32 + 32;  // the descriptor of NOME
    const int note6 = kHeader + 5 * kRow + 27, note3 = kHeader + 2 * kRow + 27;
    // Totals written from MOVIME, as the recomputations of "Verifica Archivi" write them: every
    // table opened first (another after MOVIME), then left as they were when one could not be.
    registerRecomputation(
        "VER_ENE",
        [](const Progress& p) {
            Table t("MOVIME");
            Table other("ARTIC");
            if (!t || !other) return p.skip(QStringLiteral("Prodotti Energetici"));
            t->goTo(1);
            if (!t.lockRow()) return p.skip(QStringLiteral("Prodotti Energetici"));
            t->put("NOME", t->get("NOME"));
            t->commit();
        },
        QStringLiteral("Prodotti Energetici"));
    struct Variant {
        const char* what;
        std::function<void()> damage;
        const char* said;
        bool rowsRead;  // the table still opens, only read
    } variants[] = {
        {"lunghezza dell'intestazione cambiata",
         changed("MOVIME.DBF", [](QByteArray& b) { b[8] = '\xF0', b[9] = '\xFF'; }),
         "Il file MOVIME.DBF è danneggiato: lunghezza dell'intestazione errata", false},
        {"lunghezza dell'intestazione di un byte in più",
         changed("MOVIME.DBF", [](QByteArray& b) { b[8] = 130; }),
         "lunghezza dell'intestazione errata (130 invece di 129)", false},
        {"campo di tipo X", changed("MOVIME.DBF", [&](QByteArray& b) { b[nome + 11] = 'X'; }),
         "il campo NOME ha un tipo non valido (X)", false},
        {"nome di campo danneggiato",
         changed("MOVIME.DBF", [&](QByteArray& b) { b[nome + 2] = '\x01'; }),
         "il campo numero 2 ha un nome non valido", false},
        {"campo di larghezza zero", changed("MOVIME.DBF", [&](QByteArray& b) { b[nome + 16] = 0; }),
         "il campo NOME ha larghezza zero", false},
        {"intestazione tagliata", [&] { put("MOVIME.DBF", good["MOVIME.DBF"].left(100)); },
         "Il file MOVIME.DBF è danneggiato", false},
        {"campo rinominato", changed("MOVIME.DBF", [&](QByteArray& b) { b[nome + 3] = 'X'; }),
         "Il file MOVIME.DBF non ha i campi del suo archivio: manca il campo NOME, il campo NOMX "
         "non è previsto",
         false},
        {"campo di un altro tipo", changed("MOVIME.DBF", [](QByteArray& b) { b[32 + 11] = 'C'; }),
         "il campo CODICE è di tipo C invece di N", false},
        {"campo di un'altra larghezza",
         [] {
             xbase::createDbf("MOVIME.DBF",
                              {{"CODICE", 'N', 6, 0}, {"NOME", 'C', 24, 0}, {"NOTE", 'M', 10, 0}});
         },
         "il campo NOME è largo 24 invece di 20", false},
        {"file memo mancante", [] { QFile::remove("MOVIME.FPT"); }, "manca il file memo", false},
        {"memo di un altro archivio", [&] { put("MOVIME.FPT", articleMemo); },
         "Il file MOVIME.FPT è danneggiato", true},
        {"memo tagliato a metà",
         changed("MOVIME.FPT", [](QByteArray& b) { b.truncate(b.size() / 2); }),
         "Il file MOVIME.FPT è danneggiato", true},
        {"un memo di due record",
         changed("MOVIME.DBF", [&](QByteArray& b) { b.replace(note6, 10, b.mid(note3, 10)); }),
         "hanno memo sovrapposti", true},
        {"lettere nel riferimento a un memo",
         changed("MOVIME.DBF", [&](QByteArray& b) { b[note6 + 8] = 'A'; }),
         "che non è un numero di blocco", true},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        for (const auto& [f, b] : good) put(f.c_str(), b);
        v.damage();
        const QByteArray damaged = bytes("MOVIME.DBF"), memos = bytes("MOVIME.FPT");
        const QString said = QString::fromUtf8(v.said);
        for (int start = 0; start < 2; ++start) {
            const QString told = startSays(0);
            EXPECT_TRUE(told.contains(said)) << told.toStdString();
            EXPECT_TRUE(told.contains(QString::fromUtf8(
                "Archivi non ricostruiti perché danneggiati:\nMOVIME: l'archivio è stato "
                "lasciato com'era")))
                << told.toStdString();
            EXPECT_EQ(bytes("MOVIME.DBF"), damaged);
        }
        // Nothing of it is read as rows: the open is refused, saying why, or the table is only
        // read: every write refused, naming the damage, nothing written.
        ui.clear();
        EXPECT_EQ(listRows().size(), v.rowsRead ? kMovements : 0u);
        if (!v.rowsRead)
            EXPECT_TRUE(ui.texts("stop").join("").contains(said))
                << ui.texts().join('\n').toStdString();
        if (v.rowsRead) {
            const std::function<void(Table&)> writes[] = {
                [](Table& t) {
                    t->goTo(3);
                    ASSERT_TRUE(t.lockRow());
                    t->put("NOME", rt::Value(QStringLiteral("ALTRO")));
                },
                [](Table& t) {
                    t->goTo(4);
                    ASSERT_TRUE(t.lockRow());
                    t->put("NOTE", rt::Value(QStringLiteral("nota nuova")));
                },
                [](Table& t) { t->append(); },
            };
            for (const auto& write : writes) {
                try {
                    Table t("MOVIME");
                    ASSERT_TRUE(t);
                    write(t);
                    t->commit();
                    ADD_FAILURE() << "written";
                } catch (const rt::Failure& f) {
                    EXPECT_TRUE(damagedFileFailure(f.info()));
                    EXPECT_TRUE(f.info().description.contains(said)) << f.what();
                    EXPECT_TRUE(f.info().description.contains(QString::fromUtf8(
                        "non si può modificare finché il file non è ripreso da una copia")))
                        << f.what();
                }
            }
            EXPECT_EQ(bytes("MOVIME.FPT"), memos);
        }
        EXPECT_EQ(bytes("MOVIME.DBF"), damaged);
        ui.clear();
        ui.answer(true);
        IND_DBF();
        const QString verifica = ui.boxes().back().text;
        EXPECT_TRUE(verifica.contains("MOVIMENTI: archivio non ricostruito"))
            << verifica.toStdString();
        EXPECT_TRUE(verifica.contains(
            QString::fromUtf8("Archivi non ricostruiti perché danneggiati:\nMovimenti: ")))
            << verifica.toStdString();
        EXPECT_TRUE(verifica.contains(QString::fromUtf8("\nProdotti Energetici: ")))
            << verifica.toStdString();
        EXPECT_EQ(verifica.count(said), 2) << verifica.toStdString();
        EXPECT_TRUE(verifica.contains(
            QString::fromUtf8("Verifica Archivi non ripara questi danni: riprendere quei file "
                              "da una copia di sicurezza.")))
            << verifica.toStdString();
        EXPECT_FALSE(verifica.contains("in uso")) << verifica.toStdString();
        EXPECT_EQ(ui.texts("stop"), QStringList()) << "said once, at the end";
        EXPECT_EQ(bytes("MOVIME.DBF"), damaged);
        EXPECT_EQ(bytes("MOVIME.FPT"), memos);
    }
}

// A table whose file the system does not let this user write (its permissions) is said as
// such, never "in use by another user": at its open, by "Verifica Archivi", and at a save. Run
// as a user who may read the folder but not write its files.
TEST_F(DamagedStart, AFileThatCannotBeWrittenIsSaidAsSuch) {
    // The folder itself may be written: a folder that cannot be is said as such instead.
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0777), 0);
    for (const char* f : {"MOVIME.DBF", "MOVIME.CDX", "MOVIME.FPT"}) ASSERT_EQ(::chmod(f, 0644), 0);
    const int status = ::test::inChild([this] {
        // Root writes whatever the permissions: the child becomes nobody, who may read the
        // files but not write them; any other user is kept out by the table's own mode.
        if (::geteuid() == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 10;
        } else if (::chmod("MOVIME.DBF", 0444) != 0) {
            return 11;
        }
        ui.clear();
        Table t("MOVIME");
        const QString denied = QString::fromUtf8(
            "L'archivio MOVIME non può essere aperto: il sistema non permette di aprire in "
            "scrittura il file MOVIME.DBF (permessi del file).");
        if (t || ui.texts("stop") != QStringList{denied} || !ui.texts("retry").isEmpty()) return 12;
        ui.clear();
        ui.answer(true);
        IND_DBF();
        const QString verifica = ui.boxes().back().text;
        if (!verifica.contains(QString::fromUtf8("Archivi non ricostruiti perché il sistema non "
                                                 "ne permette la scrittura:\nMovimenti: ") +
                               denied) ||
            verifica.contains("in uso") || verifica.contains("danneggiati"))
            return 13;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bytes("MOVIME.DBF"), good["MOVIME.DBF"]);
}

// A save that meets a damaged index while it writes a row, or while a table closes at the end
// of its scope with a row still to write, ends put back, with the damage named: no failure
// leaves a destructor, and no row of the save stays.
TEST_F(DamagedStart, ASaveOverADamagedIndexEndsPutBack) {
    // The last leaf of tag 1, where a name after every other one goes, zeroed: the open does not
    // see it, the write of the new row's key does.
    QByteArray cdx = good["MOVIME.CDX"];
    const int leaf = leafOfFirstTag(true);
    cdx.replace(leaf, 512, QByteArray(512, '\0'));
    // The program's handler: damage a rebuild mends is handed up to the top of the event.
    rt::setFailureHandler([](const rt::ErrorInfo& e) {
        if (damagedFileFailure(e)) throw rt::Failure(e);
        return rt::FailureChoice::Default;
    });
    const std::function<void()> saves[] = {
        [] {
            DocumentSave save(QStringLiteral("Movimento di prova"));
            Table t("MOVIME");
            ASSERT_TRUE(t->append());
            t->put("NOME", rt::Value(QStringLiteral("ZZZ")));
            t->commit();
            save.commit();
        },
        [] {
            DocumentSave save(QStringLiteral("Movimento di prova"));
            {
                Table t("MOVIME");
                ASSERT_TRUE(t->append());
                t->put("NOME", rt::Value(QStringLiteral("ZZZ")));
            }
            save.commit();
        },
    };
    for (const auto& work : saves) {
        for (const auto& [f, b] : good) put(f.c_str(), b);
        put("MOVIME.CDX", cdx);
        ui.clear();
        try {
            work();
            ADD_FAILURE() << "saved";
        } catch (const rt::Failure& f) {
            EXPECT_TRUE(f.info().description.contains("MOVIME.CDX")) << f.what();
            EXPECT_TRUE(rebuildMends(f.info().fileName));
        }
        const QString told = ui.texts("alert").join('\n');
        EXPECT_TRUE(told.contains("Indice danneggiato: MOVIME.CDX (")) << told.toStdString();
        EXPECT_TRUE(told.contains("va ricostruito")) << told.toStdString();
        // The row the save added is deleted again at once, before any rebuild.
        {
            xbase::OpenOptions o;
            o.readOnly = true;
            o.withIndex = false;
            auto t = xbase::Table::open("MOVIME.DBF", o);
            for (std::uint32_t r = kMovements + 1; r <= t->recordCount(); ++r) {
                t->goTo(r);
                EXPECT_TRUE(t->deleted()) << r;
            }
        }
        // The rebuild the damage asks for settles the journal kept for it.
        EXPECT_EQ(rebuildTable("MOVIME"),
                  QStringList{"L'indice dell'archivio MOVIME è stato ricostruito."});
        for (const QFileInfo& j : QDir("JOURNAL").entryInfoList({"*.JNL"}, QDir::Files))
            EXPECT_EQ(j.size(), 0) << j.fileName().toStdString();
        EXPECT_EQ(listRows(), goodRows);
    }
    rt::setFailureHandler(nullptr);
}

// Every file of the data folder (its sub-folders too) with its bytes.
std::map<QString, QByteArray> folderBytes() {
    std::map<QString, QByteArray> out;
    QDirIterator it(".", QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        QFile file(f);
        if (file.open(QIODevice::ReadOnly)) out[f] = file.readAll();
    }
    return out;
}

// A memo file damaged while the program runs, between two saves of one process: the second
// save is refused before it writes anything, the damage named, and every file of the folder is
// left byte for byte as it was; only the note of the damage is added beside the memo file. The
// damage stays visible to the check of every memo and to the next start, and every other open
// (another workstation's) learns of it from the note, until the file is put back from a copy.
TEST_F(DamagedStart, AMemoFileDamagedBetweenTwoSavesRefusesTheSecondAndKeepsEveryByte) {
    makeTable("SERIE.DBF", {"FATTURE"});
    const QByteArray series = bytes("SERIE.DBF");
    const QByteArray articleMemo = foreignMemo();
    const int note6 = kHeader + 5 * kRow + 27, note3 = kHeader + 2 * kRow + 27;
    rt::setFailureHandler([](const rt::ErrorInfo& e) {
        if (damagedFileFailure(e)) throw rt::Failure(e);
        return rt::FailureChoice::Default;
    });
    // A document save as the program's are made: its number taken first (a row of another
    // table written), then its row with a note.
    auto save = [](const char* note) {
        DocumentSave save(QStringLiteral("Movimento di prova"));
        if (!save) return false;
        {
            Table numbers("SERIE");
            numbers->goTo(1);
            if (!numbers.lockRow()) return false;
            numbers->put("CODICE", rt::Value(numbers->get("CODICE").number().toInt() + 1));
            numbers->commit();
            Table t("MOVIME");
            if (!t->append()) return false;
            t->put("NOME", rt::Value(QStringLiteral("SALVATO")));
            t->put("NOTE", rt::Value(QString::fromLatin1(note)));
            t->commit();
        }
        save.commit();
        return true;
    };
    // Every memo of the file, its length set as a damage of the whole file would.
    auto everyLength = [](QByteArray& b) {
        for (int at = 512; at + 8 <= b.size(); at += 64)
            if (be32(b, at) == 1)
                for (int i = 0; i < 4; ++i)
                    b[at + 4 + i] = static_cast<char>(0x7FFFFFF0 >> (24 - 8 * i));
    };
    struct Variant {
        const char* what;
        std::function<void(QByteArray& dbf, QByteArray& fpt)> damage;
        const char* said;
    } variants[] = {
        {"memo tagliato dentro l'ultima nota",
         [](QByteArray&, QByteArray& f) { f.truncate(f.size() - 64 + 10); },
         "lunghezza del memo nel blocco"},
        {"memo tagliato a metà", [](QByteArray&, QByteArray& f) { f.truncate(f.size() / 2); },
         "MOVIME.FPT"},
        {"memo di un altro archivio", [&](QByteArray&, QByteArray& f) { f = articleMemo; },
         "MOVIME.FPT"},
        {"ogni lunghezza di memo 2147483632", [&](QByteArray&, QByteArray& f) { everyLength(f); },
         "lunghezza del memo"},
        {"un memo di due record",
         [&](QByteArray& d, QByteArray&) { d.replace(note6, 10, d.mid(note3, 10)); },
         "hanno memo sovrapposti"},
        {"lettere nel riferimento a un memo",
         [&](QByteArray& d, QByteArray&) { d[note6 + 8] = 'A'; }, "che non è un numero di blocco"},
        {"intestazione del memo azzerata",
         [](QByteArray&, QByteArray& f) { f.replace(0, 512, QByteArray(512, '\0')); },
         "intestazione del file memo non valida"},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        for (const auto& [f, b] : good) put(f.c_str(), b);
        put("SERIE.DBF", series);
        QFile::remove("MOVIME.FPT.danno");
        noteMemoDamage("MOVIME", QString());
        ASSERT_TRUE(save("nota del primo salvataggio"));
        QByteArray dbf = bytes("MOVIME.DBF"), fpt = bytes("MOVIME.FPT");
        v.damage(dbf, fpt);
        put("MOVIME.DBF", dbf);
        put("MOVIME.FPT", fpt);
        const std::map<QString, QByteArray> before = folderBytes();
        ui.clear();
        try {
            save("nota del secondo salvataggio");
            ADD_FAILURE() << "saved";
        } catch (const rt::Failure& f) {
            EXPECT_TRUE(damagedFileFailure(f.info()));
            EXPECT_TRUE(f.info().description.contains(QString::fromUtf8(v.said))) << f.what();
        }
        std::map<QString, QByteArray> after = folderBytes();
        EXPECT_EQ(after.erase("./MOVIME.FPT.danno"), 1u);
        EXPECT_TRUE(after == before);
        for (const auto& [file, b] : before) EXPECT_EQ(after[file], b) << file.toStdString();
        // Visible to the check of every memo, in any open, and to the next start.
        {
            xbase::OpenOptions o;
            o.readOnly = true;
            EXPECT_NE(xbase::Table::open("MOVIME.DBF", o)->verifyMemos(), "");
        }
        noteMemoDamage("MOVIME", QString());  // a workstation that did not meet it
        const QString told = startSays(0);
        EXPECT_TRUE(told.contains(QString::fromUtf8(v.said))) << told.toStdString();
        // Another workstation's open: refused from the note, before anything is written.
        noteMemoDamage("MOVIME", QString());
        {
            xbase::OpenOptions o;
            auto other = xbase::Table::open("MOVIME.DBF", o);
            EXPECT_THROW(other->append(), xbase::Error);
        }
        EXPECT_EQ(bytes("MOVIME.DBF"), dbf);
        EXPECT_EQ(bytes("MOVIME.FPT"), fpt);
    }
    // Put back from a copy: the note goes at the next open, and writes go on.
    for (const auto& [f, b] : good) put(f.c_str(), b);
    noteMemoDamage("MOVIME", QString());
    ASSERT_TRUE(save("nota dopo il ripristino"));
    EXPECT_FALSE(QFile::exists("MOVIME.FPT.danno"));
    rt::setFailureHandler(nullptr);
}

// What the system does not let this user write, in "Verifica Archivi" and in the start's rebuild
// of a damaged index: a data folder that cannot be written (the rebuild would write its new files
// beside the old ones), an index file that cannot be (the rebuild would put a file of its own in
// its place), and the file a mend adds rescued bytes to. Said as such, every file left as it was
// (the index keeping its mode), and the program goes on. Run as a user who cannot write them.
TEST_F(DamagedStart, WhatTheSystemDoesNotLetARebuildWriteIsSaidAndLeft) {
    const QByteArray damagedIndex = indexWithEntryOf(kMovements / 2, kMovements / 2 + 1);
    const bool root = ::geteuid() == 0;
    const QString folderSaid =
        QString::fromUtf8(
            "Nessun archivio è stato ricostruito perché il sistema non permette di scrivere "
            "nella cartella dei dati ") +
        QDir::toNativeSeparators(dir.path()) +
        QString::fromUtf8(" (permessi della cartella): ogni archivio è stato lasciato com'era.");
    const QString deniedSaid = QString::fromUtf8(
        "Archivi non ricostruiti perché il sistema non ne permette la scrittura:\nMovimenti: ");
    struct Case {
        const char* what;
        bool folderWritable;
        const char* readOnly;  // the file this user cannot write, if any
        bool start;            // the start meeting a damaged index, else "Verifica Archivi"
        QString said;
    } cases[] = {
        {"cartella in sola lettura", false, nullptr, false, folderSaid},
        {"indice in sola lettura", true, "MOVIME.CDX", false,
         deniedSaid + QString::fromUtf8("L'archivio MOVIME non può essere aperto: il sistema non "
                                        "permette di aprire in scrittura il file MOVIME.CDX "
                                        "(permessi del file).")},
        {"indice danneggiato in una cartella in sola lettura", false, nullptr, true, folderSaid},
        {"file dei byte salvati in sola lettura, con l'ultimo record tagliato", true,
         "MOVIME.DBF.resto", false,
         deniedSaid + QString::fromUtf8("L'archivio MOVIME non può essere ricostruito: il sistema "
                                        "non permette di scrivere il file MOVIME.DBF.resto "
                                        "(permessi del file).")},
    };
    const QByteArray folder = dir.path().toLocal8Bit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& f : QDir().entryList(QDir::Files)) QFile::remove(f);
        for (const auto& [f, b] : good) put(f.c_str(), b);
        if (c.start) put("MOVIME.CDX", damagedIndex);
        if (c.readOnly && QByteArray(c.readOnly).endsWith(".resto")) {
            put(c.readOnly, "prima");
            put("MOVIME.DBF", good["MOVIME.DBF"].left(good["MOVIME.DBF"].size() - 5));
        }
        std::map<QString, QByteArray> before;
        for (const QString& f : QDir().entryList(QDir::Files)) before[f] = bytes(f);
        // Root writes whatever the modes: the child becomes nobody, to whom the folder and the
        // files are another user's; any other user is kept out by the modes alone.
        ASSERT_EQ(::chmod(folder.constData(), c.folderWritable ? 0777 : root ? 0755 : 0555), 0);
        for (const auto& [f, b] : before)
            ASSERT_EQ(::chmod(QFile::encodeName(f).constData(),
                              c.readOnly && f == QLatin1String(c.readOnly) ? 0444 : 0666),
                      0);
        const int status = ::test::inChild([&] {
            if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
            ui.clear();
            ui.answer(true);
            if (c.start)
                GEN_DBF();
            else
                IND_DBF();
            const QStringList told = ui.texts("info");
            if (told.size() != 1 || !ui.texts("stop").isEmpty()) return 11;
            if (!told[0].contains(c.said) || told[0].contains("in uso")) return 12;
            if (c.start != told[0].contains("danneggiati")) return 13;
            if (!c.start && !told[0].contains("MOVIMENTI: archivio non ricostruito")) return 14;
            return 0;
        });
        ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
        if (c.readOnly) {
            struct stat st {};
            ASSERT_EQ(::stat(c.readOnly, &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0444u);
        }
        for (const auto& [f, b] : before)
            ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0644), 0);
        EXPECT_EQ(status, 0);
        std::map<QString, QByteArray> after;
        for (const QString& f : QDir().entryList(QDir::Files)) after[f] = bytes(f);
        EXPECT_TRUE(after == before);
    }
}

// A table file missing beside its memo and index files: the start creates the table empty, says
// so, and keeps the old files' bytes in NAME.FPT.resto and NAME.CDX.resto (after what a file of
// that name already held), which it names; the memo file is never thrown away.
TEST_F(DamagedStart, AMissingTableIsCreatedEmptyAndItsOldFilesAreKept) {
    for (const QByteArray& before : {QByteArray(), QByteArray("prima")}) {
        SCOPED_TRACE(before.size());
        for (const auto& [f, b] : good) put(f.c_str(), b);
        ASSERT_TRUE(QFile::remove("MOVIME.DBF"));
        for (const char* f : {"MOVIME.FPT.resto", "MOVIME.CDX.resto"}) {
            QFile::remove(f);
            if (!before.isEmpty()) put(f, before);
        }
        ui.clear();
        rebuilds = 0;
        GEN_DBF();
        EXPECT_EQ(rebuilds, 1);
        const QString kept = before.isEmpty()
                                 ? QStringLiteral(
                                       "MOVIME.FPT copiato in MOVIME.FPT.resto; "
                                       "MOVIME.CDX copiato in MOVIME.CDX.resto.")
                                 : QString::fromUtf8(
                                       "MOVIME.FPT aggiunto in fondo a MOVIME.FPT.resto (dopo i 5 "
                                       "byte che vi erano già); MOVIME.CDX aggiunto in fondo a "
                                       "MOVIME.CDX.resto (dopo i 5 byte che vi erano già).");
        EXPECT_EQ(
            ui.texts("info"),
            QStringList{QString::fromUtf8("Mancava il file MOVIME.DBF: l'archivio Movimenti è "
                                          "stato creato vuoto. I file che ne restavano sono "
                                          "conservati: ") +
                        kept + QStringLiteral("\nGli indici sono stati ricostruiti.")});
        EXPECT_EQ(bytes("MOVIME.FPT.resto"), before + good["MOVIME.FPT"]);
        EXPECT_EQ(bytes("MOVIME.CDX.resto"), before + good["MOVIME.CDX"]);
        EXPECT_TRUE(listRows().empty());
        EXPECT_TRUE(checkTableFiles("MOVIME", nullptr).sound());
        // Said once: the next start finds a sound empty table.
        ui.clear();
        GEN_DBF();
        EXPECT_EQ(ui.texts("info"), QStringList());
    }
}

// A row another program holds while its index entry differs from it (their write under way, row
// first and key after) is no damage at start: looked at again once they let it go within the
// lock wait (their key written: nothing to say; they stopped before it: the index is damaged and
// rebuilt), and counted in the start's message while they still hold it.
TEST_F(DamagedStart, RowsAnotherProgramHoldsAreLookedAtAgainOrCounted) {
    constexpr std::uint32_t kHeld = 150;
    const std::uint64_t nameAt = kHeader + (kHeld - 1) * kRow + 1 + 6;
    std::string newName = "ZZZ SCRITTO DA ALTRI";
    newName.resize(20, ' ');
    enum class Then { Keys, Stop, StillHeld };
    for (const Then then : {Then::Keys, Then::Stop, Then::StillHeld}) {
        SCOPED_TRACE(static_cast<int>(then));
        for (const auto& [f, b] : good) put(f.c_str(), b);
        std::unique_ptr<xbase::test::TheirFieldWrite> theirs;
        xbase::test::OtherProgram::next_ = [&] { theirs->keys("MOVIME.CDX", 1); };
        xbase::test::OtherProgram other([&] {
            theirs = std::make_unique<xbase::test::TheirFieldWrite>("MOVIME.DBF", kHeld, nameAt,
                                                                    newName, false);
            return 0;
        });
        ASSERT_EQ(other.status(), 0);
        xbase::heldRowsWaitHook = [&](std::chrono::milliseconds& wait) {
            if (then == Then::Keys) other.proceed();
            if (then == Then::Stop) other.finish();
            if (then == Then::StillHeld) wait = {};
        };
        ui.clear();
        rebuilds = 0;
        GEN_DBF();
        xbase::heldRowsWaitHook = nullptr;
        const QStringList told = ui.texts("info");
        switch (then) {
            case Then::Keys:
                EXPECT_EQ(told, QStringList());
                EXPECT_EQ(rebuilds, 0);
                break;
            case Then::Stop:
                ASSERT_EQ(told.size(), 1);
                EXPECT_TRUE(told[0].startsWith(
                    "All'avvio sono stati trovati archivi danneggiati:\nIndice danneggiato: "
                    "MOVIME.CDX ("))
                    << told[0].toStdString();
                EXPECT_EQ(rebuilds, 1);
                break;
            case Then::StillHeld:
                EXPECT_EQ(told, QStringList{QString::fromUtf8(
                                    "All'avvio alcuni record non sono stati controllati perché "
                                    "un altro programma li tiene bloccati mentre li scrive:\n"
                                    "MOVIME.DBF: 1 record")});
                EXPECT_EQ(rebuilds, 0);
                break;
        }
        other.finish();
        xbase::test::OtherProgram::next_ = nullptr;
    }
}

// Another xBase program that keeps a list of free blocks grows the note of row 150 under the row's
// lock: row 147's old blocks and row 150's, freed and joined, take the new note, and row 150 points
// inside it until the program commits. No look takes that for damage: a save beside it is done,
// "Verifica Archivi" leaves the table it has open as it is, and the start looks at the row again
// once it is let go within the lock wait (nothing to say) or counts it while it is still held. No
// note of damage is written.
TEST_F(DamagedStart, ANoteAnotherProgramEditsIsNoDamageToAnyLook) {
    auto pointerAt = [](std::uint32_t r) { return kHeader + (r - 1) * kRow + 27; };
    for (const bool commits : {true, false}) {
        SCOPED_TRACE(commits ? "scrive il riferimento nell'attesa" : "tiene il record");
        for (const auto& [f, b] : good) put(f.c_str(), b);
        std::unique_ptr<xbase::test::TheirMemoEdit> theirs;
        xbase::test::OtherProgram::next_ = [&] { theirs->commit(); };
        xbase::test::OtherProgram other([&] {
            xbase::test::TheirMemoEdit("MOVIME.DBF", "MOVIME.FPT", 147, pointerAt(147),
                                       std::string(200, 'L'))
                .commit();
            theirs = std::make_unique<xbase::test::TheirMemoEdit>(
                "MOVIME.DBF", "MOVIME.FPT", 150, pointerAt(150), std::string(90, 'N'));
            return 0;
        });
        ASSERT_EQ(other.status(), 0);
        {
            DocumentSave save(QStringLiteral("Movimento di prova"));
            ASSERT_TRUE(save);
            Table t("MOVIME");
            ASSERT_TRUE(t->append());
            t->put("NOME", rt::Value(QStringLiteral("SALVATO")));
            t->put("NOTE", rt::Value(QStringLiteral("nota accanto all'altro programma")));
            t->commit();
            save.commit();
        }
        ui.clear();
        ui.answer(true);
        IND_DBF();
        EXPECT_TRUE(ui.boxes().back().text.contains("MOVIMENTI: archivio non ricostruito"))
            << ui.boxes().back().text.toStdString();
        xbase::heldRowsWaitHook = [&](std::chrono::milliseconds& wait) {
            if (commits)
                other.proceed();
            else
                wait = {};
        };
        ui.clear();
        rebuilds = 0;
        GEN_DBF();
        xbase::heldRowsWaitHook = nullptr;
        EXPECT_EQ(rebuilds, 0);
        if (commits)
            EXPECT_EQ(ui.texts("info"), QStringList());
        else
            EXPECT_EQ(ui.texts("info"), QStringList{QString::fromUtf8(
                                            "All'avvio alcuni record non sono stati controllati "
                                            "perché un altro programma li tiene bloccati mentre "
                                            "li scrive:\nMOVIME.DBF: 1 record")});
        EXPECT_FALSE(QFile::exists("MOVIME.FPT.danno"));
        other.finish();
        xbase::test::OtherProgram::next_ = nullptr;
        EXPECT_EQ(knownMemoDamage("MOVIME"), QString());
    }
}

}  // namespace
}  // namespace data
