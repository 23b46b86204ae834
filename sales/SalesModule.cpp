#include "sales/SalesModule.h"

#include "sales/invoices/Invoice.h"
#include "sales/invoices/InvoiceScreens.h"
#include "sales/invoices/IssueDocument.h"
#include "sales/printing/DasPrint.h"
#include "sales/printing/InvoicePrint.h"
#include "sales/printing/LayoutEditor.h"

namespace sales {

void registerSales() {
    registerInvoiceTables();
    registerInvoiceScreens();
    registerInvoicePrint();
    registerDasPrint();
    registerLayoutEditor();
    registerIssueDocument();
}

}  // namespace sales
