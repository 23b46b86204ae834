#pragma once

namespace sales {

// Registers the sales documents at program start: the invoice tables' creator and index
// builder, the invoice list and dialog, the invoice print FAT_PRINT and the issue document
// MSCA_MAG of the menu, the customers' vouchers and their withdrawals.
void registerSales();

}  // namespace sales
