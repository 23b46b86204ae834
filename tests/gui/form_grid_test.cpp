#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>

#include "gui/FormDialog.h"
#include "gui/GridView.h"
#include "runtime/Form.h"

namespace {

void send(QWidget* w, int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    QApplication::processEvents();
}

// A dialog holding a wide grid of 30 columns with the first one frozen: the grid takes the
// focus first, Left and Right scroll it sideways while the frozen column stays where it is,
// Enter goes to the dialog's handler and the menu key runs the row action on the current row.
TEST(FormGrid, AWideGridScrollsSidewaysAndTakesTheKeys) {
    std::vector<QStringList> rows;
    for (int r = 0; r < 5; ++r) {
        QStringList row;
        for (int c = 0; c < 30; ++c) row << QStringLiteral("r%1c%2").arg(r).arg(c);
        rows.push_back(row);
    }
    std::vector<rt::ListColumn> columns;
    for (int c = 0; c < 30; ++c)
        columns.push_back(
            {QStringLiteral("C%1").arg(c), 0, rt::CellAlign::Left, 0, QString::number(c)});
    auto model = std::make_shared<rt::ArrayListModel>(rows, columns);

    rt::Form form;
    form.title = QStringLiteral("Griglia");
    form.width = 60;
    form.height = 20;
    rt::FormGrid grid;
    grid.grid = std::make_shared<rt::Grid>(model);
    grid.row = 0.5;
    grid.col = 1;
    grid.width = 400;
    grid.height = 250;
    grid.columnChars = std::vector<int>(30, 12);
    grid.frozenColumns = 1;
    QStringList seen;
    grid.onKey = [&seen](int key, const QString&) {
        if (key != Qt::Key_Return) return false;
        seen << QStringLiteral("enter");
        return true;
    };
    grid.onRightClick = [&seen, model] { seen << QStringLiteral("row %1").arg(model->row()); };
    form.addGrid(std::move(grid));
    rt::FormButton exit;
    exit.caption = QStringLiteral("&ESCI");
    exit.cancel = true;
    exit.row = 18;
    exit.action = [&form] { form.close(0); };
    form.addButton(exit);

    gui::FormDialog dialog(form);
    form.attach(dialog.view());
    dialog.show();
    QApplication::processEvents();
    gui::GridView* view = dialog.gridWidget(0);
    ASSERT_NE(view, nullptr);
    view->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(dialog.focusChain().front(), view);

    EXPECT_GT(view->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(view->horizontalOffset(), 0);
    const int secondColumnAt = view->columnAt(view->columnWidths()[0] + 5);
    EXPECT_EQ(secondColumnAt, 1);
    send(view, Qt::Key_Right);
    send(view, Qt::Key_Right);
    EXPECT_GT(view->horizontalOffset(), 0);
    EXPECT_EQ(view->columnAt(5), 0);  // the frozen column stays under the left edge
    EXPECT_GT(view->columnAt(view->columnWidths()[0] + 5), 1);
    send(view, Qt::Key_Left);
    send(view, Qt::Key_Left);
    EXPECT_EQ(view->horizontalOffset(), 0);

    send(view, Qt::Key_Down);
    send(view, Qt::Key_Return);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(1, 1));
    QApplication::sendEvent(view->viewport(), &menuKey);
    EXPECT_EQ(seen, QStringList({"enter", "row 1"}));
    form.detach();
}

}  // namespace

// A dialog sized as shares of the desktop, whatever its width and height in columns say, with a
// grid that fills it up to the same margin it keeps on the left and at the top.
TEST(FormGrid, ADialogOfADesktopShareWithAGridFillingIt) {
    auto model = std::make_shared<rt::ArrayListModel>(
        std::vector<QStringList>{{QStringLiteral("a")}},
        std::vector<rt::ListColumn>{{QStringLiteral("A"), 0, rt::CellAlign::Left, 0, {}}});
    rt::Form form;
    form.width = 10;
    form.height = 5;
    form.desktopWidth = 0.5;
    form.desktopHeight = 0.4;
    rt::FormGrid grid;
    grid.grid = std::make_shared<rt::Grid>(model);
    grid.row = 0.5;
    grid.col = 1;
    grid.fill = true;
    form.addGrid(std::move(grid));

    gui::FormDialog dialog(form);
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(dialog.width(), qRound(desktop.width() * 0.5));
    EXPECT_EQ(dialog.height(), qRound(desktop.height() * 0.4));
    const QRect g = dialog.gridWidget(0)->geometry();
    EXPECT_GT(g.x(), 0);
    EXPECT_EQ(g.x() + g.right() + 1, dialog.width());
    EXPECT_EQ(g.y() + g.bottom() + 1, dialog.height());
}

// A list of choices whose column has no heading shows no empty heading row: its first row is
// on top, where a click picks it.
TEST(FormGrid, AListWithoutHeadingsHasNoHeadingRow) {
    for (const QString& heading : {QString(), QStringLiteral("Gestione")}) {
        auto model = std::make_shared<rt::ArrayListModel>(
            std::vector<QStringList>{{QStringLiteral("GESTIONE IN CORSO")},
                                     {QStringLiteral("GESTIONE 2024")}},
            std::vector<rt::ListColumn>{{heading, 100}});
        gui::GridView view(std::make_shared<rt::Grid>(model), 14);
        view.resize(300, 150);
        view.show();
        QApplication::processEvents();
        const int top = heading.isEmpty() ? 0 : view.rowHeight();
        EXPECT_EQ(view.headerHeight(), top) << heading.toStdString();
        EXPECT_EQ(view.lineAt(QPoint(5, top + 2)), 0);
        EXPECT_EQ(view.lineAt(QPoint(5, top + view.rowHeight() + 2)), 1);
        if (top > 0) EXPECT_EQ(view.lineAt(QPoint(5, top - 2)), -1);
    }
}
