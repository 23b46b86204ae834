/*
 * Shows the lines of an open credit note in a six-column grid and edits them in place.
 * NoteGridModel reads the shared row vector and keeps the cursor. NoteLineEditor receives every
 * grid key in NOT_KEY and walks a line cell by cell: code, then description only when the code is
 * blank, VAT, quantity and price. A confirmed price moves to the next line, adding a blank one
 * after the last. The editor registers itself as the model's cell source so the grid draws the
 * text being typed. The pickers and the delete question come from NoteLineServices, which callers
 * may replace.
 */
#include "sales/notes/CreditNoteGrid.h"

#include <QtCore/qnamespace.h>
#include <algorithm>

#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "sales/invoices/CellKeys.h"
#include "sales/invoices/Invoice.h"
#include "sales/notes/CreditNoteSave.h"
#include "tables/Vat.h"

namespace sales {

namespace {

struct NoteGridColumn {
    const char* header;
    double width;  // the original pixel widths 100, 450, 50, 100, 120, 100, as parts
    rt::CellAlign align;
};

// Indexed by column number, so the order must follow the kNote column constants.
constexpr NoteGridColumn kNoteGridColumns[kNoteColumnCount] = {
    {"Cod.Art.", 10, rt::CellAlign::Left}, {"Descrizione", 45, rt::CellAlign::Left},
    {"IVA", 5, rt::CellAlign::Right},      {"Quantità", 10, rt::CellAlign::Right},
    {"Prezzo", 12, rt::CellAlign::Right},  {"Importo", 10, rt::CellAlign::Right}};

// With a picture, zero and formatting are left to transform. Without one, zero gives an empty cell
// and any other value gives its plain text.
QString noteNumberCell(const rt::Decimal& value, const QString& picture) {
    // Without the start-up's pictures (a tool, a test) zero still shows blank.
    if (picture.isEmpty())
        return value.isZero() ? QString() : QString::fromStdString(value.toString());
    return rt::transform(rt::Value(value), picture);
}

// Pads but never cuts: "ABC" at width 15 gains 12 spaces, while a 20-character text stays 20.
QString noteCellText(const QString& text, int width) {
    return text.size() >= width ? text : rt::padRight(text, width);
}

}  // namespace

QString noteCell(const DocumentRow& row, int column) {
    switch (column) {
        case kNoteCode:
            return row.CODART;
        case kNoteDescription:
            return row.DESART;
        case kNoteVat:
            return rt::transform(rt::Value(row.CODIVA), QStringLiteral("@ZE 999"));
        case kNoteQuantity:
            return noteNumberCell(row.QT, rt::PZ_QTA);
        case kNotePrice:
            return noteNumberCell(row.PU, rt::PZ_PU);
        case kNoteAmount:
            return noteNumberCell(row.IMPORTO, rt::PZ_IMP);
        default:
            return {};
    }
}

// A column number outside the six gives a default, empty column.
rt::ListColumn NoteGridModel::column(int c) const {
    if (c < 0 || c >= kNoteColumnCount) return {};
    const NoteGridColumn& col = kNoteGridColumns[c];
    return {QString::fromUtf8(col.header), col.width, col.align, 0, {}};
}

// Past the last row every cell is empty.
QString NoteGridModel::cell(int c) const {
    return atEnd() ? QString() : noteCell(rows_[row_], c);
}

// Example: with 5 rows, cursor 3 and n = +4, the target clamps to 4 and 1 is returned. From past
// the end the cursor first goes to the last row, so the count is measured from there.
long NoteGridModel::skip(long n) {
    if (rows_.empty()) return 0;
    if (atEnd()) row_ = rows_.size() - 1;
    const long last = static_cast<long>(rows_.size()) - 1;
    const long target = std::clamp(static_cast<long>(row_) + n, 0L, last);
    const long moved = target - static_cast<long>(row_);
    row_ = static_cast<std::size_t>(target);
    return moved;
}

// A bookmark past the rows puts the cursor on the bottom and reports failure.
bool NoteGridModel::goTo(Bookmark b) {
    if (b < rows_.size()) {
        row_ = static_cast<std::size_t>(b);
        return true;
    }
    goBottom();
    return false;
}

// The VAT picker replaces the code with the integer part of the chosen value. On cancel it returns
// false and leaves the code unchanged.
NoteLineServices noteServices() {
    NoteLineServices s;
    s.pickItem = [](QString& code, parties::ItemPick& pick) {
        QString description;
        return parties::ART_SEL(&code, &description, false, &pick);
    };
    s.pickVat = [](int& code) {
        rt::Value v(code);
        if (!tables::IVA_SEL(v)) return false;
        code = static_cast<int>(v.number().toInt());
        return true;
    };
    s.confirm = [](const QString& question) {
        return rt::ui().yesNo(question, QStringLiteral("Nota Credito"));
    };
    return s;
}

// Rows and buffer are held by reference and must outlive the editor. The model sees the same
// vector, so edits show without copying.
NoteLineEditor::NoteLineEditor(MOV_X& rows, CreditNoteBuffer& b, NoteLineServices services)
    : rows_(rows),
      b_(b),
      services_(std::move(services)),
      model_(std::make_shared<NoteGridModel>(rows)),
      grid_(std::make_shared<rt::Grid>(model_)) {
    model_->setCellSource(this);
}

void NoteLineEditor::setCursor(std::size_t row) {
    model_->setRow(row);
    grid_->refresh();
}

// Totals are recomputed both before and after the key, so the first key also refreshes totals that
// were only loaded. The refresh and grid update run even for a key reported unused, and false
// leaves that key to the dialog.
bool NoteLineEditor::NOT_KEY(int key, const QString& text) {
    NOT_TOT(rows_, b_);
    bool used = true;
    if (editing_) {
        used = editKey(key, text);
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // When the cursor stands on the amount column, the price cell opens instead: min(5, 4)
        // gives 4.
        if (!rows_.empty() && !model_->atEnd()) {
            row_ = model_->row();
            editing_ = true;
            // The amount is the quantity times the price, never typed.
            openCell(std::min<int>(column_, kNotePrice));
        }
    } else if (key == Qt::Key_Delete) {
        deleteRow();
    } else if (key == Qt::Key_Left) {
        // Left and Right only move the chosen column, clamped between code and amount.
        column_ = std::max<int>(kNoteCode, column_ - 1);
    } else if (key == Qt::Key_Right) {
        column_ = std::min<int>(kNoteAmount, column_ + 1);
    } else {
        used = false;
    }
    NOT_TOT(rows_, b_);
    if (refresh_) refresh_();
    grid_->changed();
    return used;
}

// Ignored while a cell is open or the grid is read-only.
void NoteLineEditor::selectColumn(int column) {
    if (editing_ || readOnly_) return;
    column_ = std::clamp<int>(column, kNoteCode, kNoteAmount);
}

// While a cell is open every key is consumed, and Tab confirms like Enter.
bool NoteLineEditor::editKey(int key, const QString& text) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            confirmCell();
            break;
        case Qt::Key_Escape:
            // The cell is given up (the row keeps what it had there), and so is the row.
            editing_ = false;
            column_ = kNoteCode;
            break;
        default:
            // Any other key goes to the text of the open cell.
            editCellText(cell_, key, text);
            break;
    }
    return true;
}

// Each cell opens with the row's current value. Code and description are padded to their field
// widths of 15 and 50. Any column not listed, in practice the price, opens the price.
void NoteLineEditor::openCell(int column) {
    column_ = column;
    const DocumentRow& r = rows_[row_];
    switch (column) {
        case kNoteCode:
            cell_ = rt::PictureEditor(QStringLiteral("@K!"), noteCellText(r.CODART, 15));
            break;
        case kNoteDescription:
            cell_ = rt::PictureEditor(QString(), noteCellText(r.DESART, 50));
            break;
        case kNoteVat:
            cell_ = rt::PictureEditor(QStringLiteral("@E 999"), rt::Value(r.CODIVA));
            break;
        case kNoteQuantity:
            cell_ = rt::PictureEditor(rt::PC_QTA, rt::Value(r.QT));
            break;
        default:
            cell_ = rt::PictureEditor(rt::PC_PU, rt::Value(r.PU));
            break;
    }
}

// A refused value reopens the same cell. A code resolved to a blank code goes to the description,
// while any other code skips it, because the item filled it. Zero is refused for quantity and
// price.
void NoteLineEditor::confirmCell() {
    const std::optional<rt::Value> v = cell_.value();
    if (!v) return;  // no value of the cell's kind: the cell stays as typed
    DocumentRow& r = row();
    switch (column_) {
        case kNoteCode:
            if (!confirmCode(*v)) return openCell(kNoteCode);
            return openCell(rt::isBlank(r.CODART) ? kNoteDescription : kNoteVat);
        case kNoteDescription:
            r.DESART = noteCellText(v->text(), 50);
            return openCell(kNoteVat);
        case kNoteVat:
            if (!confirmVat(*v)) return openCell(kNoteVat);
            return openCell(kNoteQuantity);
        case kNoteQuantity:
            if (v->number().isZero()) return openCell(kNoteQuantity);
            r.QT = v->number();
            // A row left here with Esc never shows the amount of another quantity.
            r.IMPORTO = (r.QT * r.PU).round(2);
            return openCell(kNotePrice);
        default:
            if (v->number().isZero()) return openCell(kNotePrice);
            r.PU = v->number();
            // Example: quantity 3 at price 2.3333 gives 6.9999, stored as 7.00.
            r.IMPORTO = (r.QT * r.PU).round(2);
            return nextRow();
    }
}

// Refused when no picker is set or the pick fails. Without a chosen item the typed code is kept
// and the row's other values stay as they were. With an item, the code, description, VAT and price
// are taken from it and the amount is recomputed with the row's quantity.
bool NoteLineEditor::confirmCode(const rt::Value& v) {
    QString code = v.text();
    parties::ItemPick pick;
    if (!services_.pickItem || !services_.pickItem(code, pick)) return false;
    DocumentRow& r = row();
    r.CODART = noteCellText(rt::rtrim(code), 15);
    if (!pick.ACODART.isNull()) {
        r.CODART = noteCellText(rt::rtrim(pick.ACODART), 15);
        r.DESART = noteCellText(rt::rtrim(pick.ADESART), 50);
        r.CODIVA = pick.ACODIVA;
        // The item's sale price replaces the row's.
        r.PU = pick.APRVEN;
        r.IMPORTO = (r.QT * r.PU).round(2);
    }
    return true;
}

bool NoteLineEditor::confirmVat(const rt::Value& v) {
    int code = static_cast<int>(v.number().toInt());
    // Code 0, a cancelled picker or a missing picker keeps the VAT cell open.
    if (!services_.pickVat || !services_.pickVat(code) || code == 0) return false;
    // Four buckets hold the VAT of a note: a fifth code would leave its amounts out of every
    // total, so it is refused here rather than stored wrong.
    const QString refusal = vatCodeRefusal(rows_, row_, code);
    if (!refusal.isEmpty()) {
        rt::ui().alert(refusal);
        return false;
    }
    row().CODIVA = code;
    return true;
}

// Adds a blank row when the edited row was the last, then moves the grid down one step at a time
// to the next row. It stops early if a step does not move the cursor, and then reopens the code
// cell so editing goes on.
void NoteLineEditor::nextRow() {
    const std::size_t next = row_ + 1;
    if (next >= rows_.size()) rows_.push_back(blankRow());
    grid_->refresh();
    while (model_->row() < next) {
        const std::size_t before = model_->row();
        grid_->goDown();
        if (model_->row() == before) break;
    }
    row_ = model_->row();
    openCell(kNoteCode);
}

// Removes the row under the grid cursor, not the edited row, and only after a yes to the question.
void NoteLineEditor::deleteRow() {
    if (rows_.empty() || model_->atEnd()) return;
    if (!services_.confirm || !services_.confirm(QStringLiteral("Cancellare Rigo ?"))) return;
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(model_->row()));
    // The grid always keeps a row to type into.
    if (rows_.empty()) rows_.push_back(blankRow());
    // The cursor keeps its index, which now points at the row that followed the deleted one.
    model_->setRow(model_->row());
    grid_->refresh();
}

}  // namespace sales
