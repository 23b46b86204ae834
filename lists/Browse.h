#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "lists/Context.h"
#include "lists/RowFilter.h"

// The list screen and the functions it shares with the pick lists: search, filter, list
// print and the export of the grid to a worksheet.
namespace lists {

// Opens the list screen of a table as a child window of the frame and returns at once
// (true). printColumns: grid columns (1-based) the list print prints, empty for all.
// exciseCode and protocol together make the register variant: the list shows only that
// register's rows and offers its movement and balance reports. filter: a condition that
// restricts the list (it then replaces the register's own condition).
bool XBRW_DB(const QString& table, const Columns& columns, const QString& prefix,
             const QString& titleSpec, const QString& seekSpec,
             const std::vector<int>& printColumns = {}, bool exportWanted = true,
             const QString& exciseCode = {}, const QString& protocol = {},
             const QString& altPrefix = {}, const RowFilter& filter = {});

// The window title of a list: the plural; with the record count when the list is not a
// register list and the title specification holds '/' ("Clienti - [ 1.234 Clienti ]").
QString listTitle(const QString& plural, const QString& titleSpec, const QString& protocol,
                  std::int64_t recordCount);

// The search of a list or pick list: asks for the text (prefilled with firstKey when given),
// then seeks it on the tag of the seek specification's first pair when its numeric value
// is not 0, else on the second pair's; past the last row the list shows its last row. The
// register variant asks for a sender or consignee and seeks it on tag 2. false when the
// user cancelled.
bool XBRW_SRC(const Context& context, std::optional<QChar> firstKey = std::nullopt);

// The filter dialog: a column and a value; the rows whose field equals the number or date,
// or begins with the text, stay, always within the list's base filter. true when the user
// applied it ("ATTIVA FILTRO").
bool XBRW_FILTRO(const Context& context);
// The filter XBRW_FILTRO sets for a column (0-based) and a typed value: the base filter alone
// when the value is blank or the column's field is neither number, date nor text. nullopt
// when the value is no number or date for such a field (a clear message is shown first).
std::optional<RowFilter> userFilter(const Context& context, int column, const QString& value);

// Space on a list: tag 2 unless the list is already in tag 2, then tag 1; refreshes.
void switchTag(const Context& context);

// The list print to the preview or to the printer. false when the report could not start.
bool XBRW_REPORT(const Context& context, bool preview, const std::vector<int>& printColumns);

// The list print's column widths in characters for the chosen columns: k × pixel width / W,
// cut to a whole number, less 0.5, with k 120 when S (the sum over the columns of the larger
// of the header length and the width percentage) is above 100, else 83.
struct PrintWidths {
    int scale = 83;
    std::vector<double> widths;
};
PrintWidths listPrintWidths(const Columns& columns, const std::vector<double>& pixelWidths);

// Sends the grid's columns and rows to a new worksheet file and opens it with the
// desktop's spreadsheet program. false when nothing could be written.
bool XBRW_EXPORT(const Context& context);

}  // namespace lists
