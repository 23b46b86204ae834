#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>

#include "DataFixture.h"
#include "data/DocumentSave.h"
#include "data/Numbering.h"
#include "data/Table.h"
#include "support/AtOnce.h"

namespace data {
namespace {

using test::DataTest;

class NumberingTest : public DataTest {
  protected:
    // CLIENTI with codes 1 … n and tag 1 on the code.
    void makeNumbered(const std::vector<std::string>& names) {
        makeTable("CLIENTI.DBF", names);
        ASSERT_EQ(CREA_CDX("CLIENTI", {{1, "CODICE", {}}}, "Clienti"),
                  static_cast<int>(names.size()));
    }

    // Draws a code, appends the row that carries it and writes it.
    static qint64 addRow(Table& t, const QString& name) {
        NextCode next(t, "CODICE", 1);
        if (!next || !t->append()) return 0;
        t->put("CODICE", rt::Value(next.code()));
        t->put("NOME", rt::Value(name));
        next.release();
        return next.code();
    }
};

TEST_F(NumberingTest, TheNextCodeFollowsEveryRowWhateverTheCallersOrderAndFilter) {
    makeNumbered({"ROSSI", "BIANCHI", "VERDI"});
    Table t("CLIENTI");
    ASSERT_TRUE(t);
    for (int tag : {1, 0}) EXPECT_EQ(peekNextCode(t, "CODICE", tag), 4) << "tag " << tag;

    // The list shows one row in name order: the draw still numbers after every row and
    // leaves the list as it was.
    t->selectTag(0);
    t->setFilter(QStringLiteral("CODICE = 1"));
    t->goTop();
    EXPECT_EQ(addRow(t, "NERI"), 4);
    t->goTop();
    EXPECT_EQ(t->get("NOME").toString().trimmed(), "ROSSI");
    EXPECT_EQ(t->selectedTag(), 0);
    t->clearFilter();
    EXPECT_EQ(addRow(t, "GIALLI"), 5);

    // A deleted last row gives its code again; a row deleted below it changes nothing.
    t->goTo(5);
    ASSERT_TRUE(t.lockRow());
    t->deleteRow();
    t->unlock();
    t->goTo(2);
    ASSERT_TRUE(t.lockRow());
    t->deleteRow();
    t->unlock();
    for (int tag : {1, 0}) EXPECT_EQ(peekNextCode(t, "CODICE", tag), 5) << "tag " << tag;

    // An exclusive open reads its own rows, filter or not.
    t.close();
    Table ex("CLIENTI", Table::Access::Exclusive);
    ex->setFilter(QStringLiteral("CODICE = 1"));
    EXPECT_EQ(addRow(ex, "BLU"), 5);
}

TEST_F(NumberingTest, AnEmptyTableStartsAtOneAndAnUnknownFieldIsAFailure) {
    makeNumbered({});
    Table t("CLIENTI");
    EXPECT_EQ(peekNextCode(t, "CODICE", 1), 1);
    EXPECT_EQ(addRow(t, "ROSSI"), 1);
    EXPECT_THROW(NextCode(t, "NOSUCH"), rt::Failure);
    EXPECT_FALSE(t->table().numberingLocked());  // the failed draw let the lock go
    Table closed;
    EXPECT_THROW(NextCode(closed, "CODICE"), rt::Failure);
}

// Another workstation keeps the lock: the draw gives up after the engine's wait with the
// network error condition, and succeeds once the lock is let go.
TEST_F(NumberingTest, ALockHeldElsewhereRefusesTheDraw) {
    makeNumbered({"ROSSI"});
    rt::setEngineLockWait(std::chrono::milliseconds(0));
    Table t("CLIENTI");
    rt::setEngineLockWait(xbase::locks::kShortWait);
    auto other = xbase::Table::open("CLIENTI.DBF");
    ASSERT_TRUE(other->lockNumbering());
    {
        NextCode next(t, "CODICE", 1);
        EXPECT_FALSE(next);
        EXPECT_TRUE(rt::netErr());
    }
    other->unlockNumbering();
    EXPECT_EQ(addRow(t, "BIANCHI"), 2);

    // The lock of a draw is the one every workstation takes to add a row: while it is held,
    // no other open appends, and the row of the draw itself goes in.
    xbase::OpenOptions quick;
    quick.lockWait = std::chrono::milliseconds(0);
    auto third = xbase::Table::open("CLIENTI.DBF", quick);
    {
        NextCode next(t, "CODICE", 1);
        ASSERT_TRUE(next);
        EXPECT_THROW(third->append(), xbase::Error);
        ASSERT_TRUE(t->append());
        t->put("CODICE", rt::Value(next.code()));
        EXPECT_THROW(third->append(), xbase::Error);  // still held after the row
    }
    third->append();  // let go at the end of the draw
    third->close();
    EXPECT_EQ(peekNextCode(t, "CODICE", 0), 4);
}

// A stopped save not yet put back: a row it deleted comes back with its code when it is put
// back, and its stop may have left the tag short of rows its index writes were moving. The
// draw counts the rows its journal names and reads every row without the index: no code is
// ever held twice.
TEST_F(NumberingTest, ADrawCountsWhatAStoppedSaveLeavesOutOfTheTag) {
    makeNumbered({"ROSSI", "BIANCHI", "VERDI"});
    std::string three, one;
    {
        Table t("CLIENTI");
        t->goTo(3);
        three.assign(reinterpret_cast<const char*>(t->table().rowData()),
                     t->table().header().recordSize);
        t->goTo(1);
        one.assign(reinterpret_cast<const char*>(t->table().rowData()), three.size());
    }
    // Row 4 (code 4) stands without its key in the tag; the stopped save renamed row 1 and
    // deleted row 3 (code 3).
    std::string four = three, renamed = one, deleted = three;
    four.replace(1, 6, "     4");
    renamed.replace(renamed.find("ROSSI"), 5, "ROSSO");
    deleted[0] = '*';
    test::putOnDisk("CLIENTI.DBF", 4, four);
    test::putOnDisk("CLIENTI.DBF", 3, deleted);
    test::putOnDisk("CLIENTI.DBF", 1, renamed);
    test::leaveJournal("ALTRO-3.JNL", "Fattura n. 3",
                       {test::rowWrite("CLIENTI.DBF", 1, one, renamed),
                        test::rowWrite("CLIENTI.DBF", 3, three, deleted)});
    {
        Table t("CLIENTI");
        EXPECT_EQ(peekNextCode(t, "CODICE", 1), 5);
        QFile::remove("JOURNAL/ALTRO-3.JNL");
        EXPECT_EQ(peekNextCode(t, "CODICE", 1), 3);  // the tag alone gives a code twice
        test::putOnDisk("CLIENTI.DBF", 1, one);
        test::leaveJournal("ALTRO-3.JNL", "Fattura n. 3",
                           {test::rowWrite("CLIENTI.DBF", 3, three, deleted)});
        EXPECT_EQ(addRow(t, "NERI"), 5);
    }
    EXPECT_TRUE(recoverStoppedSaves(DamagedIndex::Rebuild));
    Table t("CLIENTI");
    EXPECT_EQ(peekNextCode(t, "CODICE", 1), 6);
}

// Two workstations add rows at the same moment, 500 each: every code is drawn once, with no
// gap, and the index agrees with the rows.
TEST_F(NumberingTest, TwoProcessesDrawingAtOnceNeverShareACode) {
    makeNumbered({});
    constexpr int kEach = 500;
    const char* names[] = {"PRIMO", "SECONDO"};
    for (int status : ::test::runAtOnce(2, [&](int who) {
             Table t("CLIENTI");
             for (int i = 0; i < kEach; ++i)
                 if (addRow(t, QString::fromLatin1(names[who])) == 0) return 2;
             return 0;
         }))
        EXPECT_EQ(status, 0);

    auto t = xbase::Table::open("CLIENTI.DBF");
    std::vector<qint64> codes;
    std::map<std::string, int> byName;
    t->forEach([&](xbase::Table& row) {
        codes.push_back(static_cast<qint64>(row.fieldNumber(0)));
        ++byName[std::string(row.fieldBytes(1).substr(0, row.fieldBytes(1).find(' ')))];
    });
    std::sort(codes.begin(), codes.end());
    std::vector<qint64> expected(2 * kEach);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(byName["PRIMO"], kEach);
    EXPECT_EQ(byName["SECONDO"], kEach);
    EXPECT_EQ(t->verifyIndex(), "");
}

// A journal of the folder that cannot be read may name rows whose codes it holds: it is said,
// by the draw and by the recovery of stopped saves, and nothing goes on as if it were not there;
// every other journal is still read and put back.
TEST_F(NumberingTest, AJournalThatCannotBeReadIsSaidAndNothingGoesOnWithoutIt) {
    makeNumbered({"ROSSI", "BIANCHI", "VERDI"});
    std::string one;
    {
        Table t("CLIENTI");
        t->goTo(1);
        one.assign(reinterpret_cast<const char*>(t->table().rowData()),
                   t->table().header().recordSize);
    }
    std::string renamed = one;
    renamed.replace(renamed.find("ROSSI"), 5, "ROSSO");
    test::putOnDisk("CLIENTI.DBF", 1, renamed);
    // Whichever the folder lists first.
    for (const char* stopped : {"AAA-1.JNL", "ZZZ-1.JNL"}) {
        SCOPED_TRACE(stopped);
        test::leaveJournal(stopped, "Fattura n. 3",
                           {test::rowWrite("CLIENTI.DBF", 1, one, renamed)});
        ASSERT_TRUE(QDir().mkpath("JOURNAL/MMM-2.JNL"));  // a journal nobody can read
        {
            Table t("CLIENTI");
            try {
                peekNextCode(t, "CODICE", 1);
                ADD_FAILURE() << "drawn";
            } catch (const rt::Failure& f) {
                EXPECT_TRUE(f.info().description.contains(QString::fromUtf8(
                    "Il giornale dei salvataggi JOURNAL/MMM-2.JNL non può essere letto")))
                    << f.what();
            }
        }
        ui.clear();
        EXPECT_FALSE(recoverStoppedSaves(DamagedIndex::Rebuild));
        EXPECT_TRUE(ui.texts("alert").join('\n').contains("JOURNAL/MMM-2.JNL"))
            << ui.texts().join('\n').toStdString();
        {
            Table t("CLIENTI");
            t->goTo(1);
            EXPECT_EQ(t->get("NOME").toString().trimmed(), "ROSSI");  // the readable one put back
        }
        ui.clear();
        {
            DocumentSave save(QStringLiteral("Cliente 4"));
            EXPECT_FALSE(save);
        }
        EXPECT_TRUE(ui.texts().join('\n').contains("JOURNAL/MMM-2.JNL"))
            << ui.texts().join('\n').toStdString();
        ASSERT_TRUE(QDir().rmdir("JOURNAL/MMM-2.JNL"));
        Table t("CLIENTI");
        EXPECT_EQ(peekNextCode(t, "CODICE", 1), 4);
        test::putOnDisk("CLIENTI.DBF", 1, renamed);
    }
}

}  // namespace
}  // namespace data
