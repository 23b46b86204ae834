#include "sales/vouchers/Vouchers.h"

namespace sales {

void registerVouchers() {
    lists::registerTableModule(voucherModule(), {});
    lists::registerTableModule(withdrawalModule(), {});
}

}  // namespace sales
