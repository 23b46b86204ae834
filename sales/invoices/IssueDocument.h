#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "parties/Customers.h"
#include "runtime/Form.h"
#include "sales/invoices/Invoice.h"
#include "warehouse/IssuesAdjustments.h"

// The issue document "SCARICO MAGAZZINO": goods handed to a customer without an invoice,
// entered on the line grid of the sales documents and saved as warehouse issue rows.
namespace sales {

// The open issue document: the invoice's variables (number, letter, date, totals), the
// customer and the lines.
struct IssueDocument {
    InvoiceBuffer b;
    parties::CustomerBlock customer;
    MOV_X rows;
    int NOK = 1;  // 1 until saved, 2 after
};

// The save of the document's lines; BAN_REG of the warehouse.
using IssueSave =
    std::function<bool(const IssueDocument& doc, std::vector<warehouse::PostingRow>& lines)>;

// The dialog over an open document, saved through save. The form keeps what it needs.
std::unique_ptr<rt::Form> issueDocumentForm(IssueDocument& doc, IssueSave save);

// The issue document from the menu: the rights, the customer picked first, the dialog.
void MSCA_MAG();

// Registers MSCA_MAG by name.
void registerIssueDocument();

}  // namespace sales
