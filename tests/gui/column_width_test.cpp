#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMainWindow>
#include <QScrollBar>
#include <QTimer>

#include "excise/ExciseFixture.h"
#include "excise/movements/StockSituation.h"
#include "gui/GridView.h"
#include "gui/ListWindow.h"
#include "gui/PickListDialog.h"
#include "parties/Customers.h"
#include "parties/Items.h"

// Columns stay readable: a column is never narrower than its header and the widest value its
// field or picture gives; a list wider than its window scrolls sideways instead.
namespace {

// Whether column c of the grid shows a cell's text whole (its trailing blanks aside), with the
// cell's margins.
bool showsWhole(const gui::GridView& view, int c, QString text) {
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    text.replace(QLatin1String("&&"), QLatin1String("&"));
    const int width = view.shownWidths()[static_cast<std::size_t>(c)];
    return QFontMetrics(view.viewport()->font()).horizontalAdvance(text) + 8 <= width;
}

void pressKey(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

class ColumnWidthTest : public test::ExciseTest {
  protected:
    // A list window sized as the frame sizes it, shown.
    std::unique_ptr<gui::ListWindow> show(std::shared_ptr<lists::ListScreen> screen) {
        auto window = std::make_unique<gui::ListWindow>(std::move(screen));
        window->resize(window->sizeHint());
        window->show();
        QApplication::processEvents();
        return window;
    }
    // Every header of the grid, whole.
    static void expectHeadersWhole(const gui::GridView& view) {
        rt::Grid& grid = const_cast<gui::GridView&>(view).grid();
        for (int c = 0; c < grid.columnCount(); ++c)
            EXPECT_TRUE(showsWhole(view, c, grid.model().column(c).header))
                << grid.model().column(c).header.toStdString();
    }
};

// The customer list's percentages add up to far more than the frame: at 1024 pixels the names
// keep their share instead of being squeezed to a few letters, and the list scrolls sideways.
TEST_F(ColumnWidthTest, CustomerListAt1024KeepsNamesWholeAndScrollsSideways) {
    frame.width = 1024;
    ASSERT_GT(parties::customerLayout().create(), 0);
    appendRow(parties::kCustomerTable,
              {{"CODCLI", 1},
               {"DESCLI", QStringLiteral("AUTOTRASPORTI ROSSI & C. S.R.L.")},
               {"PIVA", QStringLiteral("00712345678")},
               {"CODFISC", QStringLiteral("RSSMRA80A01H501W")},
               {"PROV", QStringLiteral("BA")}});
    parties::CLI_BRW();
    auto window = show(frame.lastList());
    gui::GridView& view = *window->gridView();
    const rt::Grid::Page page = view.grid().page();
    ASSERT_EQ(page.rows.size(), 1u);
    for (int c : {0, 3, 5, 7, 8})  // name, code, province, VAT number, fiscal code
        EXPECT_TRUE(showsWhole(view, c, page.rows[0].value(c)))
            << page.rows[0].value(c).toStdString();
    expectHeadersWhole(view);

    QScrollBar* bar = view.horizontalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(view.columnAt(5), 0);
    pressKey(&view, Qt::Key_Right);
    EXPECT_GT(view.horizontalOffset(), 0);
    pressKey(&view, Qt::Key_Left);
    EXPECT_EQ(view.horizontalOffset(), 0);
}

// The column of the grid under this header; -1 when there is none.
int columnNamed(rt::Grid& grid, const QString& header) {
    for (int c = 0; c < grid.columnCount(); ++c)
        if (grid.model().column(c).header == header) return c;
    return -1;
}

// A code is as wide as its widest characters make it: capitals such as M, W, O, G and D show
// whole, an item code and a company code alike, however narrow the window.
TEST_F(ColumnWidthTest, CodesOfWideCapitalsShowWhole) {
    for (const data::TableLayout& layout : {parties::itemLayout(), parties::customerLayout()}) {
        ASSERT_GT(layout.create(), 0);
        layout.rebuild();
    }
    const QStringList items = {QStringLiteral("GASOLIOAGRICOLO"), QString(15, QLatin1Char('W'))};
    for (const QString& code : items)
        appendRow(parties::kItemTable,
                  {{"CODART", code}, {"DESART", QStringLiteral("GASOLIO PER AUTOTRAZIONE")}});
    const QStringList companies = {QStringLiteral("MONDOGAS01"), QString(10, QLatin1Char('W'))};
    for (int i = 0; i < companies.size(); ++i)
        appendRow(parties::kCustomerTable, {{"CODCLI", i + 1},
                                            {"DESCLI", QStringLiteral("SOCIETA' AGRICOLA")},
                                            {"CODITTA", companies[i]}});
    const struct {
        std::function<void()> open;
        const char* header;
        QStringList codes;
    } lists[] = {{parties::ART_BRW, "Codice", items}, {parties::CLI_BRW, "Cod.Ditta", companies}};
    for (int width : {800, 1280}) {
        frame.width = width;
        for (const auto& list : lists) {
            SCOPED_TRACE(testing::Message() << list.header << " at " << width);
            list.open();
            auto window = show(frame.lastList());
            gui::GridView& view = *window->gridView();
            const int c = columnNamed(view.grid(), QString::fromLatin1(list.header));
            ASSERT_GE(c, 0);
            for (const QString& code : list.codes)
                EXPECT_TRUE(showsWhole(view, c, code)) << code.toStdString();
            window.reset();
            frame.children.clear();
        }
    }
}

// The register list at the frame's default sizes: its quantities, dates and codes whole.
TEST_F(ColumnWidthTest, RegisterListShowsQuantitiesWhole) {
    addRegister({"IT00ABCDE1234", "A1", "GASOLIO", "OLIMDA", "27102011"});
    addProduct("27102011");
    excise::LOAD_INIT();
    excise::MovementBuffer b = movement("C", day(4), "27102011", rt::Decimal::fromInt(10000),
                                        rt::Decimal::fromInt(11800), "IT00ABCDE1234", "A1");
    b.AQTLA = rt::Decimal::fromInt(11850);
    b.ADESTINA = QStringLiteral("PETROLI DEL SUD S.P.A.");
    ASSERT_TRUE(save(lists::RecordMode::New, b));
    for (int width : {1000, 1280}) {
        SCOPED_TRACE(width);
        frame.width = width;
        const excise::RegisterEntry* e = excise::findRegister("IT00ABCDE1234", "A1");
        ASSERT_TRUE(e);
        excise::MOV_BRW(e->CODACC, e->PROTO, e->label, QStringLiteral("MDA"));
        auto window = show(frame.lastList());
        gui::GridView& view = *window->gridView();
        const rt::Grid::Page page = view.grid().page();
        ASSERT_EQ(page.rows.size(), 1u);
        for (int c = 0; c < view.grid().columnCount(); ++c) {
            if (c == 7) continue;  // the sender's name is free text
            EXPECT_TRUE(showsWhole(view, c, page.rows[0].value(c)))
                << c << " " << page.rows[0].value(c).toStdString();
        }
        EXPECT_EQ(page.rows[0].value(9), QStringLiteral("10000.000 "));

        expectHeadersWhole(view);
        window.reset();
        frame.children.clear();
    }
}

// The stock situation fits its dialog: the description gives up its room so that the excise
// codes and the stock figures are whole, and nothing scrolls.
TEST_F(ColumnWidthTest, StockSituationAt1280ShowsCodesAndFiguresWhole) {
    addProduct("27102011");
    addRegister({"IT00BAA01234M", "PROTOCOLLO1", "GASOLIO PER AUTOTRAZIONE DEPOSITO FISCALE",
                 "OLIMDA", "27102011"});
    excise::LOAD_INIT();
    excise::MovementBuffer b =
        movement("C", day(4), "27102011", rt::Decimal::fromInt(12345678),
                 rt::Decimal::fromInt(12345678), "IT00BAA01234M", "PROTOCOLLO1");
    b.AQTLA = rt::Decimal::fromInt(12345678);
    ASSERT_TRUE(save(lists::RecordMode::New, b));

    QMainWindow main;
    main.resize(1280, 1000);
    main.show();
    gui::installPickListHost();
    bool seen = false;
    QTimer::singleShot(0, [&seen] {
        auto* dialog = qobject_cast<gui::PickListDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        seen = true;
        gui::GridView& view = *dialog->gridView();
        const rt::Grid::Page page = view.grid().page();
        ASSERT_EQ(page.rows.size(), 1u);
        for (int c : {0, 1, 3, 4, 5})
            EXPECT_TRUE(showsWhole(view, c, page.rows[0].value(c)))
                << page.rows[0].value(c).toStdString();
        expectHeadersWhole(view);
        EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
        dialog->reject();
    });
    EXPECT_TRUE(excise::SITUAZ());
    EXPECT_TRUE(seen);
    lists::setPickHost(&picks);
}

}  // namespace
