#pragma once

#include "data/TableAccess.h"

// The document rows of the customer ledger rebuilt from the invoices and credit notes.
namespace accounts {

// VER_CONT: every ledger row "X" replaced by one row per invoice (FATTURE) and per credit note
// (NOTACRE), written as the document postings write them; the due dates are left as they are.
// Every document save is held off for the run. A row "X" that stays locked is kept and its
// document gets no second row; the progress then hears of "Partitario Clienti" and the answer
// is false, as when the run could not start (nothing changed).
bool VER_CONT(const data::Progress& progress = {});

void registerLedgerRecompute();

}  // namespace accounts
