/*
 * Tests RIGE2_ACC, which regenerates the excise register lines from the opening, load and issue
 * rows. It also tests RIGEN_ACC, which wraps RIGE2_ACC behind a run code, a confirmation, a copy
 * of the register file and a restore when a step fails. RegenerationTest prepares the warehouse
 * tables and gives item GAS its own unload document type. Its helpers append rows carrying an
 * IDREG, add a hand-entered line without one, dump whole tables for before-and-after comparison,
 * and mark lines as sent. TearDown ends any presence a test started before the base fixture is
 * torn down.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "config/Keys.h"
#include "data/GuardedRun.h"
#include "data/Table.h"
#include "excise/movements/Movements.h"
#include "support/FormDriver.h"
#include "warehouse/IssuesAdjustments.h"
#include "warehouse/Regeneration.h"
#include "warehouse/WarehouseFixture.h"
#include "xbase/File.h"
#include "xbase/Locks.h"

namespace test {
namespace {

using rt::Date;
using rt::Decimal;

Decimal n(const char* text) {
    return Decimal::parseOrZero(text);
}

class RegenerationTest : public TwoRegistersTest {
  protected:
    void SetUp() override {
        TwoRegistersTest::SetUp();
        warehouse::MSCA_DB();
        warehouse::MSCA_IDX();
        warehouse::RET_DB();
        warehouse::RET_IDX();
        warehouse::MCAR_DB();
        warehouse::MCAR_IDX();
        // The item's own unload: causal 2 and document type "FTV", told apart from the rules.
        {
            data::Table t(parties::kItemTable);
            t->selectTag(1);
            t->seek(rt::Value(QStringLiteral("GAS")));
            // An ASSERT inside SetUp only leaves SetUp, so a failed lock here shows up as a
            // failure before any test body has run.
            ASSERT_TRUE(t.lockRow());
            t->put("TDCSCA", rt::Value(QStringLiteral("FTV")));
            t->commit();
            t->unlock();
        }
        ui.clear();
    }
    void TearDown() override {
        // Pairs with the startPresence calls in the RIGEN_ACC tests. Ending it first keeps a
        // presence from outliving the test that started it.
        data::endPresence();
        TwoRegistersTest::TearDown();
    }

    // QT, DASLT and DASKG all take the same quantity, so each row adds equally to litres and kg.
    // The cases differ only in DOCTIP, CODIVA and DOCNUM. Client 7 and the March 3 date are the
    // same for all of them.
    void addIssue(long long idreg, const char* doctip, int vat, const char* qt, int number,
                  Date date = Date::fromYmd(2024, 3, 3)) {
        appendRow(warehouse::kIssueTable, {{"IDREG", rt::Value(idreg)},
                                           {"DATAREG", date},
                                           {"CODART", QStringLiteral("GAS")},
                                           {"QT", n(qt)},
                                           {"DASLT", n(qt)},
                                           {"DASKG", n(qt)},
                                           {"CODIVA", vat},
                                           {"DOCTIP", QString::fromLatin1(doctip)},
                                           {"DOCNUM", number},
                                           {"DOCDEL", date},
                                           {"CODCLI", 7}});
    }
    // CARNUM "B12" is the value the regenerated load line must carry as its number.
    void addLoad(long long idreg, const char* qt, Date date = Date::fromYmd(2024, 2, 1)) {
        appendRow(warehouse::kLoadTable, {{"IDREG", rt::Value(idreg)},
                                          {"DATAREG", date},
                                          {"CODART", QStringLiteral("GAS")},
                                          {"QT", n(qt)},
                                          {"DASLT", n(qt)},
                                          {"DASKG", n(qt)},
                                          {"CARNUM", QStringLiteral("B12")},
                                          {"CARDEL", date},
                                          {"CODFOR", 3}});
    }
    // A line entered by hand: no IDREG.
    void addHandLine() {
        // Saved through the normal movement save in New mode. It has no IDREG, and that is how the
        // regeneration tells it apart and leaves it.
        excise::MovementBuffer b =
            movement("C", Date::fromYmd(2024, 1, 5), "GASOLIO", n("40"), n("40"), "IT00LT", "A1");
        ASSERT_TRUE(save(lists::RecordMode::New, b));
    }
    // Every field of every line, in record order: what a second run must leave alone.
    QStringList dump(const QString& table) {
        // Joins each record's fields with '|', in record order. Equal lists mean no field changed
        // and no record moved or appeared.
        QStringList out;
        data::Table t(table);
        t->forEach([&](rt::WorkArea& r) {
            QStringList fields;
            for (int i = 0; i < r.fieldCount(); ++i) fields << r.get(i).toString();
            out << fields.join('|');
        });
        return out;
    }
    // Finds the line by IDREG on tag 4 and marks it sent through TRACK and PROG. The optional
    // causal overwrites CODCAU, which gives a sent line whose causal differs from what a run
    // computes.
    void setSent(const QString& idreg, int prog, std::optional<int> causal = std::nullopt) {
        data::Table t(excise::kMovementTable);
        t->selectTag(4);
        t->seek(rt::Value(idreg));
        ASSERT_FALSE(t->eof());
        ASSERT_TRUE(t.lockRow());
        t->put("TRACK", rt::Value(true));
        t->put("PROG", rt::Value(prog));
        if (causal) t->put("CODCAU", rt::Value(*causal));
        t->commit();
        t->unlock();
    }
    rt::Value lineField(const QString& idreg, const char* field) {
        data::Table t(excise::kMovementTable);
        t->selectTag(4);
        t->seek(rt::Value(idreg));
        // The seek can stop on a neighbouring key or at end of file. The trimmed IDREG comparison
        // returns an empty Value unless the exact line exists.
        if (t->eof() || rt::alltrim(t->get("IDREG").text()) != idreg) return {};
        return t->get(field);
    }
};

// The source IDREGs 70 to 74 become S1 to S5 in table order. There are 8 lines: the hand line, I1,
// C1 and S1 to S5. Totals: LTINI 1000 from the opening. LTCAR 540 = 500 loaded + the hand line's
// 40. LTSCA 150 = 10 + 20 + 30 + 40 + 50.
TEST_F(RegenerationTest, IssueRowsPostAsTheirDocumentsAndHandLinesStay) {
    addHandLine();
    addOpening(9, "GAS", n("1000"), n("1000"), n("1000"));
    addLoad(40, "500");
    // Invoice rows with VAT codes 10 and 20, a DAS transfer's row, an issue document's row.
    addIssue(70, "F", 10, "10", 12);
    addIssue(71, "F", 20, "20", 13);
    addIssue(72, "X", 10, "30", 5);
    addIssue(73, " ", 20, "40", 6);
    addIssue(74, " ", 0, "50", 7);
    // Called without a list, so changed sent lines are not reported.
    warehouse::RIGE2_ACC();

    const std::vector<Line> all = lines();
    ASSERT_EQ(all.size(), 8u);
    // The hand line stays as it was.
    EXPECT_EQ(
        std::count_if(all.begin(), all.end(), [](const Line& l) { return l.idreg.isEmpty(); }), 1);
    // Renumbered from 1 in each table's order.
    ASSERT_TRUE(line("C1"));
    EXPECT_EQ(line("C1")->number, "B12");
    ASSERT_TRUE(line("I1"));
    EXPECT_EQ(line("I1")->kind, "G");
    EXPECT_EQ(line("I1")->lt, n("1000"));
    // The mapping from DOCTIP and CODIVA to causal and document type, as the expected values give
    // it. An "F" row takes "FTV" with causal 28 or 3 by VAT code, "X" takes "DAS" with 67, and a
    // blank takes "DOC" with 3 or 2.
    struct Case {
        const char* idreg;
        int causal;
        const char* docType;
    } cases[] = {
        {"S1", 28, "FTV"}, {"S2", 3, "FTV"}, {"S3", 67, "DAS"}, {"S4", 3, "DOC"}, {"S5", 2, "DOC"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idreg);
        const std::optional<Line> l = line(QString::fromLatin1(c.idreg));
        ASSERT_TRUE(l);
        EXPECT_EQ(l->causal, c.causal);
        EXPECT_EQ(l->docType, QString::fromLatin1(c.docType));
    }
    // The product totals stand on the lines, the hand line with them.
    Totals t = totals("GASOLIO");
    EXPECT_EQ(t["LTINI"], n("1000"));
    EXPECT_EQ(t["LTCAR"], n("540"));
    EXPECT_EQ(t["LTSCA"], n("150"));
    const QStringList products = dump(QStringLiteral("ENERGIA"));
    // VER_ENE recomputes from the lines. An unchanged ENERGIA dump shows the regeneration's totals
    // already equal what the lines add up to.
    ASSERT_TRUE(excise::VER_ENE());
    EXPECT_EQ(dump(QStringLiteral("ENERGIA")), products);
    // The item counters end where they were.
    EXPECT_EQ(counter("GAS", "SCAQT"), Decimal());
}

// The first run creates C1, S1 and S2. S2 is then marked sent with causal 99. The second run keeps
// TRACK and PROG on all three and reports exactly one change, the causal of S2.
TEST_F(RegenerationTest, SentLinesStaySentAndChangedOnesAreListedThenASecondRunChangesNothing) {
    addLoad(1, "500");
    addIssue(1, "F", 10, "10", 12);
    addIssue(2, "F", 0, "20", 13);
    warehouse::RIGE2_ACC();
    // Sent as they are now; the third one was sent with another causal (the old rules).
    setSent("C1", 4);
    setSent("S1", 5);
    setSent("S2", 6, 99);
    QStringList changed;
    // Fills changed with one message for each sent line whose content the run would alter.
    warehouse::RIGE2_ACC(&changed);
    for (const char* id : {"C1", "S1", "S2"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(lineField(QString::fromLatin1(id), "TRACK").logical());
    }
    EXPECT_EQ(lineField("C1", "PROG").number(), n("4"));
    EXPECT_EQ(lineField("S2", "PROG").number(), n("6"));
    ASSERT_EQ(changed.size(), 1);
    // The message must contain "record n. 6", the position text RIGE2_ACC produces for S2.
    EXPECT_TRUE(changed[0].contains("record n. 6")) << changed[0].toStdString();
    EXPECT_TRUE(changed[0].contains("causale")) << changed[0].toStdString();

    const QStringList before = dump(excise::kMovementTable), items = dump(parties::kItemTable),
                      products = dump(QStringLiteral("ENERGIA"));
    // changed still holds the previous entry. Expecting it empty afterwards shows that the run
    // clears the list before filling it.
    warehouse::RIGE2_ACC(&changed);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(dump(excise::kMovementTable), before);
    EXPECT_EQ(dump(parties::kItemTable), items);
    EXPECT_EQ(dump(QStringLiteral("ENERGIA")), products);
    // The product totals it leaves are the ones the register lines add up to.
    ASSERT_TRUE(excise::VER_ENE());
    EXPECT_EQ(dump(QStringLiteral("ENERGIA")), products);
}

// Covers four outcomes in order. With no code set, the run fails and an alert tells how to set
// one. A wrong code makes it fail silently. The right code with the confirmation refused fails and
// leaves no copy. The right code confirmed succeeds, shows the completion message, copies the
// register file byte for byte and removes the restore folder.
TEST_F(RegenerationTest, FromTheCodeToTheMessageWithTheCopyOfTheLines) {
    FormDriver forms;
    addLoad(1, "500");
    addHandLine();
    // RIGEN_ACC is run inside a presence started here and ended by TearDown.
    ASSERT_TRUE(data::startPresence());
    // No code set: the user is told how to set one.
    EXPECT_FALSE(warehouse::RIGEN_ACC());
    EXPECT_TRUE(ui.texts("alert").join("").contains("quilmar-chiavi rigenera"));
    ASSERT_TRUE(config::setRunCode(config::RunCode::Regeneration, QStringLiteral("RIG123")));
    // Queues one form action, which types into the password field and presses confirm. Each
    // RIGEN_ACC call that reaches the password form needs its own queued entry.
    auto typeCode = [&forms](const char* code) {
        forms.then([code](FormSession& s) {
            s.type(QStringLiteral("Digitare la Password"), QString::fromLatin1(code));
            s.press(QStringLiteral("&CONFERMA"));
        });
    };
    // A wrong code stops without a word.
    ui.clear();
    typeCode("SBAGLI");
    EXPECT_FALSE(warehouse::RIGEN_ACC());
    // A wrong code makes RIGEN_ACC return false and leaves ui.texts() empty.
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join("|").toStdString();
    typeCode("RIG123");
    ui.answer(false);
    EXPECT_FALSE(warehouse::RIGEN_ACC());
    EXPECT_FALSE(QFile::exists(warehouse::kRegisterCopyFile));

    // Raw bytes of MOVIME.DBF taken before the successful run. The copy file must match them
    // exactly.
    const QByteArray linesBefore = [] {
        QFile f(QStringLiteral("MOVIME.DBF"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    typeCode("RIG123");
    ui.answer(true);
    EXPECT_TRUE(warehouse::RIGEN_ACC());
    EXPECT_TRUE(ui.shown(QStringLiteral("RIGENERAZIONE REGISTRI ACCISE COMPLETATA !")));
    QFile copy(warehouse::kRegisterCopyFile);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), linesBefore);
    EXPECT_TRUE(line("C1"));
    EXPECT_FALSE(QDir(data::kRestoreFolder).exists());
}

// After one regeneration, S1 is marked sent and the issue row's IDREG is set to 5, which a new run
// would renumber to 1. A second program holds item row 1, so the run fails after the lines were
// rewritten. The tables must return to their state just before the run, issues1 for the issue
// table, and the copy file must be gone.
TEST_F(RegenerationTest, ARefusalHalfWayPutsEveryTableBack) {
    addLoad(40, "500");
    addIssue(70, "F", 10, "10", 12);
    warehouse::RIGE2_ACC();  // lines C1 and S1
    setSent("S1", 3);
    const QStringList lines0 = dump(excise::kMovementTable), issues0 = dump(warehouse::kIssueTable),
                      products0 = dump(QStringLiteral("ENERGIA"));
    // The issue row numbered again would be 1: make it 5 so a run would change it.
    {
        data::Table t(warehouse::kIssueTable);
        // The table holds a single issue row, and record 1 is that row.
        t->goTo(1);
        ASSERT_TRUE(t.lockRow());
        t->put("IDREG", rt::Value(5));
        t->commit();
        t->unlock();
    }
    const QStringList issues1 = dump(warehouse::kIssueTable);
    ASSERT_NE(issues1, issues0);
    ASSERT_TRUE(config::setRunCode(config::RunCode::Regeneration, QStringLiteral("RIG123")));
    ASSERT_TRUE(data::startPresence());
    // Another program keeps the item's row: its posting is refused after the lines went.
    xbase::File other = xbase::File::open("ARTICOLI.DBF", xbase::File::Mode::ReadWrite);
    // Exclusive lock on the byte range xbase::locks::row(1) gives for item row 1, length 1. It is
    // held through the RIGEN_ACC call.
    ASSERT_TRUE(other.tryLock(xbase::locks::row(1), 1, xbase::File::LockType::Exclusive));
    FormDriver forms;
    forms.then([](FormSession& s) {
        s.type(QStringLiteral("Digitare la Password"), QStringLiteral("RIG123"));
        s.press(QStringLiteral("&CONFERMA"));
    });
    ui.answer(true);
    EXPECT_FALSE(warehouse::RIGEN_ACC());
    // Closed right after the run and before the table dumps are compared.
    other.close();
    EXPECT_TRUE(ui.texts("stop").join("").contains("riportati com'erano"));
    EXPECT_EQ(dump(excise::kMovementTable), lines0);
    EXPECT_EQ(dump(warehouse::kIssueTable), issues1);
    EXPECT_EQ(dump(QStringLiteral("ENERGIA")), products0);
    EXPECT_FALSE(QFile::exists(warehouse::kRegisterCopyFile));
}

}  // namespace
}  // namespace test
