#include "sales/SalesModule.h"

#include "sales/invoices/Invoice.h"

namespace sales {

void registerSales() {
    registerInvoiceTables();
}

}  // namespace sales
