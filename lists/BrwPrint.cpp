/*
 * Prints a browse grid or a module's list through the print package. Each print fills a
 * TReport::Spec with its title and date and page lines, opens it with RPTBEGIN, adds its columns,
 * takes the report from RPTEND and hands it with the grid to printGridRows, which prints the rows.
 * BRW_REPORT measures the browse's column sizes in letters of its font and right-aligns each
 * column whose first row holds a number. printGridColumns and printFieldColumns take fixed column
 * lists, read either from the grid's cells or from fields of a work area. The columns are added
 * between RPTBEGIN and RPTEND.
 */
#include <QRegularExpression>
#include <cmath>

#include "lists/Brw.h"
#include "lists/GridRows.h"
#include "lists/Specs.h"
#include "lists/TableModel.h"
#include "print/Rpt.h"
#include "runtime/Canvas.h"
#include "runtime/WorkArea.h"

namespace lists {

namespace {

// A column the browse has no size for counts this many pixels.
constexpr double kDefaultSize = 80;
// The characters the default print spreads its columns over when they are narrower.
constexpr int kLineCharacters = 74;

// The width of "B" in the browse's font, in pixels: the letter the print measures with.
double letterWidth(int fontPixels) {
    rt::Font font;
    font.face = QStringLiteral("Arial");
    // The height is passed negated and is never below 1 pixel. The width returned is at least 1,
    // so brwPrintWidths always divides by a positive letter width.
    font.height = -std::max(1, fontPixels);
    return std::max(1, rt::approxTextWidth(QStringLiteral("B"), font));
}

}  // namespace

// True for a plain decimal with optional blanks around it and one sign: " -12.5 ", ".5" and "7."
// match, while "1e3", "1.234,56" and an empty text do not.
bool isNumberLiteral(const QString& text) {
    static const QRegularExpression literal(
        QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)\\s*$"));
    return literal.match(text).hasMatch();
}

std::vector<int> brwPrintWidths(const std::vector<double>& sizes, double c) {
    // A letter width of zero or less is taken as 1 pixel, so the sizes are then counted as
    // characters directly.
    if (c <= 0) c = 1;
    std::vector<double> px;
    for (double s : sizes) px.push_back(s > 0 ? s : kDefaultSize);
    long total = 0;
    for (double s : px) total += static_cast<long>(std::floor(s / c));
    const double f = total > 0 && total < kLineCharacters ? double(kLineCharacters) / total : 1.0;
    std::vector<int> out;
    // A hair above the exact product, so that 10 × 74 / 30 is not taken for 24.66 - ε.
    for (double s : px) out.push_back(static_cast<int>(std::floor(s / c * f + 1e-9)));
    return out;
}

// Prints the browse's columns as laid out on screen. Returns false when there is no context or
// grid, or when printGridRows fails. The title is the given one or, when that is empty, the
// window's title.
bool BRW_REPORT(const BrwContext& context, bool preview, const QString& title,
                const QString& firstTitleLine) {
    if (!context || !context->grid) return false;
    std::shared_ptr<rt::Grid> grid = context->grid;
    QString name = title;
    if (name.isEmpty())
        if (auto window = context->window.lock()) name = window->windowTitle();

    print::TReport::Spec spec;
    // Four title lines: firstTitleLine (a single blank when empty), an empty line, the title, and
    // another empty line.
    spec.title = {print::TextCb(firstTitleLine.isEmpty() ? QStringLiteral(" ") : firstTitleLine),
                  print::TextCb(QString()), print::TextCb(name), print::TextCb(QString())};
    print::dateAndPageLines(spec, 3);
    spec.toPrinter = !preview;
    spec.preview = preview;
    spec.name = name;

    rt::ListModel& model = grid->model();
    std::vector<double> sizes;
    // Each column definition's width goes through XBRW_COL and is rounded before brwPrintWidths
    // reads it as pixels.
    for (const XBRW_COLDEF& c : context->columns) sizes.push_back(std::round(XBRW_COL(c.width)));
    const std::vector<int> widths = brwPrintWidths(sizes, letterWidth(context->fontPixels));
    // A column whose first cell is a number is right-aligned.
    std::vector<bool> right;
    // goTop moves the model to read the first row, so the current row is kept in a bookmark and
    // restored right after the alignment check.
    const rt::ListModel::Bookmark at = model.bookmark();
    model.goTop();
    for (int c = 0; c < model.columnCount(); ++c)
        right.push_back(isNumberLiteral(plainCellText(model.cell(c))));
    model.goTo(at);

    print::RPTBEGIN(spec);
    // Only as many columns print as both the model and the column definitions have. Widths come
    // from context->columns, while headers and cells come from the model, matched by position.
    for (int c = 0; c < model.columnCount() && c < static_cast<int>(widths.size()); ++c) {
        const QString header = model.column(c).header;
        addGridColumn(grid, c, header.isEmpty() ? QStringLiteral("  ") : header,
                      widths[static_cast<std::size_t>(c)], right[static_cast<std::size_t>(c)]);
    }
    std::unique_ptr<print::TXReport> report = print::RPTEND();
    if (!printGridRows(report.get(), grid)) return false;
    // After printing, the grid goes to its first row rather than back to the row it was on.
    grid->goTop();
    grid->refresh();
    return true;
}

namespace {

// A module's fixed-column list print: the title lines of the window's title, "Data: " and
// "Pag. " in three places, the columns addColumns adds, the rows from the first, no page
// totals; the window's row stays where it was.
void printListColumns(const BrwContext& context, bool preview,
                      const std::function<std::vector<print::TextCb>(const QString&)>& titleLines,
                      const std::function<void(const std::shared_ptr<rt::Grid>&)>& addColumns) {
    if (!context || !context->grid) return;
    std::shared_ptr<rt::Grid> grid = context->grid;
    QString title;
    if (auto window = context->window.lock()) title = window->windowTitle();

    print::TReport::Spec spec;
    // Without a titleLines callback, the window's title is the single title line.
    spec.title = titleLines ? titleLines(title) : std::vector<print::TextCb>{print::TextCb(title)};
    print::dateAndPageLines(spec, 3);
    spec.toPrinter = !preview;
    spec.preview = preview;
    spec.name = title;
    print::RPTBEGIN(spec);
    addColumns(grid);
    std::unique_ptr<print::TXReport> report = print::RPTEND();
    if (!report) return;
    report->lPageTotal = false;
    // The bookmark is taken just before the rows print, and the row is restored only when
    // printGridRows succeeds.
    const rt::ListModel::Bookmark at = grid->model().bookmark();
    if (!printGridRows(report.get(), grid)) return;
    grid->model().goTo(at);
    grid->refresh();
}

}  // namespace

// A column's position in columns is its grid column index. A total column prints with its picture,
// and any other column with its right-alignment flag.
void printGridColumns(const BrwContext& context, bool preview,
                      const std::vector<GridPrintColumn>& columns,
                      const std::function<std::vector<print::TextCb>(const QString&)>& titleLines) {
    printListColumns(context, preview, titleLines,
                     [&columns](const std::shared_ptr<rt::Grid>& grid) {
                         for (std::size_t c = 0; c < columns.size(); ++c) {
                             if (columns[c].total)
                                 addGridTotalColumn(grid, static_cast<int>(c), columns[c].header,
                                                    columns[c].size, columns[c].picture);
                             else
                                 addGridColumn(grid, static_cast<int>(c), columns[c].header,
                                               columns[c].size, columns[c].right);
                         }
                     });
}

void printFieldColumns(const BrwContext& context, bool preview,
                       const std::vector<FieldPrintColumn>& columns) {
    const QString alias = context ? context->alias : QString();
    // These columns read the work area named by the context's alias at print time, not the grid's
    // cells. The alias is captured by value so the value callbacks keep it after this call.
    printListColumns(context, preview, {}, [&columns, alias](const std::shared_ptr<rt::Grid>&) {
        for (const FieldPrintColumn& c : columns) {
            print::ColumnSpec col;
            col.title = {print::TextCb(c.header)};
            col.data = {print::ValueCb([alias, name = c.field, f = c.value] {
                // At end of file, or when no work area has that alias, the cell gets an empty
                // Value. c.value, when set, transforms whatever was read.
                const rt::WorkArea* a = rt::area(alias);
                const rt::Value v = a && !a->eof() ? a->get(name) : rt::Value();
                return f ? f(v) : v;
            })};
            col.size = c.size;
            if (!c.picture.isEmpty()) col.pictures = {c.picture};
            col.total = c.total;
            col.align = c.right ? QStringLiteral("RIGHT") : QStringLiteral("LEFT");
            // A figure, a date or a code is printed whole; a longer text wraps.
            const char type = fieldType(alias, c.field);
            // fit is set for totals, for types N, F, D and L, and for fields that cellCodeLength
            // counts as a code. Every other column wraps instead.
            col.fit = c.total || type == 'N' || type == 'F' || type == 'D' || type == 'L' ||
                      cellCodeLength(type, fieldLength(alias, c.field)) > 0;
            col.wrap = !col.fit;
            print::RPTADDCOLUMN(col);
        }
    });
}

}  // namespace lists
