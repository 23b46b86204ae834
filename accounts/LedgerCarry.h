#pragma once
#include "data/YearClosing.h"

// What the year-end closing carries of the customer and supplier ledgers into the running year,
// read from the archive's ledgers as trimmed at the closing date.
namespace accounts {

// CMB_PAPE: one row per open document (its rows grouped by party, kind, number, letter and
// date) whose balance to the cent is not 0, with the document's total and what was collected
// or paid against it.
void CMB_PAPE(const data::ClosingRun& run);
// CMB_SALDI: one row per party whose balance to the cent is not 0, "Riporto Saldo al " date.
void CMB_SALDI(const data::ClosingRun& run);

// Registers both as closing steps.
void registerLedgerCarry();

}  // namespace accounts
