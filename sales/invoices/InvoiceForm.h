#pragma once
#include <QString>
#include <functional>
#include <optional>

#include "lists/Dialogs.h"
#include "lists/RecordMode.h"
#include "runtime/Form.h"
#include "sales/invoices/DocumentForm.h"
#include "sales/invoices/Invoice.h"
#include "sales/invoices/InvoiceScreens.h"

namespace parties {
struct CustomerBlock;
}

// What every dialog that composes an invoice shares (the invoice dialog, a voucher
// withdrawal's, a transfer's) over what all document dialogs share: the kind selector, the
// payment field, the place of delivery, the transport fields and the DAS page, and the
// defaults of a new invoice from the settings.
namespace sales {

// The customer's copy, the address lines and the settings' defaults of a new invoice
// (invoiceAddressLines, takeInvoiceCustomer, invoiceSettingsDefaults) are declared with the
// invoice screens.

// The kind's label in the kind selector.
QString invoiceKindLabel(const QString& kind);

class InvoiceFormBuilder : public DocumentFormBuilder {
  public:
    // module: the header table whose entry lengths the fields take (the invoices', or a table
    // declared with the same fields).
    InvoiceFormBuilder(rt::Form& form, InvoiceBuffer& b, lists::RecordMode mode,
                       const lists::TableModule<InvoiceBuffer>& module = invoiceModule())
        : DocumentFormBuilder(form, mode,
                              [&module](const char* name) { return module.length(name); }),
          b_(b) {}

    // "TIPO FATTURA": a combo of the two kinds that sets ATIPOFAT.
    void kindCombo(rt::FormParent p, double row, double col);
    // "Modalità di Pagamento": the payment code (PAG_SEL) and its description.
    void paymentField(rt::FormParent p, double row, double labelCol, double fieldCol);
    // "Luogo di Destinazione" and its three lines.
    void destinationLines(rt::FormParent p, double row);
    // Causal, aspect and port with their "..." lists, transport date, means and carrier, from
    // row on.
    void transportFields(rt::FormParent p, double row);
    // The DAS page: haulier with its picker, signer's firm and name, DAS number, N.C. code.
    void dasFields(rt::FormParent p);

  private:
    bool checkMeans();
    bool byCarrier() const;
    void transportField(rt::FormParent p, const QString& text, double row, QString& value,
                        const char* prefix, const char* dbField);

    InvoiceBuffer& b_;
    // The code fields of the carrier and haulier pickers.
    QString carrierCode_, haulierCode_;
};

}  // namespace sales
