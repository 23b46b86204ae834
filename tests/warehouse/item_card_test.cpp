/*
 * Tests the item movement card of the warehouse. The fixture fills the load, adjustment and issue
 * tables with rows for item GAS and passes a `RegisterPeriod` to `itemCardRows`. `itemCardTotals`
 * folds those rows into a final stock, which the tests compare with hand sums and with the item's
 * own stock. They also check the printed card's total row and its grid lines, the item-choice
 * dialog that `SCH_ART` shows, and the message when no movement is found.
 */
#include <QRegularExpression>
#include <map>
#include <random>

#include "support/FormDriver.h"
#include "warehouse/IssuesAdjustments.h"
#include "warehouse/ItemCard.h"
#include "warehouse/OpeningStock.h"
#include "warehouse/Recount.h"
#include "warehouse/WarehouseFixture.h"

namespace test {
namespace {

// Wraps a whole number as `rt::Decimal` so quantities, litres and kilograms compare exactly with
// what the card computes.
rt::Decimal cardN(int v) {
    return rt::Decimal::fromInt(v);
}

class ItemCardTest : public TwoRegistersTest {
  protected:
    // Calls the warehouse setup routines after the base fixture's setup and before any test
    // appends rows.
    void SetUp() override {
        TwoRegistersTest::SetUp();
        warehouse::RET_DB();
        warehouse::RET_IDX();
        warehouse::MSCA_DB();
        warehouse::MSCA_IDX();
        warehouse::MCAR_DB();
        warehouse::MCAR_IDX();
    }
    // Weight is derived with integer division: 500 gives 500 * 84 / 100 = 420 kg, 300 gives 252.
    // `CARDEL` is the day before registration, so a load of 2 March shows a document dated
    // 01-03-2026. The trailing spaces of `DESFOR` are expected to be trimmed in the row's
    // reference.
    void addLoad(const rt::Date& d, int qty, const char* number = "B-17") {
        appendRow(warehouse::kLoadTable, {{"DATAREG", d},
                                          {"CODART", QStringLiteral("GAS")},
                                          {"QT", cardN(qty)},
                                          {"DASLT", cardN(qty)},
                                          {"DASKG", cardN(qty * 84 / 100)},
                                          {"CARNUM", QString::fromLatin1(number)},
                                          {"CARDEL", d.addDays(-1)},
                                          {"DESFOR", QStringLiteral("ENI SPA  ")}});
    }
    // `mov` is the movement letter: "C" adds to stock and "S" takes from it. These rows give no
    // litres or kilograms.
    void addAdjustment(const char* mov, const rt::Date& d, int qty) {
        appendRow(warehouse::kAdjustmentTable, {{"MOV", QString::fromLatin1(mov)},
                                                {"DATAREG", d},
                                                {"CODART", QStringLiteral("GAS")},
                                                {"QT", cardN(qty)}});
    }
    // Unlike a load, the document date `DOCDEL` equals the registration date, and letter A with
    // the given number appears as "FA 7/A" in the reference.
    void addIssue(const rt::Date& d, int qty, int number = 12) {
        appendRow(warehouse::kIssueTable, {{"DATAREG", d},
                                           {"CODART", QStringLiteral("GAS")},
                                           {"QT", cardN(qty)},
                                           {"DASLT", cardN(qty)},
                                           {"DASKG", cardN(qty * 84 / 100)},
                                           {"DOCNUM", number},
                                           {"DOCLET", QStringLiteral("A")},
                                           {"DOCDEL", d},
                                           {"DESCLI", QStringLiteral("ROSSI SRL")}});
    }
    // Only code and description are set; the month tests override option, month and year on a
    // copy.
    static warehouse::RegisterPeriod gas() {
        warehouse::RegisterPeriod p;
        p.ACODART = QStringLiteral("GAS");
        p.ADESART = QStringLiteral("GASOLIO");
        return p;
    }
};

// Rows are added out of date order. The expected order puts the opening stock "A" first, with no
// date, then sorts by date. Within one day the "C" rows come before the "S" rows even though the
// "S" adjustment was added first. An issue of zero quantity still makes a row.
TEST_F(ItemCardTest, TheRowsInDateOrderAndTheStockTheyMake) {
    const rt::Date d1 = rt::Date::fromYmd(2026, 3, 1), d2 = rt::Date::fromYmd(2026, 3, 2),
                   d3 = rt::Date::fromYmd(2026, 3, 3);
    addIssue(d2, 300);
    addAdjustment("S", d3, 40);
    addLoad(d2, 500);
    addOpening(1, "GAS", cardN(1000), cardN(840), cardN(1000));
    addIssue(d1, 0, 7);
    addAdjustment("C", d3, 40);
    const std::vector<warehouse::ItemCardRow> rows = warehouse::itemCardRows(gas());
    QStringList kinds;
    for (const auto& r : rows)
        kinds << r.kind + (r.date.isEmpty() ? QString() : r.date.toDisplay());
    EXPECT_EQ(kinds, QStringList({"A", "S01-03-2026", "C02-03-2026", "S02-03-2026", "C03-03-2026",
                                  "S03-03-2026"}));
    EXPECT_EQ(rows[1].reference, "FA 7/A del 01-03-2026 - ROSSI SRL");
    EXPECT_EQ(rows[2].text, "CARICO");
    EXPECT_EQ(rows[2].reference, "Doc. B-17 del 01-03-2026 - ENI SPA");
    EXPECT_EQ(rows[4].text, "Rettifica in Carico");
    // An adjustment row carries no weight, so the kilogram total is only opening + load - issue.
    EXPECT_FALSE(rows[4].kg.has_value());
    EXPECT_EQ(rows[5].text, "Rettifica in Scarico");
    // 1000 + 500 - 300, the adjustments by their movement (+40 - 40).
    const warehouse::ItemCardTotals t = warehouse::itemCardTotals(rows);
    EXPECT_EQ(t.quantity, cardN(1200));
    EXPECT_EQ(t.lt15, cardN(1200));
    EXPECT_EQ(t.kg, cardN(840 + 420 - 252));

    // A month leaves the other months' rows out, never the opening stock.
    warehouse::RegisterPeriod april = gas();
    april.option = warehouse::RegisterPeriod::Month;
    april.month = 4;
    april.year = 2026;
    // April still shows the opening row, which belongs to no month; the March rows drop out,
    // leaving 1.
    EXPECT_EQ(warehouse::itemCardRows(april).size(), 1u);
    addLoad(rt::Date::fromYmd(2026, 4, 10), 5);
    EXPECT_EQ(warehouse::itemCardRows(april).size(), 2u);
}

// Whatever the rows, the card ends on the stock the warehouse counts for the item.
TEST_F(ItemCardTest, TheCardEndsOnTheItemsStock) {
    addItem({"GPL", "LT", "IT00LT"});
    std::mt19937 random(37);
    std::uniform_int_distribution<int> kind(0, 4), qty(0, 900), day(1, 28);
    for (int i = 0; i < 60; ++i) {
        const rt::Date d = rt::Date::fromYmd(2026, 1 + i % 12, day(random));
        switch (kind(random)) {
            case 0:
                addOpening(i + 1, i % 7 ? "GAS" : "GPL", cardN(qty(random)), {}, {});
                break;
            case 1:
                addLoad(d, qty(random));
                break;
            case 2:
                addAdjustment("C", d, qty(random));
                break;
            case 3:
                addAdjustment("S", d, qty(random));
                break;
            default:
                addIssue(d, qty(random));
                break;
        }
    }
    // The item table's stock is compared only after `VER_ART` succeeds. The item is then found by
    // code on tag 1.
    ASSERT_TRUE(warehouse::VER_ART());
    data::Table items(parties::kItemTable);
    items->selectTag(1);
    items->seek(rt::Value(QStringLiteral("GAS")));
    ASSERT_FALSE(items->eof());
    EXPECT_EQ(warehouse::itemCardTotals(warehouse::itemCardRows(gas())).quantity,
              parties::ESI_QT(*items));
}

// Opening 1000, adjustment +500 and issue -300 give 1200. The total row must show this stock,
// formatted like any quantity with `PC_QTA`, rather than the sums of its columns.
TEST_F(ItemCardTest, ThePrintEndsWithTheStockNotTheColumnSums) {
    addOpening(1, "GAS", cardN(1000), cardN(840), cardN(1000));
    addAdjustment("C", rt::Date::fromYmd(2026, 3, 2), 500);
    addIssue(rt::Date::fromYmd(2026, 3, 3), 300);
    ASSERT_TRUE(warehouse::SCH2_ART(gas()));
    ASSERT_EQ(preview.shows, 1);
    const rt::RecordedPage& page = preview.pages.back();
    const rt::TextCall* label = page.findTextContaining("GIACENZE DI MAGAZZINO");
    ASSERT_NE(label, nullptr);
    QStringList totals;
    for (const rt::TextCall* t : page.texts())
        if (t->row == label->row && t != label) totals << t->text.trimmed();
    EXPECT_TRUE(totals.contains(rt::alltrim(rt::transform(rt::Value(cardN(1200)), rt::PC_QTA))))
        << totals.join('|').toStdString();

    // The label is longer than the date column: it takes the movement column too, and no
    // grid line between the two crosses it (the rows above keep theirs).
    const rt::TextCall* movement = page.findText("Movimento");
    const rt::TextCall* opening = page.findText("RIMANENZE");
    ASSERT_NE(movement, nullptr);
    ASSERT_NE(opening, nullptr);
    EXPECT_GT(label->width, movement->col - label->col);
    // Counts vertical lines whose span overlaps `top`..`bottom` and whose column lies after the
    // label's start, up to and including the movement column.
    auto linesBetween = [&page, label, movement](int top, int bottom) {
        int n = 0;
        for (const rt::DrawOp& op : page.ops)
            if (op.kind == rt::DrawOp::Line && op.left == op.right && op.top < bottom &&
                op.bottom > top && op.left > label->col && op.left <= movement->col)
                ++n;
        return n;
    };
    // The rules of the total row's box: the nearest above and below the label.
    int above = 0, below = 1 << 30;
    for (const rt::DrawOp& op : page.ops)
        if (op.kind == rt::DrawOp::Line && op.top == op.bottom && op.left <= label->col &&
            op.right > label->col) {
            if (op.top <= label->row) above = std::max(above, op.top);
            if (op.top > label->row) below = std::min(below, op.top);
        }
    ASSERT_LT(above, below);
    EXPECT_EQ(linesBetween(above, below), 0);
    // A one-unit band on the opening row checks that ordinary rows still draw the separator.
    EXPECT_GT(linesBetween(opening->row, opening->row + 1), 0);
}

// The item must be chosen: its code has the focus when the dialog opens, and a dialog
// confirmed without it is told and shown again.
TEST_F(ItemCardTest, TheChoiceOpensOnTheItemCode) {
    // Two rounds: the first confirms with no code, which must bring the message and the same
    // dialog again. The second exits, so `SCH_ART` returns false.
    FormDriver forms;
    for (int round = 0; round < 2; ++round)
        forms.then([round](FormSession& s) {
            EXPECT_EQ(s.form().firstFocusField, s.field("Codice"));
            EXPECT_GE(s.field("Codice"), 0);
            if (round == 0)
                s.press("&CONFERMA");
            else
                s.press("&ESCI");
        });
    EXPECT_FALSE(warehouse::SCH_ART());
    EXPECT_EQ(forms.titles(),
              QStringList({"Scheda Movimenti Articolo", "Scheda Movimenti Articolo"}));
    EXPECT_TRUE(ui.shown("NESSUN PRODOTTO SELEZIONATO !"));
}

// No row was added, so the card refuses and tells the user instead of printing.
TEST_F(ItemCardTest, NoMovementIsTold) {
    EXPECT_FALSE(warehouse::SCH2_ART(gas()));
    EXPECT_TRUE(ui.shown("Nessun Movimento Trovato !"));
}

}  // namespace
}  // namespace test
