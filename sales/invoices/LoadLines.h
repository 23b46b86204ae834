#pragma once
#include <QString>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "config/Settings.h"
#include "runtime/CellEdit.h"
#include "runtime/ListModel.h"
#include "runtime/PictureEditor.h"
#include "sales/invoices/DocumentTotals.h"
#include "sales/invoices/LineEditor.h"
#include "warehouse/EnergyQuantity.h"

// The line grid of the goods receipt "CARICO MAGAZZINO" and its line editor MCAR_KEY.
//
// A receipt line holds twelve values: the eleven cells of the grid and the discount, which
// the grid does not show. It keeps the discount it was loaded with, and its amount is net of
// it (quantity times the price less the discount, 2 decimals), as the load register's row
// dialog computes it. Enter edits the line under the cursor cell by cell: item code, VAT code
// (asked again while 0), quantity, purchase price and, unless the unit is KG, kilograms,
// litres at 15 °C, ambient density and density at 15 °C, each followed by DENS_KGLT; a
// confirmed line moves to the next one, adding a blank line below the last, and goes on there
// until Esc. Del removes the line after the question. The totals are recomputed before and
// after every key.
namespace sales {

// One line of the receipt, named as the document row's values.
struct LoadGridRow {
    QString CODART, DESART;
    rt::Decimal QT, PU;
    rt::Decimal SCO;  // discount per cent, kept as loaded
    rt::Decimal IMPORTO;
    int CODIVA = 0;
    QString UM;
    rt::Decimal QTKG, QTLT15, DENS15, DENSAM;

    friend bool operator==(const LoadGridRow&, const LoadGridRow&) = default;
};
using LoadRows = std::vector<LoadGridRow>;

// The grid's columns, left to right.
enum LoadColumn : int {
    kLoadColCode,
    kLoadColDescription,
    kLoadColVat,
    kLoadColUnit,
    kLoadColQuantity,
    kLoadColPrice,
    kLoadColKilograms,
    kLoadColLitres15,
    kLoadColAmbientDensity,
    kLoadColDensity15,
    kLoadColAmount,
    kLoadColumnCount
};

// Header, picture, relative width and alignment of each column.
std::array<LineGridColumn, kLoadColumnCount> loadGridColumns();
// What a line shows in a column.
QString loadCell(const LoadGridRow& row, int column);

// Appends count blank lines.
void appendBlankLoadRows(LoadRows& rows, std::size_t count);

// The amount of a line: FAT_IMP on the price net of the discount.
rt::Decimal loadLineAmount(const LoadGridRow& row, const config::Settings& settings);

// MCAR_TOT: the VAT groups and totals of the lines as CALC_IVA computes them for a document
// whose amounts exclude VAT and that has no withholding; ATOTKG the kilograms of every line.
// Always true.
bool MCAR_TOT(const LoadRows& rows, DocumentTotals& totals, const VatRate& rates);

// The rows of a receipt as a grid model; the model reads them and keeps the cursor.
class LoadGridModel : public rt::ListModel, public rt::CellEdit {
  public:
    explicit LoadGridModel(LoadRows& rows);

    int columnCount() const override { return kLoadColumnCount; }
    rt::ListColumn column(int c) const override;
    QString cell(int c) const override;
    bool atEnd() const override { return row_ >= rows_.size(); }
    void goTop() override { row_ = 0; }
    void goBottom() override;
    long skip(long n) override;
    Bookmark bookmark() const override { return row_; }
    bool goTo(Bookmark b) override;
    std::optional<double> position() const override;

    std::size_t row() const { return row_; }
    void setRow(std::size_t row);

    void setCellSource(const rt::CellEdit* editor) { editor_ = editor; }
    int editedColumn() const override { return editor_ ? editor_->editedColumn() : -1; }
    QString editedText() const override { return editor_ ? editor_->editedText() : QString(); }
    int editedCursor() const override { return editor_ ? editor_->editedCursor() : 0; }

  private:
    LoadRows& rows_;
    std::size_t row_ = 0;
    std::array<LineGridColumn, kLoadColumnCount> columns_;
    const rt::CellEdit* editor_ = nullptr;
};

class LoadLineEditor : public rt::CellEdit {
  public:
    enum class Step { Code, Vat, Quantity, Price, Kilograms, Litres15, AmbientDensity, Density15 };

    // rows and totals belong to the receipt and must outlive the editor.
    LoadLineEditor(LoadRows& rows, DocumentTotals& totals, LineServices services = tableServices());

    // The key handler of the grid; false for a key left to the dialog while no line is edited.
    bool MCAR_KEY(int key, const QString& text = {});

    std::shared_ptr<rt::Grid> grid() const { return grid_; }
    LoadRows& rows() { return rows_; }
    DocumentTotals& totals() { return totals_; }
    std::size_t cursor() const { return model_->row(); }
    void setCursor(std::size_t row);
    bool editing() const { return editing_; }
    Step step() const { return step_; }

    // MCAR_TOT, then the dialog's refresh.
    void recompute();
    void setRefresh(std::function<void()> refresh) { refresh_ = std::move(refresh); }
    // The lines were replaced (a stored receipt loaded): cursor on the first, no edit.
    void reset();

    int editedColumn() const override;
    QString editedText() const override;
    int editedCursor() const override;

  private:
    void startRow();
    void openCell(Step step);
    void confirmCell();
    bool confirmCode(const rt::Value& v);
    bool confirmVat(const rt::Value& v);
    bool confirmQuantity(const rt::Value& v);
    bool confirmEnergy(Step step, const rt::Value& v);
    void takeQuantities();
    void kilogramCompletion();
    void rowComplete();
    void deleteRow();
    bool unitIsKg() const;
    LoadGridRow& row() { return rows_[row_]; }

    LoadRows& rows_;
    DocumentTotals& totals_;
    LineServices services_;
    config::Settings settings_;
    std::shared_ptr<LoadGridModel> model_;
    std::shared_ptr<rt::Grid> grid_;
    std::function<void()> refresh_;

    bool editing_ = false;
    std::size_t row_ = 0;
    Step step_ = Step::Code;
    warehouse::EnergyQuantity line_;
    rt::PictureEditor cell_{QString(), rt::Value()};
};

}  // namespace sales
