#pragma once
#include <QString>

#include "lists/Context.h"
#include "runtime/Decimal.h"

// The stock check: the items with their stock in a window, and the correction that replaces
// an item's book stock with the quantity counted, through an adjustment row and a load
// posting of the difference.
namespace warehouse {

// The correction dialog's buffer: the item, its stock as last read, the quantity counted.
struct StockCheckBuffer {
    QString ACODART, ADESART, AUM;
    rt::Decimal AGIACENZA;  // the stock as the dialog shows it
    rt::Decimal ANUOVA;     // the stock counted
};

enum class StockCheckResult {
    Unchanged,  // the counted stock is the stock: nothing written, nothing said
    Posted,     // the adjustment and its posting stand
    Asked,      // another workstation moved the stock: its figure is shown, nothing written
    Refused,    // the item is missing, its lock was refused, or the posting failed
};

// RET_REG: under the item's lock, d := counted − the stock read there. d not 0: an adjustment
// row (movement "C" of d, or "S" of −d, dated today, unit blank), then the load posting "C+"
// of d, both in one save. When the stock read there differs from the one shown, the buffer
// takes it and the user is asked first: No writes nothing (Asked).
StockCheckResult RET_REG(StockCheckBuffer& b);

// RET_GIA: the dialog "Rettifica Giacenze Articolo" over the current row of the window's
// table; nothing at its end. "&RETTIFICA" runs RET_REG, refreshes the grid and closes.
bool RET_GIA(const lists::Context& context);

// VER_GIA: the access code, then the window "VERIFICA MAGAZZINO ARTICOLI" over ARTICOLI in
// description order with its one button "Rettifica Giacenza". false when nothing opened.
bool VER_GIA();

// Registers VER_GIA by name for the menu.
void registerStockCheck();

}  // namespace warehouse
