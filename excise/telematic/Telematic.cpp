/*
 * Makes the telematic functions callable by name from the menu: the consignee and receipt
 * functions through their own registrations, and five more here. OPEN_EDI and OPEN_EMCS take an
 * optional first argument read as an integer, which is 0 when the call has none.
 */
#include "excise/telematic/Consignees.h"
#include "excise/telematic/Handover.h"
#include "excise/telematic/HistoryWindow.h"
#include "excise/telematic/Receipts.h"
#include "excise/telematic/RegisterRun.h"
#include "runtime/Registry.h"

namespace excise {

void registerTelematic() {
    registerConsignees();
    registerReceipts();
    rt::registerFunction(QStringLiteral("TRK_ACC"),
                         [](const rt::Args&) { return rt::Value(TRK_ACC()); });
    // From the menu the signing program starts with no file to sign.
    rt::registerFunction(QStringLiteral("OPEN_FIRMA"),
                         [](const rt::Args&) { return rt::Value(OPEN_FIRMA()); });
    // DBSTO_TRACK and the two OPEN functions return an empty value to the caller.
    rt::registerFunction(QStringLiteral("DBSTO_TRACK"), [](const rt::Args&) {
        DBSTO_TRACK();
        return rt::Value();
    });
    rt::registerFunction(QStringLiteral("OPEN_EDI"), [](const rt::Args& a) {
        OPEN_EDI(a.empty() ? 0 : static_cast<int>(a[0].number().toInt()));
        return rt::Value();
    });
    rt::registerFunction(QStringLiteral("OPEN_EMCS"), [](const rt::Args& a) {
        OPEN_EMCS(a.empty() ? 0 : static_cast<int>(a[0].number().toInt()));
        return rt::Value();
    });
}

}  // namespace excise
