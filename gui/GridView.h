#pragma once
#include <QAbstractScrollArea>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/CellEdit.h"
#include "runtime/ListModel.h"

namespace gui {

// The grid of the list screens and pick lists over an rt::Grid: a header row (none when no
// column has a heading: a plain list of choices), the rows the
// window has room for, a footer row (the columns' footers, usually empty), full-height column
// dividers in light grey, the whole current row highlighted and a vertical scroll bar. It
// reads only the rows it shows, so it is as quick on a million rows as on ten.
//
// A column is never narrower than its header and its widest value (rt::ListColumn::sample):
// what it shows is never cut to a few letters. Widths meant to fit the window (percentages
// adding up to no more than the width they were taken of) give up what they have beyond that
// when the window is narrower; wider lists keep their widths. Whatever is then wider than the
// window scrolls sideways with Left and Right (and a scroll bar); the frozen first columns of
// a grid that asks for them (setFrozenColumns) stay in view, and its widths are kept as given.
class GridView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    // fontPixels: the character height of the grid font (Arial).
    GridView(std::shared_ptr<rt::Grid> grid, int fontPixels, QWidget* parent = nullptr);
    ~GridView() override;

    rt::Grid& grid() { return *grid_; }
    // Column widths in pixels, in column order; columns without one share what is left.
    // reference: the width the widths were taken as percentages of (the frame's client width
    // for a list screen, the dialog's width for a pick list); 0 when they are meant to fit the
    // grid whatever their sum.
    void setColumnWidths(std::vector<int> widths, int reference = 0);
    // Keeps the widths as given and scrolls sideways with the first n columns always in view.
    void setFrozenColumns(int n);
    int horizontalOffset() const { return offset_; }
    // The widths as given, and as laid out in the window now (see above).
    const std::vector<int>& columnWidths() const { return widths_; }
    std::vector<int> shownWidths() const;
    int rowHeight() const { return rowHeight_; }
    // The heading row's height: none when no column has a heading.
    int headerHeight() const;

    // Keys the grid does not use for moving (function keys, Enter, Ins, Del, Space, digits,
    // letters) go to this handler: the Qt key, with Qt::KeypadModifier for a key of the
    // numeric keypad other than Enter and Qt::ControlModifier for a key other than a letter or
    // digit pressed with Ctrl, and the text it typed. true when it used it.
    void setKeyHandler(std::function<bool(int key, const QString& text)> handler);
    void setDoubleClick(std::function<void()> action);
    // A right click, at a global position; with selectRow a click with the mouse first makes
    // the row under it the current one. The menu key gives the position under the current
    // row.
    void setContextMenu(std::function<void(const QPoint&)> action, bool selectRow = false);
    // Instead of a menu, an action on one row: a right click on a row makes it the current
    // one and runs it; the menu key runs it on the current row.
    void setRowAction(std::function<void()> action);

    // A model that is also an rt::CellEdit has its rows edited in place cell by cell: while a
    // row is edited only its cell is highlighted, the editor's text and cursor are drawn in it
    // and every key goes to the key handler; a click on a cell makes its row the current one,
    // selects its column and acts as Enter on it. A click on a cell while a cell is edited
    // first ends that edit as Esc does (what was typed in the open cell is given up).
    bool editingCell() const { return cells_ && cells_->editedColumn() >= 0; }

    // The window-line at a point of the viewport (-1 above or below the rows).
    int lineAt(const QPoint& pos) const;
    // Where a menu of the current row opens: under its first cell, in global coordinates.
    QPoint currentRowPoint() const;
    // The column at an x of the viewport (-1 right of the last).
    int columnAt(int x) const;

  signals:
    // The rows were read again or the cursor moved (after a save, a search, a key).
    void changed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void updateRows();
    void updateScrollBar();
    void scrollAction(int action);
    void paintCellEditor(QPainter& p, const QRect& cell);
    // A click on the cell at line and column while a cell is edited: Esc to the edit; whether
    // it ended, so the click goes on to the cell.
    bool endEditForClick(int line, int column);
    void paintColumns(QPainter& p, const std::vector<int>& xs, const rt::Grid::Page& page,
                      int first, int last);
    void updateHorizontal();
    void scrollSideways(int dx);
    std::vector<int> columnEdges() const;
    // The least width of column c: its header and its sample, with the cell's margins.
    int columnNeed(int c) const;
    // The edges of the frozen columns' band: they do not scroll.
    int frozenRight() const;

    std::shared_ptr<rt::Grid> grid_;
    std::vector<int> widths_;
    int reference_ = 0;
    mutable std::vector<int> needs_;  // columnNeed of every column, measured once
    int rowHeight_ = 24;
    bool syncingBar_ = false;
    bool sideways_ = false;  // setFrozenColumns: the widths are kept as given
    int frozen_ = 0;
    int offset_ = 0;
    std::function<bool(int, const QString&)> keyHandler_;
    std::function<void()> doubleClick_;
    std::function<void(const QPoint&)> contextMenu_;
    bool menuSelectsRow_ = false;
    std::function<void()> rowAction_;
    rt::CellEdit* cells_ = nullptr;  // the model, when it edits cells
};

}  // namespace gui
