#pragma once
#include <QString>
#include <optional>

#include "lists/Brw.h"
#include "lists/RecordMode.h"
#include "warehouse/IssuesAdjustments.h"
#include "warehouse/RegisterFilter.h"

// The adjustment register: the window SCH_RET over RETTIFI for a period and an item, its row
// dialog RET_GET and the list print RET_STA. An adjustment moves the item's load ("C") or
// issue ("S") counter and nothing else: no cost, no kilograms or litres, no register line.
namespace warehouse {

// The buffer into the row: movement, date, code, description, quantity and unit.
void RET_REPL(const QString& alias, const AdjustmentBuffer& b);

// The save of the dialog's buttons: the row written through the save protocol, then, once it
// is written, the old movement taken back (change, delete: old MOV + "-", old code and
// quantity, as read under the row's lock) and the new one posted (new, change: MOV + "+").
// A blank movement posts nothing. A row that was not written posts nothing.
bool saveAdjustment(lists::RecordMode mode, const lists::Context& context,
                    const AdjustmentBuffer& b, bool quiet = false);

// The row dialog (modes 1 to 4) over the context's work area.
bool RET_GET(lists::RecordMode mode, const lists::Context& context);

void RET_STA(const lists::BrwContext& context, bool preview);
// The search of the adjustment register: there is none.
void RET_SRC(const lists::BrwContext& context, std::optional<QChar> key);

// The filter dialog "Scheda Rettifiche", then the window.
void SCH_RET();
bool openAdjustmentRegister(const RegisterPeriod& period);

// "CARICO", "SCARICO" or blank for a movement.
QString adjustmentKind(const QString& mov);

void registerAdjustmentRegister();

}  // namespace warehouse
