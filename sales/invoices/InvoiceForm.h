#pragma once
#include <QString>
#include <functional>
#include <optional>

#include "lists/Dialogs.h"
#include "lists/RecordMode.h"
#include "runtime/Form.h"
#include "sales/invoices/Invoice.h"
#include "sales/invoices/InvoiceScreens.h"

namespace parties {
struct CustomerBlock;
}

// What every dialog that composes an invoice shares (the invoice dialog, a voucher
// withdrawal's): the fonts and field helpers, the kind selector, the payment field, the
// place of delivery, the transport fields and the DAS page, and the defaults of a new
// invoice from the settings.
namespace sales {

// The customer's copy, the address lines and the settings' defaults of a new invoice
// (invoiceAddressLines, takeInvoiceCustomer, invoiceSettingsDefaults) are declared with the
// invoice screens.

// The kind's label in the kind selector.
QString invoiceKindLabel(const QString& kind);

class InvoiceFormBuilder {
  public:
    InvoiceFormBuilder(rt::Form& form, InvoiceBuffer& b, lists::RecordMode mode)
        : form_(form), b_(b), mode_(mode) {}
    virtual ~InvoiceFormBuilder() = default;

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

    static const rt::FormFont& labelFont();
    static const rt::FormFont& fieldFont();
    static const rt::FormFont& bigLabelFont();
    static const rt::FormFont& bigFieldFont();
    static const rt::FormFont& addressFont();

  protected:
    rt::Form& form() { return form_; }
    bool editable() const { return lists::edits(mode_); }
    std::function<bool()> whenEditable() const {
        return [m = mode_] { return lists::edits(m); };
    }
    static std::function<bool()> never() {
        return [] { return false; };
    }
    void label(rt::FormParent p, const QString& text, double row, double col,
               const rt::FormFont& font = labelFont(),
               std::optional<rt::Rgb> color = rt::Rgb{0, 0, 128});
    // A field on text row `row` at column col, px wide, named by its label for the hosts;
    // dbField: the FATTURE field whose width it takes.
    int field(rt::FormParent p, const QString& name, double row, double col, int px,
              rt::Binding value, const QString& picture = {}, std::function<bool()> when = {},
              std::function<bool()> valid = {}, const char* dbField = nullptr,
              const rt::FormFont& font = fieldFont());
    void button(rt::FormParent p, const QString& caption, double row, double col,
                std::function<void()> action, std::function<bool()> when = {}, int width = 52);

    lists::RecordMode mode() const { return mode_; }

  private:
    bool pickPayment();
    bool checkMeans();
    bool byCarrier() const;
    void transportField(rt::FormParent p, const QString& text, double row, QString& value,
                        const char* prefix, const char* dbField);

    rt::Form& form_;
    InvoiceBuffer& b_;
    lists::RecordMode mode_;
    // The code fields of the carrier and haulier pickers.
    QString carrierCode_, haulierCode_;
};

}  // namespace sales
