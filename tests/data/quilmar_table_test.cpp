// The command-line look into a data folder, run as the support staff runs it.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "support/TempDir.h"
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
