// The line editor driven by keys as a user drives it: an oil line with its levy, the levy
// replaced when the line is edited again, the row removed by Del, the fifth VAT code refused,
// Esc and the kilogram step, F9 and the latest densities of an item.
#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>
#include <map>

#include "lists/ListFixture.h"
#include "runtime/Globals.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/Invoice.h"
#include "sales/invoices/LineEditor.h"
#include "sales/invoices/LineLookups.h"
#include "support/FormDriver.h"
#include "support/KeptPictures.h"
#include "support/ReadableQt.h"
#include "support/ScriptedUi.h"
#include "warehouse/OpeningStock.h"

using namespace sales;
using rt::Decimal;

namespace {

Decimal num(const char* text) {
    return Decimal::parseOrZero(text);
}
QString tx(const char* utf8) {
    return QString::fromUtf8(utf8);
}

struct TestItem {
    LineItem item;
    int vat = 22;
    QString nomenclature;
};

class LineEditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rt::PRG_TIT = tx("QUILMAR");
        rt::PC_QTA = tx("@E 999999999.999");
        rt::PZ_QTA = tx("@ZE 999999999.999");
        rt::PC_DEN = tx("@E 9.9999");
        rt::PZ_DEN = tx("@ZE 9.9999");
        rt::PC_PU = tx("@E 99999.9999");
        rt::PC_COS = tx("@E 99999.9999");
        rt::PZ_COS = tx("@ZE 99999.9999");
        rt::PC_IMP = tx("@E 999,999,999.99");
        rt::PZ_IMP = tx("@ZE 999,999,999.99");
        addItem("OLIO5", "Olio motore 5 L", "O", "PZ", "30", "4.5", "5", 22, "27101981");
        addItem("GASOLIO", "Gasolio", "C", "LT", "1.5", "0", "0", 22, "27102011");
        addItem("GPL", "Gas di petrolio liquefatto", "Z", "KG", "1.2", "0", "0", 10, "27111294");
        addItem("COU", "Contributo oli usati", "Z", "KG", "0.25", "0", "0", 22, "");
        appendBlankRows(rows, 3);
    }

    void addItem(const char* code, const char* description, const char* type, const char* unit,
                 const char* price, const char* kg, const char* lt, int vat, const char* nc) {
        items[tx(code)] = {
            LineItem{tx(code), tx(description), tx(type), tx(unit), num(price), num(kg), num(lt)},
            vat, tx(nc)};
    }

    LineServices services() {
        LineServices s;
        s.items = [this](const QString& code) -> std::optional<LineItem> {
            const auto it = items.find(code.trimmed());
            if (it == items.end()) return std::nullopt;
            return it->second.item;
        };
        s.pickItem = [this](QString& code, parties::ItemPick& pick) {
            const QString wanted = code.trimmed();
            if (wanted.isEmpty()) return true;
            const auto it = items.find(wanted);
            if (it == items.end()) return false;  // the pick list left without a choice
            const LineItem& i = it->second.item;
            pick.ACODART = i.CODART;
            pick.ADESART = i.DESART;
            pick.AUM = i.UM;
            pick.ACODIVA = it->second.vat;
            pick.APRVEN = i.PRVEN;
            pick.ADASENE = it->second.nomenclature;
            code = i.CODART;
            return true;
        };
        s.pickVat = [](int& code) {
            return code == 22 || code == 4 || code == 10 || code == 5 || code == 7;
        };
        s.rates = [](int code) { return code == 7 ? Decimal() : Decimal::fromInt(code); };
        s.settings = [] { return config::Settings(); };
        s.latestDensities = [this](const QString& code, Decimal&, Decimal&) {
            densitiesAskedFor << code.trimmed();
            return true;
        };
        return s;
    }

    LineEditor& editor() {
        if (!editor_)
            editor_ = std::make_unique<LineEditor>(
                rows, totals, [this](const QString& nc) { nomenclature = nc; }, services());
        return *editor_;
    }

    void key(int k) { editor().FAT_KEY(k); }
    // Types into the cell being edited and confirms it with Enter.
    void cell(const char* text) {
        for (QChar c : tx(text)) editor().FAT_KEY(0, QString(c));
        key(Qt::Key_Return);
    }
    // Enter on the row under the cursor, then the cells in order.
    void enterRow(std::initializer_list<const char*> cells) {
        key(Qt::Key_Return);
        for (const char* c : cells) cell(c);
    }
    int levyRows() const {
        int n = 0;
        for (const DocumentRow& r : rows) n += r.CODART.trimmed() == kLevyItem;
        return n;
    }

    test::ScriptedUi ui;
    test::FormDriver forms;
    test::KeptPictures keptPictures;  // the pictures set above go back when the test ends
    std::map<QString, TestItem> items;
    MOV_X rows;
    DocumentTotals totals;
    QString nomenclature;
    QStringList densitiesAskedFor;
    std::unique_ptr<LineEditor> editor_;
};

using Step = LineEditor::Step;

// Two pieces of an oil of 4.5 kg and 5 litres: 9.000 kg and 10.000 litres at 15 °C, the levy
// row below it with the oil's VAT code, the next row started; edited again, the oil line
// replaces its levy row instead of adding a second one.
TEST_F(LineEditorTest, OilLineGetsItsKilogramsLitresAndOneLevyRow) {
    key(Qt::Key_Return);
    EXPECT_TRUE(editor().editing());
    EXPECT_EQ(editor().editedColumn(), kColCode);
    cell("olio5");  // the code cell takes capitals
    EXPECT_EQ(nomenclature, tx("27101981"));
    EXPECT_EQ(densitiesAskedFor, QStringList{tx("OLIO5")});
    EXPECT_EQ(editor().step(), Step::Vat);  // an item's row skips description and unit
    EXPECT_EQ(rows[0].PU, num("30"));       // the item's price, the row's being 0
    key(Qt::Key_Return);                    // VAT 22 as the item gives it
    EXPECT_EQ(editor().step(), Step::Quantity);
    cell("2");
    EXPECT_EQ(rows[0].QTKG, num("9.000"));
    EXPECT_EQ(rows[0].QTLT15, num("10.000"));
    EXPECT_EQ(editor().step(), Step::Price);
    key(Qt::Key_Return);  // 30, as offered
    EXPECT_EQ(rows[0].IMPORTO, num("60.00"));
    EXPECT_EQ(editor().step(), Step::AmbientDensity);
    for (int i = 0; i < 4; ++i) key(Qt::Key_Return);  // densities, kilograms, litres

    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0].QTKG, num("9.000"));
    EXPECT_EQ(rows[0].QTLT15, num("10.000"));
    EXPECT_EQ(rows[0].DENS15, num("0.9"));
    EXPECT_EQ(rows[1].CODART, kLevyItem);
    EXPECT_EQ(rows[1].CODIVA, 22);
    EXPECT_EQ(rows[1].QT, num("9.000"));
    EXPECT_EQ(rows[1].IMPORTO, num("2.25"));
    EXPECT_TRUE(editor().editing());  // the next row, below the levy
    EXPECT_EQ(editor().cursor(), 2u);
    EXPECT_EQ(totals.ATOTIMP, num("62.25"));
    EXPECT_EQ(totals.ATOTKG, num("9.000"));  // the levy row adds no kilograms
    EXPECT_EQ(totals.ATOTCOL, num("2"));     // nor a package
    key(Qt::Key_Escape);
    EXPECT_FALSE(editor().editing());

    editor().setCursor(0);
    enterRow({"", "", "", "", "", "", "18", "20"});  // code, VAT, qty, price, densities, kg, lt
    EXPECT_EQ(rows[0].QTKG, num("18"));
    EXPECT_EQ(levyRows(), 1);
    EXPECT_EQ(rows[1].QT, num("18"));
    EXPECT_EQ(rows[1].IMPORTO, num("4.50"));
    EXPECT_EQ(editor().cursor(), 2u);
}

TEST_F(LineEditorTest, LevyOfZeroPlacesNothingAndWaitsForEnter) {
    addItem("COU", "Contributo oli usati", "Z", "KG", "0", "0", "0", 22, "");
    enterRow({"OLIO5", "", "2", "", "", "", "", ""});
    EXPECT_EQ(levyRows(), 0);
    EXPECT_FALSE(editor().editing());
    EXPECT_EQ(editor().cursor(), 1u);
    EXPECT_TRUE(rt::isBlank(rows[1].CODART));
}

// A row of fuel in litres: the four quantity cells follow DENS_KGLT, the row ends at the
// litres and the next row starts at its code; a free-text row asks description and unit.
TEST_F(LineEditorTest, RowsFollowOneAnotherUntilEsc) {
    enterRow({"GASOLIO", "", "1000", "1,2", "0,8400", "0,8350"});
    EXPECT_EQ(editor().step(), Step::Kilograms);
    EXPECT_EQ(rows[0].QTKG, num("840"));
    EXPECT_EQ(rows[0].IMPORTO, num("1200.00"));
    cell("");
    cell("");
    EXPECT_EQ(rows[0].QTLT15, num("1006"));
    EXPECT_EQ(editor().cursor(), 1u);
    EXPECT_EQ(editor().step(), Step::Code);
    cell("");
    EXPECT_EQ(editor().step(), Step::Description);
    cell("Trasporto");
    cell("22");
    EXPECT_EQ(editor().step(), Step::Unit);
    cell("nr");
    EXPECT_EQ(rows[1].UM, tx("NR"));
    cell("0");  // a quantity of 0 is refused
    EXPECT_EQ(editor().step(), Step::Quantity);
    cell("1");
    cell("0");  // and so is a price of 0
    EXPECT_EQ(editor().step(), Step::Price);
    key(Qt::Key_Escape);
    EXPECT_FALSE(editor().editing());
    EXPECT_EQ(rows[1].DESART.trimmed(), tx("Trasporto"));
    EXPECT_EQ(editor().cursor(), 1u);
}

// Esc on a row in kilograms still makes its kilograms the quantity and completes it.
TEST_F(LineEditorTest, EscOnARowInKilogramsStillRunsTheKilogramStep) {
    enterRow({"GPL", "", "100"});
    ASSERT_EQ(editor().step(), Step::Price);
    key(Qt::Key_Escape);
    EXPECT_EQ(rows[0].QTKG, num("100"));
    EXPECT_EQ(rows[0].IMPORTO, num("120.00"));
    EXPECT_EQ(editor().cursor(), 1u);
    EXPECT_TRUE(editor().editing());  // the next row, as after a confirmed one

    // A row in litres left at its quantity keeps what was typed and ends there.
    key(Qt::Key_Escape);
    editor().setCursor(1);
    enterRow({"GASOLIO", "", "500"});
    key(Qt::Key_Escape);
    EXPECT_FALSE(editor().editing());
    EXPECT_EQ(rows[1].QT, num("500"));
    EXPECT_EQ(rows[1].QTKG, Decimal());
    EXPECT_EQ(rows[1].IMPORTO, num("750.00"));
}

TEST_F(LineEditorTest, DelRemovesTheRowUnderTheCursorAfterTheQuestion) {
    rows[0].CODART = tx("A");
    rows[1].CODART = tx("B");
    rows[2].CODART = tx("C");
    editor().setCursor(1);
    ui.answer(false);
    key(Qt::Key_Delete);
    EXPECT_EQ(rows.size(), 3u);
    ui.answer(true);
    key(Qt::Key_Delete);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].CODART, tx("C"));
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[1].kind, tx("yesno"));
    EXPECT_EQ(ui.boxes()[1].title, tx("Fattura"));
    EXPECT_EQ(ui.boxes()[1].text, tx("Cancellare Rigo ?"));
}

TEST_F(LineEditorTest, AFifthVatCodeIsRefusedAtTheVatCell) {
    const int codes[] = {22, 4, 10, 5};
    rows.clear();
    for (int c : codes) {
        DocumentRow r = blankRow();
        r.CODART = tx("GASOLIO");
        r.CODIVA = c;
        r.IMPORTO = num("10");
        rows.push_back(r);
    }
    rows.push_back(blankRow());
    editor().setCursor(4);
    enterRow({"", "Trasporto", "7"});
    EXPECT_EQ(editor().step(), Step::Vat);
    ASSERT_EQ(ui.texts(tx("alert")).size(), 1);
    EXPECT_TRUE(ui.texts(tx("alert"))[0].contains(tx("quinto")));
    EXPECT_EQ(rows[4].CODIVA, 0);
    cell("4");
    EXPECT_EQ(editor().step(), Step::Unit);
    EXPECT_EQ(rows[4].CODIVA, 4);
}

// F9 helps with the price of an oil only in the price cell: the amount asked, the price shown.
TEST_F(LineEditorTest, F9OnlyInThePriceCellOfAnOil) {
    enterRow({"OLIO5", "", "2"});
    ASSERT_EQ(editor().step(), Step::Price);
    forms.then([](test::FormSession& s) {
        s.type(tx("TOTALE DA PAGARE  "), tx("122"));
        s.press(tx("&CONFERMA"));
    });
    key(Qt::Key_F9);
    EXPECT_EQ(forms.titles(), QStringList{tx("Totale Importo da Pagare")});
    ASSERT_EQ(ui.texts(tx("info")).size(), 1);
    // 122 less 22 % VAT is 100.00, less the levy of 2.25, over 10 litres.
    EXPECT_EQ(ui.texts(tx("info"))[0],
              tx("Prezzo di Vendita: ") + rt::transform(rt::Value(num("9.7750")), rt::PC_PU));
    EXPECT_EQ(rows[0].PU, num("30"));  // only shown
    EXPECT_EQ(editor().step(), Step::Price);

    key(Qt::Key_Return);
    key(Qt::Key_F9);  // the ambient density cell
    key(Qt::Key_Escape);
    editor().setCursor(1);
    enterRow({"GASOLIO", "", "10"});
    key(Qt::Key_F9);  // a fuel's price cell
    EXPECT_EQ(forms.titles().size(), 1);
    EXPECT_EQ(ui.texts(tx("info")).size(), 1);
}

// The form's five total fields are bound by the one call and follow every key.
TEST_F(LineEditorTest, TheDialogsTotalFieldsFollowTheRows) {
    rt::Form form;
    std::vector<int> fields;
    for (int i = 0; i < 5; ++i) {
        rt::FormField f;
        f.label = QString::number(i);
        f.picture = rt::PC_IMP;
        fields.push_back(form.addField(f));
    }
    auto lines = std::make_shared<LineEditor>(rows, totals, nullptr, services());
    const int grid =
        attachLineGrid(form, {.page = -1, .row = 1, .col = 1, .width = 600, .height = 200}, lines,
                       {fields[0], fields[1], fields[2], fields[3], fields[4]});
    ASSERT_EQ(form.grids.size(), 1u);
    EXPECT_EQ(form.grids[grid].grid, lines->grid());
    ASSERT_TRUE(form.grids[grid].onKey);
    form.grids[grid].onKey(Qt::Key_Return, tx("\r"));
    for (QChar c : tx("GASOLIO")) form.grids[grid].onKey(0, QString(c));
    // A letter in the quantity is refused and said on the status line.
    for (const char* text : {"", "", "1x00", ""}) {
        for (QChar c : tx(text)) form.grids[grid].onKey(0, QString(c));
        form.grids[grid].onKey(Qt::Key_Return, tx("\r"));
    }
    EXPECT_EQ(ui.refusals(), QStringList{tx("Carattere non ammesso in un numero: \"x\" (U+0078)")});
    EXPECT_EQ(form.displayText(fields[0]).trimmed(), tx("150,00"));
    EXPECT_EQ(form.displayText(fields[1]).trimmed(), tx("33,00"));
    EXPECT_EQ(form.displayText(fields[2]).trimmed(), tx("183,00"));
    EXPECT_EQ(form.displayText(fields[4]).trimmed(), tx("1,00"));
}

TEST(LineGridCells, PicturesShowZeroBlank) {
    rt::PZ_QTA = tx("@ZE 999999999.999");
    rt::PZ_IMP = tx("@ZE 999,999,999.99");
    DocumentRow r = blankRow();
    r.QT = num("2");
    r.IMPORTO = num("1234.5");
    EXPECT_EQ(lineCell(r, kColVat).trimmed(), QString());
    EXPECT_EQ(lineCell(r, kColKilograms).trimmed(), QString());
    EXPECT_EQ(lineCell(r, kColQuantity).trimmed(), tx("2,000"));
    EXPECT_EQ(lineCell(r, kColAmount).trimmed(), tx("1.234,50"));
    r.CODIVA = 22;
    EXPECT_EQ(lineCell(r, kColVat).trimmed(), tx("22"));
    const auto columns = lineGridColumns();
    EXPECT_EQ(columns[kColQuantity].header, tx("Quantità"));
    EXPECT_EQ(columns[kColAmount].header, tx("Importo"));
}

// The latest densities: the newest opening-stock row of the item, then the newest load row,
// which wins; a code that only begins another one is not that one.
class LatestDensitiesTest : public test::ListTest {};

TEST_F(LatestDensitiesTest, TheNewestLoadRowWins) {
    warehouse::RIM_DB();
    warehouse::RIM_IDX();
    auto add = [](const QString& table, const char* code, const char* d15, const char* dam) {
        data::Table t(table);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->append());
        t->put("CODART", rt::Value(tx(code)));
        t->put("DENSITA", rt::Value(num(d15)));
        t->put("DENSLA", rt::Value(num(dam)));
        t->commit();
        t->unlock();
    };
    add(warehouse::kOpeningStockTable, "GAS", "0.8300", "0.8400");
    add(warehouse::kOpeningStockTable, "GAS", "0.8310", "0.8410");
    add(warehouse::kOpeningStockTable, "GAS2", "0.7000", "0.7100");
    Decimal d15, dam;
    MAG_ULTDEN(tx("GAS"), d15, dam);  // no load table: the opening stock gives them
    EXPECT_EQ(d15, num("0.8310"));
    EXPECT_EQ(dam, num("0.8410"));

    createTable(warehouse::kLoadTable,
                {{"IDREG", 'N', 8, 0},
                 {"DENSITA", 'N', 8, 4},
                 {"DENSLA", 'N', 8, 4},
                 {"CODART", 'C', 15, 0}},
                {"IDREG", "IDREG", "IDREG", "IDREG", "IDREG", "IDREG"});
    // The seventh tag lists the items from the last code back, the newest row of a code first.
    exclusive(warehouse::kLoadTable)->addTag(xbase::TagDef("CDARTD7", "CODART", {}, false, true));
    add(warehouse::kLoadTable, "GAS", "0.8320", "0.8420");
    add(warehouse::kLoadTable, "GAS", "0.8330", "0.8430");
    add(warehouse::kLoadTable, "GASX", "0.9000", "0.9100");
    d15 = dam = Decimal();
    MAG_ULTDEN(tx("GAS"), d15, dam);
    EXPECT_EQ(d15, num("0.8330"));
    EXPECT_EQ(dam, num("0.8430"));

    d15 = num("0.8000");  // densities already known stay
    dam = Decimal();
    MAG_ULTDEN(tx("GAS"), d15, dam);
    EXPECT_EQ(d15, num("0.8000"));
    EXPECT_EQ(dam, Decimal());
}

}  // namespace
