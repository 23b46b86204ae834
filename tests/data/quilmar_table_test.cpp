// The command-line look into a data folder, run as the support staff runs it.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <functional>

#include "support/TempDir.h"
#include "xbase/File.h"
#include "xbase/OtherProgram.h"
#include "xbase/Table.h"

namespace {

const QString kTool = QStringLiteral(QUILMAR_BINARY_DIR "/tools/quilmar-table/quilmar-table");

struct Result {
    int status = -1;
    QString out, err;
};

Result tool(const QStringList& args) {
    QProcess p;
    p.start(kTool, args);
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

class QuilmarTable : public ::testing::Test {
  protected:
    static QByteArray bytes(const char* file) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    void SetUp() override {
        if (!QFile::exists(kTool)) GTEST_SKIP() << "quilmar-table non compilato";
        xbase::createDbf("CLIENTI.DBF", {{"CODCLI", 'N', 6, 0},
                                         {"DESCLI", 'C', 20, 0},
                                         {"DATA", 'D', 8, 0},
                                         {"NOTE", 'M', 10, 0}});
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open("CLIENTI.DBF", o);
        const char* names[] = {"VERDI", "ROSSI \x85", "BIANCHI"};  // \x85 is à in cp850
        for (int i = 0; i < 3; ++i) {
            t->append();
            t->setNumber(0, 10 * (i + 1));
            t->setFieldBytes(1, names[i]);
            t->setFieldBytes(2, "20240315");
            t->setMemo(3, i == 0 ? "riga\tuno\r\ndue" : "");
        }
        t->goTo(2);
        t->deleteRow();
        t->addTag({"DESCLI1", "DESCLI", "", false, false});
        t->addTag({"CODCLI2", "CODCLI", "CODCLI > 10 .AND. DESCLI <> '\x85'", false, true});
    }
    ::test::TempDir dir;
};

TEST_F(QuilmarTable, InfoDumpVerifyReindex) {
    Result info = tool({"info", "CLIENTI.DBF"});
    EXPECT_EQ(info.status, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains("Tipo: 0xF5 (FoxPro con memo)"));
    EXPECT_TRUE(info.out.contains("Record: 3"));
    EXPECT_TRUE(info.out.contains("  2\tDESCLI\tC\t20\t0"));
    EXPECT_TRUE(info.out.contains("  1\tDESCLI1\tchiave: DESCLI\n"));
    EXPECT_TRUE(info.out.contains(
        QStringLiteral("  2\tCODCLI2\tchiave: CODCLI\tcondizione: CODCLI > 10 .AND. "
                       "DESCLI <> 'à'\tdiscendente")));

    EXPECT_EQ(tool({"dump", "CLIENTI.DBF"}).out,
              QStringLiteral("1\t \t10\tVERDI\t20240315\triga\\tuno\\r\\ndue\n"
                             "2\t*\t20\tROSSI à\t20240315\t\n"
                             "3\t \t30\tBIANCHI\t20240315\t\n"));
    EXPECT_EQ(tool({"dump", "CLIENTI.DBF", "--tag", "1"}).out,
              QStringLiteral("3\t \t30\tBIANCHI\t20240315\t\n"
                             "2\t*\t20\tROSSI à\t20240315\t\n"
                             "1\t \t10\tVERDI\t20240315\triga\\tuno\\r\\ndue\n"));
    EXPECT_EQ(tool({"dump", "CLIENTI.DBF", "--tag", "2"}).out.count('\n'), 2);
    EXPECT_EQ(tool({"dump", "CLIENTI.DBF", "--tag", "9"}).status, 2);

    Result ok = tool({"verify", "CLIENTI.DBF"});
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out,
              QStringLiteral("Indice corretto: 2 tag, 3 record\nMemo corretti: 3 record\n"));

    // A name changed behind the index's back.
    {
        xbase::OpenOptions ro;
        ro.readOnly = true;
        auto t = xbase::Table::open("CLIENTI.DBF", ro);
        const qint64 at = t->header().headerSize + t->fields()[1].offset;
        t->close();
        QFile f("CLIENTI.DBF");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(at + t->header().recordSize);
        f.write("A");  // ROSSI à becomes AOSSI à: a key with a letter of code page 850
    }
    Result bad = tool({"verify", "CLIENTI.DBF"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.out.startsWith("Tag 1 (DESCLI1): ")) << bad.out.toStdString();
    EXPECT_TRUE(bad.out.contains(QStringLiteral("\"AOSSI à"))) << bad.out.toStdString();
    EXPECT_EQ(tool({"reindex", "CLIENTI.DBF"}).status, 0);
    EXPECT_EQ(tool({"verify", "CLIENTI.DBF"}).status, 0);
}

// Every kind of damage the program meets in a data folder makes verify exit 1, naming it.
TEST_F(QuilmarTable, VerifyExitsOneOnEveryDamage) {
    // A table of 40 rows with a memo of its own length each, two tags, and the memo file of
    // another such table whose memos are longer.
    auto make = [](const char* name, const std::string& memo) {
        xbase::createDbf(name, {{"CODICE", 'N', 6, 0}, {"NOME", 'C', 20, 0}, {"NOTE", 'M', 10, 0}});
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open(name, o);
        for (int r = 1; r <= 40; ++r) {
            t->append();
            t->setNumber(0, r);
            t->setFieldBytes(1, "N" + std::to_string(r * 7 % 41));
            std::string text = memo + std::to_string(r) + " ";
            for (int k = 0; k < r % 4; ++k) text += text;
            t->setMemo(2, text);
        }
        t->addTag({"NOME1", "NOME"});
        t->addTag({"CODICE2", "CODICE"});
    };
    make("MOVI.DBF", "nota ");
    make("ALTRO.DBF", "NOTA DELL'ARTICOLO ");
    const QByteArray dbf = bytes("MOVI.DBF"), cdx = bytes("MOVI.CDX"), fpt = bytes("MOVI.FPT");
    const QByteArray otherMemo = bytes("ALTRO.FPT");
    EXPECT_EQ(tool({"verify", "MOVI.DBF"}).status, 0);
    QByteArray wrongEntry;
    {
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open("MOVI.DBF", o);
        t->goTo(20);
        const std::string key(t->fieldBytes(1));
        t->index()->remove(1, key, 20);
        t->index()->insert(1, key, 21);
    }
    wrongEntry = bytes("MOVI.CDX");
    const int rowSize = 37, headerSize = 129, nome = 64;
    auto setLe = [](QByteArray& b, int at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
    };
    // The root of tag 1 is its only leaf: its right link made to name itself.
    const int root = [&] {
        const int header = cdx.indexOf(QByteArray("NOME\0", 5), 1024) - 512;
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(cdx[header + i]);
        return static_cast<int>(v);
    }();
    struct Case {
        const char* what;
        std::function<void(QByteArray& d, QByteArray& c, QByteArray& f)> damage;
        const char* said;
    } cases[] = {
        {"conteggio di uno sotto i record",
         [&](QByteArray& d, QByteArray&, QByteArray&) { setLe(d, 4, 39, 4); },
         "l'intestazione conta 39 record, il file ne contiene 40"},
        {"ultimo record tagliato", [](QByteArray& d, QByteArray&, QByteArray&) { d.chop(21); },
         "dopo l'ultimo record completo 17 byte"},
        {"lunghezza dell'intestazione",
         [&](QByteArray& d, QByteArray&, QByteArray&) { setLe(d, 8, 65520, 2); },
         "lunghezza dell'intestazione errata"},
        {"segni di fine file",
         [](QByteArray& d, QByteArray&, QByteArray&) { d += QByteArray(1200, '\x1A'); },
         "1201 byte che non formano un record"},
        {"una voce del tag cambiata",
         [&](QByteArray&, QByteArray& c, QByteArray&) { c = wrongEntry; }, "Tag 1 (NOME1)"},
        {"foglia che rimanda a sé",
         [&](QByteArray&, QByteArray& c, QByteArray&) {
             setLe(c, root + 8, static_cast<std::uint32_t>(root), 4);
         },
         "collegamenti tra pagine"},
        {"memo di un altro archivio",
         [&](QByteArray&, QByteArray&, QByteArray& f) { f = otherMemo; }, "MOVI.FPT"},
        {"campo di tipo X", [&](QByteArray& d, QByteArray&, QByteArray&) { d[nome + 11] = 'X'; },
         "tipo non valido (X)"},
        {"segno di cancellazione",
         [&](QByteArray& d, QByteArray&, QByteArray&) { d[headerSize + 9 * rowSize] = '\0'; },
         "il record 10 ha un segno di cancellazione che non è né uno spazio né \"*\" (0x00)"},
        {"indice mancante", [](QByteArray&, QByteArray& c, QByteArray&) { c.clear(); },
         "Manca il file indice"},
        // What the next write of another program would put over a page or a memo in use.
        {"lista delle pagine libere oltre la fine dell'indice",
         [&](QByteArray&, QByteArray& c, QByteArray&) { setLe(c, 4, 0x00100000, 4); },
         "la lista delle pagine libere rimanda alla posizione 1048576, oltre la fine del file"},
        {"primo blocco libero del memo tra i memo in uso",
         [](QByteArray&, QByteArray&, QByteArray& f) { f[2] = 0, f[3] = 10; },
         "il primo blocco libero (10) è tra i memo in uso"},
        {"un memo di due record",
         [&](QByteArray& d, QByteArray&, QByteArray&) {
             d.replace(headerSize + 5 * rowSize + 27, 10, d.mid(headerSize + 2 * rowSize + 27, 10));
         },
         "memo sovrapposti"},
        {"lettere nel riferimento a un memo",
         [&](QByteArray& d, QByteArray&, QByteArray&) { d[headerSize + 5 * rowSize + 30] = 'Z'; },
         "che non è un numero di blocco"},
    };
    for (const Case& c : cases) {
        QByteArray d = dbf, x = cdx, f = fpt;
        c.damage(d, x, f);
        for (const auto& [name, content] :
             {std::pair{"MOVI.DBF", d}, std::pair{"MOVI.CDX", x}, std::pair{"MOVI.FPT", f}}) {
            QFile::remove(name);
            if (content.isEmpty()) continue;
            QFile out(name);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        const Result r = tool({"verify", "MOVI.DBF"});
        EXPECT_EQ(r.status, 1) << c.what << ": " << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.said)))
            << c.what << ": " << r.out.toStdString();
    }
}

// Rows another program holds locked while their index entries differ from them (a write under
// way) are no fault: verify says it waits for them, looks at them again once they are let go
// within the lock wait, and counts those still held, exiting 3. Once nobody holds such a row, the
// entry that is not its own is a fault (exit 1). Here this test is the other program.
TEST_F(QuilmarTable, VerifyCountsTheRowsAnotherProgramHolds) {
    xbase::File dbf = xbase::File::open("CLIENTI.DBF", xbase::File::Mode::ReadWrite);
    const std::uint64_t headerSize = 32 + 4 * 32 + 1, recordSize = 45, name = 7;
    auto nameOf = [&](std::uint32_t r, const char* value) {
        std::string v(value);
        v.resize(20, ' ');
        dbf.writeAt(headerSize + (r - 1) * recordSize + name, v.data(), v.size());
    };
    for (std::uint32_t r : {1u, 3u}) {
        ASSERT_TRUE(dbf.tryLock(0x7FFFFFFE - r, 1, xbase::File::LockType::Exclusive));
        nameOf(r, "ZZ SCRITTO DA ALTRI");
    }
    QProcess p;
    p.start(kTool, {"verify", "CLIENTI.DBF"});
    QByteArray out;
    while (!out.contains("per controllarli di nuovo\n") && p.waitForReadyRead(30000))
        out += p.readAllStandardOutput();
    ASSERT_EQ(out,
              "Un altro programma tiene bloccati 2 record che sta scrivendo: attesa fino a 5 "
              "secondi per controllarli di nuovo\n");
    // Row 1's write ends within the wait, with the row as its entry has it; row 3 stays held.
    nameOf(1, "VERDI");
    dbf.unlock(0x7FFFFFFE - 1, 1);
    ASSERT_TRUE(p.waitForFinished(30000));
    out += p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 3);
    EXPECT_EQ(QString::fromUtf8(out).section('\n', 1),
              QString::fromUtf8("Indice corretto nei record controllati: 2 tag, 3 record; 1 "
                                "record non controllato perché un altro programma lo tiene "
                                "bloccato mentre lo scrive\nMemo corretti: 3 record\n"));
    // Let go without its key: the entry that is not row 3's is a fault.
    dbf.unlock(0x7FFFFFFE - 3, 1);
    const Result stale = tool({"verify", "CLIENTI.DBF"});
    EXPECT_EQ(stale.status, 1);
    EXPECT_TRUE(stale.out.startsWith("Tag 1 (DESCLI1): ")) << stale.out.toStdString();
}

// Another xBase program empties row 1's note under the row's lock, its blocks freed and cut from
// the end of the memo file, and keeps the row while verify waits: the row, pointing past the end
// of the file, is counted on the memo line, not called damage, and no note of damage is written.
TEST_F(QuilmarTable, VerifyCountsTheNotesAnotherProgramHoldsMidWrite) {
    std::unique_ptr<xbase::test::TheirMemoEdit> theirs;
    xbase::test::OtherProgram other([&] {
        theirs = std::make_unique<xbase::test::TheirMemoEdit>("CLIENTI.DBF", "CLIENTI.FPT", 1,
                                                              32 + 4 * 32 + 1 + 35, "");
        return 0;
    });
    ASSERT_EQ(other.status(), 0);
    const Result held = tool({"verify", "CLIENTI.DBF"});
    EXPECT_EQ(held.status, 3);
    EXPECT_EQ(held.out.section('\n', 1),
              QString::fromUtf8("Indice corretto: 2 tag, 3 record\nMemo corretti nei record "
                                "controllati: 3 record; 1 record non controllato perché un altro "
                                "programma lo tiene bloccato mentre lo scrive\n"));
    EXPECT_FALSE(QFile::exists("CLIENTI.FPT.danno"));
}

TEST_F(QuilmarTable, ErrorsAndUsage) {
    Result missing = tool({"info", "NONCE.DBF"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(missing.err.contains("NONCE.DBF"));
    {
        QFile f("ROTTO.DBF");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(40, '\0'));
    }
    Result damaged = tool({"info", "ROTTO.DBF"});
    EXPECT_EQ(damaged.status, 2);
    EXPECT_EQ(
        damaged.err,
        QStringLiteral("Il file ROTTO.DBF è danneggiato: tipo di archivio non riconosciuto\n"));
    EXPECT_EQ(tool({"dump"}).status, 2);
    EXPECT_EQ(tool({"dump", "CLIENTI.DBF", "--tag", "x"}).status, 2);
    EXPECT_TRUE(tool({"boh", "CLIENTI.DBF"}).err.startsWith("Uso: quilmar-table"));
}

}  // namespace
