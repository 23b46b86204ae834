// Damaged copies of a table, its index and its memo file, each made from a good one: what the
// start, a list's walk and "Verifica Archivi" answer, and the rows read back afterwards.
#include <QDir>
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
#include "xbase/Table.h"
#include "xbase/TableFixture.h"

namespace data {
namespace {

using test::DataTest;

constexpr std::uint32_t kMovements = 300;

class DamagedStart : public DataTest {
  protected:
    void SetUp() override {
        clearRegistrations();
        registerCreator("MOV",
                        [] {
                            return CREA_DBF(
                                "MOVIME",
                                {{"CODICE", 'N', 6, 0}, {"NOME", 'C', 20, 0}, {"NOTE", 'M', 10, 0}},
                                "Movimenti");
                        },
                        {"MOVIME"});
        declareIndex("MOVIME", {"NOME", "CODICE"});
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

// Damage the start finds and mends: the index rebuilt (the count of rows mended first), the
// user told which file and what was done, and the list shows the good rows.
TEST_F(DamagedStart, TheStartRebuildsWhatItFindsAndSaysSo) {
    const QByteArray otherIndex = indexOf(kMovements, "X");
    const QByteArray olderIndex = indexOf(kMovements - 30, "N");
    const QByteArray largerIndex = indexOf(kMovements + 30, "N");
    const QByteArray wrongEntry = indexWithEntryOf(kMovements / 2, kMovements / 2 + 1);
    const int firstLeaf = leafOfFirstTag(false);
    const int rootOfFirstTag = good["MOVIME.CDX"].indexOf(QByteArray("NOME\0", 5), 1024) - 512;
    ASSERT_EQ(rootOfFirstTag % 512, 0);
    struct Variant {
        const char* what;
        const char* file;
        std::function<void()> damage;
        const char* said;  // in the start's message
        std::uint32_t rows = kMovements;
        std::int64_t aside = -1;  // bytes kept in MOVIME.DBF.resto, -1 none
    } variants[] = {
        {"conteggio di uno sotto i record", "MOVIME.DBF",
         changed("MOVIME.DBF", [&](QByteArray& b) { setLe32(b, 4, kMovements - 1); }),
         "l'intestazione conta 299 record, il file ne contiene 300"},
        {"ultimo record tagliato", "MOVIME.DBF",
         changed("MOVIME.DBF", [&](QByteArray& b) { b.chop(1 + 20); }),
         "il file ne contiene 299 e dopo l'ultimo record completo 17 byte", kMovements - 1, 17},
        {"segni di fine file dopo i record", "MOVIME.DBF",
         [&] { put("MOVIME.DBF", good["MOVIME.DBF"] + QByteArray(1200, '\x1A')); },
         "dopo l'ultimo record completo 1201 byte", kMovements, 1201},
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
        {"archivio tagliato di tre record", "MOVIME.DBF",
         changed("MOVIME.DBF", [&](QByteArray& b) { b.chop(1 + 3 * 37); }),
         "il file ne contiene 297", kMovements - 3},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        for (const auto& [f, b] : good) put(f.c_str(), b);
        QFile::remove("MOVIME.DBF.resto");
        v.damage();
        const QStringList told{startSays(1)};
        EXPECT_TRUE(told[0].contains(v.file)) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QString::fromUtf8(v.said))) << told[0].toStdString();
        if (QString(v.file).endsWith("DBF")) {
            EXPECT_TRUE(told[0].contains("Correzioni:"));
        }
        EXPECT_EQ(told[0].contains("MOVIME.DBF.resto"), v.aside >= 0) << told[0].toStdString();
        EXPECT_EQ(QFileInfo("MOVIME.DBF.resto").size(), std::max<std::int64_t>(v.aside, 0));
        const std::vector<std::string> rows = listRows();
        EXPECT_EQ(rows.size(), v.rows);
        if (v.rows == kMovements) {
            EXPECT_EQ(rows, goodRows);
        } else {
            // The rows kept are the good ones: those after the last are not in the file.
            std::vector<std::string> kept = goodRows;
            kept.erase(std::remove_if(kept.begin(), kept.end(),
                                      [&](const std::string& r) { return std::stoul(r) > v.rows; }),
                       kept.end());
            EXPECT_EQ(rows, kept);
        }
        EXPECT_TRUE(indexTrusted("MOVIME"));
        // The next start finds nothing more to do.
        ui.clear();
        rebuilds = 0;
        GEN_DBF();
        EXPECT_EQ(rebuilds, 0);
        EXPECT_TRUE(ui.texts("info").isEmpty());
    }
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

// Damage no rebuild mends (a header that does not hold, a memo file missing or of another
// table): the start says so and leaves the table as it was, never rewritten from it, and
// "Verifica Archivi" lists it among the tables it could not rebuild instead of ending in an
// error report.
TEST_F(DamagedStart, WhatNoRebuildMendsIsSaidAndLeftAsItWas) {
    const QByteArray articleMemo = foreignMemo();
    const int nome = 32 + 32;  // the descriptor of NOME
    struct Variant {
        const char* what;
        std::function<void()> damage;
        const char* said;
        bool rowsRead;  // the table still opens, its memos refused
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
        {"file memo mancante", [] { QFile::remove("MOVIME.FPT"); }, "manca il file memo", false},
        {"memo di un altro archivio", [&] { put("MOVIME.FPT", articleMemo); },
         "Il file MOVIME.FPT è danneggiato", true},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        for (const auto& [f, b] : good) put(f.c_str(), b);
        v.damage();
        const QByteArray damaged = bytes("MOVIME.DBF");
        for (int start = 0; start < 2; ++start) {
            const QStringList told{startSays(0)};
            EXPECT_TRUE(told[0].contains(QString::fromUtf8(v.said))) << told[0].toStdString();
            EXPECT_TRUE(told[0].contains(QString::fromUtf8(
                "Archivi non ricostruiti perché danneggiati:\nMOVIME: l'archivio è stato "
                "lasciato com'era")))
                << told[0].toStdString();
            EXPECT_EQ(bytes("MOVIME.DBF"), damaged);
        }
        // Nothing of it is read as rows: the open is refused, saying why, or every memo is.
        ui.clear();
        EXPECT_EQ(listRows().size(), v.rowsRead ? kMovements : 0u);
        if (!v.rowsRead)
            EXPECT_TRUE(ui.texts("stop").join("").contains(QString::fromUtf8(v.said)))
                << ui.texts().join('\n').toStdString();
        if (v.rowsRead) {
            Table t("MOVIME");
            t->goTo(3);
            EXPECT_THROW(t->get("NOTE"), rt::Failure);
        }
        ui.clear();
        ui.answer(true);
        IND_DBF();
        const QString said = ui.boxes().back().text;
        EXPECT_TRUE(said.contains("MOVIMENTI: archivio non ricostruito")) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(
            "Archivi non ricostruiti perché danneggiati:\nMovimenti: Il file MOVIME.")))
            << said.toStdString();
        EXPECT_EQ(bytes("MOVIME.DBF"), damaged);
    }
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

}  // namespace
}  // namespace data
