#include "accounts/AccountsModule.h"

#include "accounts/LedgerPostings.h"
#include "accounts/LedgerTables.h"
#include "accounts/PaymentTerms.h"

namespace accounts {

void registerAccounts() {
    registerPaymentTerms();
    registerLedgerTables();
    registerLedgerPostings();
}

}  // namespace accounts
