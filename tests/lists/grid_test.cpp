#include <gtest/gtest.h>

#include "runtime/ListModel.h"

namespace {

std::shared_ptr<rt::ArrayListModel> numbers(int n) {
    std::vector<QStringList> rows;
    for (int i = 1; i <= n; ++i) rows.push_back({QString::number(i)});
    return std::make_shared<rt::ArrayListModel>(rows, std::vector<rt::ListColumn>{{"N"}});
}

QStringList shown(const rt::Grid::Page& page) {
    QStringList out;
    for (const QStringList& r : page.rows) out << r.front();
    return out;
}

TEST(Grid, PageShowsTheWindowAroundTheCurrentRow) {
    rt::Grid grid(numbers(10));
    grid.setVisibleRows(4);
    grid.goTop();
    auto page = grid.page();
    EXPECT_EQ(shown(page), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(page.current, 0);

    grid.goDown();
    grid.goDown();
    page = grid.page();
    EXPECT_EQ(shown(page), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(page.current, 2);
    // Reading the page leaves the cursor where it was.
    EXPECT_EQ(grid.model().cell(0), "3");

    grid.goDown();
    grid.goDown();  // the window scrolls: the current row stays on the last line
    page = grid.page();
    EXPECT_EQ(shown(page), (QStringList{"2", "3", "4", "5"}));
    EXPECT_EQ(page.current, 3);
}

TEST(Grid, EndsPagesAndClicks) {
    rt::Grid grid(numbers(10));
    grid.setVisibleRows(4);
    grid.goBottom();
    auto page = grid.page();
    EXPECT_EQ(shown(page), (QStringList{"7", "8", "9", "10"}));
    EXPECT_EQ(page.current, 3);

    grid.goDown();  // nothing below the last row
    EXPECT_EQ(grid.model().cell(0), "10");

    grid.pageUp();
    EXPECT_EQ(grid.model().cell(0), "6");
    grid.pageUp();
    grid.pageUp();
    EXPECT_EQ(grid.model().cell(0), "1");
    EXPECT_EQ(grid.rowPos(), 1);

    grid.pageDown();
    EXPECT_EQ(grid.model().cell(0), "5");
    grid.selectLine(0);  // a click on the window's first line
    page = grid.page();
    EXPECT_EQ(page.current, 0);
    EXPECT_EQ(grid.model().cell(0), page.rows.front().front());

    grid.goTop();
    grid.selectLine(3);
    EXPECT_EQ(grid.model().cell(0), "4");
}

TEST(Grid, ShortAndEmptyLists) {
    rt::Grid grid(numbers(2));
    grid.setVisibleRows(5);
    grid.goBottom();  // fewer rows than lines: the window starts at the first
    auto page = grid.page();
    EXPECT_EQ(shown(page), (QStringList{"1", "2"}));
    EXPECT_EQ(page.current, 1);

    rt::Grid empty(numbers(0));
    empty.goTop();
    empty.goDown();
    empty.pageDown();
    empty.selectLine(2);
    EXPECT_TRUE(empty.page().rows.empty());
    EXPECT_EQ(empty.page().current, -1);
}

// The cursor moved under the window (a save, a search, a header click move the model and
// then refresh the grid): the current row stays in view, at the window's top while rows
// below fill the window, otherwise with the rows above filling the room left, never with
// the rows before it hidden below an empty window.
TEST(Grid, RowsAboveStayInViewWhenTheyFit) {
    auto model = numbers(10);
    rt::Grid grid(model);
    grid.setVisibleRows(4);
    grid.goTop();
    model->skip(2);  // a search lands on row 3: rows 3 to 6 fill the window
    grid.refresh();
    EXPECT_EQ(shown(grid.page()), (QStringList{"3", "4", "5", "6"}));
    EXPECT_EQ(grid.page().current, 0);

    model->goBottom();  // a save appends row 10 and makes it current
    grid.refresh();
    auto page = grid.page();
    EXPECT_EQ(shown(page), (QStringList{"7", "8", "9", "10"}));
    EXPECT_EQ(page.current, 3);
    EXPECT_EQ(grid.rowPos(), 4);
    EXPECT_EQ(grid.model().cell(0), "10");

    // A list of two rows, the second just added: both show.
    auto two = numbers(2);
    rt::Grid small(two);
    small.setVisibleRows(5);
    small.goTop();
    two->goBottom();
    small.refresh();
    page = small.page();
    EXPECT_EQ(shown(page), (QStringList{"1", "2"}));
    EXPECT_EQ(page.current, 1);
}

}  // namespace
