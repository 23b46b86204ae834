#include "lists/GridRows.h"

#include <algorithm>

#include "lists/Dialogs.h"
#include "lists/Specs.h"
#include "print/Rpt.h"

namespace lists {

void addGridColumn(const std::shared_ptr<rt::Grid>& grid, int c, const QString& header, int size,
                   bool right) {
    print::ColumnSpec col;
    col.title = {print::TextCb(header)};
    col.data = {
        print::ValueCb([grid, c] { return rt::Value(plainCellText(grid->model().cell(c))); })};
    col.size = std::max(1, size);
    col.align = right ? QStringLiteral("RIGHT") : QStringLiteral("LEFT");
    // A code, a date or a figure is printed whole, as wide as the widest the list holds; a
    // text (a name, a description) wraps under itself instead of being cut.
    const rt::ListColumn shown = grid->model().column(c);
    col.fit = !shown.sample.isEmpty() || shown.codeLength > 0;
    col.wrap = !col.fit;
    print::RPTADDCOLUMN(col);
}

void addGridTotalColumn(const std::shared_ptr<rt::Grid>& grid, int c, const QString& header,
                        int size, const QString& picture) {
    print::ColumnSpec col;
    col.title = {print::TextCb(header)};
    col.data = {
        print::ValueCb([grid, c] { return rt::Value(EUR(plainCellText(grid->model().cell(c)))); })};
    col.size = std::max(1, size);
    if (!picture.isEmpty()) col.pictures = {picture};
    col.total = true;
    col.fit = true;
    col.align = QStringLiteral("RIGHT");
    print::RPTADDCOLUMN(col);
}

bool printGridRows(print::TXReport* report, const std::shared_ptr<rt::Grid>& grid) {
    if (!report || !report->hasDevice()) return false;
    report->source = std::make_shared<GridRows>(grid);
    report->source->goTop();
    report->CellView();
    report->Activate();
    return true;
}

}  // namespace lists
