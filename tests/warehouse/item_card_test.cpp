#include <QRegularExpression>
#include <map>

#include "warehouse/IssuesAdjustments.h"
#include "warehouse/ItemCard.h"
#include "warehouse/WarehouseFixture.h"

namespace test {
namespace {

rt::Decimal cardN(int v) {
    return rt::Decimal::fromInt(v);
}

class ItemCardTest : public TwoRegistersTest {
  protected:
    void SetUp() override {
        TwoRegistersTest::SetUp();
        warehouse::RET_DB();
        warehouse::RET_IDX();
        warehouse::MSCA_DB();
        warehouse::MSCA_IDX();
    }
    void addAdjustment(const char* mov, const rt::Date& d, int qty) {
        appendRow(warehouse::kAdjustmentTable, {{"MOV", QString::fromLatin1(mov)},
                                                {"DATAREG", d},
                                                {"CODART", QStringLiteral("GAS")},
                                                {"QT", cardN(qty)}});
    }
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
    static warehouse::RegisterPeriod gas() {
        warehouse::RegisterPeriod p;
        p.ACODART = QStringLiteral("GAS");
        p.ADESART = QStringLiteral("GASOLIO");
        return p;
    }
};

TEST_F(ItemCardTest, TheRowsInDateOrderAndTheStockTheyMake) {
    const rt::Date d1 = rt::Date::fromYmd(2026, 3, 1), d2 = rt::Date::fromYmd(2026, 3, 2);
    addIssue(d2, 300);
    addAdjustment("C", d2, 500);
    addOpening(1, "GAS", cardN(1000), cardN(840), cardN(1000));
    addIssue(d1, 0, 7);
    const std::vector<warehouse::ItemCardRow> rows = warehouse::itemCardRows(gas());
    QStringList kinds;
    for (const auto& r : rows)
        kinds << r.kind + (r.date.isEmpty() ? QString() : r.date.toDisplay());
    EXPECT_EQ(kinds, QStringList({"A", "S01-03-2026", "C02-03-2026", "S02-03-2026"}));
    EXPECT_EQ(rows[1].reference, "FA 7/A del 01-03-2026 - ROSSI SRL");
    EXPECT_EQ(rows[2].text, "Rettifica in Carico");
    EXPECT_FALSE(rows[2].kg.has_value());
    const warehouse::ItemCardTotals t = warehouse::itemCardTotals(rows);
    EXPECT_EQ(t.quantity, cardN(1200));
    EXPECT_EQ(t.lt15, cardN(700));
    EXPECT_EQ(t.kg, cardN(840 - 252));

    // A month leaves the other months' rows out, never the opening stock.
    warehouse::RegisterPeriod april = gas();
    april.option = warehouse::RegisterPeriod::Month;
    april.month = 4;
    april.year = 2026;
    EXPECT_EQ(warehouse::itemCardRows(april).size(), 1u);
}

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
}

TEST_F(ItemCardTest, NoMovementIsTold) {
    EXPECT_FALSE(warehouse::SCH2_ART(gas()));
    EXPECT_TRUE(ui.shown("Nessun Movimento Trovato !"));
}

}  // namespace
}  // namespace test
