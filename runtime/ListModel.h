#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/Rgb.h"

// Grids as the modules see them, without a widget. A ListModel is a cursor over rows in some
// order (a table in its current tag, a list in memory): the grid reads the rows it shows
// through it, a screenful at a time, and never the whole table. So opening a list, jumping
// to its end, searching and scrolling cost the same on a million rows as on a hundred, and
// rows other workstations changed show as soon as the grid reads them again.
namespace rt {

enum class CellAlign { Left, Right, Center };

// One column of a grid.
struct ListColumn {
    QString header;
    // Width in percent of the reference width (the frame's client width for a list screen,
    // the dialog's width for a pick list); fractions allowed.
    double width = 0;
    CellAlign align = CellAlign::Left;
    // The order a click on the header selects (a tag number); 0 none.
    int order = 0;
    // Shown under the column in the grid's footer row; none by default.
    QString footer;
    // A text as wide as the widest value the column shows (a number in its picture, a date, a
    // code): the grid never makes the column narrower than it, nor than its header. Empty for
    // free text, which keeps the column's own width.
    QString sample;
    // A code of up to this many characters (an item code, a company code): the column is never
    // narrower than that many of the widest character the tables hold, whichever characters
    // the code has, and a print never breaks it. 0: not a code.
    int codeLength = 0;
};

class ListModel {
  public:
    using Bookmark = std::uint64_t;
    virtual ~ListModel() = default;

    virtual int columnCount() const = 0;
    virtual ListColumn column(int c) const = 0;
    // What column c shows on the current row; empty when there is no current row.
    virtual QString cell(int c) const = 0;

    // There is no current row: nothing to show, or the cursor ran past the last row.
    virtual bool atEnd() const = 0;
    virtual void goTop() = 0;
    virtual void goBottom() = 0;
    // Moves by n rows (backwards when negative) and returns how many rows it moved. It never
    // leaves the rows: at either end it stays on the first or last row.
    virtual long skip(long n) = 0;
    // The current row, to come back to it.
    virtual Bookmark bookmark() const = 0;
    // Back to a row. false when it is no longer among the rows (deleted or filtered out
    // meanwhile); the cursor is then on a row near it, or at the end.
    virtual bool goTo(Bookmark b) = 0;

    // The order a header click or the grid asks for (a tag number); 0 is the natural order.
    virtual void setOrder(int order) { (void)order; }
    virtual int order() const { return 0; }
    // Reads the current row again from storage, for changes made elsewhere.
    virtual void reload() {}
    // Where the current row lies between the first (0) and the last (1), when that can be
    // told without reading the rows in between.
    virtual std::optional<double> position() const { return std::nullopt; }
    // The text colour of the current row when the list gives its rows colours of their own
    // (paid instalments green); none: the grid's own. A grid whose rows have colours marks
    // its current row with a light background instead of the selection colour.
    virtual std::optional<Rgb> rowColor() const { return std::nullopt; }
};

// Rows held in memory, fields by column: the array pick lists and the array grids.
class ArrayListModel : public ListModel {
  public:
    ArrayListModel(std::vector<QStringList> rows, std::vector<ListColumn> columns);

    int columnCount() const override { return static_cast<int>(columns_.size()); }
    ListColumn column(int c) const override;
    QString cell(int c) const override;
    bool atEnd() const override { return row_ >= rows_.size(); }
    void goTop() override { row_ = 0; }
    void goBottom() override;
    long skip(long n) override;
    Bookmark bookmark() const override { return row_; }
    bool goTo(Bookmark b) override;
    std::optional<double> position() const override;

    // 0-based index of the current row.
    std::size_t row() const { return row_; }
    std::size_t rowCount() const { return rows_.size(); }

  private:
    std::vector<QStringList> rows_;
    std::vector<ListColumn> columns_;
    std::size_t row_ = 0;
};

// The grid control of a list or pick list, headless: the model, the row on which the
// cursor stands and where that row sits in the window (the first `visibleRows()` rows from
// the window's top). Views render page() and forward the user's moves; modules move and
// refresh it, and the view repaints when told.
class Grid {
  public:
    explicit Grid(std::shared_ptr<ListModel> model);

    ListModel& model() { return *model_; }
    const ListModel& model() const { return *model_; }
    std::shared_ptr<ListModel> sharedModel() const { return model_; }
    int columnCount() const { return model_->columnCount(); }

    // How many rows the window shows (the view sets it from its height; at least 1).
    void setVisibleRows(int rows);
    int visibleRows() const { return visible_; }
    // 1-based line of the window holding the current row.
    int rowPos() const { return rowPos_; }

    // The rows of the window, top to bottom, each with one text per column, and the index of
    // the current row among them (-1 when there is none). Reads only those rows.
    struct Page {
        std::vector<QStringList> rows;
        std::vector<std::optional<Rgb>> colors;  // by row, as rowColor() gives them
        int current = -1;
    };
    Page page();

    void goTop();
    void goBottom();
    void goUp();
    void goDown();
    void pageUp();
    void pageDown();
    // Makes line (0-based, of the window) the current row, as a click on it does.
    void selectLine(int line);
    // Reads the rows again, keeping the current row (or the nearest one when it is gone),
    // and tells the view.
    void refresh();
    // A header click: selects the column's order, when it has one, and refreshes.
    void headerClick(int column);

    // The grid's own skip, for the list print: moves the cursor and returns the rows moved.
    long skip(long n) { return model_->skip(n); }

    // The view's repaint, run after every move and refresh.
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
    void changed();
    // Runs after a move or refresh that left the cursor on another row than the one it stood
    // on before (details shown beside a list follow its row); not for the row it stands on now.
    void setOnRowChange(std::function<void()> onRowChange);

  private:
    void clampRowPos();
    std::shared_ptr<ListModel> model_;
    int visible_ = 20;
    int rowPos_ = 1;
    std::function<void()> onChange_;
    std::function<void()> onRowChange_;
    std::optional<ListModel::Bookmark> lastRow_;  // nullopt: no current row
};

}  // namespace rt
