/*
 * Drives WorkArea against a table file that SetUp creates before each test. The tests cover typed
 * field values written and read back, failures for wrong fields, types and filters, seeks and
 * exact-match filters through tags, area numbering and aliases, and the network-error condition.
 * That condition arises when another opener holds the table or its append lock. The fixture
 * records every failure in a list and answers each one with the default choice, so tests can
 * inspect kind, OS code and allowed choices afterwards. TearDown closes all areas and removes the
 * handler so nothing carries into the next test.
 */
#include <gtest/gtest.h>

#include "runtime/Failure.h"
#include "runtime/WorkArea.h"
#include "support/TempDir.h"
#include "xbase/Dbf.h"
#include "xbase/Locks.h"

namespace rt {
namespace {

using namespace rt;

class WorkAreaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The seven fields cover text, numbers with 4 and 3 decimals, a date, a logical and a
        // memo. Their order fixes the indices that fieldBytes uses below: 3 is QTA and 4 is
        // DATAINV.
        xbase::createDbf("ARTICOLI.DBF", {{"CODART", 'C', 15, 0},
                                          {"DESART", 'C', 40, 0},
                                          {"DENS", 'N', 8, 4},
                                          {"QTA", 'N', 14, 3},
                                          {"DATAINV", 'D', 8, 0},
                                          {"ATTIVO", 'L', 1, 0},
                                          {"NOTE", 'M', 10, 0}});
        // Answering Default lets the test go on past each failure while the stored ErrorInfo keeps
        // its details.
        setFailureHandler([this](const ErrorInfo& info) {
            failures.push_back(info);
            return FailureChoice::Default;
        });
    }
    void TearDown() override {
        // Areas close before the handler is removed, so a failure raised while closing would still
        // be recorded.
        closeAllAreas();
        setFailureHandler(nullptr);
    }
    WorkArea* fill() {
        // The last argument true opens the area exclusively; the busy-table test shows a second
        // shared open then fails.
        WorkArea* a = openArea(1, "ARTICOLI", "ART_1", true);
        const char* codes[] = {"GASOLIO", "BENZINA", "OLIO"};
        for (int i = 0; i < 3; ++i) {
            // append gives a new current row that the put calls fill: the codes get QTA 1, 2 and 3
            // and dates 1, 2 and 3 January 2024.
            EXPECT_TRUE(a->append());
            a->put("CODART", QString(codes[i]));
            a->put("QTA", Value(Decimal::fromInt(i + 1)));
            a->put("DATAINV", Date::fromYmd(2024, 1, i + 1));
        }
        // The tags are built after the rows, so each one indexes the three existing rows;
        // selectTag(1), (2) and (3) pick them in this order.
        a->table().addTag({"CODART1", "CODART", "", false, false});
        a->table().addTag({"QTA2", "QTA", "", false, false});
        a->table().addTag({"DATA3", "DATAINV", "", false, false});
        return a;
    }

    test::TempDir dir;
    std::vector<ErrorInfo> failures;
};

TEST_F(WorkAreaTest, FieldValuesRoundTrip) {
    // A shared open (false) in area 3; the area number need not be the lowest free one.
    WorkArea* a = openArea(3, "ARTICOLI", "ART_3", false);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->append());
    // The field name is matched regardless of case.
    a->put("codart", QStringLiteral("GASOLIO"));
    // € has no CP850 byte, so it is stored as ? and read back that way.
    a->put("DESART", QStringLiteral("Gasolio però più caro (€ no)"));
    a->put("DENS", Value("0.8355"_dec));
    a->put("QTA", Value("1234.5678"_dec));  // rounded half away to the field's 3 decimals
    a->put("DATAINV", Date::fromYmd(2024, 2, 29));
    a->put("ATTIVO", true);
    a->put("NOTE", QStringLiteral("riga 1\r\nriga è 2"));
    a->commit();
    a->goTop();
    // Text fields come back padded with blanks to their width of 15.
    EXPECT_EQ(a->get("CODART").text(), QStringLiteral("GASOLIO        "));
    EXPECT_EQ(a->get("DESART").text().trimmed(), QStringLiteral("Gasolio però più caro (? no)"));
    EXPECT_EQ(a->get("DENS").number(), "0.8355"_dec);
    EXPECT_EQ(a->get("QTA").number(), "1234.568"_dec);
    EXPECT_EQ(a->get("DATAINV").date(), Date::fromYmd(2024, 2, 29));
    EXPECT_TRUE(a->get("ATTIVO").logical());
    EXPECT_EQ(a->get("NOTE").text(), QStringLiteral("riga 1\r\nriga è 2"));
    // The number is right-aligned in its 14 bytes with exactly 3 decimals.
    EXPECT_EQ(a->table().fieldBytes(3), "      1234.568");
    a->put("DATAINV", Value());  // nothing: the empty date
    a->commit();
    EXPECT_TRUE(a->get("DATAINV").date().isEmpty());
    // The empty date is stored as eight blanks.
    EXPECT_EQ(a->table().fieldBytes(4), "        ");
}

TEST_F(WorkAreaTest, WrongFieldsAndTypesAreFailures) {
    WorkArea* a = openArea(1, "ARTICOLI", "ART_1", true);
    ASSERT_TRUE(a->append());
    // An unknown name, a mismatched type, a value that does not fit and a malformed filter each
    // throw Failure, even with the handler answering Default.
    EXPECT_THROW(a->get("NOSUCH"), Failure);
    EXPECT_THROW(a->put("QTA", QStringLiteral("12")), Failure);
    EXPECT_THROW(a->put("CODART", Value(Decimal::fromInt(1))), Failure);
    // DENS is 8 wide with 4 decimals, which leaves 8 - 4 - 1 = 3 places for the integer part, and
    // 12345 needs five.
    EXPECT_THROW(a->put("DENS", Value("12345.6789"_dec)), Failure);  // does not fit
    EXPECT_THROW(a->setFilter(QStringLiteral("QTA = ")), Failure);
}

TEST_F(WorkAreaTest, SeekByValueType) {
    WorkArea* a = fill();
    a->selectTag(1);
    // A text seek matches a key prefix, so BEN finds BENZINA.
    EXPECT_TRUE(a->seek(QStringLiteral("BEN")));
    EXPECT_EQ(a->get("CODART").text().trimmed(), QStringLiteral("BENZINA"));
    a->selectTag(2);
    // On the QTA tag the key is the number itself, so 3 finds the third row, OLIO.
    EXPECT_TRUE(a->seek(Value(Decimal::fromInt(3))));
    EXPECT_EQ(a->get("CODART").text().trimmed(), QStringLiteral("OLIO"));
    // 2.5 lies between the keys 2 and 3, so no key is equal and seek returns false.
    EXPECT_FALSE(a->seek(Value("2.5"_dec)));
    EXPECT_EQ(a->get("CODART").text().trimmed(), QStringLiteral("OLIO"));
    a->selectTag(3);
    // On the DATAINV tag the key is the date, and 2 January belongs to the second row, BENZINA.
    EXPECT_TRUE(a->seek(Date::fromYmd(2024, 1, 2)));
    EXPECT_EQ(a->get("CODART").text().trimmed(), QStringLiteral("BENZINA"));
}

TEST_F(WorkAreaTest, FiltersWithTypedText) {
    WorkArea* a = fill();
    a->selectTag(1);
    // filterLiteral turns the typed text into a single literal inside the filter expression.
    a->setFilter("CODART = " + filterLiteral(QStringLiteral("BENZINA")));
    a->goTop();
    EXPECT_EQ(a->get("CODART").text().trimmed(), QStringLiteral("BENZINA"));
    a->skip();
    // Only one row passes the filter, so one skip past it reaches end of file.
    EXPECT_TRUE(a->eof());
    // Equality is exact: the beginning of a code matches nothing.
    a->setFilter("CODART = " + filterLiteral(QStringLiteral("BEN")));
    a->goTop();
    EXPECT_TRUE(a->eof());
    // A typed text that tries to end the literal matches nothing instead of everything.
    a->setFilter("CODART = " + filterLiteral(QStringLiteral("X\" .OR. .T. .OR. \"")));
    a->goTop();
    EXPECT_TRUE(a->eof());
    // fill never sets DESART, so every row holds blanks and none equals però.
    a->setFilter("DESART = " + filterLiteral(QStringLiteral("però")));
    a->goTop();
    EXPECT_TRUE(a->eof());
}

TEST_F(WorkAreaTest, AreasAliasesAndClosing) {
    // freeArea returns the lowest unused area number.
    EXPECT_EQ(freeArea(), 1);
    ASSERT_NE(openArea(1, "ARTICOLI", "ART_1", false), nullptr);
    ASSERT_NE(openArea(2, "ARTICOLI", "ART_2", false), nullptr);  // one table, two areas
    // Areas 1 and 2 are taken, so the lowest free number is 3.
    EXPECT_EQ(freeArea(), 3);
    // Aliases are looked up regardless of case.
    EXPECT_EQ(area("art_2")->number(), 2);
    // The last area opened, area 2, is the current one.
    EXPECT_EQ(currentAreaNumber(), 2);
    EXPECT_TRUE(selectArea(QStringLiteral("ART_1")));
    EXPECT_EQ(currentArea()->alias(), QStringLiteral("ART_1"));
    EXPECT_TRUE(closeArea(QStringLiteral("ART_1")));
    // Closing area 1 frees its number, so freeArea returns 1 again while area 2 stays open.
    EXPECT_EQ(freeArea(), 1);
    EXPECT_EQ(area(QStringLiteral("ART_1")), nullptr);
    // A second close of the same alias finds no area and returns false.
    EXPECT_FALSE(closeArea(QStringLiteral("ART_1")));
    closeAllAreas();
    EXPECT_TRUE(openAreas().empty());
}

TEST_F(WorkAreaTest, ABusyTableSetsTheNetworkErrorNotTheDialog) {
    ASSERT_NE(openArea(1, "ARTICOLI", "ART_1", true), nullptr);
    // Area 1 holds the table exclusively, so this shared open fails with a sharing violation:
    // netErr is set and the handler receives one OpenError that allows Default.
    EXPECT_EQ(openArea(2, "ARTICOLI", "ART_2", false), nullptr);
    EXPECT_TRUE(netErr());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].kind, ErrorInfo::Kind::OpenError);
    EXPECT_EQ(failures[0].osCode, OS_SHARING_VIOLATION);
    EXPECT_TRUE(failures[0].canDefault);
    // The failed open leaves area 2 empty.
    EXPECT_EQ(area(2), nullptr);
    closeArea(1);
    ASSERT_NE(openArea(2, "ARTICOLI", "ART_2", false), nullptr);
    EXPECT_FALSE(netErr());  // every open clears it

    // A missing table is an ordinary failure for the handler, not the network condition.
    EXPECT_EQ(openArea(3, "NONCE", "NON_3", false), nullptr);
    EXPECT_FALSE(netErr());
    EXPECT_EQ(failures.back().kind, ErrorInfo::Kind::OpenError);
    EXPECT_TRUE(failures.back().canRetry);
}

TEST_F(WorkAreaTest, AFailedAppendLockSetsTheNetworkErrorAndWritesNothing) {
    // A 50 ms lock wait is in force while this area is opened, and kShortWait is set again right
    // after.
    setEngineLockWait(std::chrono::milliseconds(50));
    WorkArea* a = openArea(1, "ARTICOLI", "ART_1", false);
    setEngineLockWait(xbase::locks::kShortWait);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->append());
    a->put("CODART", QStringLiteral("PRIMO"));
    a->commit();
    // Another workstation appending to the table (which has no index) holds its append lock.
    xbase::File other = xbase::File::open("ARTICOLI.DBF", xbase::File::Mode::ReadWrite);
    // A second File handle takes the one-byte exclusive lock at kNoIndexBase, the lock that append
    // needs on a table without an index.
    ASSERT_TRUE(other.tryLock(xbase::locks::kNoIndexBase, 1, xbase::File::LockType::Exclusive));
    // append cannot take that lock, so it returns false, sets netErr and reports an AppendLock
    // failure.
    EXPECT_FALSE(a->append());
    EXPECT_TRUE(netErr());
    EXPECT_EQ(failures.back().kind, ErrorInfo::Kind::AppendLock);
    a->put("CODART", QStringLiteral("PERSO"));  // no current row: nothing is written
    other.unlock(xbase::locks::kNoIndexBase, 1);
    a->goTop();
    EXPECT_EQ(a->get("CODART").text().trimmed(), QStringLiteral("PRIMO"));
    // Only the first row exists, because the failed append added nothing.
    EXPECT_EQ(a->lastRec(), 1u);
}

}  // namespace
}  // namespace rt
