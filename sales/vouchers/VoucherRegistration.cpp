/*
 * Connects the voucher code to the runtime. The recomputation is registered first. Then the
 * voucher and withdrawal tables become list modules with their record dialogs and browse lists.
 * The bar and summary actions become named functions, along with the printed register's lookup.
 * The assignment form is registered as a context function.
 */
#include "lists/Modules.h"
#include "runtime/Registry.h"
#include "sales/vouchers/VoucherRecompute.h"
#include "sales/vouchers/VoucherScreens.h"
#include "sales/vouchers/Vouchers.h"
#include "sales/vouchers/Withdrawals.h"

namespace sales {

namespace {

// Runs an action that takes no arguments and answers true, so each void screen can be registered
// as a function that returns a value.
rt::Value voucherAction(void (*action)()) {
    action();
    return rt::Value(true);
}

}  // namespace

void registerVouchers() {
    registerVoucherRecompute();
    lists::registerTableModule(voucherModule(),
                               {.get = BUO_GET, .browse = [](const rt::Args&) { BUO_BRW(); }});
    lists::registerTableModule(withdrawalModule(),
                               {.get = MBUO_GET, .browse = [](const rt::Args&) { MBUO_BRW(); }});
    rt::registerFunction(QStringLiteral("MBUO_SCA"),
                         [](const rt::Args&) { return voucherAction(MBUO_SCA); });
    rt::registerFunction(QStringLiteral("SCH_BUO"),
                         [](const rt::Args&) { return voucherAction(SCH_BUO); });
    rt::registerFunction(QStringLiteral("RIE_BUO"),
                         [](const rt::Args&) { return voucherAction(RIE_BUO); });
    rt::registerFunction(QStringLiteral("BUO_NON"),
                         [](const rt::Args&) { return voucherAction(BUO_NON); });
    // The printed register: the withdrawal invoiced with an unload's document.
    rt::registerFunction(QStringLiteral("BSRC_DATI"), [](const rt::Args& a) {
        // Fewer than four arguments yield 0 before a[3] is ever read. Otherwise the arguments are
        // passed on as integer, integer, text and date.
        if (a.size() < 4) return rt::Value(0);
        return BSRC_DATI(static_cast<int>(a[0].number().toInt()),
                         static_cast<int>(a[1].number().toInt()), a[2].text(), a[3].date());
    });
    lists::registerContextFunction(QStringLiteral("BUO_MDL"), BUO_MDL);
}

}  // namespace sales
