/*
 * Describes the line grid's eleven columns and serves a document's rows to the grid control
 * through LineGridModel. lineCell formats one cell of a row, showing texts as they are and numbers
 * through the column's picture. The model is an index cursor over MOV_X: the navigation methods
 * keep row_ inside the rows, and atEnd holds when row_ is not below the row count, as with an
 * empty document. The cell-edit calls are forwarded to the editor registered with setCellSource.
 */
#include "sales/invoices/LineGrid.h"

#include <algorithm>

#include "runtime/Globals.h"
#include "runtime/Picture.h"

namespace sales {

std::array<LineGridColumn, kLineColumnCount> lineGridColumns() {
    using A = rt::CellAlign;
    return {{{QStringLiteral("Cod.Art."), QString(), 10, A::Left},
             {QStringLiteral("Descrizione"), QString(), 23.5, A::Left},
             {QStringLiteral("IVA"), QStringLiteral("@ZE 999"), 3.5, A::Right},
             {QStringLiteral("UM"), QString(), 3.1, A::Left},
             {QStringLiteral("Quantità"), rt::PZ_QTA, 8.5, A::Right},
             {QStringLiteral("Pr.Vend."), rt::PZ_COS, 7, A::Right},
             {QStringLiteral("D.Amb"), rt::PZ_DEN, 5.5, A::Right},
             {QStringLiteral("D.15"), rt::PZ_DEN, 5.5, A::Right},
             {QStringLiteral("Peso KG."), rt::PZ_QTA, 8.5, A::Right},
             {QStringLiteral("QT.LT 15"), rt::PZ_QTA, 8.5, A::Right},
             {QStringLiteral("Importo"), rt::PZ_IMP, 10, A::Right}}};
}

namespace {

QString numberCell(const rt::Decimal& value, const QString& picture) {
    // Without the start-up's pictures (a tool, a test) zero still shows blank.
    if (picture.isEmpty())
        return value.isZero() ? QString() : QString::fromStdString(value.toString());
    return rt::transform(rt::Value(value), picture);
}

}  // namespace

QString lineCell(const DocumentRow& row, int column) {
    if (column < 0 || column >= kLineColumnCount) return {};
    // The whole column array is built for each cell just to read its picture, so the current
    // pictures are always used.
    const QString picture = lineGridColumns()[static_cast<std::size_t>(column)].picture;
    switch (column) {
        case kColCode:
            return row.CODART;
        case kColDescription:
            return row.DESART;
        case kColVat:
            return rt::transform(rt::Value(row.CODIVA), picture);
        case kColUnit:
            return row.UM;
        case kColQuantity:
            return numberCell(row.QT, picture);
        case kColPrice:
            return numberCell(row.PU, picture);
        case kColAmbientDensity:
            return numberCell(row.DENSAM, picture);
        case kColDensity15:
            return numberCell(row.DENS15, picture);
        case kColKilograms:
            return numberCell(row.QTKG, picture);
        case kColLitres15:
            return numberCell(row.QTLT15, picture);
        case kColAmount:
            return numberCell(row.IMPORTO, picture);
        default:
            return {};
    }
}

// The columns are copied once here, so the model's headers and widths are those of construction
// time, while lineCell reads the pictures afresh.
LineGridModel::LineGridModel(MOV_X& rows) : rows_(rows), columns_(lineGridColumns()) {}

rt::ListColumn LineGridModel::column(int c) const {
    if (c < 0 || c >= kLineColumnCount) return {};
    const LineGridColumn& col = columns_[static_cast<std::size_t>(c)];
    return {col.header, col.width, col.align, 0, {}};
}

QString LineGridModel::cell(int c) const {
    if (atEnd()) return {};
    return lineCell(rows_[row_], c);
}

void LineGridModel::goBottom() {
    row_ = rows_.empty() ? 0 : rows_.size() - 1;
}

// The move is clamped to the rows and the number of rows actually moved is returned. For example,
// with 4 rows, row_ 2 and skip(5), the target is 3 and the result is 1. A cursor past the end
// starts from the last row.
long LineGridModel::skip(long n) {
    if (rows_.empty()) return 0;
    if (atEnd()) row_ = rows_.size() - 1;
    const long last = static_cast<long>(rows_.size()) - 1;
    const long target = std::clamp(static_cast<long>(row_) + n, 0L, last);
    const long moved = target - static_cast<long>(row_);
    row_ = static_cast<std::size_t>(target);
    return moved;
}

// An unknown bookmark puts the cursor on the last row and reports false.
bool LineGridModel::goTo(Bookmark b) {
    if (b < rows_.size()) {
        row_ = static_cast<std::size_t>(b);
        return true;
    }
    goBottom();
    return false;
}

// The position is the row index over the last index; for example, row 1 of 5 rows gives 0.25. With
// fewer than two rows, or past the end, it is 0.
std::optional<double> LineGridModel::position() const {
    if (rows_.size() < 2 || atEnd()) return 0.0;
    return static_cast<double>(row_) / static_cast<double>(rows_.size() - 1);
}

void LineGridModel::setRow(std::size_t row) {
    // For example, setRow(9) with 3 rows gives 2; with no rows the cursor is 0, which is atEnd.
    row_ = rows_.empty() ? 0 : std::min(row, rows_.size() - 1);
}

}  // namespace sales
