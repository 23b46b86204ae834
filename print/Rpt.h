#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "print/ReportRun.h"
#include "print/TReport.h"

namespace print {

// The twelve arguments of RPTADDCOLUMN, by name, in their order.
struct ColumnSpec {
    std::vector<TextCb> title;  // title lines; none: one empty line
    int col = 0;                // fixed left position in device units, 0 computed
    std::vector<ValueCb> data;  // data lines; none: one line giving ""
    int size = 0;               // width in characters, 0 measured
    QStringList pictures;       // one per data line
    IntCb font;                 // font index, default 1
    bool total = false;
    BoolCb totalIf;
    QString align;  // empty: "RIGHT" for a number, otherwise "LEFT"
    bool shadow = false;
    bool grid = false;
    int pen = 1;
    QString sample;     // TRColumn::cSample
    bool wrap = false;  // TRColumn::lWrap
    bool fit = false;   // TRColumn::lFit
};

// A report is declared in four calls: RPTBEGIN, RPTADDCOLUMN once per column, RPTADDGROUP
// for a group break, RPTEND; then configured through the returned object and run with
// Activate.
TXReport* RPTBEGIN(const TReport::Spec& spec);
TRColumn* RPTADDCOLUMN(const ColumnSpec& spec);
TRGroup* RPTADDGROUP(ValueCb group, TextCb header = {}, TextCb footer = {}, IntCb font = {},
                     bool eject = false);
std::unique_ptr<TXReport> RPTEND();

// The page lines of the program's own reports: "Data: " and today's date on the left of the
// header, "Pag. " and the page number in four places (or as many as asked) on the right of
// the footer.
void dateAndPageLines(TReport::Spec& spec, int pagePlaces = 4);

// A column made directly, for the report's AddColumn.
std::unique_ptr<TRColumn> makeColumn(const ColumnSpec& spec, TReport& report);

}  // namespace print
