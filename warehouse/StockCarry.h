#pragma once
#include "data/YearClosing.h"

// What the year-end closing carries of the warehouse into the running year: the stock of every
// item at the closing date, as the opening stock of the new year and its registers' book stock.
namespace warehouse {

// CMB_MAGA: recomputes the archive's counters, carries every item whose stock is not 0 into the
// running RIMANENZ (densities from its last unload up to the date, 0 without one) and posts it
// as opening stock, its registers' book-stock lines dated the day after the closing; then
// recomputes the running counters. The final message hears of the registers whose stock no
// carried item feeds and of the rows of items no longer in the item table.
void CMB_MAGA(const data::ClosingRun& run);

// Registers CMB_MAGA as a closing step.
void registerStockCarry();

}  // namespace warehouse
