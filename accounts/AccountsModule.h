#pragma once

namespace accounts {

// Registers the customer and supplier accounts at program start: the payment terms with their
// list, record dialog and lookups; the ledgers and due-date schedules with the postings that
// documents make into them, their lists, cards, open items, summaries, the start's reminder of
// what falls due and the journal.
void registerAccounts();

}  // namespace accounts
