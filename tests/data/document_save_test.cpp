// The document save: one lock per document, a journal that puts back what a save stopped
// half-way wrote, and the index keys of every row in flight mended. The stopped
// workstations are real processes, killed where a hook stops them.
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>

#include "SaveFixture.h"
#include "data/DocumentSave.h"
#include "data/Drivers.h"
#include "data/Journal.h"
#include "data/Table.h"
#include "support/AtOnce.h"
#include "support/CrashChild.h"
#include "xbase/Cdx.h"
#include "xbase/Error.h"
#include "xbase/WriteObserver.h"

namespace data {
namespace {

using journal::Kind;
using journal::Record;
using test::DocumentSaveTest;
using test::leaveJournal;
using test::rowWrite;
using ::test::told;

int stopAt = 0;  // the row write a stopped process stops at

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
        const std::size_t whole = static_cast<std::size_t>(
            std::count_if(ends.begin(), ends.end(), [cut](int e) { return e <= cut; }));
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
    // Stopped before its first row, the save changed nothing and nobody is told.
    EXPECT_EQ(told(ui, QStringLiteral("Fattura n. 7 del 01-02-2026")), step > 1)
        << ui.texts().join("|").toStdString();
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
    Record a;
    a.kind = Kind::Append;
    a.table = "CLIENTI.DBF";
    a.recno = 4;
    Record w = rowWrite("CLIENTI.DBF", 4, {}, added);
    w.appended = true;
    leaveJournal("ALTRO-1.JNL", "Prova", {rowWrite("CLIENTI.DBF", 2, before, renamed), a, w});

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
    EXPECT_TRUE(told(ui, QStringLiteral("1 riga modificata nel frattempo")))
        << ui.texts().join("|").toStdString();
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

// A journal of another workstation that cannot be read (its permissions) may be the save that
// holds a document: a claim of one more document answers so at once and writes nothing, a
// lock stops with the journal's name instead of waiting in the "in use" box, and a save that
// starts says what is known of it (a save running or stopped), not that a stopped save must be
// put back.
TEST_F(DocumentSaveTest, AJournalThatCannotBeReadEndsClaimsAndLocksWithWhatIsKnown) {
    {
        DocumentSave save(QStringLiteral("Mio"));
        ASSERT_TRUE(save);
        ASSERT_TRUE(save.lock({QStringLiteral("DTA|1")}, QStringLiteral("occupato")));
        EXPECT_EQ(save.lockNow(QStringLiteral("DTA|2")), DocumentSave::Claim::Taken);
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("JOURNAL/MMM-2.JNL")));
        const qint64 before = ::test::journalFilesSize();
        QString why;
        EXPECT_EQ(save.lockNow(QStringLiteral("DTA|3"), &why), DocumentSave::Claim::Unknown);
        EXPECT_TRUE(why.contains(
            QString::fromUtf8("Il giornale dei salvataggi JOURNAL/MMM-2.JNL non può essere letto")))
            << why.toStdString();
        EXPECT_TRUE(why.contains(QStringLiteral("salvataggio in corso"))) << why.toStdString();
        EXPECT_EQ(save.lockNow(QStringLiteral("DTA|2")), DocumentSave::Claim::Taken);  // held
        EXPECT_EQ(::test::journalFilesSize(), before);
        ui.clear();
        ui.answers({true, true, true});
        EXPECT_FALSE(save.lock({QStringLiteral("DTA|4")}, QStringLiteral("occupato")));
        EXPECT_TRUE(ui.texts("retry").isEmpty()) << ui.texts().join("|").toStdString();
        EXPECT_TRUE(told(ui, QStringLiteral("JOURNAL/MMM-2.JNL")))
            << ui.texts().join("|").toStdString();
    }
    ui.clear();
    {
        DocumentSave save(QStringLiteral("Altro"));
        EXPECT_FALSE(save);
    }
    EXPECT_EQ(ui.boxes().size(), 1u) << ui.texts().join("|").toStdString();
    EXPECT_TRUE(told(ui, QStringLiteral("JOURNAL/MMM-2.JNL")))
        << ui.texts().join("|").toStdString();
    EXPECT_TRUE(told(ui, QStringLiteral("salvataggio in corso")));
    EXPECT_FALSE(told(ui, QStringLiteral("deve prima essere ripristinato")));
    QDir(QStringLiteral("JOURNAL/MMM-2.JNL")).removeRecursively();
    DocumentSave save(QStringLiteral("Altro"));
    EXPECT_TRUE(save);
    EXPECT_TRUE(save.lock({QStringLiteral("DTA|3")}, QStringLiteral("occupato")));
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

// A stop between the row an append wrote and the count that makes it a row: the put-back
// gives the file its end again, so that no later mend of the count takes the row back in.
TEST_F(DocumentSaveTest, AnAppendStoppedBeforeItsCountLeavesNoRowBehind) {
    const auto clients = rows("CLIENTI.DBF");
    const QByteArray file = bytes("CLIENTI.DBF");
    std::string added = clients[0];
    added.replace(added.find("ROSSI"), 5, "NUOVO");
    {
        xbase::File f = xbase::File::open("CLIENTI.DBF", xbase::File::Mode::ReadWrite);
        const std::uint64_t end = static_cast<std::uint64_t>(file.size()) - 1;
        f.writeAt(end, added.data(), added.size());
        const char mark = 0x1A;
        f.writeAt(end + added.size(), &mark, 1);
    }
    Record a;
    a.kind = Kind::Append;
    a.table = "CLIENTI.DBF";
    a.recno = 4;
    leaveJournal("ALTRO-2.JNL", "Fattura n. 9", {a});

    EXPECT_TRUE(recoverStoppedSaves());
    EXPECT_EQ(bytes("CLIENTI.DBF").size(), file.size());
    EXPECT_EQ(rows("CLIENTI.DBF"), clients);
    EXPECT_EQ(verify("CLIENTI.DBF"), "");
    EXPECT_TRUE(nonEmptyJournals().isEmpty());
}

// A row written twice by the save, stopped after the journal announced the second write and
// before it reached the file: the row holds the first image, which is the save's own, so it
// goes back without a word about another workstation.
TEST_F(DocumentSaveTest, ARowHoldingAnEarlierImageOfTheSaveIsPutBackAsItsOwn) {
    const auto clients = rows("CLIENTI.DBF");
    const std::string before = clients[1];
    std::string first = before, second = before;
    first.replace(first.find("BIANCHI"), 7, "PRIMO  ");
    second.replace(second.find("BIANCHI"), 7, "SECONDO");
    {
        xbase::File f = xbase::File::open("CLIENTI.DBF", xbase::File::Mode::ReadWrite);
        Table t(QStringLiteral("CLIENTI"));
        const auto& h = t->table().header();
        f.writeAt(h.headerSize + h.recordSize, first.data(), first.size());
    }
    leaveJournal(
        "ALTRO-3.JNL", "Fattura n. 3",
        {rowWrite("CLIENTI.DBF", 2, before, first), rowWrite("CLIENTI.DBF", 2, first, second)});

    EXPECT_TRUE(recoverStoppedSaves());
    EXPECT_EQ(rows("CLIENTI.DBF"), clients);
    EXPECT_TRUE(told(ui, QStringLiteral("riportato com'era")));
    EXPECT_FALSE(told(ui, QStringLiteral("modificate nel frattempo")))
        << ui.texts().join("|").toStdString();
}

// Two workstations stopped in their saves after taking, in turn, the next number of one series
// row: whichever journal the start takes first, the row goes back to the number before both,
// and nobody is told of another workstation.
TEST_F(DocumentSaveTest, TwoStoppedSavesOfOneRowPutItBackToBeforeBoth) {
    const auto clients = rows("CLIENTI.DBF");
    const std::string before = clients[0];
    std::string first = before, second = before;
    first.replace(first.find("ROSSI"), 5, "N181 ");
    second.replace(second.find("ROSSI"), 5, "N182 ");
    for (bool secondFirst : {false, true}) {
        SCOPED_TRACE(secondFirst ? "the later save's journal named first" : "the earlier first");
        {
            xbase::File f = xbase::File::open("CLIENTI.DBF", xbase::File::Mode::ReadWrite);
            Table t(QStringLiteral("CLIENTI"));
            const auto& h = t->table().header();
            f.writeAt(h.headerSize, second.data(), second.size());
        }
        leaveJournal(secondFirst ? "A-1.JNL" : "B-2.JNL", "Nota 181",
                     {rowWrite("CLIENTI.DBF", 1, before, first)});
        leaveJournal(secondFirst ? "B-2.JNL" : "A-1.JNL", "Nota 182",
                     {rowWrite("CLIENTI.DBF", 1, first, second)});
        ui.clear();
        EXPECT_TRUE(recoverStoppedSaves());
        EXPECT_EQ(rows("CLIENTI.DBF"), clients);
        EXPECT_FALSE(told(ui, QStringLiteral("nel frattempo")))
            << ui.texts().join("|").toStdString();
        EXPECT_TRUE(told(ui, QStringLiteral("Nota 181")));
        EXPECT_TRUE(told(ui, QStringLiteral("Nota 182")));
    }
}

// A save stopped while it waited for its locks wrote nothing: its journal goes without a word.
TEST_F(DocumentSaveTest, AStoppedSaveThatWroteNothingGoesWithoutAWord) {
    Record lock;
    lock.kind = Kind::Lock;
    lock.text = "BUO|3";
    leaveJournal("ALTRO-4.JNL", "Buono prelievo 3", {lock});
    EXPECT_TRUE(recoverStoppedSaves());
    EXPECT_TRUE(ui.boxes().empty()) << ui.texts().join("|").toStdString();
    EXPECT_TRUE(nonEmptyJournals().isEmpty());
}

// A counter the save posted to twice, with another workstation's posting in between (its
// second write found the row other than the save had left it): the first image would take the
// other posting back too, so the counter is recounted from its rows instead.
TEST_F(DocumentSaveTest, ACounterPostedToByAnotherBetweenTwoWritesIsRecounted) {
    const std::string c0 = rows("TOTALI.DBF")[0];
    std::string a1 = c0, x = c0, a2 = c0;
    a1.replace(a1.find("CONTO"), 5, "UNO  ");
    x.replace(x.find("CONTO"), 5, "ALTRO");
    a2.replace(a2.find("CONTO"), 5, "DUE  ");
    {
        xbase::File f = xbase::File::open("TOTALI.DBF", xbase::File::Mode::ReadWrite);
        Table t(QStringLiteral("TOTALI"));
        f.writeAt(t->table().header().headerSize, a2.data(), a2.size());
    }
    leaveJournal("ALTRO-5.JNL", "Fattura n. 8",
                 {rowWrite("TOTALI.DBF", 1, c0, a1), rowWrite("TOTALI.DBF", 1, x, a2)});

    EXPECT_TRUE(recoverStoppedSaves());
    EXPECT_EQ(recounted, std::vector<std::uint32_t>{1});
    EXPECT_EQ(rows("TOTALI.DBF")[0], a2);  // left for the recount, not set back to c0
}

// A save in progress, or a stopped one not yet put back, keeps its tables from a pack: the
// rows its journal names by number stay where they are while their index is rebuilt.
TEST_F(DocumentSaveTest, ARebuildMovesNoRowOfATableThatAJournalNames) {
    makeTable("VECCHI.DBF", {"UNO", "DUE", "TRE"}, {1});
    DocumentSave save(QStringLiteral("Prova"));
    {
        Table t(QStringLiteral("VECCHI"));
        t->goTo(3);
        ASSERT_TRUE(t.lockRow());
        t->put("NOME", rt::Value(QStringLiteral("TRE BIS")));
        t->commit();
    }
    EXPECT_EQ(CREA_CDX("VECCHI", {{1, "CODICE", {}}}, "Vecchi"), 3);
    EXPECT_EQ(rows("VECCHI.DBF").size(), 3u);  // the deleted row is still there
    EXPECT_EQ(verify("VECCHI.DBF"), "");
    save.rollback();
    EXPECT_EQ(rows("VECCHI.DBF")[2].find("TRE BIS"), std::string::npos);
    EXPECT_EQ(CREA_CDX("VECCHI", {{1, "CODICE", {}}}, "Vecchi"), 2);
}

// A joined save (the invoice a withdrawal writes) holds its own document for the whole outer
// save: another workstation's save of that document waits for it.
TEST_F(DocumentSaveTest, AJoinedSaveHoldsItsOwnDocumentUntilTheOuterSaveEnds) {
    rt::closeAllAreas();
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    if (child == 0) {
        DocumentSave outer(QStringLiteral("Buono prelievo"));
        bool locked = outer.lock({QStringLiteral("BUO|1")}, QStringLiteral("occupato"));
        {
            DocumentSave inner(QStringLiteral("Fattura"));
            locked = locked && inner.joined() &&
                     inner.lock({QStringLiteral("FAT|7")}, QStringLiteral("occupato"));
            inner.commit();
        }
        char c = locked ? 'Y' : 'N';
        if (::write(ready[1], &c, 1) != 1 || ::read(done[0], &c, 1) != 1) _exit(1);
        outer.commit();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'Y');
    {
        DocumentSave save(QStringLiteral("Fattura"));
        ASSERT_TRUE(save);
        EXPECT_FALSE(save.lock({QStringLiteral("FAT|7")}, QStringLiteral("La fattura è in uso")));
        EXPECT_TRUE(told(ui, QStringLiteral("La fattura è in uso")));
    }
    ASSERT_EQ(::write(done[1], "G", 1), 1);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    DocumentSave save(QStringLiteral("Fattura"));
    EXPECT_TRUE(save.lock({QStringLiteral("FAT|7")}, QStringLiteral("occupato")));
    save.commit();
}

// A table large enough for its tags to split pages, with its index builder registered as the
// start's drivers know it.
class DamagedIndexTest : public DocumentSaveTest {
  protected:
    void SetUp() override {
        DocumentSaveTest::SetUp();
        std::vector<std::string> names;
        for (int i = 0; i < 1500; ++i) names.push_back("NOME " + std::to_string(100000 + i * 7));
        makeTable("MOLTI.DBF", names, {3, 40, 700});
        registerCreator(QStringLiteral("CLI"), [] { return 0; }, {QStringLiteral("MOLTI")});
        registerIndexBuilder(QStringLiteral("CLI"), [](const Progress& p) {
            return CREA_CDX(QStringLiteral("MOLTI"), {{1, "CODICE", {}}, {2, "NOME", {}}},
                            QStringLiteral("Molti"), p);
        });
        // Built once without a pack: the deleted rows stay where they are.
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open("MOLTI.DBF", o);
        t->addTag({"TAG1", "CODICE"});
        t->addTag({"TAG2", "NOME"});
        t->close();
    }
    void TearDown() override {
        xbase::indexWriteHook = nullptr;
        clearRegistrations();
        DocumentSaveTest::TearDown();
    }
    // Names spread over the table changed, rows deleted and rows added: keys move across
    // many leaves, and some of them split.
    static void manyChanges() {
        Table t(QStringLiteral("MOLTI"));
        for (std::uint32_t r : {10u, 200u, 800u, 1400u}) {
            t->goTo(r);
            if (!t.lockRow()) _exit(3);
            t->put("NOME", rt::Value(QStringLiteral("AAA ") + QString::number(r)));
            t->commit();
        }
        t->goTo(900);
        if (!t.lockRow()) _exit(3);
        t->deleteRow();
        t->commit();
        for (int k = 0; k < 30; ++k) {
            if (!t->append()) _exit(3);
            t->put("CODICE", rt::Value(5000 + k));
            t->put("NOME", rt::Value(QStringLiteral("NOME 1001") + QString::number(k)));
            t->commit();
        }
        t->unlock();
    }
    // The save stopped at its `at`-th write of an index page; true when it got that far.
    static bool stoppedInIndexWrite(int at) {
        rt::closeAllAreas();
        stopAt = at;
        const pid_t child = fork();
        if (child == 0) {
            DocumentSave save(QStringLiteral("Fattura n. 5 del 02-03-2026"));
            xbase::indexWriteHook = [](const std::string&) {
                if (--stopAt == 0) _exit(9);
            };
            manyChanges();
            xbase::indexWriteHook = nullptr;
            save.commit();
            _exit(0);
        }
        int status = 0;
        return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 9;
    }
};

// A stop between two page writes of an index may leave its pages disagreeing. The put-back
// walks the pages of the index the save was writing before it trusts them with the keys;
// found damaged, the rows go back by number and the index is rebuilt from them.
TEST_F(DamagedIndexTest, AStopBetweenTwoPageWritesIsPutBackWithTheIndexWhole) {
    const auto before = rows("MOLTI.DBF");
    int stopped = 0;
    for (int at = 1; at < 400; at += 7) {
        SCOPED_TRACE("index write " + std::to_string(at));
        if (!stoppedInIndexWrite(at)) break;
        ++stopped;
        ui.clear();
        EXPECT_TRUE(recoverStoppedSaves(DamagedIndex::Rebuild));
        EXPECT_TRUE(told(ui, QStringLiteral("Fattura n. 5 del 02-03-2026")));
        EXPECT_EQ(verify("MOLTI.DBF"), "");
        std::vector<std::string> after = rows("MOLTI.DBF");
        while (after.size() > before.size()) {
            EXPECT_EQ(after.back()[0], '*');
            after.pop_back();
        }
        EXPECT_EQ(after, before);
        EXPECT_TRUE(nonEmptyJournals().isEmpty());
        if (HasFailure()) return;
    }
    EXPECT_GT(stopped, 10);
}

// An index damaged by the stop: while other workstations work the journal waits, saves are
// refused and told why; the rebuild of "Verifica Archivi" puts the rows back first.
TEST_F(DamagedIndexTest, ADamagedIndexKeepsTheJournalUntilTheRebuild) {
    const auto before = rows("MOLTI.DBF");
    ASSERT_TRUE(stoppedInIndexWrite(60));
    {
        QFile cdx(QStringLiteral("MOLTI.CDX"));
        ASSERT_TRUE(cdx.open(QIODevice::ReadWrite));
        ASSERT_TRUE(cdx.resize(cdx.size() / 2 / 512 * 512));
    }
    ui.clear();
    EXPECT_FALSE(recoverStoppedSaves());
    EXPECT_TRUE(told(ui, QStringLiteral("MOLTI.CDX"))) << ui.texts().join("|").toStdString();
    EXPECT_TRUE(told(ui, QStringLiteral("Verifica Archivi")));
    EXPECT_FALSE(nonEmptyJournals().isEmpty());
    {
        DocumentSave save(QStringLiteral("Altra fattura"));
        EXPECT_FALSE(save);
    }
    ui.clear();
    GEN_CDX();
    EXPECT_TRUE(told(ui, QStringLiteral("riportato com'era")))
        << ui.texts().join("|").toStdString();
    EXPECT_TRUE(nonEmptyJournals().isEmpty());
    EXPECT_EQ(verify("MOLTI.DBF"), "");
    // The rebuild packed the table once the rows were back: the deleted rows are gone.
    std::vector<std::string> live;
    for (const std::string& r : before)
        if (r[0] != '*') live.push_back(r);
    EXPECT_EQ(rows("MOLTI.DBF"), live);
}

// A start stopped in its turn while it put a stopped save back (between two page writes of an
// index it was mending): the next start takes the journal up again and every index it had
// been writing is walked before it is trusted.
TEST_F(DamagedIndexTest, APutBackStoppedHalfWayIsTakenUpByTheNextStart) {
    const auto before = rows("MOLTI.DBF");
    for (int at = 1; at < 200; ++at) {
        SCOPED_TRACE("index write of the put-back " + std::to_string(at));
        ASSERT_TRUE(stoppedInIndexWrite(40));
        rt::closeAllAreas();
        stopAt = at;
        const pid_t child = fork();
        if (child == 0) {
            xbase::indexWriteHook = [](const std::string&) {
                if (--stopAt == 0) _exit(9);
            };
            recoverStoppedSaves(DamagedIndex::Rebuild);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const bool stopped = WIFEXITED(status) && WEXITSTATUS(status) == 9;
        EXPECT_TRUE(recoverStoppedSaves(DamagedIndex::Rebuild));
        EXPECT_EQ(verify("MOLTI.DBF"), "");
        std::vector<std::string> after = rows("MOLTI.DBF");
        while (after.size() > before.size()) {
            EXPECT_EQ(after.back()[0], '*');
            after.pop_back();
        }
        EXPECT_EQ(after, before);
        EXPECT_TRUE(nonEmptyJournals().isEmpty());
        if (HasFailure() || !stopped) return;
    }
}

}  // namespace
}  // namespace data
