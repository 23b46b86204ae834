#include "accounts/AccountsModule.h"

#include "accounts/PaymentTerms.h"

namespace accounts {

void registerAccounts() {
    registerPaymentTerms();
}

}  // namespace accounts
