#pragma once
#include <QString>
#include <optional>

#include "lists/Brw.h"
#include "lists/Modules.h"
#include "sales/invoices/Invoice.h"

namespace config {
class Settings;
}
namespace parties {
struct CustomerBlock;
}

// The screens of the invoices: the list window with its optional series chooser, list print,
// search and print buttons, and the invoice dialog in which an invoice is composed, changed,
// deleted or viewed.
namespace sales {

// The list's labels: the dialogs' titles and the record buttons speak of one invoice, the
// search and the list print of the invoices.
inline const QString kInvoiceSingular = QStringLiteral("Fattura");
inline const QString kInvoicePlural = QStringLiteral("Fatture");
inline const QString kInvoiceListPrefix = QStringLiteral("FAT_");

// The menu's "Scheda Fatture": with C_ELEFAT on, the series chooser first; otherwise the list
// of every invoice. Always true.
bool FAT_BRW();
// The list window. With a code other than empty or -999 only the invoices whose trimmed
// letter equals the trimmed letter given, and the title names the series.
void FAT2_BRW(const rt::Value& code = {}, const QString& description = {},
              const QString& letter = {});
// The entries of the series chooser: "TUTTE LE FATTURE" (code -999), then every invoice
// series in description order.
struct SeriesChoice {
    rt::Value code;
    QString description;
    QString letter;
};
std::vector<SeriesChoice> invoiceSeriesChoices();
// The list window's title: "SCHEDA FATTURE", or with a series "SCHEDA FATTURE - " and its
// trimmed description.
QString invoiceListTitle(const rt::Value& code, const QString& description);

// The list print, the search, and the prints of the current invoice and of its DAS.
void FAT_STA(const lists::BrwContext& context, bool preview);
void FAT_SRC(const lists::BrwContext& context, std::optional<QChar> key);
// The search's seek on the list's table once the text is known: a number other than 0 on
// tag 2, anything else upper-cased on tag 4; past the last key the last row.
void invoiceSeek(const QString& alias, const QString& text);
// preview: empty asks "Stampare Fattura ?" first; the list's buttons pass true.
void FAT_GUI(const lists::BrwContext& context, std::optional<bool> preview);
void DAS_GUI(const lists::BrwContext& context, std::optional<bool> preview);

// The invoice dialog, modes 1 to 4. false when a new invoice gets no customer or a stored one
// cannot be loaded.
bool FAT_GET(const lists::GetRequest& request);

// ---- a new document in the invoice's shape (an invoice, a DAS transfer) ----------------

// The chosen customer's fields into the document: name, address, VAT number and tax code,
// phones, place of delivery, payment terms; then the address block.
void takeInvoiceCustomer(InvoiceBuffer& b, const parties::CustomerBlock& c);
// The transport and DAS data of a new document from the settings.
void invoiceSettingsDefaults(InvoiceBuffer& b);
// The address block NCL[1] … NCL[5] of the document's customer (CLI_DATI).
void invoiceAddressLines(InvoiceBuffer& b);

// ---- numbering of a new invoice in the dialog -------------------------------------------

// The settings the dialog reads, with its own defaults.
config::Settings invoiceSettings();

// The next number and letter of the invoice series, read without advancing it: the first
// invoice series, or with rows the one the settings name for the kind of the first row's item.
void proposeInvoiceNumber(InvoiceBuffer& b, const MOV_X* rows = nullptr);
// A double click on the number: the user picks an invoice series; from then on its number
// stands. true when a series was picked.
bool FAT_CAMBIO(InvoiceBuffer& b);
// After every key of the line grid: with C_PRINT on, in a new invoice whose series was not
// picked by hand, the proposal follows the first row's item kind.
void FAT_NUM(lists::RecordMode mode, const MOV_X& rows, InvoiceBuffer& b, bool byItemKind);

// Registers the invoice screens: the list module "FAT_" and its print and search, FAT_BRW and
// FAT_GET for the menu and the main bar.
void registerInvoiceScreens();

}  // namespace sales
