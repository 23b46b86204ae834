#pragma once
#include <QString>

#include "lists/Brw.h"
#include "lists/RecordMode.h"
#include "runtime/Form.h"
#include "warehouse/IssuesAdjustments.h"
#include "warehouse/RegisterFilter.h"

namespace rt {
class WorkArea;
}

// The issue register: the window SCH_SCA over SCARICO for a period and an item, its row dialog
// MSCA_GET, the save MSCA_REG with its postings, and the list print MSCA_STA.
namespace warehouse {

// The document reference of an issue row: the number (9 places) and "/" letter when there is
// one, trimmed, then three blanks and the document date; empty for number 0.
QString MSCA_INF(const rt::WorkArea& row);
QString MSCA_INF(const QString& alias);

// The buffer into the row: every field but the VAT code, which the row dialog does not carry
// (a new row keeps 0, a changed row its own).
void MSCA_REPL(rt::WorkArea& row, const IssueBuffer& b, bool appended);
void MSCA_REPL(const QString& alias, const IssueBuffer& b);

// amount := quantity × price rounded to 2 decimals. Always true.
bool TOT_SCIMB(const rt::Binding& quantity, const rt::Binding& price, const rt::Binding& amount);

// The save of an issue row from the row dialog: a new row's IDREG drawn under the table's
// numbering lock, the row written through the save protocol, then, once it is written, "S-"
// with the values read under the lock (change, delete) and "S+" with the buffer (new,
// change; document type "FAT" for a row of an invoice, else "DOC"; the item's own unload
// causal). A row that was not written posts nothing. quiet: no confirmation. An item on an
// excise register without a document date is refused with a message unless quiet.
bool MSCA_REG(lists::RecordMode mode, const lists::Context& context, IssueBuffer& b,
              bool quiet = false);

// The row dialog (modes 1 to 4) over the context's work area. silent: no dialog, the current
// row posted again as a change (the regeneration of the stock).
bool MSCA_GET(lists::RecordMode mode, const lists::Context& context, bool silent = false);

// The list print of the window's rows, with totals of quantity, amount, kilograms and litres.
void MSCA_STA(const lists::BrwContext& context, bool preview);
// The search of the issue register: there is none.
void MSCA_SRC(const lists::BrwContext& context, std::optional<QChar> key);

// The issue register window: its filter dialog "Scheda Scarico", then the window.
void SCH_SCA();
// The window for a period and item chosen already.
bool openIssueRegister(const RegisterPeriod& period);

// Registers the dialog under "MSCA_", the print, SCH_SCA and MSCA_GET by name.
void registerIssueRegister();

}  // namespace warehouse
