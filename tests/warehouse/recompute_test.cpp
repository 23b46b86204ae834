/*
 * Tests the recomputations VER_ENE and VER_ART. VER_ENE rebuilds the ENERGIA product totals from
 * the excise register lines. VER_ART rebuilds the ARTICOLI counters, costs and dates from the
 * opening, load, issue and adjustment rows. RecomputeTest extends the two-register fixture: it
 * prepares the extra warehouse tables before each test, and its helpers append rows holding only
 * the fields the recomputations read. Several tests run a recomputation twice, which shows that a
 * second run lands on the same values. A shared lock on the document-save gate file plays a
 * workstation in the middle of a save, so a blocked run can be shown to give up without writing.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "data/DocumentSave.h"
#include "data/Drivers.h"
#include "data/Table.h"
#include "data/TempTables.h"
#include "excise/movements/Movements.h"
#include "warehouse/IssuesAdjustments.h"
#include "warehouse/Recount.h"
#include "warehouse/WarehouseFixture.h"
#include "xbase/File.h"
#include "xbase/Locks.h"

namespace test {
namespace {

using rt::Date;
using rt::Decimal;

// Every quantity literal in these tests passes through here, so amounts are built from text and
// compared as exact Decimal values.
Decimal num(const char* text) {
    return Decimal::parseOrZero(text);
}

class RecomputeTest : public TwoRegistersTest {
  protected:
    // The base setup must run first. The six calls after it prepare the further warehouse tables
    // and their indexes before any test appends a row.
    void SetUp() override {
        TwoRegistersTest::SetUp();
        warehouse::MSCA_DB();
        warehouse::MSCA_IDX();
        warehouse::RET_DB();
        warehouse::RET_IDX();
        warehouse::MCAR_DB();
        warehouse::MCAR_IDX();
        // Drops whatever the setup showed or recorded, so later checks on ui texts see only the
        // test's own boxes and answers.
        ui.clear();
    }

    // One register line of kind "G", "C" or "S". Account and protocol are the same for every line.
    // lt defaults to "0", so a kg-only line carries zero litres.
    void addLine(const char* kind, Date date, const QString& product, const char* kg,
                 const char* lt = "0") {
        appendRow(excise::kMovementTable, {{"DATAREG", date},
                                           {"MOV", QString::fromLatin1(kind)},
                                           {"CODACC", QStringLiteral("IT00KG")},
                                           {"PROTO", QStringLiteral("A1")},
                                           {"CODENE", product},
                                           {"QTKG", num(kg)},
                                           {"QTLT", num(lt)}});
    }
    // CARDEL repeats the registration date. SCO is read as a percent discount by the cost test
    // below, where PU 4 with SCO 25 gives a last cost of 3.
    void addLoad(Date date, const QString& code, const char* qt, const char* pu, const char* sco,
                 const char* imp) {
        appendRow(QStringLiteral("CARICO"), {{"DATAREG", date},
                                             {"CODART", code},
                                             {"QT", num(qt)},
                                             {"PU", num(pu)},
                                             {"SCO", num(sco)},
                                             {"IMP", num(imp)},
                                             {"CARDEL", date}});
    }
    // Issue row with only the date, item and quantity.
    void addIssue(Date date, const QString& code, const char* qt) {
        appendRow(warehouse::kIssueTable, {{"DATAREG", date}, {"CODART", code}, {"QT", num(qt)}});
    }
    // mov is stored as given, a blank included, so a test can tell which adjustment kinds reach
    // the unload counter.
    void addAdjustment(Date date, const QString& mov, const QString& code, const char* qt) {
        appendRow(warehouse::kAdjustmentTable,
                  {{"DATAREG", date}, {"MOV", mov}, {"CODART", code}, {"QT", num(qt)}});
    }

    // Scans every record in tag 0 order and compares the trimmed CODART. The last match wins, and
    // an empty Value comes back when no row matches. It works on any table, the temporary item
    // copy included.
    rt::Value field(const QString& table, const QString& code, const QString& name) {
        data::Table t(table);
        t->selectTag(0);
        rt::Value out;
        t->forEach([&](rt::WorkArea& r) {
            if (rt::alltrim(r.get("CODART").text()) == code) out = r.get(name);
        });
        return out;
    }

    // Another workstation in the middle of a document save: the gate held shared.
    xbase::File otherSaving() {
        namespace fs = std::filesystem;
        // The path is relative to the current working directory. The folder and file are created
        // when missing, so the open below cannot fail for want of them.
        const fs::path lockFile = fs::current_path() / "JOURNAL" / "DOCUMENT.LCK";
        fs::create_directories(lockFile.parent_path());
        if (!xbase::File::exists(lockFile.string())) xbase::File::create(lockFile.string()).close();
        xbase::File f = xbase::File::open(lockFile.string(), xbase::File::Mode::ReadWrite);
        // Holds a shared lock on byte 0, length 1. The returned File keeps the lock until the test
        // calls unlock(0, 1).
        EXPECT_TRUE(f.tryLock(0, 1, xbase::File::LockType::Shared));
        return f;
    }
};

// Worked numbers: KGESI 1300 = 1000 opening + 500 loaded − 200 unloaded, and LTESI 2470 = 1900 +
// 950 − 380. GASOLIO has no lines, so its KGCAR of 77 must drop to zero. The loop runs twice and
// expects the same values, so the recomputation is idempotent.
TEST_F(RecomputeTest, ProductTotalsComeFromTheRegisterLinesAndASecondRunChangesNothing) {
    addLine("G", Date::fromYmd(2024, 1, 1), "GPL", "1000", "1900");
    addLine("C", Date::fromYmd(2024, 1, 10), "GPL", "500", "950");
    addLine("S", Date::fromYmd(2024, 1, 12), "GPL", "200", "380");
    // A product without lines ends at zero, whatever it held.
    {
        data::Table t(QStringLiteral("ENERGIA"));
        // Tag 1 is keyed on the product code. The row is locked before put and commit and unlocked
        // after them.
        t->selectTag(1);
        t->seek(rt::Value(QStringLiteral("GASOLIO")));
        ASSERT_TRUE(t.lockRow());
        t->put("KGCAR", rt::Value(num("77")));
        t->commit();
        t->unlock();
    }
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(excise::VER_ENE());
        Totals gpl = totals("GPL");
        EXPECT_EQ(gpl["KGINI"], num("1000"));
        EXPECT_EQ(gpl["KGCAR"], num("500"));
        EXPECT_EQ(gpl["KGSCA"], num("200"));
        EXPECT_EQ(gpl["KGESI"], num("1300"));
        EXPECT_EQ(gpl["LTESI"], num("2470"));
        EXPECT_EQ(totals("GASOLIO")["KGCAR"], Decimal());
    }
}

// The February "G" line of 800 replaces the January 1000 as KGINI. The January 10 load still
// counts, so KGESI 1300 = 800 + 500.
TEST_F(RecomputeTest, ALaterBookStockReplacesTheOpening) {
    addLine("G", Date::fromYmd(2024, 1, 1), "GPL", "1000");
    addLine("C", Date::fromYmd(2024, 1, 10), "GPL", "500");
    addLine("G", Date::fromYmd(2024, 2, 1), "GPL", "800");
    ASSERT_TRUE(excise::VER_ENE());
    EXPECT_EQ(totals("GPL")["KGINI"], num("800"));
    EXPECT_EQ(totals("GPL")["KGESI"], num("1300"));
}

TEST_F(RecomputeTest, ItemCountersCostsAndDatesComeFromTheWarehouseRows) {
    addOpening(1, "GAS", num("10"), {}, {});
    {
        data::Table t(warehouse::kOpeningStockTable);
        // addOpening left a single row, so the first record is the one to price at PU 2 and IMP
        // 20.
        t->goTop();
        ASSERT_TRUE(t.lockRow());
        t->put("PU", rt::Value(num("2")));
        t->put("IMP", rt::Value(num("20")));
        t->commit();
        t->unlock();
    }
    addLoad(Date::fromYmd(2024, 3, 1), "GAS", "5", "4", "25", "15");
    addLoad(Date::fromYmd(2024, 1, 5), "GAS", "1", "9", "0", "9");
    addIssue(Date::fromYmd(2024, 2, 1), "GAS", "4");
    addAdjustment(Date::fromYmd(2024, 2, 2), "S", "OLIO", "5");
    // A blank-kind adjustment of 7. SCAQT 5 below shows it is not added to the unload counter.
    addAdjustment(Date::fromYmd(2024, 2, 2), " ", "OLIO", "7");
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(warehouse::VER_ART());
        EXPECT_EQ(counter("GAS", "INIQT"), num("10"));
        EXPECT_EQ(counter("GAS", "CARQT"), num("6"));
        EXPECT_EQ(counter("GAS", "SCAQT"), num("4"));
        // The last load in registration-date order: 4 less 25 %.
        EXPECT_EQ(counter("GAS", "PRCOS"), num("3"));
        EXPECT_EQ(counter("GAS", "IMPCOS"), num("44"));
        EXPECT_EQ(counter("GAS", "MEDCOS"), num("2.75"));
        EXPECT_EQ(item("GAS", "ULTCAR").date(), Date::fromYmd(2024, 3, 1));
        EXPECT_EQ(item("GAS", "ULTSCA").date(), Date::fromYmd(2024, 2, 1));
        // Only an adjustment "S" of 5: no opening, no loads, no cost.
        EXPECT_EQ(counter("OLIO", "INIQT"), Decimal());
        EXPECT_EQ(counter("OLIO", "SCAQT"), num("5"));
        EXPECT_EQ(counter("OLIO", "PRCOS"), Decimal());
    }
}

// Rows up to 2024-02-15 are the opening 10 and the February 1 issue of 4. The March 1 load and the
// March 2 issue fall outside, so the copy has CARQT 0 and an empty ULTCAR. The undated run before
// it leaves ARTICOLI at CARQT 5 and SCAQT 5 (4 + 1).
TEST_F(RecomputeTest, ADatedRunCountsRowsUpToTheDateIntoTheTemporaryCopyOnly) {
    addOpening(1, "GAS", num("10"), {}, {});
    addLoad(Date::fromYmd(2024, 3, 1), "GAS", "5", "4", "0", "20");
    addIssue(Date::fromYmd(2024, 2, 1), "GAS", "4");
    addIssue(Date::fromYmd(2024, 3, 2), "GAS", "1");
    ASSERT_TRUE(warehouse::VER_ART());
    // Builds the temporary item table that the dated run writes into and that field() reads.
    ASSERT_TRUE(data::GEN_TEMP());
    ASSERT_TRUE(warehouse::VER_ART({}, Date::fromYmd(2024, 2, 15)));
    const QString temp = data::kTempItemTable;
    EXPECT_EQ(field(temp, "GAS", "INIQT").number(), num("10"));
    EXPECT_EQ(field(temp, "GAS", "CARQT").number(), Decimal());
    EXPECT_EQ(field(temp, "GAS", "SCAQT").number(), num("4"));
    EXPECT_TRUE(field(temp, "GAS", "ULTCAR").date().isEmpty());
    // ARTICOLI keeps the counters of every row.
    EXPECT_EQ(counter("GAS", "CARQT"), num("5"));
    EXPECT_EQ(counter("GAS", "SCAQT"), num("5"));
}

// The GPL product gets a code, and VER_ART carries it onto item GPL. Item GAS stays blank because
// its product's CODNC is never set here.
TEST_F(RecomputeTest, ItemsTakeTheNomenclatureCodeOfTheirProduct) {
    {
        data::Table t(QStringLiteral("ENERGIA"));
        t->selectTag(1);
        t->seek(rt::Value(QStringLiteral("GPL")));
        ASSERT_TRUE(t.lockRow());
        t->put("CODNC", rt::Value(QStringLiteral("27111297")));
        t->commit();
        t->unlock();
    }
    ASSERT_TRUE(warehouse::VER_ART());
    EXPECT_EQ(rt::alltrim(item("GPL", "CODNC").text()), QStringLiteral("27111297"));
    EXPECT_EQ(rt::alltrim(item("GAS", "CODNC").text()), QString());
}

// While another workstation saves, a recomputation waits; given up, it changes nothing and
// names what it left.
TEST_F(RecomputeTest, ARunThatCannotHoldOffTheSavesChangesNothing) {
    addLine("C", Date::fromYmd(2024, 1, 10), "GPL", "500");
    addIssue(Date::fromYmd(2024, 2, 1), "GAS", "4");
    xbase::File other = otherSaving();
    // Two refusals, one for each run's retry box, so each run gives up after its first prompt.
    ui.answers({false, false});
    QStringList skipped;
    data::Progress progress;
    // Collects the names of the archives a run leaves undone. The test expects one name for each
    // refused run, in call order.
    progress.setSkipped = [&skipped](const QString& t) { skipped << t; };
    EXPECT_FALSE(excise::VER_ENE(progress));
    EXPECT_FALSE(warehouse::VER_ART(progress));
    EXPECT_EQ(totals("GPL")["KGCAR"], Decimal());
    EXPECT_EQ(counter("GAS", "SCAQT"), Decimal());
    EXPECT_EQ(skipped, (QStringList{"Prodotti Energetici", "Articoli"}));
    EXPECT_EQ(ui.texts("retry").size(), 2);
    // Once the other save's lock is released, the same progress object sees VER_ENE succeed and
    // write the 500 loaded.
    other.unlock(0, 1);
    EXPECT_TRUE(excise::VER_ENE(progress));
    EXPECT_EQ(totals("GPL")["KGCAR"], num("500"));
}

// The drivers run what is registered: the rebuild of "Verifica Archivi" recomputes too.
TEST_F(RecomputeTest, TheIndexRebuildRunsTheRecomputations) {
    addLine("C", Date::fromYmd(2024, 1, 10), "GPL", "500");
    addIssue(Date::fromYmd(2024, 2, 1), "GAS", "4");
    // No recomputation is called directly here. The product total and the item counter are only
    // right if the index rebuild runs both registered recomputations.
    data::GEN_CDX();
    EXPECT_EQ(totals("GPL")["KGCAR"], num("500"));
    EXPECT_EQ(counter("GAS", "SCAQT"), num("4"));
}

}  // namespace
}  // namespace test
