// The voucher prints: the assignment form over its picture and the two yearly summaries.
#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>

#include "lists/Context.h"
#include "sales/PositionedFixture.h"
#include "sales/VoucherFixture.h"
#include "sales/vouchers/VoucherPrints.h"
#include "sales/vouchers/VoucherScreens.h"

namespace test {
namespace {

// Adds three helpers to the voucher fixture: one reads every previewed text at once, one writes a
// withdrawal row with appendRow rather than through the save, and one builds a list context
// standing on a voucher for the assignment form.
class VoucherPrintTest : public VoucherTest {
  protected:
    // Every text of the previewed pages.
    QString previewed() const {
        QString all;
        // A newline after each page keeps the last text of one page and the first text of the next
        // from running together in a contains() search.
        for (const rt::RecordedPage& p : preview.pages) all += p.dump() + QLatin1Char('\n');
        return all;
    }
    void addWithdrawalRow(int customer, const char* protocol, const rt::Date& date,
                          const char* description, const char* litres) {
        // Number 1 and article code X are fixed, so the summary checks below can sort these rows
        // into gas oil and petrol only by their description, not by a code matching a voucher
        // slot.
        appendRow(sales::kWithdrawalTable, {{"CODCLI", customer},
                                            {"CODPROT", QString::fromLatin1(protocol)},
                                            {"BUONUM", 1},
                                            {"BUODEL", date},
                                            {"CODART", QStringLiteral("X")},
                                            {"DESART", QString::fromLatin1(description)},
                                            {"QTART", dec(litres)}});
    }
    // The list's context standing on the voucher of customer 1, protocol P1.
    lists::Context onVoucher(data::Table& t) {
        // This uses EXPECT rather than ASSERT because a gtest fatal assertion cannot return from a
        // function that yields a value. A failed seek is reported, and the context is still built.
        EXPECT_TRUE(sales::seekVoucher(*t, 1, "P1"));
        // The context holds the table's alias, not the table, so the tests keep t in scope across
        // the BUO_MDL call.
        auto c = std::make_shared<lists::XBRW_CTX>();
        c->alias = t.alias();
        c->prefix = "BUO";
        return c;
    }
};

TEST_F(VoucherPrintTest, TheYearSummaryCountsVouchersByDescriptionAndWithdrawalsByMonth) {
    // A voucher without a slot 1 product counts neither as a voucher nor as assigned; what is
    // drawn on it still counts as withdrawn.
    addVoucher(2, "P9", "", "", 0, "GPL", "BENZINA VERDE", 300, rt::Date::fromYmd(2024, 2, 3));
    addVoucher(2, "P8", "GPL", "BENZINA AGRICOLA", 70, "GAS", "GASOLIO AGRICOLO", 40,
               rt::Date::fromYmd(2024, 2, 9));
    addWithdrawalRow(2, "P9", rt::Date::fromYmd(2024, 3, 1), "BENZINA VERDE", "25");
    addWithdrawalRow(1, "P1", rt::Date::fromYmd(2024, 3, 5), "GASOLIO AGRICOLO", "100.5");
    // Dated 2023, this 999 falls outside the 2024 summary and must show up in no month.
    addWithdrawalRow(1, "P1", rt::Date::fromYmd(2023, 3, 5), "GASOLIO AGRICOLO", "999");
    const auto months = sales::voucherYearSummary(2024);
    // January holds only the fixture's own vouchers, two of them with 1500 litres of gas oil and
    // 200 of petrol. P9 and P8, both dated February, add nothing there.
    EXPECT_EQ(months[0].vouchers, 2);
    EXPECT_EQ(months[0].gasAssigned, dec("1500"));
    EXPECT_EQ(months[0].petrolAssigned, dec("200"));
    // Slot 2 holds the gas oil of P8: found by its description.
    EXPECT_EQ(months[1].vouchers, 1);
    EXPECT_EQ(months[1].gasAssigned, dec("40"));
    EXPECT_EQ(months[1].petrolAssigned, dec("70"));
    // March gets both drawn figures: 100.5 from P1's row and 25 from P9's, though P9 itself
    // counted as no voucher. March's voucher count stays 0.
    EXPECT_EQ(months[2].gasDrawn, dec("100.5"));
    EXPECT_EQ(months[2].petrolDrawn, dec("25"));
    EXPECT_EQ(months[2].vouchers, 0);

    // The summary is printed into the recorded preview and shown once; the page heading carries
    // the year.
    ASSERT_TRUE(sales::RIE2_BUO(2024));
    ASSERT_EQ(preview.shows, 1);
    const rt::RecordedPage& page = preview.pages.front();
    EXPECT_NE(page.findText("RIEPILOGO BUONI ASSEGNATI E PRELIEVI - ANNO 2024"), nullptr)
        << page.dump().toStdString();
    EXPECT_NE(page.findTextContaining("Data: "), nullptr);
    EXPECT_NE(page.findTextContaining("Pag.   1"), nullptr);
    const QString all = previewed();
    // December has no data, so finding it shows that months without data still get their row.
    EXPECT_TRUE(all.contains("DICEMBRE"));
    // 1540 assigned − 100.5 drawn, shown whole; petrol 270 − 25.
    EXPECT_TRUE(all.contains("RIMASTO GASOLIO = 1.440")) << all.toStdString();
    EXPECT_TRUE(all.contains("RIMASTO BENZINA = 245"));
}

// What is left is drawn whole, below the totals: no clip cuts its figure and no rule or line
// of the table crosses it.
TEST_F(VoucherPrintTest, WhatIsLeftIsDrawnWholeBelowTheTotals) {
    ASSERT_TRUE(sales::RIE2_BUO(2024));
    ASSERT_FALSE(preview.pages.empty());
    const rt::RecordedPage& page = preview.pages.back();
    // The totals close the table on its last page: 1500 litres of gas oil assigned in all (the
    // month's cell shows the same figure above them).
    const std::vector<const rt::TextCall*> all = page.texts();
    // The search runs from the end because January's cell shows 1.500 too, higher up the page, so
    // the last match is the totals row.
    const auto last = std::find_if(all.rbegin(), all.rend(), [](const rt::TextCall* t) {
        return t->text.trimmed() == QLatin1String("1.500");
    });
    const rt::TextCall* totals = last == all.rend() ? nullptr : *last;
    ASSERT_NE(totals, nullptr) << page.dump().toStdString();
    const int totalsBottom = totals->row + rt::approxTextHeight(totals->font);
    struct Box {
        int left, top, right, bottom;
    };
    // Builds the box a text takes once placed and, when the text is clipped, cuts the box down to
    // the clip rectangle. A cut box no longer matches the text's full width or height, which the
    // two EXPECTs catch.
    auto drawn = [&page](const QString& text) -> std::optional<Box> {
        const rt::TextCall* t = page.findText(text);
        if (!t) return std::nullopt;
        const int width = rt::approxTextWidth(t->text, t->font);
        const int height = rt::approxTextHeight(t->font);
        const rt::TextPlacement at = rt::placeText(*t, width, height);
        Box box{at.x, at.y, at.x + width, at.y + height};
        if (at.clipped) {
            box.left = std::max(box.left, at.clipLeft);
            box.top = std::max(box.top, at.clipTop);
            box.right = std::min(box.right, at.clipRight);
            box.bottom = std::min(box.bottom, at.clipBottom);
        }
        EXPECT_EQ(box.right - box.left, width) << "cut: " << text.toStdString();
        EXPECT_EQ(box.bottom - box.top, height) << "cut: " << text.toStdString();
        return box;
    };
    const auto gas = drawn(QStringLiteral("RIMASTO GASOLIO = 1.500"));
    const auto petrol = drawn(QStringLiteral("RIMASTO BENZINA = 200"));
    ASSERT_TRUE(gas && petrol) << page.dump().toStdString();
    // Gas oil left must start below the totals, and petrol left below gas oil. Nothing was drawn,
    // so what is left equals the assigned 1500 and 200.
    EXPECT_GT(gas->top, totalsBottom);
    EXPECT_GT(petrol->top, gas->bottom);
    for (const rt::DrawOp& op : page.ops) {
        if (op.kind != rt::DrawOp::Line) continue;
        for (const Box& b : {*gas, *petrol}) {
            // Tests whether the line's span overlaps the box on both axes, with the ends ordered
            // by min and max. A line that only touches an edge counts as crossing.
            const bool across =
                std::max(op.top, op.bottom) >= b.top && std::min(op.top, op.bottom) <= b.bottom &&
                std::max(op.left, op.right) >= b.left && std::min(op.left, op.right) <= b.right;
            EXPECT_FALSE(across) << "a line at " << op.top << "," << op.left << " crosses " << b.top
                                 << "," << b.left;
        }
    }
}

// The column totals print with the figures' picture, as their cells do.
TEST_F(VoucherPrintTest, TheTotalsKeepTheFiguresPicture) {
    // The totals then work out as gas oil 1500 + 1233067 = 1234567 and petrol 200 + 1050 = 1250,
    // with three vouchers in all.
    addVoucher(2, "P5", "GAS", "GASOLIO AGRICOLO", 1233067, "GPL", "BENZINA AGRICOLA", 1050,
               rt::Date::fromYmd(2024, 3, 9));
    addWithdrawalRow(2, "P5", rt::Date::fromYmd(2024, 5, 2), "GASOLIO AGRICOLO", "25000");
    ASSERT_TRUE(sales::RIE2_BUO(2024));
    ASSERT_FALSE(preview.pages.empty());
    const rt::RecordedPage& page = preview.pages.back();
    // No month's cell can show 1.234.567, so this match is the totals row, and its row picks out
    // the other totals.
    const rt::TextCall* gas = page.findText(QStringLiteral("1.234.567"));
    ASSERT_NE(gas, nullptr) << page.dump().toStdString();
    QStringList totals;
    for (const rt::TextCall* t : page.textsAtRow(gas->row)) totals << t->text.trimmed();
    // Empty texts on that row are dropped so only the printed figures are compared.
    totals.removeAll(QString());
    // Gas oil assigned and withdrawn, the vouchers, petrol assigned and withdrawn.
    EXPECT_EQ(totals, (QStringList{"1.234.567", "25.000", "3", "1.250", "0"}))
        << page.dump().toStdString();
    EXPECT_TRUE(previewed().contains(QStringLiteral("1.233.067")));  // March's cell
    // Gas oil left is 1234567 − 25000 = 1209567. No petrol was drawn, so all 1250 is left.
    EXPECT_NE(page.findText(QStringLiteral("RIMASTO GASOLIO = 1.209.567")), nullptr);
    EXPECT_NE(page.findText(QStringLiteral("RIMASTO BENZINA = 1.250")), nullptr);
}

TEST_F(VoucherPrintTest, AYearWithoutVouchersPrintsTwelveRowsOfZeros) {
    // Nothing is dated 2019, so every month returned must be all zero.
    for (const sales::VoucherMonth& m : sales::voucherYearSummary(2019)) {
        EXPECT_EQ(m.vouchers, 0);
        EXPECT_TRUE(m.gasAssigned.isZero() && m.gasDrawn.isZero() && m.petrolAssigned.isZero() &&
                    m.petrolDrawn.isZero());
    }
    ASSERT_TRUE(sales::RIE2_BUO(2019));
    const QString all = previewed();
    for (const char* month : {"GENNAIO", "GIUGNO", "DICEMBRE"}) EXPECT_TRUE(all.contains(month));
    EXPECT_TRUE(all.contains("RIMASTO GASOLIO = 0"));
}

TEST_F(VoucherPrintTest, TheVouchersNotUsedUpListOnlyThoseWithLitresLeft) {
    // P7 carries zero litres in both slots, so nothing is left on it to list.
    addVoucher(2, "P7", "GAS", "GASOLIO AGRICOLO", 0, "GPL", "BENZINA AGRICOLA", 0);
    ASSERT_EQ(save(withdrawal(1, "P1", "GAS", "500")), 1);  // P1's gas oil used up
    const auto rows = sales::vouchersNotUsedUp(2024);
    ASSERT_EQ(rows.size(), 2u);  // P1 (petrol left) and P2; P7 has nothing left
    // The order of the rows is not relied on: P1 is the row whose column 4 is empty, its gas oil
    // used up.
    const auto& p1 = rows[0][4].isEmpty() ? rows[0] : rows[1];
    EXPECT_EQ(p1[4], "");
    EXPECT_EQ(p1[5], "200\n0\n200");
    EXPECT_EQ(p1[0], "DITTA1");
    ASSERT_TRUE(sales::BUO2_NON(2024));
    const QString all = previewed();
    EXPECT_TRUE(all.contains("RIEPILOGO BUONI ASSEGNATI NON ESAURITI - ANNO 2024"));
    EXPECT_TRUE(all.contains("Gasolio Assegnato"));
    EXPECT_TRUE(all.contains("CLIENTE 1"));
}

TEST_F(VoucherPrintTest, TheAssignmentFormWritesItsFiveTextsOverThePicture) {
    // The picture is written into the current directory under the name the print is expected to
    // draw.
    writeFormPicture(QDir::current().filePath("ASSEGNA.EMF"));
    // The trailing spaces on the city must be gone in the place text FERRARA, 10-01-2024.
    setting("C_CITTA", QStringLiteral("FERRARA  "));
    data::Table t(sales::kVoucherTable);
    sales::BUO_MDL(onVoucher(t));
    ASSERT_EQ(preview.shows, 1);
    const rt::RecordedPage& page = preview.pages.front();
    ASSERT_FALSE(page.ops.empty());
    // The picture is the first op, so the texts are drawn over it.
    EXPECT_EQ(page.ops[0].kind, rt::DrawOp::Metafile);
    EXPECT_TRUE(page.ops[0].source.endsWith("ASSEGNA.EMF"));
    const rt::TextCall* name = page.findText("CLIENTE 1");
    const rt::TextCall* gas = page.findText("500");
    const rt::TextCall* petrol = page.findText("200");
    const rt::TextCall* place = page.findText("FERRARA, 10-01-2024");
    ASSERT_TRUE(name && gas && petrol && place) << page.dump().toStdString();
    EXPECT_NE(page.findText("DITTA1"), nullptr);
    // Gas oil is right-aligned and shares its column with petrol; the name and the place also
    // share a column.
    EXPECT_EQ(gas->align, rt::kSayRight);
    EXPECT_EQ(gas->col, petrol->col);
    EXPECT_EQ(name->col, place->col);
    // The rows are compared as a ratio, 33.2 to 22.9 within 0.01, so the check holds whatever the
    // page scale.
    EXPECT_NEAR(double(gas->row) / name->row, 33.2 / 22.9, 0.01);
    EXPECT_EQ(name->font.face, "Arial");
    EXPECT_EQ(name->font.weight, 700);
}

TEST_F(VoucherPrintTest, ADamagedPictureIsNamedAndTheTextsStillPrint) {
    // Passing true asks for a damaged picture. The user is told its name, no metafile is drawn,
    // and the texts still print on a page shown once.
    writeFormPicture(QDir::current().filePath("ASSEGNA.EMF"), true);
    data::Table t(sales::kVoucherTable);
    sales::BUO_MDL(onVoucher(t));
    EXPECT_TRUE(ui.texts().join("|").contains("ASSEGNA.EMF"));
    ASSERT_EQ(preview.shows, 1);
    EXPECT_EQ(preview.pages.front().count(rt::DrawOp::Metafile), 0);
    EXPECT_NE(preview.pages.front().findText("CLIENTE 1"), nullptr);
}

}  // namespace
}  // namespace test
