#pragma once
#include <QString>
#include <optional>

#include "lists/Brw.h"
#include "lists/RecordMode.h"
#include "runtime/Form.h"
#include "warehouse/OpeningStock.h"
#include "warehouse/RegisterFilter.h"

// The load register: the window SCH2_CAR over CARICO for a period, an item and a supplier
// (its filter dialog SCH_CAR), the row dialog MCAR_GET, the save MCAR_REG with its postings
// and the list print MCAR_STA. A row edit changes neither the other rows of its receipt nor
// the supplier ledger.
namespace warehouse {

// The load register's filter: the period and item of the warehouse registers and a supplier.
struct LoadPeriod : RegisterPeriod {
    int ACODFOR = 0;  // 0: every supplier
    QString ASRCFOR = QString(6, ' ');
    QString ADESFOR = QString(50, ' ');

    static LoadPeriod current();
};
// The rows of the period and item and, when one is chosen, of the supplier (CODFOR equal).
lists::RowFilter loadRowFilter(const LoadPeriod& p);
// "SCHEDA CARICO", " - (" code ") " name for a supplier, then as registerTitle.
QString loadRegisterTitle(const LoadPeriod& p);

// amount := quantity × (price − price × discount ÷ 100) rounded to 2 decimals. Always true.
bool TOT_CRIMB(const rt::Binding& quantity, const rt::Binding& price, const rt::Binding& discount,
               const rt::Binding& amount);

// The buffer into the row: every field of the table, the discount included.
void MCAR_REPL(rt::WorkArea& row, const LoadBuffer& b, bool appended);
void MCAR_REPL(const QString& alias, const LoadBuffer& b);

// The save of a load row: a new row's IDREG drawn under the table's numbering lock, the row
// written through the save protocol, then, once it is written, "C-" with the row as read under
// its lock (change, delete) and "C+" with the buffer (new, change): net cost, the registration
// date as last load date, and the register line dated and referenced by the row's own
// registration date, document and supplier. A row that was not written posts nothing.
bool MCAR_REG(lists::RecordMode mode, const lists::Context& context, LoadBuffer& b,
              bool quiet = false);

// The row dialog (modes 1 to 4); silent: no dialog, the current row posted again as a change.
bool MCAR_GET(lists::RecordMode mode, const lists::Context& context, bool silent = false);

// The list print of the window's rows, with totals of quantity, amount, kilograms and litres.
void MCAR_STA(const lists::BrwContext& context, bool preview);
// The search of the load register: there is none.
void MCAR_SRC(const lists::BrwContext& context, std::optional<QChar> key);

// The filter dialog "Scheda Carico", then the window.
void SCH_CAR();
// The window for a period, item and supplier chosen already.
bool SCH2_CAR(const LoadPeriod& period);

// Registers the dialog under "MCAR_", the print, SCH_CAR and MCAR_GET by name.
void registerLoadRegister();

}  // namespace warehouse
