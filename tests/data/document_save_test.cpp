// The document save: one lock per document, a journal that puts back what a save stopped
// half-way wrote, and the index keys of every row in flight mended. The stopped
// workstations are real processes, killed where a hook stops them.
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <map>

#include "DataFixture.h"
#include "data/DocumentSave.h"
#include "data/Journal.h"
#include "data/Table.h"
#include "support/AtOnce.h"
#include "xbase/Error.h"
#include "xbase/WriteObserver.h"

namespace data {
namespace {

using journal::Kind;
using journal::Record;

int stopAt = 0;  // the row write a stopped process stops at

// Whether a box the user was shown holds the text.
bool told(const ::test::ScriptedUi& ui, const QString& part) {
    return ui.texts().join(QLatin1Char('\n')).contains(part);
}


class DocumentSaveTest : public test::DataTest {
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
        setRetryClock({});
        test::DataTest::TearDown();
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

TEST_F(DocumentSaveTest, JournalReadsBackWhatItWroteAndDropsOnlyATornTail) {
    std::vector<Record> records(4);
    records[0].kind = Kind::Begin;
    records[0].text = QString::fromUtf8("Fattura n. 12/A del 15-12-2026 · però");
    records[0].host = "PC1";
    records[0].pid = 4242;
    records[1].kind = Kind::Lock;
    records[1].text = "FAT|20261215|12|345|A";
    records[2].kind = Kind::Append;
    records[2].table = "FATTURE.DBF";
    records[2].recno = 7;
    records[2].size = 120;
    records[3].kind = Kind::Write;
    records[3].table = "2025/FATTURE2.DBF";
    records[3].recno = 9;
    records[3].before = std::string("old\0row", 7);
    records[3].after = "new row";
    QByteArray file = journal::header();
    std::vector<int> ends;
    for (const Record& r : records) {
        file += journal::encode(r);
        ends.push_back(static_cast<int>(file.size()));
    }
    const journal::Contents all = journal::parse(file);
    ASSERT_EQ(all.status, journal::Contents::Status::Ok);
    ASSERT_EQ(all.records.size(), 4u);
    EXPECT_EQ(all.records[0].text, records[0].text);
    EXPECT_EQ(all.records[0].pid, 4242);
    EXPECT_EQ(all.records[2].recno, 7u);
    EXPECT_EQ(all.records[3].before, records[3].before);
    EXPECT_EQ(all.records[3].table, "2025/FATTURE2.DBF");

    // Cut anywhere: the whole records before the cut, nothing invented.
    for (int cut = 0; cut < file.size(); ++cut) {
        const journal::Contents c = journal::parse(file.left(cut));
        const std::size_t whole =
            static_cast<std::size_t>(std::count_if(ends.begin(), ends.end(),
                                                   [cut](int e) { return e <= cut; }));
        EXPECT_NE(c.status, journal::Contents::Status::Damaged) << cut;
        EXPECT_EQ(c.records.size(), whole) << cut;
    }
    // The last record torn by a flipped byte is dropped; one in the middle is damage.
    QByteArray tornLast = file;
    tornLast[tornLast.size() - 2] = static_cast<char>(tornLast[tornLast.size() - 2] ^ 0x40);
    EXPECT_EQ(journal::parse(tornLast).records.size(), 3u);
    QByteArray middle = file;
    middle[ends[0] + 10] = static_cast<char>(middle[ends[0] + 10] ^ 0x40);
    EXPECT_EQ(journal::parse(middle).status, journal::Contents::Status::Damaged);
    QByteArray other = file;
    other[8] = 2;
    EXPECT_EQ(journal::parse(other).status, journal::Contents::Status::OtherVersion);
    EXPECT_EQ(journal::parse("GARBAGE!GARBAGE!").status, journal::Contents::Status::Damaged);
}

TEST_F(DocumentSaveTest, ASaveNotCommittedIsPutBackAndACommittedOneStands) {
    const auto clients = rows("CLIENTI.DBF");
    const auto totals = rows("TOTALI.DBF");
    {
        DocumentSave save(QStringLiteral("Prova"));
        ASSERT_TRUE(save);
        EXPECT_TRUE(DocumentSave::active());
        write();
    }
    EXPECT_FALSE(DocumentSave::active());
    std::vector<std::string> after = rows("CLIENTI.DBF");
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[3][0], '*');  // the row added is withdrawn
    after.pop_back();
    EXPECT_EQ(after, clients);
    EXPECT_EQ(rows("TOTALI.DBF"), totals);  // unchanged since: put back, not recounted
    EXPECT_TRUE(recounted.empty());
    EXPECT_EQ(verify("CLIENTI.DBF"), "");
    EXPECT_TRUE(nonEmptyJournals().isEmpty());
    EXPECT_TRUE(ui.boxes().empty());

    bool told = false;
    {
        DocumentSave save(QStringLiteral("Prova"));
        write();
        DocumentSave::whenDone([&told] { told = true; });
        EXPECT_FALSE(told);
        save.commit();
    }
    EXPECT_TRUE(told);
    after = rows("CLIENTI.DBF");
    ASSERT_EQ(after.size(), 5u);
    EXPECT_NE(after[4][0], '*');
    EXPECT_EQ(after[2][0], '*');
    EXPECT_TRUE(nonEmptyJournals().isEmpty());
}

TEST_F(DocumentSaveTest, AJoinedSaveThatFailsPutsBackOnlyItsOwnRows) {
    DocumentSave outer(QStringLiteral("Fuori"));
    {
        Table t(QStringLiteral("CLIENTI"));
        ASSERT_TRUE(t->append());
        t->put("CODICE", rt::Value(10));
        t->commit();
        t->unlock();
    }
    {
        DocumentSave inner(QStringLiteral("Dentro"));
        EXPECT_TRUE(inner.joined());
        EXPECT_TRUE(inner.lock({QStringLiteral("X")}, QStringLiteral("occupato")));
        Table t(QStringLiteral("CLIENTI"));
        t->goTo(1);
        ASSERT_TRUE(t.lockRow());
        t->put("NOME", rt::Value(QStringLiteral("CAMBIATO")));
        t->commit();
        t->unlock();
    }
    outer.commit();
    const auto after = rows("CLIENTI.DBF");
    ASSERT_EQ(after.size(), 4u);
    EXPECT_NE(after[3][0], '*');
    EXPECT_NE(after[0].find("ROSSI"), std::string::npos);
}

// A child saves and is killed at row write `step`; the parent starts as the next workstation.
class StoppedSaveTest : public DocumentSaveTest, public ::testing::WithParamInterface<int> {};

TEST_P(StoppedSaveTest, TheNextStartPutsItBack) {
    const int step = GetParam();
    const auto clients = rows("CLIENTI.DBF");
    const auto totals = rows("TOTALI.DBF");
    rt::closeAllAreas();
    const pid_t child = fork();
    if (child == 0) {
        documentWriteHook = [](int n) {
            if (n == stopAt) _exit(9);
        };
        stopAt = step;
        DocumentSave save(QStringLiteral("Fattura n. 7 del 01-02-2026"));
        write();
        save.commit();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const bool finished = WEXITSTATUS(status) == 0;

    EXPECT_TRUE(recoverStoppedSaves());
    EXPECT_TRUE(journals().isEmpty());
    EXPECT_EQ(verify("CLIENTI.DBF"), "");
    EXPECT_EQ(verify("TOTALI.DBF"), "");
    std::vector<std::string> after = rows("CLIENTI.DBF");
    if (finished) {
        EXPECT_TRUE(ui.boxes().empty());
        EXPECT_EQ(after.size(), 4u);
        return;
    }
    EXPECT_TRUE(told(ui, QStringLiteral("Fattura n. 7 del 01-02-2026"))) << ui.texts().join("|").toStdString();
    if (after.size() == 4) {
        EXPECT_EQ(after[3][0], '*');
        after.pop_back();
    }
    EXPECT_EQ(after, clients);
    EXPECT_EQ(rows("TOTALI.DBF"), totals);
}

INSTANTIATE_TEST_SUITE_P(EveryRowWrite, StoppedSaveTest, ::testing::Range(1, 9));

TEST_F(DocumentSaveTest, RowsWrittenWithoutTheirKeysAreFoundAndPutBack) {
    // A process stopped between the row and its index: row 2 renamed and a row 4 appended,
    // neither in the tags, and the journal that announced both.
    const auto clients = rows("CLIENTI.DBF");
    std::string before = clients[1];
    std::string renamed = before;
    renamed.replace(renamed.find("BIANCHI"), 7, "ZANZARA");
    std::string added = clients[0];
    added.replace(added.find("ROSSI"), 5, "AAAAA");
    {
        xbase::File f = xbase::File::open("CLIENTI.DBF", xbase::File::Mode::ReadWrite);
        Table t(QStringLiteral("CLIENTI"));
        const auto& h = t->table().header();
        f.writeAt(h.headerSize + h.recordSize, renamed.data(), renamed.size());
        f.writeAt(h.headerSize + 3ull * h.recordSize, added.data(), added.size());
        const char end = 0x1A;
        f.writeAt(h.headerSize + 4ull * h.recordSize, &end, 1);
        std::uint8_t count[4] = {4, 0, 0, 0};
        f.writeAt(4, count, 4);
    }
    EXPECT_NE(verify("CLIENTI.DBF"), "");
    QByteArray j = journal::header();
    Record begin;
    begin.text = "Prova";
    begin.host = "ALTRO";
    j += journal::encode(begin);
    Record w;
    w.kind = Kind::Write;
    w.table = "CLIENTI.DBF";
    w.recno = 2;
    w.before = before;
    w.after = renamed;
    j += journal::encode(w);
    Record a;
    a.kind = Kind::Append;
    a.table = "CLIENTI.DBF";
    a.recno = 4;
    j += journal::encode(a);
    w.recno = 4;
    w.appended = true;
    w.before.clear();
    w.after = added;
    j += journal::encode(w);
    QDir().mkpath("JOURNAL");
    QFile out("JOURNAL/ALTRO-1.JNL");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(j);
    out.close();

    EXPECT_TRUE(recoverStoppedSaves());
    EXPECT_EQ(verify("CLIENTI.DBF"), "");
    std::vector<std::string> after = rows("CLIENTI.DBF");
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[3][0], '*');
    after.pop_back();
    EXPECT_EQ(after, clients);
    EXPECT_TRUE(told(ui, QStringLiteral("postazione ALTRO")));
}

TEST_F(DocumentSaveTest, ACounterChangedSinceIsRecountedAndOtherRowsAreLeftAndSaid) {
    {
        DocumentSave save(QStringLiteral("Prova"));
        write();
        // Another workstation posts to the counter and edits the renamed row meanwhile.
        rt::closeAllAreas();
        const pid_t child = fork();
        if (child == 0) {
            xbase::writeObserver = nullptr;
            for (auto [table, recno, name] :
                 {std::tuple{"TOTALI", 1, "CONTO 3"}, std::tuple{"CLIENTI", 2, "ALTRA"}}) {
                Table t(QString::fromLatin1(table));
                t->goTo(static_cast<std::uint32_t>(recno));
                if (!t.lockRow()) _exit(1);
                t->put("NOME", rt::Value(QString::fromLatin1(name)));
                t->commit();
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(recounted, std::vector<std::uint32_t>{1});
    EXPECT_TRUE(told(ui, QStringLiteral("1 righe modificate nel frattempo"))) << ui.texts().join("|").toStdString();
    const auto after = rows("CLIENTI.DBF");
    EXPECT_NE(after[1].find("ALTRA"), std::string::npos);
    EXPECT_EQ(after[3][0], '*');
}

TEST_F(DocumentSaveTest, ADocumentLockedElsewhereWaitsThenIsRefused) {
    rt::closeAllAreas();
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    if (child == 0) {
        DocumentSave save(QStringLiteral("Altro"));
        const bool locked = save.lock({QStringLiteral("FAT|1")}, QStringLiteral("occupato"));
        char c = locked ? 'Y' : 'N';
        if (::write(ready[1], &c, 1) != 1 || ::read(done[0], &c, 1) != 1) _exit(1);
        save.commit();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'Y');
    {
        DocumentSave save(QStringLiteral("Mio"));
        ASSERT_TRUE(save);
        EXPECT_FALSE(save.lock({QStringLiteral("FAT|1")}, QStringLiteral("La fattura è in uso")));
        EXPECT_TRUE(told(ui, QStringLiteral("La fattura è in uso")));
    }
    {
        // Another document is free meanwhile.
        DocumentSave save(QStringLiteral("Mio"));
        EXPECT_TRUE(save.lock({QStringLiteral("FAT|2")}, QStringLiteral("occupato")));
        save.commit();
    }
    ASSERT_EQ(::write(done[1], "G", 1), 1);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    DocumentSave save(QStringLiteral("Mio"));
    EXPECT_TRUE(save.lock({QStringLiteral("FAT|1")}, QStringLiteral("occupato")));
    save.commit();
}

TEST_F(DocumentSaveTest, DamagedAndForeignJournalsAreSetAsideAndSaid) {
    QDir().mkpath("JOURNAL");
    QByteArray other = journal::header();
    other[8] = 9;
    for (auto [name, bytes] : {std::pair{"VECCHIO-1.JNL", other},
                               std::pair{"ROTTO-2.JNL", QByteArray("NON UN GIORNALE")}}) {
        QFile f(QStringLiteral("JOURNAL/") + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const auto clients = rows("CLIENTI.DBF");
    EXPECT_TRUE(recoverStoppedSaves());
    EXPECT_EQ(rows("CLIENTI.DBF"), clients);
    EXPECT_TRUE(QFile::exists("JOURNAL/VECCHIO-1.JNL.BAD"));
    EXPECT_TRUE(QFile::exists("JOURNAL/ROTTO-2.JNL.BAD"));
    EXPECT_TRUE(told(ui, QStringLiteral("un'altra versione del programma")));
    EXPECT_TRUE(told(ui, QStringLiteral("non è un giornale")));
    // A save goes on: what was set aside is not in its way.
    DocumentSave save(QStringLiteral("Prova"));
    EXPECT_TRUE(save);
    save.commit();
}

TEST_F(DocumentSaveTest, TwoWorkstationsFindingOneStoppedSavePutItBackOnce) {
    rt::closeAllAreas();
    const auto clients = rows("CLIENTI.DBF");
    const pid_t child = fork();
    if (child == 0) {
        documentWriteHook = [](int n) {
            if (n == 4) _exit(9);
        };
        DocumentSave save(QStringLiteral("Fattura"));
        write();
        _exit(0);
    }
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    rt::closeAllAreas();
    const std::vector<int> putBack = ::test::runAtOnce(2, [this](int) {
        ui.clear();
        recoverStoppedSaves();
        return told(ui, QStringLiteral("riportato com'era")) ? 1 : 0;
    });
    EXPECT_EQ(putBack[0] + putBack[1], 1);
    std::vector<std::string> after = rows("CLIENTI.DBF");
    if (after.size() == 4) after.pop_back();
    EXPECT_EQ(after, clients);
    EXPECT_TRUE(nonEmptyJournals().isEmpty());
}

// A write that fails half-way (a full disk: the journal or the table cannot grow) ends the
// save with the error, and what it wrote before is put back.
TEST_F(DocumentSaveTest, AWriteThatFailsHalfWayLeavesNothingWritten) {
    const auto clients = rows("CLIENTI.DBF");
    const auto totals = rows("TOTALI.DBF");
    for (int step = 1; step <= 8; ++step) {
        stopAt = step;
        documentWriteHook = [](int n) {
            if (n == stopAt)
                throw xbase::Error(xbase::Error::Kind::Io, "CLIENTI.DBF", "Disco pieno");
        };
        bool failed = false;
        try {
            DocumentSave save(QStringLiteral("Prova"));
            write();
            save.commit();
        } catch (const std::exception&) {
            failed = true;
        }
        documentWriteHook = nullptr;
        if (!failed) break;  // the save writes fewer rows than step
        std::vector<std::string> after = rows("CLIENTI.DBF");
        while (after.size() > clients.size()) {
            EXPECT_EQ(after.back()[0], '*') << step;
            after.pop_back();
        }
        EXPECT_EQ(after, clients) << step;
        EXPECT_EQ(rows("TOTALI.DBF"), totals) << step;
        EXPECT_EQ(verify("CLIENTI.DBF"), "") << step;
        EXPECT_TRUE(nonEmptyJournals().isEmpty()) << step;
    }
}

}  // namespace
}  // namespace data
