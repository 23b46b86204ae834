#include "sales/vouchers/VoucherScreens.h"

namespace sales {

void BUO_MDL(const lists::Context&) {}
void RIE_BUO() {}
bool RIE2_BUO(int) {
    return false;
}
void BUO_NON() {}
bool BUO2_NON(int) {
    return false;
}

}  // namespace sales
