#pragma once

namespace accounts {

// Registers the customer and supplier accounts at program start: the payment terms with their
// list, record dialog and lookups; the ledgers and due-date schedules with the postings that
// documents make into them.
void registerAccounts();

}  // namespace accounts
