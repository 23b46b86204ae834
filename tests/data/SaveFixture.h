#pragma once
#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <string>
#include <vector>

#include "DataFixture.h"
#include "data/DocumentSave.h"
#include "data/Drivers.h"
#include "data/Table.h"
#include "support/CrashChild.h"

namespace data::test {

// The document-save tests' folder: CLIENTI (codes and names, tags on both) and TOTALI, a
// counter table whose recounts are recorded.
class DocumentSaveTest : public DataTest {
  protected:
    void SetUp() override {
        // The waits for a lock run on a clock of the test's own: no test waits on the wall.
        setRetryClock({std::chrono::milliseconds(5000), std::chrono::milliseconds(100),
                       [this] { return clock_; },
                       [this](std::chrono::milliseconds d) { clock_ += d; }});
        makeTable("CLIENTI.DBF", {"ROSSI", "BIANCHI", "VERDI"});
        ASSERT_EQ(CREA_CDX("CLIENTI", {{1, "CODICE", {}}, {2, "NOME", {}}}, "Clienti"), 3);
        makeTable("TOTALI.DBF", {"CONTO"});
        ASSERT_EQ(CREA_CDX("TOTALI", {{1, "CODICE", {}}}, "Totali"), 1);
        registerCounterTable(QStringLiteral("TOTALI"), [this](const std::vector<std::uint32_t>& r) {
            recounted.insert(recounted.end(), r.begin(), r.end());
        });
    }
    void TearDown() override {
        documentWriteHook = nullptr;
        registerCounterTable(QStringLiteral("TOTALI"), {});  // it records into this test
        setRetryClock({});
        DataTest::TearDown();
    }
    std::chrono::milliseconds clock_{0};

    // Every row of the table as its bytes, deleted rows marked, in physical order.
    static std::vector<std::string> rows(const char* table) {
        std::vector<std::string> out;
        Table t(QString::fromLatin1(table));
        xbase::Table& x = t->table();
        for (std::uint32_t n = 1; n <= x.recordCount(); ++n) {
            x.goTo(n);
            out.emplace_back(reinterpret_cast<const char*>(x.rowData()), x.header().recordSize);
        }
        return out;
    }
    static std::string verify(const char* table) {
        Table t(QString::fromLatin1(table));
        return t->table().verifyIndex();
    }
    static QStringList journals() {
        return QDir(QStringLiteral("JOURNAL"))
            .entryList({QStringLiteral("*.JNL"), QStringLiteral("*.BAD")}, QDir::Files);
    }
    static QStringList nonEmptyJournals() {
        QStringList out;
        for (const QString& j : journals())
            if (QFileInfo(QStringLiteral("JOURNAL/") + j).size() > 0) out << j;
        return out;
    }

    // The work of one save: row 2 renamed, row 3 deleted, a fourth row added.
    static void write() {
        Table t(QStringLiteral("CLIENTI"));
        t->goTo(2);
        ASSERT_TRUE(t.lockRow());
        t->put("NOME", rt::Value(QStringLiteral("BIANCHI E FIGLI")));
        t->commit();
        t->goTo(3);
        ASSERT_TRUE(t.lockRow());
        t->deleteRow();
        t->commit();
        ASSERT_TRUE(t->append());
        t->put("CODICE", rt::Value(4));
        t->put("NOME", rt::Value(QStringLiteral("NERI")));
        t->commit();
        t->unlock();
        Table c(QStringLiteral("TOTALI"));
        c->goTo(1);
        ASSERT_TRUE(c.lockRow());
        c->put("NOME", rt::Value(QStringLiteral("CONTO 2")));
        c->commit();
        c->unlock();
    }

    std::vector<std::uint32_t> recounted;
};

}  // namespace data::test
