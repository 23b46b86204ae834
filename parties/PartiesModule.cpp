#include "parties/PartiesModule.h"

#include "parties/Customers.h"
#include "parties/FiscalChecks.h"
#include "parties/Items.h"
#include "parties/Municipalities.h"
#include "parties/PartyPickers.h"
#include "runtime/Registry.h"

namespace parties {

void registerParties() {
    registerMunicipalities();
    registerSuppliersAndCustomers();
    registerItems();
    registerPartyPickers();
    // (field): true when the code is accepted as right or confirmed by the user.
    rt::registerFunction(QStringLiteral("CF_CHK"), [](const rt::Args& a) {
        return rt::Value(CF_CHK(a.empty() ? QString() : a[0].text()));
    });
    rt::registerFunction(QStringLiteral("PIVA_CHK"), [](const rt::Args& a) {
        return rt::Value(PIVA_CHK(a.empty() ? QString() : a[0].text()));
    });
}

}  // namespace parties
