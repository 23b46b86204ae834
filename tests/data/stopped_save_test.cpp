// What the put-back of a stopped save decides row by row, and when its journal may go: a row
// the save appended is its own whatever part of its writes reached the file, a counter is
// recounted unless it still holds the save's last image, the recount waits for every stopped
// save, and a journal nobody could put back yet is never taken over.
#include <QDir>
#include <QFile>
#include <stdexcept>

#include "SaveFixture.h"
#include "xbase/File.h"
#include "xbase/Table.h"
#include "xbase/WriteObserver.h"

namespace data {
namespace {

using journal::Kind;
using journal::Record;
using test::DocumentSaveTest;
using test::leaveJournal;
using test::putOnDisk;
using test::rowWrite;
using ::test::told;

Record appendOf(const char* table, std::uint32_t recno) {
    Record a;
    a.kind = Kind::Append;
    a.table = table;
    a.recno = recno;
    return a;
}

// A row appended by a stopped save holds the blank row, what the save wrote, or a write of it
// cut short: it is the save's all the same and goes, with nothing said of another workstation.
// Only a row another process wrote since is left, and said.
TEST_F(DocumentSaveTest, AnAppendedRowIsTheStoppedSavesWhateverOfItsWritesReachedTheFile) {
    std::string blank, written;
    {
        Table t(QStringLiteral("CLIENTI"));
        const auto b = t->table().blankRow();
        blank.assign(reinterpret_cast<const char*>(b.data()), b.size());
    }
    written = rows("CLIENTI.DBF")[0];
    written.replace(written.find("ROSSI"), 5, "NERI ");
    written.replace(1, 6, "     4");
    std::string torn = written.substr(0, written.size() / 2) + blank.substr(written.size() / 2);
    std::string foreign = written;
    foreign.replace(foreign.find("NERI "), 5, "GIALL");
    struct Case {
        const char* name;
        std::string onDisk;
        bool putBack;
    };
    const Case cases[] = {{"blank", blank, true},
                          {"written", written, true},
                          {"torn", torn, true},
                          {"written by another", foreign, false}};
    std::uint32_t recno = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        ++recno;
        putOnDisk("CLIENTI.DBF", recno, c.onDisk);
        Record w = rowWrite("CLIENTI.DBF", recno, {}, written);
        w.appended = true;
        leaveJournal("ALTRO-7.JNL", "Nota di credito n. 654/C",
                     {appendOf("CLIENTI.DBF", recno), w});

        EXPECT_TRUE(recoverStoppedSaves());
        const std::string row = rows("CLIENTI.DBF")[recno - 1];
        EXPECT_EQ(row[0] == '*', c.putBack);
        EXPECT_TRUE(told(ui, "riportato com'era")) << ui.texts().join("|").toStdString();
        EXPECT_EQ(told(ui, "modificata nel frattempo da un'altra postazione"), !c.putBack)
            << ui.texts().join("|").toStdString();
        EXPECT_TRUE(nonEmptyJournals().isEmpty());
        EXPECT_EQ(verify("CLIENTI.DBF"), "");
    }
}

// A counter the stopped save wrote twice: set back to the save's first image only while it
// holds the last; the first image again, or an earlier one, may hold another save's posting
// of the opposite quantity, so it is recounted and left as it is.
TEST_F(DocumentSaveTest, ACounterIsRecountedUnlessItStillHoldsTheSavesLastImage) {
    const std::string c0 = rows("TOTALI.DBF")[0];
    std::string a1 = c0, a2 = c0;
    a1.replace(a1.find("CONTO"), 5, "UNO  ");
    a2.replace(a2.find("CONTO"), 5, "DUE  ");
    struct Case {
        const char* name;
        std::string onDisk;
        bool recount;
    };
    const Case cases[] = {
        {"last image", a2, false}, {"first image", c0, true}, {"an earlier image", a1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recounted.clear();
        putOnDisk("TOTALI.DBF", 1, c.onDisk);
        leaveJournal("ALTRO-8.JNL", "Fattura n. 8",
                     {rowWrite("TOTALI.DBF", 1, c0, a1), rowWrite("TOTALI.DBF", 1, a1, a2)});

        EXPECT_TRUE(recoverStoppedSaves());
        EXPECT_EQ(recounted.size(), c.recount ? 1u : 0u);
        EXPECT_EQ(rows("TOTALI.DBF")[0], c.recount ? c.onDisk : c0);
        EXPECT_FALSE(told(ui, "modificata nel frattempo"));
        EXPECT_TRUE(nonEmptyJournals().isEmpty());
    }
}

// The recount sums rows: it runs only once every stopped save is back (a half-done one would
// be summed with what it had not posted yet), and a journal goes only after the recount of
// the counters it names, so that a recount that fails is made again by the next recovery.
TEST_F(DocumentSaveTest, CountersAreRecountedOnceEveryStoppedSaveIsBackAndBeforeTheJournalGoes) {
    std::string deleted = rows("CLIENTI.DBF")[2];
    const std::string live = deleted;
    deleted[0] = '*';
    bool rowThreeBack = false;
    registerCounterTable(QStringLiteral("TOTALI"), [&](const std::vector<std::uint32_t>&) {
        rowThreeBack = rows("CLIENTI.DBF")[2] == live;
    });
    {
        // This process's save posts to the counter and another workstation posts after it,
        // while a third one stops half-way through a save that deleted CLIENTI row 3 and
        // posted nothing yet. The save ends without its commit.
        DocumentSave save(QStringLiteral("Prova"));
        ASSERT_TRUE(save);
        putOnDisk("CLIENTI.DBF", 3, deleted);
        leaveJournal("ALTRO-9.JNL", "Fattura n. 9", {rowWrite("CLIENTI.DBF", 3, live, deleted)});
        Table c(QStringLiteral("TOTALI"));
        c->goTo(1);
        ASSERT_TRUE(c.lockRow());
        c->put("NOME", rt::Value(QStringLiteral("CONTO 2")));
        c->commit();
        xbase::WriteObserver* observer = xbase::writeObserver;
        xbase::writeObserver = nullptr;
        c->put("NOME", rt::Value(QStringLiteral("CONTO 3")));
        c->commit();
        c->unlock();
        xbase::writeObserver = observer;
    }
    EXPECT_TRUE(rowThreeBack);
    EXPECT_TRUE(nonEmptyJournals().isEmpty());

    // A stopped save whose counter's recount fails keeps its journal for the next recovery.
    ui.clear();
    const std::string c0 = rows("TOTALI.DBF")[0];
    std::string a1 = c0;
    a1.replace(a1.find("CONTO"), 5, "UNO  ");
    leaveJournal("ALTRO-10.JNL", "Fattura n. 10", {rowWrite("TOTALI.DBF", 1, c0, a1)});
    int recounts = 0;
    registerCounterTable(QStringLiteral("TOTALI"), [&](const std::vector<std::uint32_t>&) {
        if (++recounts == 1) throw std::runtime_error("ARTICOLI.CDX danneggiato");
    });
    EXPECT_THROW(recoverStoppedSaves(), std::runtime_error);
    EXPECT_EQ(nonEmptyJournals(), QStringList{"ALTRO-10.JNL"});
    EXPECT_TRUE(recoverStoppedSaves());
    EXPECT_EQ(recounts, 2);
    EXPECT_TRUE(nonEmptyJournals().isEmpty());
}

// A journal a stopped process left under the very name this process takes (its workstation
// and number), which cannot be put back now: this process journals under another name and the
// stopped save stays whole for the recovery that can put it back.
TEST_F(DocumentSaveTest, AJournalNotYetPutBackIsNeverTakenOverByAProcessOfTheSameNumber) {
    {
        DocumentSave save(QStringLiteral("Prova"));
        ASSERT_TRUE(save);
        save.commit();
    }
    const QStringList own = journals();
    ASSERT_EQ(own.size(), 1);
    const QString home = QDir::currentPath();
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("ALTRA")));
    ASSERT_TRUE(QDir::setCurrent(QStringLiteral("ALTRA")));
    makeTable("CLIENTI.DBF", {"ROSSI", "BIANCHI"});
    ASSERT_EQ(CREA_CDX("CLIENTI", {{1, "CODICE", {}}}, "Clienti"), 2);
    const std::string before = rows("CLIENTI.DBF")[1];
    std::string renamed = before;
    renamed.replace(renamed.find("BIANCHI"), 7, "ZANZARA");
    putOnDisk("CLIENTI.DBF", 2, renamed);
    leaveJournal(own[0].toLatin1().constData(), "Fattura n. 11",
                 {rowWrite("CLIENTI.DBF", 2, before, renamed)});
    const QByteArray stopped = bytes(QStringLiteral("JOURNAL/") + own[0]);
    {
        // Another workstation holds the row: the stopped save cannot be put back now.
        Table held(QStringLiteral("CLIENTI"));
        held->goTo(2);
        ASSERT_TRUE(held.lockRow());
        DocumentSave save(QStringLiteral("Prova"));
        EXPECT_FALSE(save);
        // Marked as a put-back begun, and whole.
        EXPECT_TRUE(bytes(QStringLiteral("JOURNAL/") + own[0]).startsWith(stopped));
    }
    EXPECT_EQ(journals().size(), 2);
    EXPECT_TRUE(recoverStoppedSaves());
    EXPECT_EQ(rows("CLIENTI.DBF")[1], before);
    rt::closeAllAreas();
    ASSERT_TRUE(QDir::setCurrent(home));
}

// A workstation killed while it saves a document lets the document's lock go a moment before
// its journal: until the journal is let go too, the document may be half-written, and another
// save of it waits as for a save in progress; then it puts the stopped one back first.
TEST_F(DocumentSaveTest, ADocumentIsTakenOnlyOnceTheJournalOfItsStoppedSaveIsLetGo) {
    const std::string before = rows("CLIENTI.DBF")[1];
    std::string renamed = before;
    renamed.replace(renamed.find("BIANCHI"), 7, "ZANZARA");
    putOnDisk("CLIENTI.DBF", 2, renamed);
    Record lock;
    lock.kind = Kind::Lock;
    lock.text = QStringLiteral("CLI|2");
    leaveJournal("ALTRO-12.JNL", "Cliente 2", {lock, rowWrite("CLIENTI.DBF", 2, before, renamed)});
    const QString busy =
        QString::fromUtf8("Il cliente 2 è in uso su un'altra postazione.\nRiprovare ?");
    {
        // The stopped process's journal still held, as while the system ends that process.
        xbase::File held = xbase::File::open("JOURNAL/ALTRO-12.JNL", xbase::File::Mode::ReadWrite);
        ASSERT_TRUE(held.tryLock(0, 1, xbase::File::LockType::Exclusive));
        ui.answers({false});
        DocumentSave save(QStringLiteral("Cliente 2"));
        ASSERT_TRUE(save);
        EXPECT_FALSE(save.lock({QStringLiteral("CLI|2")}, busy));
        EXPECT_TRUE(told(ui, "in uso su un'altra postazione"));
        EXPECT_EQ(rows("CLIENTI.DBF")[1], renamed);
    }
    DocumentSave save(QStringLiteral("Cliente 2"));
    EXPECT_TRUE(save.lock({QStringLiteral("CLI|2")}, busy));
    EXPECT_EQ(rows("CLIENTI.DBF")[1], before);
    save.commit();
}

}  // namespace
}  // namespace data
