// Damaged copies of a table, its index and its memo file, each made from a good one: what the
// start, a list's walk and "Verifica Archivi" answer, and the rows read back afterwards.
#include <QFile>
#include <functional>
#include <map>
#include <stdexcept>

#include "DataFixture.h"
#include "data/Drivers.h"
#include "data/Table.h"
#include "data/TableCheck.h"
#include "xbase/Table.h"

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
    auto setLe32 = [](QByteArray& b, int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
    };
    const int rootOfFirstTag = good["MOVIME.CDX"].indexOf(QByteArray("NOME\0", 5), 1024) - 512;
    ASSERT_EQ(rootOfFirstTag % 512, 0);
    struct Variant {
        const char* what;
        const char* file;
        std::function<void()> damage;
        const char* said;  // in the start's message
        std::uint32_t rows = kMovements;
    } variants[] = {
        {"radici oltre la fine", "MOVIME.CDX",
         [&] {
             QByteArray b = good["MOVIME.CDX"];
             setLe32(b, rootOfFirstTag, 0x00200000);
             put("MOVIME.CDX", b);
         },
         "riferimento a pagina non valida"},
        {"indice di un'altra cartella", "MOVIME.CDX", [&] { put("MOVIME.CDX", otherIndex); },
         "una chiave che non è la sua"},
        {"indice di prima degli ultimi record", "MOVIME.CDX",
         [&] { put("MOVIME.CDX", olderIndex); }, "manca dal tag"},
        {"indice con record in più", "MOVIME.CDX", [&] { put("MOVIME.CDX", largerIndex); },
         "oltre l'ultimo"},
        {"indice azzerato a metà", "MOVIME.CDX",
         [&] {
             QByteArray b = good["MOVIME.CDX"];
             b.replace(b.size() / 2, b.size() / 2, QByteArray(b.size() / 2, '\0'));
             put("MOVIME.CDX", b);
         },
         "Indice danneggiato"},
        {"conteggio di tre sotto i record", "MOVIME.DBF",
         [&] {
             QByteArray b = good["MOVIME.DBF"];
             setLe32(b, 4, kMovements - 3);
             put("MOVIME.DBF", b);
         },
         "l'intestazione conta 297 record, il file ne contiene 300"},
        {"archivio tagliato di tre record", "MOVIME.DBF",
         [&] {
             QByteArray b = good["MOVIME.DBF"];
             b.chop(1 + 3 * 37);
             put("MOVIME.DBF", b);
         },
         "il file ne contiene 297", kMovements - 3},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        for (const auto& [f, b] : good) put(f.c_str(), b);
        v.damage();
        ui.clear();
        rebuilds = 0;
        GEN_DBF();
        EXPECT_EQ(rebuilds, 1);
        const QStringList told = ui.texts("info");
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith("All'avvio sono stati trovati archivi danneggiati:\n"))
            << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(v.file)) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QString::fromUtf8(v.said))) << told[0].toStdString();
        if (QString(v.file).endsWith("DBF")) EXPECT_TRUE(told[0].contains("Correzioni:"));
        const std::vector<std::string> rows = listRows();
        EXPECT_EQ(rows.size(), v.rows);
        if (v.rows == kMovements) EXPECT_EQ(rows, goodRows);
        EXPECT_TRUE(indexTrusted("MOVIME"));
        // The next start finds nothing more to do.
        ui.clear();
        rebuilds = 0;
        GEN_DBF();
        EXPECT_EQ(rebuilds, 0);
        EXPECT_TRUE(ui.texts("info").isEmpty());
    }
}

// Damage the start's look does not reach: the walk that meets it names the file instead of
// going on for ever, and the rebuild offered for it gives the good rows back.
TEST_F(DamagedStart, AWalkNamesWhatTheStartCouldNotSee) {
    // The right link of the first leaf of tag 1 made to point at that leaf itself.
    QByteArray b = good["MOVIME.CDX"];
    const int header = b.indexOf(QByteArray("NOME\0", 5), 1024) - 512;
    auto le32 = [&](int at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
    };
    std::uint32_t page = le32(header);
    while ((static_cast<unsigned char>(b[page]) & 2) == 0) {
        const int child = static_cast<int>(page) + 12 + 20 + 4;
        page = static_cast<std::uint32_t>(static_cast<unsigned char>(b[child])) << 24 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b[child + 1])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b[child + 2])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b[child + 3]));
    }
    for (int i = 0; i < 4; ++i) b[page + 8 + i] = static_cast<char>(page >> (8 * i));
    put("MOVIME.CDX", b);
    GEN_DBF();
    EXPECT_EQ(rebuilds, 0);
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
    QByteArray b = good["MOVIME.DBF"];
    b[4] = static_cast<char>((kMovements - 3) & 0xFF);
    b[5] = static_cast<char>((kMovements - 3) >> 8);
    put("MOVIME.DBF", b);
    ui.answer(true);
    IND_DBF();
    const QString said = ui.boxes().back().text;
    EXPECT_TRUE(said.contains("\n300 MOVIMENTI")) << said.toStdString();
    EXPECT_TRUE(
        said.contains("Correzioni:\nArchivio MOVIME.DBF: il numero dei record "
                      "nell'intestazione era 297, il file ne contiene 300: corretto a "
                      "300, i 3 record oltre il vecchio numero sono conservati"))
        << said.toStdString();
    EXPECT_EQ(listRows(), goodRows);
}

}  // namespace
}  // namespace data
