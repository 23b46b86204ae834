/*
 * Runs the registration of each part of the customer and supplier accounts in one fixed sequence,
 * from the payment terms to the year-end carry of the ledgers.
 */
#include "accounts/AccountsModule.h"

#include "accounts/Journal.h"
#include "accounts/LedgerCarry.h"
#include "accounts/LedgerPostings.h"
#include "accounts/LedgerRecompute.h"
#include "accounts/LedgerScreens.h"
#include "accounts/LedgerTables.h"
#include "accounts/LedgerTexts.h"
#include "accounts/PartyLookups.h"
#include "accounts/PaymentTerms.h"
#include "accounts/Schedules.h"

namespace accounts {

void registerAccounts() {
    registerPaymentTerms();
    registerLedgerTables();
    registerLedgerPostings();
    registerLedgerRecompute();
    registerLedgerTexts();
    registerPartyLookups();
    registerLedgerScreens();
    registerSchedules();
    registerJournal();
    registerLedgerCarry();
}

}  // namespace accounts
