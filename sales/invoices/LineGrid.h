#pragma once
#include <QString>
#include <array>
#include <cstddef>

#include "runtime/CellEdit.h"
#include "runtime/ListModel.h"
#include "sales/invoices/DocumentTotals.h"

// The line grid of the sales documents as the grid control reads it: one grid row per element
// of MOV_X, eleven columns in a fixed order, numbers shown through the program's pictures
// (zero shown blank). The model's cursor is the row under the grid's cursor, the index the
// line editor and the dialog share.
namespace sales {

// The grid's columns, left to right.
enum LineColumn : int {
    kColCode,
    kColDescription,
    kColVat,
    kColUnit,
    kColQuantity,
    kColPrice,
    kColAmbientDensity,
    kColDensity15,
    kColKilograms,
    kColLitres15,
    kColAmount,
    kLineColumnCount
};

struct LineGridColumn {
    QString header;
    QString picture;   // empty for texts
    double width = 0;  // relative width
    rt::CellAlign align = rt::CellAlign::Left;
};

// The columns with their headers, pictures (read from the program's pictures when asked, so
// the start-up's choice of decimals is the one shown), relative widths and alignment.
std::array<LineGridColumn, kLineColumnCount> lineGridColumns();

// What the cell of a row shows in a column.
QString lineCell(const DocumentRow& row, int column);

// The rows of a document as a grid model. The rows belong to the document; the model only
// reads them and keeps the cursor. It tells the view which cell the line editor is editing.
class LineGridModel : public rt::ListModel, public rt::CellEdit {
  public:
    explicit LineGridModel(MOV_X& rows);

    int columnCount() const override { return kLineColumnCount; }
    rt::ListColumn column(int c) const override;
    QString cell(int c) const override;
    bool atEnd() const override { return row_ >= rows_.size(); }
    void goTop() override { row_ = 0; }
    void goBottom() override;
    long skip(long n) override;
    Bookmark bookmark() const override { return row_; }
    bool goTo(Bookmark b) override;
    std::optional<double> position() const override;

    MOV_X& rows() { return rows_; }
    std::size_t row() const { return row_; }
    // Puts the cursor on a row (clamped to the last one).
    void setRow(std::size_t row);

    // The cell being edited, as the editor tells it; none without an editor.
    void setCellSource(const rt::CellEdit* editor) { editor_ = editor; }
    int editedColumn() const override { return editor_ ? editor_->editedColumn() : -1; }
    QString editedText() const override { return editor_ ? editor_->editedText() : QString(); }
    int editedCursor() const override { return editor_ ? editor_->editedCursor() : 0; }

  private:
    MOV_X& rows_;
    std::size_t row_ = 0;
    std::array<LineGridColumn, kLineColumnCount> columns_;
    const rt::CellEdit* editor_ = nullptr;
};

}  // namespace sales
