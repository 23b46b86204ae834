/*
 * Registers every part of the sales module at program start by calling each part's own
 * registration function in turn: invoices with their prints, layout editor and documents, then
 * credit notes, vouchers, DAS transfers, the team export and the sales summaries.
 */
#include "sales/SalesModule.h"

#include "sales/export/TeamExport.h"
#include "sales/invoices/Invoice.h"
#include "sales/invoices/InvoiceScreens.h"
#include "sales/invoices/IssueDocument.h"
#include "sales/invoices/LoadDocument.h"
#include "sales/notes/CreditNote.h"
#include "sales/notes/CreditNoteScreens.h"
#include "sales/printing/CreditNotePrint.h"
#include "sales/printing/DasPrint.h"
#include "sales/printing/InvoicePrint.h"
#include "sales/printing/LayoutEditor.h"
#include "sales/summaries/SalesSummaries.h"
#include "sales/vouchers/Vouchers.h"
#include "sales/transfers/Transfer.h"
#include "sales/transfers/TransferScreens.h"

namespace sales {

void registerSales() {
    registerInvoiceTables();
    registerInvoiceScreens();
    registerInvoicePrint();
    registerDasPrint();
    registerLayoutEditor();
    registerIssueDocument();
    registerLoadDocument();
    // Credit notes.
    registerCreditNoteTables();
    registerCreditNoteScreens();
    registerCreditNotePrint();
    registerVouchers();
    // DAS transfers: tables, loader of the DAS print, list and dialog.
    registerTransferTables();
    registerTransferScreens();
    // Makes EXP_TEAM callable by name; it answers false when the operator is not allowed, true
    // otherwise, even when the dialog is left.
    registerTeamExport();
    registerSalesSummaries();
}

}  // namespace sales
