/*
 * Prints a list's grid as a report. XBRW_REPORT picks the columns, listPrintWidths turns their
 * widths into report widths and titleLines gives the two title lines. Each chosen column is
 * declared between RPTBEGIN and RPTEND, then printGridRows walks the grid's rows. Walking the rows
 * moves the grid's current row, so afterwards the grid is put back on its first row and refreshed.
 */
#include <QFileInfo>
#include <cmath>

#include "config/Settings.h"
#include "lists/Browse.h"
#include "lists/GridRows.h"
#include "lists/TableModel.h"
#include "print/Rpt.h"
#include "runtime/Text.h"

namespace lists {

namespace {

std::vector<print::TextCb> titleLines(const QString& windowTitle) {
    // With settings present, the first line joins the trimmed C_RAG1 and C_RAG2 texts with a space
    // and the window title comes second; without settings, the title comes first over an empty
    // line.
    if (config::configExists()) {
        config::Settings s = config::Settings::read(
            {{QStringLiteral("C_RAG1"), QString()}, {QStringLiteral("C_RAG2"), QString()}});
        QString company = rt::alltrim(s.text(QStringLiteral("C_RAG1"))) + QLatin1Char(' ') +
                          rt::alltrim(s.text(QStringLiteral("C_RAG2")));
        return {print::TextCb(company), print::TextCb(windowTitle)};
    }
    return {print::TextCb(windowTitle), print::TextCb(QString())};
}

}  // namespace

// Each column gets its share of scale characters by its part of the total pixel width, less half a
// character. With s of 50 (scale 83) and pixels 100 and 300: floor(20.75) − 0.5 = 19.5 and
// floor(62.25) − 0.5 = 61.5. A column past the pixel list gets 0, and so does every column when
// the widths add up to zero.
PrintWidths listPrintWidths(const Columns& columns, const std::vector<double>& pixelWidths) {
    PrintWidths out;
    double s = 0;
    for (const XBRW_COLDEF& c : columns) s += std::max<double>(c.header.size(), c.width);
    out.scale = s > 100 ? 120 : 83;
    // Without a window to measure, the columns' percentages stand for their pixel widths:
    // the ratios are the same.
    std::vector<double> widths = pixelWidths;
    double w = 0;
    for (double p : widths) w += p;
    if (w <= 0) {
        widths.clear();
        for (const XBRW_COLDEF& c : columns) widths.push_back(c.width);
        for (double p : widths) w += p;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        double px = i < widths.size() ? widths[i] : 0;
        out.widths.push_back(w > 0 ? std::floor(out.scale * px / w) - 0.5 : 0);
    }
    return out;
}

bool XBRW_REPORT(const Context& context, bool preview, const std::vector<int>& printColumns) {
    if (!context->grid) return false;
    std::shared_ptr<rt::Grid> grid = context->grid;
    QString title;
    if (auto window = context->window.lock()) title = window->windowTitle();

    std::vector<int> chosen;  // 0-based grid columns
    // Numbers are 1-based; out-of-range ones are dropped, a number given twice prints its column
    // twice, and an empty result means every column.
    for (int n : printColumns)
        if (n >= 1 && n <= static_cast<int>(context->columns.size())) chosen.push_back(n - 1);
    if (chosen.empty())
        for (int c = 0; c < static_cast<int>(context->columns.size()); ++c) chosen.push_back(c);
    Columns defs;
    std::vector<double> pixels;
    for (int c : chosen) {
        defs.push_back(context->columns[static_cast<std::size_t>(c)]);
        pixels.push_back(std::round(XBRW_COL(defs.back().width)));
    }
    const PrintWidths widths = listPrintWidths(defs, pixels);

    print::TReport::Spec spec;
    spec.title = titleLines(title);
    print::dateAndPageLines(spec);
    spec.toPrinter = !preview;
    spec.preview = preview;
    spec.name = title;
    print::RPTBEGIN(spec);
    // Report columns are whole characters wide: the half character is dropped.
    for (std::size_t i = 0; i < chosen.size(); ++i)
        addGridColumn(grid, chosen[i], defs[i].header, static_cast<int>(widths.widths[i]),
                      defs[i].right);
    std::unique_ptr<print::TXReport> report = print::RPTEND();
    if (!printGridRows(report.get(), grid)) return false;
    grid->goTop();
    grid->refresh();
    return true;
}

}  // namespace lists
