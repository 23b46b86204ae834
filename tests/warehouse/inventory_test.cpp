/*
 * Tests the stock inventory print INV2_ART. The fixture types GAS as "C" and OLIO as "O", and
 * SetUp loads 500 of GAS and 6 of OLIO; GPL gets no stock. Each test fills an InventoryRequest,
 * runs the print and reads the recorded preview pages. listed() turns those pages back into item
 * names in print order, and the page heading shows the date and the group. The at-date cases
 * register their own VER_ART recount and check three things: the date passed to it, what the print
 * then lists, and that a failed recount or a held lock file prints nothing and raises one alert.
 */
#include <QDir>
#include <QFile>

#include "data/Drivers.h"
#include "warehouse/Inventory.h"
#include "warehouse/OpeningStock.h"
#include "warehouse/WarehouseFixture.h"
#include "xbase/File.h"

namespace test {
namespace {

// Builds whole-number quantities for the postings and counters, e.g. invN(500) is exactly 500.
rt::Decimal invN(int v) {
    return rt::Decimal::fromInt(v);
}

class InventoryTest : public TwoRegistersTest {
  protected:
    void SetUp() override {
        TwoRegistersTest::SetUp();
        setType("GAS", "C");
        setType("OLIO", "O");
        // A "C+" posting loads the quantity onto the item. ASSERT_TRUE stops SetUp if the posting
        // is refused, so no test runs without stock.
        ASSERT_TRUE(warehouse::AGG_ART(nullptr, posting("C+", "GAS", invN(500))));
        ASSERT_TRUE(warehouse::AGG_ART(nullptr, posting("C+", "OLIO", invN(6))));
        // Drops the messages raised during setup, so each test counts only the alerts its own
        // print raises.
        ui.clear();
    }
    // Seeks the item by code on tag 1 and takes the row lock before writing TIPART. It commits
    // before unlocking. The ASSERT fails the test if the code is missing or the lock is refused;
    // it returns from this helper only.
    void setType(const QString& code, const char* type) {
        data::Table t(parties::kItemTable);
        t->selectTag(1);
        t->seek(rt::Value(code));
        ASSERT_TRUE(!t->eof() && t->lock());
        t->put("TIPART", QString::fromLatin1(type));
        t->commit();
        t->unlock();
    }
    // The items of the printed list, top to bottom (code and description are the same here:
    // one per line).
    QStringList listed() {
        // Code and description print the same text on the same row. A name is therefore kept only
        // when its row differs from the row of the previous match, e.g. "GAS" code and "GAS"
        // description on row 3 yield one "GAS". Texts other than the three names are ignored.
        QStringList out;
        int lastRow = -1;
        for (const rt::RecordedPage& page : preview.pages)
            for (const rt::TextCall* t : page.texts()) {
                const QString s = t->text.trimmed();
                if ((s == "GAS" || s == "GPL" || s == "OLIO") && t->row != lastRow) out << s;
                if (s == "GAS" || s == "GPL" || s == "OLIO") lastRow = t->row;
            }
        return out;
    }
};

TEST_F(InventoryTest, TheCurrentStockOfTheItemsWithStockByGroup) {
    warehouse::InventoryRequest r;
    ASSERT_TRUE(warehouse::INV2_ART(r));
    EXPECT_EQ(listed(), QStringList({"GAS", "OLIO"}));  // GPL has none
    EXPECT_NE(preview.pages[0].findTextContaining("INVENTARIO MAGAZZINO AL " +
                                                  rt::Date::today().toDisplay()),
              nullptr);
    // The same request is reused with only the group changed. Only OLIO, the item typed "O", is
    // listed, and the heading gains " - Solo Olii".
    r.group = warehouse::InventoryRequest::Oils;
    ASSERT_TRUE(warehouse::INV2_ART(r));
    EXPECT_EQ(listed(), QStringList({"OLIO"}));
    EXPECT_NE(preview.pages[0].findTextContaining(" - Solo Olii"), nullptr);
}

// The recount records the date it receives and zeroes GAS's CARQT in the T_ARTICO it opens. GAS
// therefore has no stock at the date and only OLIO is listed, while the item counter checked at
// the end still holds 500.
TEST_F(InventoryTest, AtADateTheCopyIsRecountedUpToItAndListed) {
    rt::Date asked;
    // The recount leaves out what was loaded after the date: here the whole load of GAS.
    data::registerDatedRecomputation(QStringLiteral("VER_ART"),
                                     [&asked](const data::Progress&, const rt::Date& d) {
                                         asked = d;
                                         data::Table t(QStringLiteral("T_ARTICO"));
                                         // Returning false here is a failed recount, which stops
                                         // the print.
                                         if (!t) return false;
                                         t->selectTag(1);
                                         t->seek(rt::Value(QStringLiteral("GAS")));
                                         if (t->eof() || !t->lock()) return false;
                                         t->put("CARQT", invN(0));
                                         t->commit();
                                         t->unlock();
                                         return true;
                                     });
    warehouse::InventoryRequest r;
    r.period = warehouse::InventoryRequest::AtDate;
    r.date = rt::Date::fromYmd(2026, 1, 31);
    ASSERT_TRUE(warehouse::INV2_ART(r));
    EXPECT_EQ(asked, r.date);
    EXPECT_EQ(listed(), QStringList({"OLIO"}));
    EXPECT_NE(preview.pages[0].findTextContaining("INVENTARIO MAGAZZINO AL 31-01-2026"), nullptr);
    EXPECT_EQ(counter("GAS", "CARQT"), invN(500));  // the items themselves are untouched
}

// GPL has only an opening stock of 100 and is listed. GAS's only load falls on 1 February, after
// the asked date, and is left out. OLIO's load on the date itself is kept, so a load on the date
// counts.
TEST_F(InventoryTest, AtADateTheLoadsAfterItAreLeftOutAndTheOpeningStockCounts) {
    warehouse::MCAR_DB();
    warehouse::MCAR_IDX();
    addOpening(1, "GPL", invN(100), {}, {});
    appendRow(warehouse::kLoadTable, {{"DATAREG", rt::Date::fromYmd(2026, 2, 1)},
                                      {"CODART", QStringLiteral("GAS")},
                                      {"QT", invN(500)}});
    appendRow(warehouse::kLoadTable, {{"DATAREG", rt::Date::fromYmd(2026, 1, 31)},
                                      {"CODART", QStringLiteral("OLIO")},
                                      {"QT", invN(6)}});
    warehouse::InventoryRequest r;
    r.period = warehouse::InventoryRequest::AtDate;
    r.date = rt::Date::fromYmd(2026, 1, 31);
    ASSERT_TRUE(warehouse::INV2_ART(r));
    EXPECT_EQ(listed(), QStringList({"GPL", "OLIO"}));
}

// Two refusals in turn, each with one alert and no preview shown: a recount that returns false,
// then a recount that succeeds while another handle holds the lock file. Once that lock is
// released the same request prints.
TEST_F(InventoryTest, AtADateNothingIsPrintedWithoutTheRecountOrWhileAnotherRuns) {
    data::registerDatedRecomputation(QStringLiteral("VER_ART"),
                                     [](const data::Progress&, const rt::Date&) { return false; });
    warehouse::InventoryRequest r;
    r.period = warehouse::InventoryRequest::AtDate;
    r.date = rt::Date::fromYmd(2026, 1, 31);
    EXPECT_FALSE(warehouse::INV2_ART(r));
    EXPECT_EQ(ui.texts("alert").size(), 1);
    EXPECT_EQ(preview.shows, 0);

    data::registerDatedRecomputation(QStringLiteral("VER_ART"),
                                     [](const data::Progress&, const rt::Date&) { return true; });
    xbase::File other = xbase::File::create(
        QFile::encodeName(QDir(rt::PRG_ARC).filePath("T_ARTICO.LCK")).toStdString());
    // An exclusive lock on the first byte of T_ARTICO.LCK in PRG_ARC is what makes the print
    // refuse. The ASSERT makes sure the lock is really held before the print runs.
    ASSERT_TRUE(other.tryLock(0, 1, xbase::File::LockType::Exclusive));
    // Clears the first refusal's alert, so the count below is of the second run only.
    ui.clear();
    EXPECT_FALSE(warehouse::INV2_ART(r));
    EXPECT_EQ(ui.texts("alert").size(), 1);
    EXPECT_EQ(preview.shows, 0);
    other.unlock(0, 1);
    EXPECT_TRUE(warehouse::INV2_ART(r));
}

}  // namespace
}  // namespace test
