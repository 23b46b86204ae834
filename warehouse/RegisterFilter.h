#pragma once
#include <QString>
#include <memory>
#include <vector>

#include "lists/Period.h"
#include "lists/RowFilter.h"
#include "print/Rpt.h"
#include "runtime/Date.h"
#include "runtime/Form.h"
#include "runtime/ListModel.h"

// The filter of the warehouse register windows (issues, adjustments): a period and an item.
// The window lists the rows of its table that satisfy every condition that applies and names
// them in its title.
namespace warehouse {

// The period of the lists, over DATAREG, and the item.
struct RegisterPeriod : lists::RegisterPeriod {
    QString ACODART = QString(15, ' ');
    QString ADESART = QString(50, ' ');

    // The period of this month and year, no item.
    static RegisterPeriod current();
};

// The rows of the period and item, over a table with CODART and DATAREG: item code equal
// (both trimmed), month and year of DATAREG, or DATAREG between the two dates inclusive.
// dateTag: the list's tag whose key begins with DTOS(DATAREG).
lists::RowFilter registerRowFilter(const RegisterPeriod& p, int dateTag);

// title followed by " - (" code ") " description for an item, " - MESE DI " month name and
// year, or " - DAL " date " AL " date.
QString registerTitle(const QString& title, const RegisterPeriod& p);

// The fields of the group "Seleziona Articolo" from text row 7: the item code (picked through
// the item pick list, blank for every item) and its description. The index of the code field.
int itemFilterFields(rt::Form& form, RegisterPeriod& p);

// The period filter dialog of the lists with the group "Seleziona Articolo": the item code
// (picked through the item pick list) and its description. true when confirmed. prefix: the
// module whose picture the dialog shows. itemFirst: the focus starts on the item code (where
// an item must be chosen), otherwise on the period.
bool registerFilterDialog(const QString& title, const QString& icon, const QString& prefix,
                          RegisterPeriod& p, bool itemFirst = false);

// The list prints of the register windows: the window's title, "Data: " and "Pag. ", no page
// totals, one column per call (a header line per text, a data line per value), then the
// window's rows from the first; the window's row stays where it was. A column of codes, dates
// and figures (addPrintColumn) prints every value and total whole, as wide as they need; a
// column of names and descriptions (addPrintTextColumn) is size characters wide and goes on
// under itself where a text is longer.
print::TReport::Spec registerReportSpec(const QString& title, const QString& name, bool preview);
void addPrintColumn(const std::vector<QString>& headers, int size, std::vector<print::ValueCb> data,
                    const QString& picture = {}, bool total = false, bool right = false);
void addPrintTextColumn(const std::vector<QString>& headers, int size,
                        std::vector<print::ValueCb> data);
void printRegisterRows(const std::shared_ptr<rt::Grid>& grid);

}  // namespace warehouse
