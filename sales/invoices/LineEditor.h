#pragma once
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>

#include "config/Settings.h"
#include "parties/Items.h"
#include "runtime/Form.h"
#include "runtime/PictureEditor.h"
#include "sales/invoices/DocumentTotals.h"
#include "sales/invoices/LineGrid.h"
#include "warehouse/EnergyQuantity.h"

// The line editor of the sales documents (FAT_KEY) and the grid it works on.
//
// Every key pressed in the grid goes through FAT_KEY. Enter edits the row under the cursor
// cell by cell in place: item code, description and unit (only for a row without an item),
// VAT code, quantity, unit price and, unless the unit is KG, ambient density, density at
// 15 °C, kilograms and litres at 15 °C, each followed by the quantity completion DENS_KGLT.
// A confirmed row moves the cursor down (a blank row is added below the last one), places the
// used-oil levy row below an oil line, and starts the next row, so rows are entered one after
// the other until Esc. Del asks and removes the row under the cursor. The totals are
// recomputed before and after every key.
//
// The editor keeps no state but the edit of one row; the rows and the totals belong to the
// document. Invoices, DAS transfers and warehouse issues put it on a page of their dialog with
// attachLineGrid:
//
//     auto lines = std::make_shared<sales::LineEditor>(
//         buffer.rows, buffer, [&buffer](const QString& nc) { buffer.ADASENE = nc; });
//     const int taxable = form.addField(...);  // the five total fields, any of them absent
//     ...
//     sales::attachLineGrid(form, {.page = 1, .row = 0.5, .col = 1, .fill = true}, lines,
//                           {taxable, vat, total, kilograms, packages});
//
// The call puts the grid on the page, binds the five fields to ATOTIMP, ATOTIVA, ATOTFAT,
// ATOTKG and ATOTCOL of the totals, and refreshes every control of the dialog after each key
// (REF_TAB), so the fields always show the rows as they are.
namespace sales {

// The variables of the row being edited, named as the document's line variables.
struct LineVariables : warehouse::EnergyQuantity {
    QString ACODART, ADESART;
    int ACODIVA = 0;
    rt::Decimal APU;
    rt::Decimal APRVEN;  // the picked item's sale price; 0 until an item is picked
};

// What the editor asks of the program; tableServices() gives the program's own, tests give
// stand-ins.
struct LineServices {
    ItemLookup items;
    // The item code cell's check (ART_SEL with a blank code allowed): false keeps the cell
    // open; a taken item comes back in pick (its ACODART not null) and its code in code.
    std::function<bool(QString& code, parties::ItemPick& pick)> pickItem;
    // The VAT code cell's check (IVA_SEL): false keeps the cell open; the code taken in code.
    std::function<bool(int& code)> pickVat;
    VatRate rates;
    std::function<config::Settings()> settings;
    // MAG_ULTDEN.
    std::function<bool(const QString& code, rt::Decimal& density15, rt::Decimal& ambient)>
        latestDensities;
};
LineServices tableServices();

class LineEditor : public rt::CellEdit {
  public:
    enum class Step {
        Code,
        Description,
        Vat,
        Unit,
        Quantity,
        Price,
        AmbientDensity,
        Density15,
        Kilograms,
        Litres15
    };

    // rows and totals belong to the document and must outlive the editor; nomenclature
    // receives the combined-nomenclature code of every item picked (the document's ADASENE).
    LineEditor(MOV_X& rows, DocumentTotals& totals,
               std::function<void(const QString&)> nomenclature,
               LineServices services = tableServices());

    // The key handler of the grid: Qt key code and the text it typed. false for a key the
    // editor leaves to the dialog (moving between controls, leaving it) while no row is
    // edited; every key is taken while a row is.
    bool FAT_KEY(int key, const QString& text = {});

    std::shared_ptr<rt::Grid> grid() const { return grid_; }
    LineGridModel& model() { return *model_; }
    MOV_X& rows() { return rows_; }
    DocumentTotals& totals() { return totals_; }
    // The row under the cursor.
    std::size_t cursor() const { return model_->row(); }
    void setCursor(std::size_t row);

    bool editing() const { return editing_; }
    Step step() const { return step_; }
    const LineVariables& line() const { return line_; }
    const rt::PictureEditor& cellEditor() const { return cell_; }

    // FAT_TOT over the rows into the totals, then the dialog's refresh.
    void recompute();
    // Runs after every key, once the totals are recomputed (the dialog's REF_TAB).
    void setRefresh(std::function<void()> refresh) { refresh_ = std::move(refresh); }

    // rt::CellEdit
    int editedColumn() const override;
    QString editedText() const override;
    int editedCursor() const override;

  private:
    void startRow();
    void openCell(Step step);
    void reopenCell();
    void confirmCell();
    bool confirmCode(const rt::Value& v);
    bool confirmVat(const rt::Value& v);
    bool confirmQuantity(const rt::Value& v);
    bool confirmDensity(Step step, const rt::Value& v);
    void afterPrice();
    void escape();
    void kilogramStep();
    void takeQuantities();
    void rowComplete();
    void moveCursorTo(std::size_t row);
    void deleteRow();
    void oilPrice();
    QString picture(Step step) const;
    rt::Value cellValue(Step step) const;
    DocumentRow& row() { return rows_[row_]; }
    bool freeTextRow() const;
    rt::Decimal amount(const DocumentRow& r) const;

    MOV_X& rows_;
    DocumentTotals& totals_;
    std::function<void(const QString&)> nomenclature_;
    LineServices services_;
    config::Settings settings_;
    std::shared_ptr<LineGridModel> model_;
    std::shared_ptr<rt::Grid> grid_;
    std::function<void()> refresh_;

    bool editing_ = false;
    std::size_t row_ = 0;
    Step step_ = Step::Code;
    LineVariables line_;
    rt::PictureEditor cell_{QString(), rt::Value()};
};

// The unit price that makes the gross amount the customer wants to pay for an oil line
// (OLIO_PAGA, F9 in the price cell): asks the amount in "Totale Importo da Pagare" and shows
// the price in an information box; nothing for a line whose item is not a lubricating oil.
// The price is only shown. Returns the price shown, nullopt when nothing was.
std::optional<rt::Decimal> OLIO_PAGA(const LineVariables& line, const ItemLookup& items,
                                     const VatRate& rates);

// Refreshes every control on every page of the dialog. True.
bool REF_TAB(rt::Form& form);

// Where the line grid goes in a dialog: page, position in text rows and columns, size in
// pixels of the original layout or the rest of the page.
struct LineGridPlace {
    int page = -1;
    double row = 0, col = 0;
    int width = 0, height = 0;
    bool fill = false;
    int fontPixels = 0;
};

// The dialog's fields that show the totals, by index in the form's fields; -1 for absent.
struct LineTotalFields {
    int taxable = -1;    // ATOTIMP
    int vat = -1;        // ATOTIVA
    int total = -1;      // ATOTFAT
    int kilograms = -1;  // ATOTKG
    int packages = -1;   // ATOTCOL
};

// Puts the editor's grid on the form (see the header comment) and returns its index in the
// form's grids.
int attachLineGrid(rt::Form& form, const LineGridPlace& place,
                   const std::shared_ptr<LineEditor>& editor, const LineTotalFields& fields);

}  // namespace sales
