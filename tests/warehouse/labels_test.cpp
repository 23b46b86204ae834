/*
 * Tests the label printing of the warehouse. `labelEntries` turns receipt lines into one entry per
 * label, counted according to the item's type and package size. `labelCell` places each label on a
 * calibrated sheet. `STA2_ETI` prints the entries from a starting position, and `STA_ETI` lets a
 * receipt reach the printing through a dialog. The fixture sets GAS as type "C" with no package
 * size and OLIO as type "O" in packages of 2.
 */
#include "warehouse/Labels.h"
#include "runtime/Registry.h"
#include "support/FormDriver.h"
#include "warehouse/WarehouseFixture.h"

namespace test {
namespace {

class LabelsTest : public TwoRegistersTest {
  protected:
    void SetUp() override {
        TwoRegistersTest::SetUp();
        setItem("GAS", "C", "0");
        setItem("OLIO", "O", "2");
    }
    // The item must already exist and be lockable; a failed assertion ends the setup early, before
    // any field is written.
    void setItem(const QString& code, const char* type, const char* perPackage) {
        data::Table t(parties::kItemTable);
        t->selectTag(1);
        t->seek(rt::Value(code));
        ASSERT_FALSE(t->eof());
        ASSERT_TRUE(t->lock());
        t->put("TIPART", QString::fromLatin1(type));
        t->put("LTCF", rt::Decimal::parseOrZero(perPackage));
        t->commit();
        t->unlock();
    }
    // The fifth value is always twice the quantity; the label count tests do not depend on it.
    static warehouse::LabelLine line(const char* code, const char* description, int qty,
                                     const char* unit = "PZ") {
        return {QString::fromLatin1(code), QString::fromLatin1(description),
                QString::fromLatin1(unit), rt::Decimal::fromInt(qty),
                rt::Decimal::fromInt(qty * 2)};
    }
};

// OLIO gives 6 / 2 = 3 labels, GAS gives none and NUOVO gives its quantity of 2. The row with an
// empty code gives none, and GPL gives 1. Entries come back sorted by description.
TEST_F(LabelsTest, CountsByTheItemsType) {
    const std::vector<warehouse::LabelEntry> e =
        warehouse::labelEntries({line("OLIO", "OLIO MOTORE", 6), line("GAS", "GASOLIO", 1000, "LT"),
                                 line("NUOVO", "ARTICOLO NON CENSITO", 2),
                                 line("", "RIGA DESCRITTIVA", 5), line("GPL", "A GPL", 1)});
    // 6 l in packages of 2 l: 3; a fuel none; an item not found its quantity; sorted.
    QStringList got;
    for (const auto& l : e) got << l.description;
    EXPECT_EQ(got, QStringList({"A GPL", "ARTICOLO NON CENSITO", "ARTICOLO NON CENSITO",
                                "OLIO MOTORE", "OLIO MOTORE", "OLIO MOTORE"}));
}

// With a 7200 by 4800 area the expected steps are 600 per row and 1200 per column. The first row
// is shifted up by 14 and the first column right by 40; other rows go down by 14 and other columns
// get no shift.
TEST_F(LabelsTest, TheCellArithmeticAsSheetsAreCalibrated) {
    const warehouse::LabelSheet s;
    const warehouse::LabelCell first = warehouse::labelCell(s, 0, 0, 7200, 4800);
    EXPECT_EQ(first.y, 0 + 11 - 14);
    EXPECT_EQ(first.x, 0 + 280 + 40);
    const warehouse::LabelCell other = warehouse::labelCell(s, 2, 1, 7200, 4800);
    EXPECT_EQ(other.y, 2 * 600 + 11 + 14);
    EXPECT_EQ(other.x, 1200 + 280 + 0);
}

TEST_F(LabelsTest, PositionThreeStartsInTheThirdRowOfTheFirstColumn) {
    int vertRes = 0;
    // The printer's vertical resolution is read while the preview opens, so the expected label
    // height matches the page that was printed.
    preview.onShow = [&vertRes](print::TPrinter& d, print::TReport*) { vertRes = d.nVertRes(); };
    ASSERT_TRUE(warehouse::STA2_ETI({line("GPL", "A GPL", 1)}, 3));
    ASSERT_EQ(preview.shows, 1);
    ASSERT_EQ(preview.pages.size(), 1u);
    const rt::TextCall* description = preview.pages[0].findTextContaining("A GPL");
    ASSERT_NE(description, nullptr);
    const warehouse::LabelSheet s;
    const int height = vertRes / s.down;
    // Position 3 lies in row index 2 of column 0, so positions run down the first column before
    // moving across.
    EXPECT_EQ(description->row, 2 * height + s.top + s.rowSpace);
    EXPECT_EQ(description->col, s.left - s.columnSpace - 50);
}

TEST_F(LabelsTest, NothingToPrintIsTold) {
    // A fuel line alone yields no entry, so no preview opens.
    EXPECT_FALSE(warehouse::STA2_ETI({line("GAS", "GASOLIO", 100, "LT")}, 1));
    EXPECT_TRUE(ui.shown("Nessun Etichetta da stampare !"));
    EXPECT_EQ(preview.shows, 0);
}

// The goods receipt reaches the labels by name, five values a line.
TEST_F(LabelsTest, TheReceiptsButtonPrintsFromTheAskedPosition) {
    ASSERT_TRUE(rt::hasFunction("STA_ETI"));
    FormDriver forms;
    bool dialogDone = false, previewAfterDialog = false;
    forms.then([&dialogDone](FormSession& s) {
        ASSERT_TRUE(s.type("ETICHETTA INIZIO STAMPA", "3"));
        ASSERT_TRUE(s.press("&STAMPA"));
        dialogDone = true;
    });
    // The preview opens once the dialog is gone, never beneath it.
    preview.onShow = [&](print::TPrinter&, print::TReport*) { previewAfterDialog = dialogDone; };
    // Two receipt lines of five values each: code, description, quantity, unit and a fifth number.
    // Only OLIO gives labels.
    const rt::Args receipt = {
        rt::Value(QStringLiteral("OLIO")),    rt::Value(QStringLiteral("OLIO MOTORE")),
        rt::Value(rt::Decimal::fromInt(6)),   rt::Value(QStringLiteral("PZ")),
        rt::Value(rt::Decimal::fromInt(5)),   rt::Value(QStringLiteral("GAS")),
        rt::Value(QStringLiteral("GASOLIO")), rt::Value(rt::Decimal::fromInt(500)),
        rt::Value(QStringLiteral("LT")),      rt::Value(rt::Decimal::fromInt(420))};
    EXPECT_TRUE(rt::callFunction("STA_ETI", receipt).logical());
    EXPECT_EQ(forms.titles(), QStringList({"Stampa Etichette"}));
    ASSERT_EQ(preview.shows, 1);
    int labels = 0;
    for (const rt::TextCall* t : preview.pages[0].texts())
        if (t->text.contains("OLIO MOTORE")) ++labels;
    EXPECT_EQ(labels, 3);  // 6 pieces of 2 litres; the fuel none
    EXPECT_TRUE(previewAfterDialog);
}

// 50 labels from position 1 fill one sheet of 48 and leave 2 for a second page.
TEST_F(LabelsTest, FullSheetsGoOnANewPage) {
    // 4 × 12 labels a sheet; 50 labels from the first position: two pages.
    ASSERT_TRUE(warehouse::STA2_ETI({line("NUOVO", "ARTICOLO", 50)}, 1));
    EXPECT_EQ(preview.pages.size(), 2u);
}

}  // namespace
}  // namespace test
