#pragma once

namespace accounts {

// Registers the customer and supplier accounts at program start: the payment terms with their
// list, record dialog and lookups.
void registerAccounts();

}  // namespace accounts
