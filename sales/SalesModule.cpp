#include "sales/SalesModule.h"

#include "sales/invoices/Invoice.h"
#include "sales/invoices/InvoiceScreens.h"
#include "sales/invoices/IssueDocument.h"
#include "sales/printing/DasPrint.h"
#include "sales/printing/InvoicePrint.h"
#include "sales/printing/LayoutEditor.h"
<<<<<<< HEAD
#include "sales/vouchers/Vouchers.h"
=======
#include "sales/transfers/Transfer.h"
#include "sales/transfers/TransferScreens.h"
>>>>>>> main

namespace sales {

void registerSales() {
    registerInvoiceTables();
    registerInvoiceScreens();
    registerInvoicePrint();
    registerDasPrint();
    registerLayoutEditor();
    registerIssueDocument();
<<<<<<< HEAD
    registerVouchers();
=======
    // DAS transfers: tables, loader of the DAS print, list and dialog.
    registerTransferTables();
    registerTransferScreens();
>>>>>>> main
}

}  // namespace sales
