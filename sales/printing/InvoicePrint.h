#pragma once
#include <QString>
#include <optional>

#include "sales/invoices/Invoice.h"

// Printing a stored invoice: the document loaded into a fresh record buffer, the job opened on
// the printer its series routes it to (or on the preview) with the configured copies, the
// page grid taken and the document drawn on the layout the settings choose.
namespace sales {

// Prints a loaded invoice. preview sends the job to the preview (always one copy); copies,
// when given, replace the configured ones. False when no printer context is obtained.
bool printInvoice(InvoiceBuffer buffer, const MOV_X& rows, bool preview,
                  std::optional<int> copies = std::nullopt);

// The invoice on which the header table named by alias is positioned. False when it cannot be
// loaded or no printer context is obtained.
bool FAT_PRINT(const QString& alias, bool preview, std::optional<int> copies = std::nullopt);

// Registers FAT_PRINT by name: (alias, preview, copies), where any non-empty preview value
// asks for the preview and an empty copies value means as configured.
void registerInvoicePrint();

}  // namespace sales
