/*
 * Edits a sales document's rows one cell at a time inside the line grid, and also provides the
 * oil-price help and the wiring that puts the grid on a dialog. Every grid key reaches FAT_KEY.
 * When no row is being edited, Enter copies the cursor row into line_ and opens its first cell,
 * and Delete removes the row. While a row is being edited, confirming a cell writes its value into
 * both line_ and the document row, then opens the next Step. A finished row moves the grid cursor
 * down, appending a blank row when needed, and starts the next row. The editor is also the model's
 * CellEdit source, so the view draws the open cell from step_ and cell_.
 */
#include "sales/invoices/LineEditor.h"

#include <QtCore/qnamespace.h>
#include <algorithm>

#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "sales/invoices/CellKeys.h"
#include "sales/invoices/Invoice.h"
#include "sales/invoices/LineLookups.h"
#include "sales/invoices/VatRates.h"
#include "tables/Vat.h"

namespace sales {

namespace {

using Step = LineEditor::Step;

// The unit is trimmed and upper-cased before the comparison, so " kg" and "Kg" both count; a match
// makes the row skip the density cells.
bool isKilograms(const QString& unit) {
    return rt::alltrim(unit).toUpper() == QLatin1String("KG");
}

// Maps an edit step to the grid column the view highlights. No step maps to the amount column, so
// that column is never edited.
int columnOf(Step step) {
    switch (step) {
        case Step::Code:
            return kColCode;
        case Step::Description:
            return kColDescription;
        case Step::Vat:
            return kColVat;
        case Step::Unit:
            return kColUnit;
        case Step::Quantity:
            return kColQuantity;
        case Step::Price:
            return kColPrice;
        case Step::AmbientDensity:
            return kColAmbientDensity;
        case Step::Density15:
            return kColDensity15;
        case Step::Kilograms:
            return kColKilograms;
        case Step::Litres15:
            return kColLitres15;
    }
    return kColCode;
}

// A text cell edits at the width of the document row's field.
QString padded(const QString& text, int width) {
    // A text shorter than the field is padded so the cursor can move across the whole field; a
    // longer one is kept whole, not cut.
    return text.size() >= width ? text : rt::padRight(text, width);
}

}  // namespace

// tableServices binds the editor to the program's own tables and pickers. settings reads the
// configuration again on each call.
LineServices tableServices() {
    LineServices s;
    s.items = itemTableLookup();
    // ART_SEL's description output is dropped; the fields of a picked item come back through pick.
    s.pickItem = [](QString& code, parties::ItemPick& pick) {
        QString description;
        return parties::ART_SEL(&code, &description, true, &pick);
    };
    // IVA_SEL works on an rt::Value by reference, so the code is wrapped in one and the chosen
    // number is converted back to int.
    s.pickVat = [](int& code) {
        rt::Value v(code);
        if (!tables::IVA_SEL(v)) return false;
        code = static_cast<int>(v.number().toInt());
        return true;
    };
    s.rates = vatListRates();
    s.settings = [] { return config::Settings::read(); };
    s.latestDensities = MAG_ULTDEN;
    return s;
}

// The model is built over the same rows vector the editor writes to, and the grid is built over
// that model. Edits to a row therefore show at the next redraw without any copying.
LineEditor::LineEditor(MOV_X& rows, DocumentTotals& totals,
                       std::function<void(const QString&)> nomenclature, LineServices services)
    : rows_(rows),
      totals_(totals),
      nomenclature_(std::move(nomenclature)),
      services_(std::move(services)),
      model_(std::make_shared<LineGridModel>(rows)),
      grid_(std::make_shared<rt::Grid>(model_)) {
    // From here on the view asks this editor for the column, text and cursor of the open cell.
    model_->setCellSource(this);
}

// setRow clamps to the last row, so an index past the end lands on the last row.
void LineEditor::setCursor(std::size_t row) {
    model_->setRow(row);
    grid_->refresh();
}

void LineEditor::recompute() {
    FAT_TOT(rows_, totals_, services_.rates, settings_);
    if (refresh_) refresh_();
}

// Settings are read again on each key, so amount() and FAT_TOT use the current ones. The first
// FAT_TOT brings the totals up to date before the key acts. While a row is being edited, every key
// counts as used.
bool LineEditor::FAT_KEY(int key, const QString& text) {
    if (services_.settings) settings_ = services_.settings();
    FAT_TOT(rows_, totals_, services_.rates, settings_);
    bool used = true;
    if (editing_) {
        switch (key) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Tab:
                confirmCell();
                break;
            case Qt::Key_Escape:
                escape();
                break;
            case Qt::Key_F9:
                // F9 acts only in the price cell; in any other cell it is swallowed and still
                // counts as used.
                if (step_ == Step::Price) oilPrice();
                break;
            default:
                // Any other key goes to the picture editor, which applies the cell's picture.
                editCellText(cell_, key, text);
                break;
        }
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        startRow();
    } else if (key == Qt::Key_Delete) {
        deleteRow();
    } else {
        // Unhandled keys return false so the dialog can handle them, but the totals are still
        // recomputed below.
        used = false;
    }
    recompute();
    grid_->changed();
    return used;
}

// ---- the steps ---------------------------------------------------------------------------

void LineEditor::startRow() {
    // There is nothing to edit with no rows or with the cursor past the end. row_ fixes which row
    // is written, even if the grid cursor moves later.
    if (rows_.empty() || model_->atEnd()) return;
    row_ = model_->row();
    const DocumentRow& r = rows_[row_];
    // line_ is reset first, so APRVEN and any quantity field not copied below start from their
    // defaults rather than from the previous row's values.
    line_ = LineVariables{};
    line_.ACODART = r.CODART;
    line_.ADESART = r.DESART;
    line_.ACODIVA = r.CODIVA;
    line_.AQT = r.QT;
    line_.APU = r.PU;
    line_.AUM = r.UM;
    line_.AQTKG = r.QTKG;
    line_.AQTLT15 = r.QTLT15;
    line_.ADENS15 = r.DENS15;
    line_.ADENSAM = r.DENSAM;
    editing_ = true;
    openCell(Step::Code);
}

// The picture for each step's cell; Description has none, so its text is typed freely.
QString LineEditor::picture(Step step) const {
    switch (step) {
        case Step::Code:
        case Step::Unit:
            return QStringLiteral("@K!");
        case Step::Description:
            return QString();
        case Step::Vat:
            return QStringLiteral("@E 999");
        case Step::Quantity:
        case Step::Kilograms:
        case Step::Litres15:
            return rt::PC_QTA;
        case Step::Price:
            return rt::PC_PU;
        case Step::AmbientDensity:
        case Step::Density15:
            return rt::PC_DEN;
    }
    return QString();
}

// A cell opens on the value currently in line_, with the texts padded to their field widths of 15,
// 50 and 2.
rt::Value LineEditor::cellValue(Step step) const {
    switch (step) {
        case Step::Code:
            return padded(line_.ACODART, 15);
        case Step::Description:
            return padded(line_.ADESART, 50);
        case Step::Vat:
            return line_.ACODIVA;
        case Step::Unit:
            return padded(line_.AUM, 2);
        case Step::Quantity:
            return line_.AQT;
        case Step::Price:
            return line_.APU;
        case Step::AmbientDensity:
            return line_.ADENSAM;
        case Step::Density15:
            return line_.ADENS15;
        case Step::Kilograms:
            return line_.AQTKG;
        case Step::Litres15:
            return line_.AQTLT15;
    }
    return {};
}

// The cell editor is replaced as a whole, so anything typed in the previous cell is discarded.
// step_ is set first so that editedColumn reports the new column.
void LineEditor::openCell(Step step) {
    step_ = step;
    cell_ = rt::PictureEditor(picture(step), cellValue(step));
}

// After a refusal, the cell starts again from line_'s stored value for the same step rather than
// from what was typed.
void LineEditor::reopenCell() {
    openCell(step_);
}

// A row with a blank item code is a free-text row: it gets the Description and Unit cells, which
// item rows skip.
bool LineEditor::freeTextRow() const {
    return rt::isBlank(line_.ACODART);
}

// The amount depends only on the unit, quantity, price, litres at 15 °C and the settings; the
// densities and kilograms are not passed to FAT_IMP.
rt::Decimal LineEditor::amount(const DocumentRow& r) const {
    return FAT_IMP(r.UM, r.QT, r.PU, r.QTLT15, settings_);
}

// Each confirmed value reaches the document row before the next cell opens, so leaving with Esc
// keeps everything confirmed so far. An item row goes Code, Vat, Quantity, Price, then either
// completes (KG) or runs through the four density cells; a free-text row adds Description after
// Code and Unit after Vat.
void LineEditor::confirmCell() {
    const std::optional<rt::Value> v = cell_.value();
    if (!v) return;  // no value of the cell's kind: the cell stays as typed
    switch (step_) {
        case Step::Code:
            if (confirmCode(*v)) openCell(freeTextRow() ? Step::Description : Step::Vat);
            return;
        case Step::Description:
            line_.ADESART = v->text();
            row().DESART = line_.ADESART;
            openCell(Step::Vat);
            return;
        case Step::Vat:
            if (confirmVat(*v)) openCell(freeTextRow() ? Step::Unit : Step::Quantity);
            return;
        case Step::Unit:
            line_.AUM = v->text();
            row().UM = line_.AUM;
            openCell(Step::Quantity);
            return;
        case Step::Quantity:
            if (confirmQuantity(*v)) openCell(Step::Price);
            return;
        case Step::Price:
            line_.APU = v->number();
            // A zero price is refused: the cell opens again and row().PU keeps its previous value.
            if (line_.APU.isZero()) return reopenCell();
            row().PU = line_.APU;
            // The amount is refreshed as soon as the price is taken, so it matches the price even
            // if the density cells are then left with Esc.
            row().IMPORTO = amount(row());
            return afterPrice();
        case Step::AmbientDensity:
        case Step::Density15:
        case Step::Kilograms:
        case Step::Litres15:
            if (!confirmDensity(step_, *v)) return;
            if (step_ == Step::Litres15) return rowComplete();
            // This relies on AmbientDensity, Density15, Kilograms and Litres15 being consecutive
            // in Step; reordering the enum would break the chain.
            openCell(static_cast<Step>(static_cast<int>(step_) + 1));
            return;
    }
}

// The picker may rewrite code. A missing pickItem service is treated like a refusal.
bool LineEditor::confirmCode(const rt::Value& v) {
    QString code = v.text();
    parties::ItemPick pick;
    if (!services_.pickItem || !services_.pickItem(code, pick)) {
        reopenCell();
        return false;
    }
    line_.ACODART = code;
    // A null pick.ACODART means no item was taken, as with a blank code. The typed code is kept
    // and the other line fields are left as they were.
    if (!pick.ACODART.isNull()) {
        line_.ACODART = pick.ACODART;
        line_.ADESART = pick.ADESART;
        line_.ACODIVA = pick.ACODIVA;
        line_.AUM = pick.AUM;
        line_.APRVEN = pick.APRVEN;
        if (nomenclature_) nomenclature_(pick.ADASENE);
    }
    DocumentRow& r = row();
    r.CODART = line_.ACODART;
    r.DESART = line_.ADESART;
    r.CODIVA = line_.ACODIVA;
    r.UM = line_.AUM;
    // A price already on the row is kept; only a zero PU takes the item's sale price. For example,
    // PU 0 with APRVEN 1.25 gives 1.25, while PU 1.10 stays 1.10.
    if (r.PU.isZero()) r.PU = line_.APRVEN;
    line_.APU = r.PU;
    // Only item rows look up densities. With the program's MAG_ULTDEN, densities that are already
    // nonzero are left unchanged.
    if (!freeTextRow() && services_.latestDensities)
        services_.latestDensities(line_.ACODART, line_.ADENS15, line_.ADENSAM);
    return true;
}

bool LineEditor::confirmVat(const rt::Value& v) {
    int code = static_cast<int>(v.number().toInt());
    // Code 0 is refused even when the picker accepts it.
    if (!services_.pickVat || !services_.pickVat(code) || code == 0) {
        reopenCell();
        return false;
    }
    // Four buckets hold the VAT of a document: a fifth code would leave its amounts out of
    // every total, so it is refused here rather than printed wrong.
    const QString refusal = vatCodeRefusal(rows_, row_, code);
    if (!refusal.isEmpty()) {
        rt::ui().alert(refusal);
        reopenCell();
        return false;
    }
    line_.ACODIVA = code;
    row().CODIVA = code;
    return true;
}

bool LineEditor::confirmQuantity(const rt::Value& v) {
    // FAT_QTA receives line_ by reference; after it succeeds, its kilograms and litres are copied
    // to the row together with the quantity.
    line_.AQT = v.number();
    if (!FAT_QTA(line_.ACODART, line_, services_.items)) {
        reopenCell();
        return false;
    }
    // The quantity and what it gave an oil sold by the piece are the row's at once, and so is
    // the amount, so a row left here with Esc never shows an amount of another quantity.
    DocumentRow& r = row();
    r.QT = line_.AQT;
    r.QTKG = line_.AQTKG;
    r.QTLT15 = line_.AQTLT15;
    r.IMPORTO = amount(r);
    return true;
}

// Densities may be zero, but kilograms and litres may not. After each value, DENS_KGLT completes
// line_'s quantities, and takeQuantities writes them to the row with a fresh amount. Only the four
// density steps reach this function.
bool LineEditor::confirmDensity(Step step, const rt::Value& v) {
    const rt::Decimal n = v.number();
    switch (step) {
        case Step::AmbientDensity:
            line_.ADENSAM = n;
            break;
        case Step::Density15:
            line_.ADENS15 = n;
            break;
        case Step::Kilograms:
        case Step::Litres15:
            // The kilograms and the litres may not be left empty.
            if (n.isZero()) {
                reopenCell();
                return false;
            }
            (step == Step::Kilograms ? line_.AQTKG : line_.AQTLT15) = n;
            break;
        default:
            return false;
    }
    warehouse::DENS_KGLT(line_);
    takeQuantities();
    return true;
}

// A KG row skips the four density cells and is completed at once from its quantity.
void LineEditor::afterPrice() {
    if (isKilograms(line_.AUM))
        kilogramStep();
    else
        openCell(Step::AmbientDensity);
}

// This is the one place that copies all five quantities and densities to the row and recomputes
// its amount from them.
void LineEditor::takeQuantities() {
    DocumentRow& r = row();
    r.QT = line_.AQT;
    r.QTKG = line_.AQTKG;
    r.QTLT15 = line_.AQTLT15;
    r.DENS15 = line_.ADENS15;
    r.DENSAM = line_.ADENSAM;
    r.IMPORTO = amount(r);
}

// The quantity is taken as the kilograms; for example, AQT 200 gives AQTKG 200, and DENS_KGLT then
// fills in what it can from that.
void LineEditor::kilogramStep() {
    line_.AQTKG = line_.AQT;
    warehouse::DENS_KGLT(line_);
    takeQuantities();
    rowComplete();
}

void LineEditor::escape() {
    editing_ = false;
    // A row in kilograms gets its kilograms and densities whatever step it was left at.
    if (isKilograms(line_.AUM)) kilogramStep();
}

// done keeps the index of the finished row. A blank row is appended when done is the last row, so
// there is always a row below to move to.
void LineEditor::rowComplete() {
    editing_ = false;
    const std::size_t done = row_;
    if (done + 1 >= rows_.size()) rows_.push_back(blankRow());
    moveCursorTo(done + 1);
    // The reference is taken after the append above because push_back can reallocate the vector.
    const DocumentRow& r = rows_[done];
    const Levy levy = FAT_COU(r.CODART, r.QTKG, rows_, done, r.CODIVA, services_.items);
    if (levy.applies) {
        // A levy of 0 places nothing, and the editor waits for the next Enter.
        if (!levy.row) return;
        // The cursor goes to the row just below the levy row FAT_COU reports, appending a blank
        // row when the levy row is the last one.
        const std::size_t next = *levy.row + 1;
        if (next >= rows_.size()) rows_.push_back(blankRow());
        moveCursorTo(next);
    }
    startRow();
}

// The cursor moves through the grid's own goDown and goUp so the view follows it. A step that does
// not move the cursor ends the loop; for example, from row 2 to target 5 takes three goDown calls.
void LineEditor::moveCursorTo(std::size_t target) {
    grid_->refresh();
    while (model_->row() < target) {
        const std::size_t before = model_->row();
        grid_->goDown();
        if (model_->row() == before) break;
    }
    while (model_->row() > target) {
        const std::size_t before = model_->row();
        grid_->goUp();
        if (model_->row() == before) break;
    }
}

// setRow then clamps the cursor again, so deleting the last row leaves the cursor on the new last
// row.
void LineEditor::deleteRow() {
    if (rows_.empty() || model_->atEnd()) return;
    if (!rt::ui().yesNo(QStringLiteral("Cancellare Rigo ?"), QStringLiteral("Fattura"))) return;
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(model_->row()));
    // The grid always keeps a row to type into.
    if (rows_.empty()) rows_.push_back(blankRow());
    model_->setRow(model_->row());
    grid_->refresh();
}

void LineEditor::oilPrice() {
    // The price is only shown; line_ and the row are not changed.
    OLIO_PAGA(line_, services_.items, services_.rates);
}

// ---- rt::CellEdit ------------------------------------------------------------------------

int LineEditor::editedColumn() const {
    // -1 when no row is being edited, so the view draws no open cell.
    return editing_ ? columnOf(step_) : -1;
}

QString LineEditor::editedText() const {
    return editing_ ? cell_.text() : QString();
}

int LineEditor::editedCursor() const {
    return editing_ ? cell_.cursor() : 0;
}

// ---- the oil price help, the refresh and the dialog's grid -------------------------------

std::optional<rt::Decimal> OLIO_PAGA(const LineVariables& line, const ItemLookup& items,
                                     const VatRate& rates) {
    // Only items whose trimmed TIPART is O get the help; any other item, or no item lookup,
    // returns nullopt without opening the form.
    const std::optional<LineItem> item = items ? items(rt::alltrim(line.ACODART)) : std::nullopt;
    if (!item || rt::alltrim(item->TIPART) != QLatin1String("O")) return std::nullopt;

    rt::Decimal gross;
    rt::Form form;
    form.title = QStringLiteral("Totale Importo da Pagare");
    form.width = 46;
    form.height = 8;
    form.addGroup({-1, QString(), 0.4, 1, 4.6, 44});
    rt::FormLabel label;
    label.text = QStringLiteral("TOTALE DA PAGARE  ");
    label.row = 1.6;
    label.col = 3;
    form.addLabel(label);
    rt::FormField amount;
    amount.label = label.text;
    amount.row = 1.9;
    amount.col = 20;
    amount.width = 130;
    // gross is bound to the field, so the amount the user types ends up in gross.
    amount.value = rt::bind(gross);
    amount.picture = rt::PC_IMP;
    amount.align = rt::Align::Right;
    form.addField(amount);
    rt::FormImage bitmap;
    bitmap.resource = QStringLiteral("NUMCOPIE");
    bitmap.row = 1;
    bitmap.col = 38;
    bitmap.width = 40;
    bitmap.height = 40;
    form.addImage(bitmap);
    rt::FormButton confirm;
    confirm.caption = QStringLiteral("&CONFERMA");
    confirm.row = 5.6;
    confirm.col = 8;
    confirm.width = 90;
    confirm.height = 24;
    confirm.isDefault = true;
    confirm.action = [&form] { form.close(1); };
    form.addButton(confirm);
    // Cancel copies Confirm's size and row, then differs in its column, caption, flags and close
    // code 0.
    rt::FormButton cancel = confirm;
    cancel.caption = QStringLiteral("&ANNULLA");
    cancel.col = 26;
    cancel.isDefault = false;
    cancel.cancel = true;
    cancel.action = [&form] { form.close(0); };
    form.addButton(cancel);

    // price stays default-constructed unless the form closes with 1 and oilPriceForAmount gives a
    // value.
    rt::Decimal price;
    if (rt::showForm(form) == 1)
        price = oilPriceForAmount(gross, line.ACODART, line.ACODIVA, line.AQT, items, rates)
                    .value_or(rt::Decimal());
    rt::ui().info(QStringLiteral("Prezzo di Vendita: ") +
                  rt::transform(rt::Value(price), rt::PC_PU));
    return price;
}

bool REF_TAB(rt::Form& form) {
    form.refresh();
    return true;
}

int attachLineGrid(rt::Form& form, const LineGridPlace& place,
                   const std::shared_ptr<LineEditor>& editor, const LineTotalFields& fields) {
    rt::FormGrid g;
    g.page = place.page;
    g.grid = editor->grid();
    g.row = place.row;
    g.col = place.col;
    g.width = place.width;
    g.height = place.height;
    g.fill = place.fill;
    g.fontPixels = place.fontPixels;
    for (const LineGridColumn& c : lineGridColumns())
        g.columnChars.push_back(static_cast<int>(c.width + 0.5));
    // The handler holds a shared_ptr, so the editor stays alive as long as the form keeps the
    // handler.
    g.onKey = [editor](int key, const QString& text) { return editor->FAT_KEY(key, text); };
    // The grid's model tells the view the cell being edited; the editor lives as long as
    // the form keeps its key handler.

    DocumentTotals& t = editor->totals();
    // An index out of range, including -1 for an absent field, binds nothing. The bound variables
    // live in the document's totals.
    auto bindField = [&form](int field, rt::Decimal& var) {
        if (field >= 0 && field < static_cast<int>(form.fields.size()))
            form.fields[static_cast<std::size_t>(field)].value = rt::bind(var);
    };
    bindField(fields.taxable, t.ATOTIMP);
    bindField(fields.vat, t.ATOTIVA);
    bindField(fields.total, t.ATOTFAT);
    bindField(fields.kilograms, t.ATOTKG);
    bindField(fields.packages, t.ATOTCOL);
    // The refresh captures the form by reference and runs only while the form is open.
    editor->setRefresh([&form] {
        if (form.isOpen()) REF_TAB(form);
    });
    // This first recompute gives the bound fields their totals before any key is pressed.
    editor->recompute();
    return form.addGrid(std::move(g));
}

}  // namespace sales
