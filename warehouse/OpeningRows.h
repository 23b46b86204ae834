#pragma once
#include <QString>
#include <optional>

#include "lists/Brw.h"
#include "lists/RecordMode.h"
#include "runtime/Form.h"
#include "warehouse/OpeningStock.h"

// The opening-stock window SCH_RIM over RIMANENZ, where the opening stock of the year is
// entered row by row: its row dialog RIM_GET, the save RIM_REG with its postings, the list
// print RIM_STA and the search RIM_SRC.
namespace warehouse {

// amount := quantity × price rounded to 2 decimals. Always true.
bool TOT_RMIMB(const rt::Binding& quantity, const rt::Binding& price, const rt::Binding& amount);

// The buffer into the row: every field of the table.
void RIM_REPL(rt::WorkArea& row, const OpeningStockBuffer& b, bool appended);
void RIM_REPL(const QString& alias, const OpeningStockBuffer& b);

// The save of an opening-stock row: a new row's IDREG drawn under the table's numbering lock
// (the window keeps its order), the row written through the save protocol, then, once it is
// written, "I-" with the row as read under its lock (change, delete) and "I+" with the buffer
// (new, change), each rebuilding the book-stock lines of the registers. A row that was not
// written posts nothing; a posting refused puts the row back. quiet: no confirmation.
bool RIM_REG(lists::RecordMode mode, const lists::Context& context, OpeningStockBuffer& b,
             bool quiet = false);

// The row dialog (modes 1 to 4) over the context's work area; modes 2 to 4 at the end of the
// table open nothing. silent: no dialog, the current row posted again as a change.
bool RIM_GET(lists::RecordMode mode, const lists::Context& context, bool silent = false);

// The list print of every opening-stock row in code order, with totals.
void RIM_STA(const lists::BrwContext& context, bool preview);
// The search: the entry, in capitals, sought as text on the code tag.
void RIM_SRC(const lists::BrwContext& context, std::optional<QChar> key);

// The window "RIMANENZE INIZIALI".
void SCH_RIM();

// Registers the dialog under "RIM_", the print, the search, SCH_RIM and RIM_GET by name.
void registerOpeningRows();

}  // namespace warehouse
