/*
 * Registers the invoice list prefix with its edit, print, search and browse functions.
 */
#include "sales/invoices/DocumentList.h"
#include "sales/invoices/InvoiceScreens.h"

namespace sales {

void registerInvoiceScreens() {
    registerDocumentScreens({kInvoiceListPrefix, FAT_GET, FAT_STA, FAT_SRC, FAT_BRW});
}

}  // namespace sales
