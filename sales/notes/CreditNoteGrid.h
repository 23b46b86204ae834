#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "parties/Items.h"
#include "runtime/CellEdit.h"
#include "runtime/ListModel.h"
#include "runtime/PictureEditor.h"
#include "sales/notes/CreditNote.h"

// The line grid of a credit note and its editor (NOT_KEY).
//
// A note's rows are six cells: item code, description, VAT code, quantity, unit price and
// amount; no unit, kilograms, litres or densities. The grid has a column cursor, shown as the
// one highlighted cell of the current row: Left and Right move it, Enter edits the cell under
// it, and a confirmed cell moves it right and edits the next one by itself. A confirmed item
// code writes the item's description, VAT code and sale price into the row and skips the
// description; a confirmed price makes the amount, adds a blank row below the last one and goes
// on with the next row's first cell. A VAT code, a quantity or a price of 0 is offered again.
// Esc gives the cell up and sends the cursor back to the first column; Del asks and removes the
// row. The totals are recomputed before and after every key.
namespace sales {

// The columns of the grid, left to right.
enum NoteColumn : int {
    kNoteCode,
    kNoteDescription,
    kNoteVat,
    kNoteQuantity,
    kNotePrice,
    kNoteAmount,
    kNoteColumnCount
};

// What a cell of a note's row shows in a column.
QString noteCell(const DocumentRow& row, int column);

// The rows of a note as a grid model; the rows belong to the note.
class NoteGridModel : public rt::ListModel, public rt::CellEdit {
  public:
    explicit NoteGridModel(MOV_X& rows) : rows_(rows) {}

    int columnCount() const override { return kNoteColumnCount; }
    rt::ListColumn column(int c) const override;
    QString cell(int c) const override;
    bool atEnd() const override { return row_ >= rows_.size(); }
    void goTop() override { row_ = 0; }
    void goBottom() override { row_ = rows_.empty() ? 0 : rows_.size() - 1; }
    long skip(long n) override;
    Bookmark bookmark() const override { return row_; }
    bool goTo(Bookmark b) override;

    std::size_t row() const { return row_; }
    void setRow(std::size_t row) { row_ = rows_.empty() ? 0 : std::min(row, rows_.size() - 1); }

    void setCellSource(rt::CellEdit* editor) { editor_ = editor; }
    int editedColumn() const override { return editor_ ? editor_->editedColumn() : -1; }
    QString editedText() const override { return editor_ ? editor_->editedText() : QString(); }
    int editedCursor() const override { return editor_ ? editor_->editedCursor() : 0; }
    int currentColumn() const override { return editor_ ? editor_->currentColumn() : -1; }
    void selectColumn(int column) override {
        if (editor_) editor_->selectColumn(column);
    }

  private:
    MOV_X& rows_;
    std::size_t row_ = 0;
    rt::CellEdit* editor_ = nullptr;
};

// What the editor asks of the program; noteServices() gives the program's own.
struct NoteLineServices {
    // The item code cell's check (ART_SEL, a blank code not accepted as it is): false keeps
    // the cell open; a taken item comes back in pick.
    std::function<bool(QString& code, parties::ItemPick& pick)> pickItem;
    // The VAT code cell's check (IVA_SEL): false keeps the cell open.
    std::function<bool(int& code)> pickVat;
    // "Cancellare Rigo ?"
    std::function<bool(const QString& question)> confirm;
};
NoteLineServices noteServices();

class NoteLineEditor : public rt::CellEdit {
  public:
    // rows and b belong to the note and must outlive the editor.
    NoteLineEditor(MOV_X& rows, CreditNoteBuffer& b, NoteLineServices services = noteServices());

    // NOT_KEY: the grid's key handler (Qt key code and the text it typed). false for a key
    // the editor leaves to the dialog while no cell is edited.
    bool NOT_KEY(int key, const QString& text = {});

    std::shared_ptr<rt::Grid> grid() const { return grid_; }
    NoteGridModel& model() { return *model_; }
    std::size_t cursor() const { return model_->row(); }
    void setCursor(std::size_t row);
    int column() const { return column_; }
    bool editing() const { return editing_; }
    const rt::PictureEditor& cellEditor() const { return cell_; }
    // Runs after every key, once the totals are recomputed (the dialog's refresh).
    void setRefresh(std::function<void()> refresh) { refresh_ = std::move(refresh); }
    // A note only looked at or deleted: no cell is highlighted, the whole row is.
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }

    int editedColumn() const override { return editing_ ? column_ : -1; }
    QString editedText() const override { return editing_ ? cell_.text() : QString(); }
    int editedCursor() const override { return editing_ ? cell_.cursor() : 0; }
    int currentColumn() const override { return readOnly_ ? -1 : column_; }
    void selectColumn(int column) override;

  private:
    void openCell(int column);
    void confirmCell();
    bool confirmCode(const rt::Value& v);
    bool confirmVat(const rt::Value& v);
    void nextRow();
    void deleteRow();
    bool editKey(int key, const QString& text);
    DocumentRow& row() { return rows_[row_]; }

    MOV_X& rows_;
    CreditNoteBuffer& b_;
    NoteLineServices services_;
    std::shared_ptr<NoteGridModel> model_;
    std::shared_ptr<rt::Grid> grid_;
    std::function<void()> refresh_;
    bool editing_ = false;
    bool readOnly_ = false;
    std::size_t row_ = 0;
    int column_ = kNoteCode;
    rt::PictureEditor cell_{QString(), rt::Value()};
};

}  // namespace sales
