/*
 * Holds the goods-receipt lines: the grid's columns and cell texts, the blank-row filler, the line
 * amount and the totals, a row-cursor model over the shared rows, and the line editor that reacts
 * to keys. LoadLineEditor owns the model and the grid. On Return it copies the current row's
 * quantities into line_, then walks one cell at a time through code, VAT, quantity and price, and
 * then, unless the unit is KG, through kilograms, litres at 15 and the two densities. Each
 * confirmed cell writes back into the row and recomputes its amount. Every key recomputes the
 * totals, and a finished row moves the cursor down and starts the next one.
 */
#include "sales/invoices/LoadLines.h"

#include <QtCore/qnamespace.h>
#include <algorithm>

#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "sales/invoices/CellKeys.h"
#include "warehouse/OpeningStock.h"

namespace sales {

namespace {

using LoadStep = LoadLineEditor::Step;

QString loadNumberCell(const rt::Decimal& value, const QString& picture) {
    // With no picture a zero shows as an empty cell; with one, the picture decides how the value
    // looks.
    if (picture.isEmpty())
        return value.isZero() ? QString() : QString::fromStdString(value.toString());
    return rt::transform(rt::Value(value), picture);
}

// Description, unit and amount have no step: they come from the item pick or are computed, never
// typed.
int loadColumnOf(LoadStep step) {
    switch (step) {
        case LoadStep::Code:
            return kLoadColCode;
        case LoadStep::Vat:
            return kLoadColVat;
        case LoadStep::Quantity:
            return kLoadColQuantity;
        case LoadStep::Price:
            return kLoadColPrice;
        case LoadStep::Kilograms:
            return kLoadColKilograms;
        case LoadStep::Litres15:
            return kLoadColLitres15;
        case LoadStep::AmbientDensity:
            return kLoadColAmbientDensity;
        case LoadStep::Density15:
            return kLoadColDensity15;
    }
    return kLoadColCode;
}

MOV_X vatRows(const LoadRows& rows) {
    // Only VAT code and amount are handed to CALC_IVA; the other DocumentRow fields stay at their
    // defaults.
    MOV_X out;
    out.reserve(rows.size());
    for (const LoadGridRow& r : rows) {
        DocumentRow d;
        d.CODIVA = r.CODIVA;
        d.IMPORTO = r.IMPORTO;
        out.push_back(d);
    }
    return out;
}

}  // namespace

std::array<LineGridColumn, kLoadColumnCount> loadGridColumns() {
    using A = rt::CellAlign;
    // Widths are in characters and may be fractional. The order must match the kLoadCol indices,
    // since loadCell reads a column's picture by that index.
    return {{{QStringLiteral("Cod.Art."), QString(), 10, A::Left},
             {QStringLiteral("Descrizione"), QString(), 23.5, A::Left},
             {QStringLiteral("IVA"), QStringLiteral("@ZE 999"), 3.5, A::Right},
             {QStringLiteral("UM"), QString(), 3.1, A::Left},
             {QStringLiteral("Quantità"), rt::PZ_QTA, 8.5, A::Right},
             {QStringLiteral("Pr.Acq."), rt::PZ_COS, 7, A::Right},
             {QStringLiteral("Peso KG."), rt::PZ_QTA, 8.5, A::Right},
             {QStringLiteral("QT.LT 15"), rt::PZ_QTA, 8.5, A::Right},
             {QStringLiteral("D.Amb"), rt::PZ_DEN, 5.5, A::Right},
             {QStringLiteral("D.15"), rt::PZ_DEN, 5.5, A::Right},
             {QStringLiteral("Importo"), rt::PZ_IMP, 10, A::Right}}};
}

QString loadCell(const LoadGridRow& row, int column) {
    if (column < 0 || column >= kLoadColumnCount) return {};
    // The whole column table is rebuilt for each cell just to read one picture.
    const QString picture = loadGridColumns()[static_cast<std::size_t>(column)].picture;
    switch (column) {
        case kLoadColCode:
            return row.CODART;
        case kLoadColDescription:
            return row.DESART;
        case kLoadColVat:
            // The VAT code always goes through its picture, whereas the other numbers skip it when
            // the picture is empty.
            return rt::transform(rt::Value(row.CODIVA), picture);
        case kLoadColUnit:
            return row.UM;
        case kLoadColQuantity:
            return loadNumberCell(row.QT, picture);
        case kLoadColPrice:
            return loadNumberCell(row.PU, picture);
        case kLoadColKilograms:
            return loadNumberCell(row.QTKG, picture);
        case kLoadColLitres15:
            return loadNumberCell(row.QTLT15, picture);
        case kLoadColAmbientDensity:
            return loadNumberCell(row.DENSAM, picture);
        case kLoadColDensity15:
            return loadNumberCell(row.DENS15, picture);
        case kLoadColAmount:
            return loadNumberCell(row.IMPORTO, picture);
        default:
            return {};
    }
}

void appendBlankLoadRows(LoadRows& rows, std::size_t count) {
    LoadGridRow blank;
    // Text fields are padded to their edit widths (15, 50, 2) and numbers stay at their defaults;
    // blank rows are still visited by the totals and the save.
    blank.CODART = QString(15, QLatin1Char(' '));
    blank.DESART = QString(50, QLatin1Char(' '));
    blank.UM = QString(2, QLatin1Char(' '));
    rows.insert(rows.end(), count, blank);
}

rt::Decimal loadLineAmount(const LoadGridRow& row, const config::Settings& settings) {
    // The discount is a percentage of the price: PU 10 with SCO 20 gives 10 - 10*20/100 = 8.
    // FAT_IMP then turns unit, quantity, net price and litres at 15 into the amount.
    const rt::Decimal net = row.PU - row.PU * row.SCO / rt::Decimal::fromInt(100);
    return FAT_IMP(row.UM, row.QT, net, row.QTLT15, settings);
}

bool MCAR_TOT(const LoadRows& rows, DocumentTotals& totals, const VatRate& rates) {
    // The withholding totals are cleared so CALC_IVA fills only the others.
    totals.ARITENU = totals.ARITIMP = rt::Decimal();
    // A supplier's amounts never include VAT here, whatever the sales documents are set to.
    config::Settings excluded;
    excluded.set(QStringLiteral("C_IVACON"), rt::Value(false));
    CALC_IVA(vatRows(rows), totals, rates, excluded);
    totals.ATOTKG = rt::Decimal();
    // Kilograms add up over every row, blank ones giving 0; the function always returns true.
    for (const LoadGridRow& r : rows) totals.ATOTKG += r.QTKG;
    return true;
}

// ---- the grid model ----------------------------------------------------------------------

LoadGridModel::LoadGridModel(LoadRows& rows) : rows_(rows), columns_(loadGridColumns()) {}

rt::ListColumn LoadGridModel::column(int c) const {
    // An index out of range gives an empty column description.
    if (c < 0 || c >= kLoadColumnCount) return {};
    const LineGridColumn& col = columns_[static_cast<std::size_t>(c)];
    return {col.header, col.width, col.align, 0, {}};
}

QString LoadGridModel::cell(int c) const {
    // The text comes from loadCell; at the end position every cell is empty.
    return atEnd() ? QString() : loadCell(rows_[row_], c);
}

void LoadGridModel::goBottom() {
    row_ = rows_.empty() ? 0 : rows_.size() - 1;
}

// Moves by n rows without passing either end and returns the rows actually moved: with 10 rows at
// row 8, skip(5) lands on 9 and returns 1. From the end position it first steps back onto the last
// row.
long LoadGridModel::skip(long n) {
    if (rows_.empty()) return 0;
    if (atEnd()) row_ = rows_.size() - 1;
    const long last = static_cast<long>(rows_.size()) - 1;
    const long target = std::clamp(static_cast<long>(row_) + n, 0L, last);
    const long moved = target - static_cast<long>(row_);
    row_ = static_cast<std::size_t>(target);
    return moved;
}

bool LoadGridModel::goTo(Bookmark b) {
    // A bookmark past the rows, as after a deletion, falls back to the last row and reports false.
    if (b < rows_.size()) {
        row_ = static_cast<std::size_t>(b);
        return true;
    }
    goBottom();
    return false;
}

std::optional<double> LoadGridModel::position() const {
    // Fraction of the way through the rows: row 4 of 9 rows gives 4/8 = 0.5; fewer than two rows
    // or the end position give 0.
    if (rows_.size() < 2 || atEnd()) return 0.0;
    return static_cast<double>(row_) / static_cast<double>(rows_.size() - 1);
}

void LoadGridModel::setRow(std::size_t row) {
    // Clamped to the last row, and 0 when there are no rows, so callers may pass a row that no
    // longer exists.
    row_ = rows_.empty() ? 0 : std::min(row, rows_.size() - 1);
}

// ---- the line editor ---------------------------------------------------------------------

LoadLineEditor::LoadLineEditor(LoadRows& rows, DocumentTotals& totals, LineServices services)
    : rows_(rows),
      totals_(totals),
      services_(std::move(services)),
      model_(std::make_shared<LoadGridModel>(rows)),
      grid_(std::make_shared<rt::Grid>(model_)) {
    // The model is handed this editor as its cell source; editedColumn, editedText and
    // editedCursor below report the cell being edited.
    model_->setCellSource(this);
}

void LoadLineEditor::setCursor(std::size_t row) {
    model_->setRow(row);
    grid_->refresh();
}

void LoadLineEditor::reset() {
    // Used after the rows are replaced wholesale: any edit is dropped, since row_ and line_ may
    // describe lines that are gone, and the cursor returns to the top.
    editing_ = false;
    model_->setRow(0);
    grid_->refresh();
    recompute();
}

void LoadLineEditor::recompute() {
    MCAR_TOT(rows_, totals_, services_.rates);
    // The totals come first, then the refresh callback when one is set.
    if (refresh_) refresh_();
}

bool LoadLineEditor::MCAR_KEY(int key, const QString& text) {
    // Settings are read again on each key so amounts follow changes to them; the totals are
    // computed before the key as well as after it.
    if (services_.settings) settings_ = services_.settings();
    MCAR_TOT(rows_, totals_, services_.rates);
    bool used = true;
    if (editing_) {
        switch (key) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Tab:
                confirmCell();
                break;
            case Qt::Key_Escape:
                editing_ = false;
                // A line in kilograms is completed whatever cell it was left in.
                if (unitIsKg()) kilogramCompletion();
                break;
            default:
                // Any other key edits the open cell through its picture editor.
                editCellText(cell_, key, text);
                break;
        }
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        startRow();
    } else if (key == Qt::Key_Delete) {
        deleteRow();
    } else {
        // Keys not used here return false so the grid can handle them.
        used = false;
    }
    // Totals and redraw follow every key, used or not.
    recompute();
    grid_->changed();
    return used;
}

void LoadLineEditor::startRow() {
    // The end position has no row to edit.
    if (rows_.empty() || model_->atEnd()) return;
    row_ = model_->row();
    const LoadGridRow& r = rows_[row_];
    // line_ starts fresh from the row's unit, quantities and densities, so later steps work from
    // what the row already holds.
    line_ = warehouse::EnergyQuantity{};
    line_.AUM = r.UM;
    line_.AQT = r.QT;
    line_.AQTKG = r.QTKG;
    line_.AQTLT15 = r.QTLT15;
    line_.ADENS15 = r.DENS15;
    line_.ADENSAM = r.DENSAM;
    editing_ = true;
    openCell(LoadStep::Code);
}

void LoadLineEditor::openCell(Step step) {
    step_ = step;
    const LoadGridRow& r = rows_[row_];
    QString picture;
    rt::Value value;
    switch (step) {
        case LoadStep::Code:
            picture = QStringLiteral("@K!");
            // The code is padded to 15 characters so the editor offers the whole code width.
            value = r.CODART.size() >= 15 ? r.CODART : rt::padRight(r.CODART, 15);
            break;
        case LoadStep::Vat:
            picture = QStringLiteral("@E 999");
            value = r.CODIVA;
            break;
        case LoadStep::Quantity:
            picture = rt::PC_QTA;
            value = line_.AQT;
            break;
        case LoadStep::Price:
            picture = rt::PC_COS;
            value = r.PU;
            break;
        case LoadStep::Kilograms:
            picture = rt::PC_QTA;
            value = line_.AQTKG;
            break;
        case LoadStep::Litres15:
            picture = rt::PC_QTA;
            value = line_.AQTLT15;
            break;
        case LoadStep::AmbientDensity:
            picture = rt::PC_DEN;
            value = line_.ADENSAM;
            break;
        case LoadStep::Density15:
            picture = rt::PC_DEN;
            value = line_.ADENS15;
            break;
    }
    // A refused value reopens the same step, which rebuilds the editor from the stored value and
    // drops the typed text.
    cell_ = rt::PictureEditor(picture, value);
}

bool LoadLineEditor::unitIsKg() const {
    // Trimmed and compared in capitals, so "kg" and " KG" both count.
    return rt::alltrim(line_.AUM).toUpper() == QLatin1String("KG");
}

void LoadLineEditor::confirmCell() {
    const std::optional<rt::Value> v = cell_.value();
    // Without a value nothing changes and the same cell stays open.
    if (!v) return;
    switch (step_) {
        case LoadStep::Code:
            if (confirmCode(*v)) openCell(LoadStep::Vat);
            return;
        case LoadStep::Vat:
            if (confirmVat(*v)) openCell(LoadStep::Quantity);
            return;
        case LoadStep::Quantity:
            if (confirmQuantity(*v)) openCell(LoadStep::Price);
            return;
        case LoadStep::Price:
            // The price is stored as typed. A line in KG skips the four energy cells, takes its
            // kilograms from the quantity and ends there.
            row().PU = v->number();
            row().IMPORTO = loadLineAmount(row(), settings_);
            if (unitIsKg()) {
                kilogramCompletion();
                return rowComplete();
            }
            return openCell(LoadStep::Kilograms);
        case LoadStep::Kilograms:
        case LoadStep::Litres15:
        case LoadStep::AmbientDensity:
        case LoadStep::Density15:
            if (!confirmEnergy(step_, *v)) return;
            if (step_ == LoadStep::Density15) return rowComplete();
            // The energy steps follow one another by value, so Kilograms, Litres15, AmbientDensity
            // and Density15 must stay consecutive, in that order, in Step.
            return openCell(static_cast<Step>(static_cast<int>(step_) + 1));
    }
}

bool LoadLineEditor::confirmCode(const rt::Value& v) {
    QString code = v.text();
    parties::ItemPick pick;
    // pickItem may rewrite the code; no picker, a refused pick or a blank code reopens the code
    // cell.
    if (!services_.pickItem || !services_.pickItem(code, pick) || rt::isBlank(code)) {
        openCell(LoadStep::Code);
        return false;
    }
    LoadGridRow& r = row();
    r.CODART = code;
    // Only a pick that names an item fills description, VAT, unit and price. The item's cost
    // replaces the price only while the price rounds to 0 at two decimals, so a price already
    // typed survives a new code.
    if (!pick.ACODART.isNull()) {
        r.CODART = pick.ACODART;
        r.DESART = pick.ADESART;
        r.CODIVA = pick.ACODIVA;
        r.UM = pick.AUM;
        if (r.PU.round(2).isZero()) r.PU = pick.APRCOS;
    }
    // line_ takes the new unit so the KG and PZ checks of later steps use it.
    line_.AUM = r.UM;
    r.IMPORTO = loadLineAmount(r, settings_);
    return true;
}

bool LoadLineEditor::confirmVat(const rt::Value& v) {
    int code = static_cast<int>(v.number().toInt());
    // A code of 0 is refused as well as a failed pick.
    if (!services_.pickVat || !services_.pickVat(code) || code == 0) {
        openCell(LoadStep::Vat);
        return false;
    }
    // Four groups hold the VAT of a receipt: a fifth code would leave its amount out of every
    // total, so it is refused here.
    const QString refusal = vatCodeRefusal(vatRows(rows_), row_, code);
    if (!refusal.isEmpty()) {
        rt::ui().alert(refusal);
        openCell(LoadStep::Vat);
        return false;
    }
    row().CODIVA = code;
    return true;
}

bool LoadLineEditor::confirmQuantity(const rt::Value& v) {
    line_.AQT = v.number();
    if (line_.AQT.isZero()) {
        openCell(LoadStep::Quantity);
        return false;
    }
    // Pieces give their kilograms and litres from the item's figures per piece, each only
    // while still 0.
    if (rt::alltrim(line_.AUM).toUpper() == QLatin1String("PZ") && services_.items) {
        if (const std::optional<LineItem> item = services_.items(row().CODART)) {
            // Example: KGCF 0.75 and 4 pieces give 3.000 kg; a kilogram value already on the line
            // is kept.
            if (line_.AQTKG.isZero() && !item->KGCF.isZero())
                line_.AQTKG = (item->KGCF * line_.AQT).round(3);
            if (line_.AQTLT15.isZero() && !item->LTCF.isZero())
                line_.AQTLT15 = (item->LTCF * line_.AQT).round(3);
        }
    }
    // DENS_KGLT is applied to line_ before its values go to the row.
    warehouse::DENS_KGLT(line_);
    takeQuantities();
    return true;
}

bool LoadLineEditor::confirmEnergy(Step step, const rt::Value& v) {
    const rt::Decimal n = v.number();
    switch (step) {
        case LoadStep::Kilograms:
        case LoadStep::Litres15:
            if (n.isZero()) {  // may not be left empty
                openCell(step);
                return false;
            }
            (step == LoadStep::Kilograms ? line_.AQTKG : line_.AQTLT15) = n;
            break;
        case LoadStep::AmbientDensity:
            // The densities, unlike kilograms and litres, may be 0.
            line_.ADENSAM = n;
            break;
        case LoadStep::Density15:
            line_.ADENS15 = n;
            break;
        default:
            return false;
    }
    warehouse::DENS_KGLT(line_);
    takeQuantities();
    return true;
}

void LoadLineEditor::takeQuantities() {
    LoadGridRow& r = row();
    r.QT = line_.AQT;
    r.QTKG = line_.AQTKG;
    r.QTLT15 = line_.AQTLT15;
    r.DENS15 = line_.ADENS15;
    r.DENSAM = line_.ADENSAM;
    // The amount is recomputed because, through FAT_IMP, it depends on quantity and litres at 15.
    r.IMPORTO = loadLineAmount(r, settings_);
}

void LoadLineEditor::kilogramCompletion() {
    // In KG the kilograms are the quantity itself: 120 KG gives AQTKG 120.
    line_.AQTKG = line_.AQT;
    warehouse::DENS_KGLT(line_);
    takeQuantities();
}

void LoadLineEditor::rowComplete() {
    editing_ = false;
    const std::size_t next = row_ + 1;
    // The last row gets a blank one after it, so there is always a next line to start.
    if (next >= rows_.size()) appendBlankLoadRows(rows_, 1);
    grid_->refresh();
    // Moves down step by step until the next row is reached, stopping if a step does not move,
    // then opens the row at its code cell.
    while (model_->row() < next) {
        const std::size_t before = model_->row();
        grid_->goDown();
        if (model_->row() == before) break;
    }
    startRow();
}

void LoadLineEditor::deleteRow() {
    if (rows_.empty() || model_->atEnd()) return;
    // Nothing is erased without a yes.
    if (!rt::ui().yesNo(QStringLiteral("Cancellare Rigo ?"), QStringLiteral("Carico Magazzino")))
        return;
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(model_->row()));
    // At least one row is kept, and setRow clamps the cursor, so deleting the last row leaves it
    // on the new last one.
    if (rows_.empty()) appendBlankLoadRows(rows_, 1);
    model_->setRow(model_->row());
    grid_->refresh();
}

int LoadLineEditor::editedColumn() const {
    // -1, empty text and cursor 0 mean no cell is being edited.
    return editing_ ? loadColumnOf(step_) : -1;
}

QString LoadLineEditor::editedText() const {
    return editing_ ? cell_.text() : QString();
}

int LoadLineEditor::editedCursor() const {
    return editing_ ? cell_.cursor() : 0;
}

}  // namespace sales
