#pragma once

namespace sales {

// Registers the sales documents at program start: the invoice tables' creator and index
// builder, and the invoice print FAT_PRINT.
void registerSales();

}  // namespace sales
