#pragma once
#include <QString>

namespace rt {

// A grid model whose rows are edited in place, one cell at a time (the lines of a document).
// A view over such a model highlights, while a row is edited, only the cell being edited on
// the current row, shows the editor's text and cursor in it and hands every key to the grid's
// key handler, the moving keys included; a click on a cell makes its row the current one,
// selects its column (selectColumn) and acts as Enter, after ending with Esc the edit of the
// cell open when it came.
class CellEdit {
  public:
    virtual ~CellEdit() = default;
    // The column being edited on the current row; -1 while no row is edited.
    virtual int editedColumn() const = 0;
    // The cell editor's text and cursor position while a cell is edited.
    virtual QString editedText() const = 0;
    virtual int editedCursor() const = 0;
    // The column whose cell alone is highlighted on the current row while no row is edited
    // (a grid whose Enter edits the cell under a column cursor); -1: the whole row.
    virtual int currentColumn() const { return -1; }
    // A click on a cell while no row is edited: a grid with a column cursor moves it to the
    // column clicked, so the Enter that follows edits that cell. The others start every row
    // at its first cell and ignore it.
    virtual void selectColumn(int column) { (void)column; }
};

}  // namespace rt
