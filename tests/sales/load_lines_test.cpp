// The goods receipt's line editor driven by keys: pieces of an oil completed from the item's
// figures per piece, a discounted line whose amount stays net of its discount, a line in
// kilograms, the fifth VAT code refused, Del and the totals.
#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>
#include <map>

#include "runtime/Globals.h"
#include "sales/invoices/LoadLines.h"
#include "support/FormDriver.h"
#include "support/KeptPictures.h"
#include "support/ReadableQt.h"
#include "support/ScriptedUi.h"

using namespace sales;
using rt::Decimal;

namespace {

Decimal dn(const char* text) {
    return Decimal::parseOrZero(text);
}

class LoadLinesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rt::PRG_TIT = QStringLiteral("QUILMAR");
        rt::PC_QTA = QStringLiteral("@E 999999999.999");
        rt::PZ_QTA = QStringLiteral("@ZE 999999999.999");
        rt::PC_DEN = QStringLiteral("@E 9.9999");
        rt::PZ_DEN = QStringLiteral("@ZE 9.9999");
        rt::PC_COS = QStringLiteral("@E 99999.9999");
        rt::PZ_COS = QStringLiteral("@ZE 99999.9999");
        rt::PC_IMP = QStringLiteral("@E 999,999,999.99");
        rt::PZ_IMP = QStringLiteral("@ZE 999,999,999.99");
        item("OLIO", "PZ", "3.5", "1.05", "1.2", 22);
        item("GASOLIO", "LT", "1.1", "0", "0", 22);
        item("GPL", "KG", "0.9", "0", "0", 10);
        appendBlankLoadRows(rows, 3);
    }

    void item(const char* code, const char* unit, const char* cost, const char* kg, const char* lt,
              int vat) {
        const QString c = QString::fromLatin1(code);
        items[c] = {LineItem{c, c + " DESC", QStringLiteral("O"), QString::fromLatin1(unit),
                             Decimal(), dn(kg), dn(lt)},
                    dn(cost), vat};
    }

    LineServices services() {
        LineServices s;
        s.items = [this](const QString& code) -> std::optional<LineItem> {
            const auto it = items.find(code.trimmed());
            if (it == items.end()) return std::nullopt;
            return it->second.line;
        };
        s.pickItem = [this](QString& code, parties::ItemPick& pick) {
            const auto it = items.find(code.trimmed());
            if (it == items.end()) return false;
            pick.ACODART = it->second.line.CODART;
            pick.ADESART = it->second.line.DESART;
            pick.AUM = it->second.line.UM;
            pick.ACODIVA = it->second.vat;
            pick.APRCOS = it->second.cost;
            code = pick.ACODART;
            return true;
        };
        s.pickVat = [](int& code) {
            return code == 22 || code == 10 || code == 4 || code == 5 || code == 7;
        };
        s.rates = [](int code) { return Decimal::fromInt(code); };
        s.settings = [] { return config::Settings(); };
        return s;
    }

    LoadLineEditor& editor() {
        if (!editor_) editor_ = std::make_unique<LoadLineEditor>(rows, totals, services());
        return *editor_;
    }
    void key(int k) { editor().MCAR_KEY(k); }
    void cell(const char* text) {
        for (QChar c : QString::fromUtf8(text)) editor().MCAR_KEY(0, QString(c));
        key(Qt::Key_Return);
    }

    struct TestItem {
        LineItem line;
        Decimal cost;
        int vat = 22;
    };
    test::ScriptedUi ui;
    test::FormDriver forms;
    test::KeptPictures keptPictures;  // the pictures set above go back when the test ends
    std::map<QString, TestItem> items;
    LoadRows rows;
    DocumentTotals totals;
    std::unique_ptr<LoadLineEditor> editor_;
};

using LoadStep = LoadLineEditor::Step;

// 10 pieces of an oil of 1.2 litres and 1.05 kg a piece: 10.5 kg, 12 litres, densities 0.875;
// the next line starts at once, a blank one added below the last.
TEST_F(LoadLinesTest, PiecesTakeTheirKilogramsAndLitresFromTheItem) {
    key(Qt::Key_Return);
    cell("OLIO");
    EXPECT_EQ(editor().step(), LoadStep::Vat);
    EXPECT_EQ(rows[0].PU, dn("3.5"));  // the cost price, the line having none
    cell("");                          // the item's VAT code stays
    cell("10");
    EXPECT_EQ(rows[0].QTKG, dn("10.5"));
    EXPECT_EQ(rows[0].QTLT15, dn("12"));
    EXPECT_EQ(rows[0].DENS15, dn("0.875"));
    EXPECT_EQ(rows[0].DENSAM, dn("0.875"));
    cell("");  // the price
    EXPECT_EQ(editor().step(), LoadStep::Kilograms);
    for (int i = 0; i < 4; ++i) cell("");
    EXPECT_EQ(rows[0].IMPORTO, dn("35"));
    EXPECT_TRUE(editor().editing());
    EXPECT_EQ(editor().cursor(), 1u);
    EXPECT_EQ(editor().step(), LoadStep::Code);
    EXPECT_EQ(totals.ATOTIMP, dn("35"));
    EXPECT_EQ(totals.ATOTIVA, dn("7.70"));
    EXPECT_EQ(totals.ATOTFAT, dn("42.70"));
    EXPECT_EQ(totals.ATOTKG, dn("10.5"));
    key(Qt::Key_Escape);
    EXPECT_FALSE(editor().editing());
}

// A line loaded with a discount keeps it, and its amount stays net of it when edited.
TEST_F(LoadLinesTest, ADiscountedLineKeepsItsDiscountAndANetAmount) {
    rows[0].CODART = QStringLiteral("GASOLIO");
    rows[0].DESART = QStringLiteral("GASOLIO DESC");
    rows[0].UM = QStringLiteral("LT");
    rows[0].CODIVA = 22;
    rows[0].QT = dn("100");
    rows[0].PU = dn("1.2345");
    rows[0].SCO = dn("20");
    rows[0].IMPORTO = dn("98.76");
    rows[0].QTKG = dn("83");
    rows[0].QTLT15 = dn("99");
    key(Qt::Key_Return);
    cell("GASOLIO");
    EXPECT_EQ(rows[0].PU, dn("1.2345"));  // a price of its own stays
    cell("");
    cell("200");
    EXPECT_EQ(rows[0].IMPORTO, dn("197.52"));
    key(Qt::Key_Escape);
    EXPECT_EQ(rows[0].SCO, dn("20"));
    EXPECT_EQ(totals.ATOTIMP, dn("197.52"));
}

// A line in kilograms: the kilograms are the quantity, the energy cells are skipped, and Esc
// after the quantity still completes it.
TEST_F(LoadLinesTest, KilogramLinesSkipTheEnergyCells) {
    key(Qt::Key_Return);
    cell("GPL");
    cell("");
    cell("500");
    cell("0.9");
    EXPECT_EQ(editor().cursor(), 1u);
    EXPECT_EQ(rows[0].QTKG, dn("500"));
    EXPECT_EQ(rows[0].IMPORTO, dn("450"));
    editor().setCursor(0);
    key(Qt::Key_Escape);
    key(Qt::Key_Return);
    cell("GPL");
    cell("");
    for (QChar c : QStringLiteral("600")) editor().MCAR_KEY(0, QString(c));
    key(Qt::Key_Return);
    key(Qt::Key_Escape);
    EXPECT_FALSE(editor().editing());
    EXPECT_EQ(rows[0].QT, dn("600"));
    EXPECT_EQ(rows[0].QTKG, dn("600"));
}

// Quantity 0 and a VAT code of 0 keep their cells; a fifth distinct VAT code is refused.
TEST_F(LoadLinesTest, EmptyQuantityZeroVatAndAFifthVatCodeKeepTheirCells) {
    LoadRows four;
    for (int vat : {22, 10, 4, 5}) {
        LoadGridRow r;
        r.CODART = QStringLiteral("GASOLIO");
        r.CODIVA = vat;
        r.IMPORTO = dn("10");
        four.push_back(r);
    }
    appendBlankLoadRows(four, 1);
    rows = four;
    editor().setCursor(4);
    key(Qt::Key_Return);
    cell("GASOLIO");
    cell("7");
    EXPECT_EQ(editor().step(), LoadStep::Vat);
    ASSERT_EQ(ui.texts("alert").size(), 1u);
    EXPECT_TRUE(ui.texts("alert").front().contains("quinto"));
    cell("0");
    EXPECT_EQ(editor().step(), LoadStep::Vat);
    cell("22");
    EXPECT_EQ(editor().step(), LoadStep::Quantity);
    cell("0");
    EXPECT_EQ(editor().step(), LoadStep::Quantity);
    cell("5");
    EXPECT_EQ(editor().step(), LoadStep::Price);
}

TEST_F(LoadLinesTest, DelRemovesTheLineAfterAskingAndTotalsFollow) {
    rows[0].CODIVA = 22;
    rows[0].IMPORTO = dn("100");
    rows[0].QTKG = dn("80");
    rows[1].CODIVA = 10;
    rows[1].IMPORTO = dn("50");
    editor().recompute();
    EXPECT_EQ(totals.ATOTIMP, dn("150"));
    EXPECT_EQ(totals.ATOTIVA, dn("27"));
    EXPECT_EQ(totals.ATOTKG, dn("80"));
    ui.answer(false);
    key(Qt::Key_Delete);
    EXPECT_EQ(rows.size(), 3u);
    ui.answer(true);
    key(Qt::Key_Delete);
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(ui.boxes()[0].text, QStringLiteral("Cancellare Rigo ?"));
    EXPECT_EQ(ui.boxes()[0].title, QStringLiteral("Carico Magazzino"));
    EXPECT_EQ(totals.ATOTIMP, dn("50"));
    EXPECT_EQ(totals.ATOTFAT, dn("55"));
    EXPECT_EQ(totals.ATOTKG, Decimal());
    EXPECT_EQ(loadCell(rows[0], kLoadColVat), QStringLiteral(" 10"));
}

}  // namespace
