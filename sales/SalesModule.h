#pragma once

namespace sales {

// Registers the sales documents at program start: the invoice tables' creator and index
// builder.
void registerSales();

}  // namespace sales
