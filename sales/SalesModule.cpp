#include "sales/SalesModule.h"

#include "sales/invoices/Invoice.h"
#include "sales/printing/InvoicePrint.h"

namespace sales {

void registerSales() {
    registerInvoiceTables();
    registerInvoicePrint();
}

}  // namespace sales
