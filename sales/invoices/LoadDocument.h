#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "runtime/Form.h"
#include "sales/invoices/DocumentTotals.h"
#include "sales/invoices/LineEditor.h"
#include "sales/invoices/LoadLines.h"
#include "warehouse/LoadSave.h"

// The goods receipt "CARICO MAGAZZINO": one delivery document of a supplier, entered on its
// line grid with totals by VAT code, reopened by number and date or from the supplier's list
// of receipts, and saved through MCAR_SALVA of the warehouse.
namespace sales {

// The open receipt: the header with the stored document's key, the supplier search text, the
// totals and the lines.
struct LoadDocument {
    warehouse::LoadHeader h;
    QString ASRCFOR = QString(6, QLatin1Char(' '));
    DocumentTotals totals;  // ATOTIMP, ATOTIVA, ATOTFAT, ATOTKG
    LoadRows rows;
    bool saved = false;
};

// The save of the open receipt: MCAR_SALVA of the warehouse.
using LoadSaveAction = std::function<bool(LoadDocument& doc)>;

// MCAR_FOR: the supplier of the search text: a code (its numeric value not 0) on the code
// tag, else the first name beginning with the text in capitals; otherwise the "Archivio
// Fornitori" pick list opens near the text. A supplier found or picked fills ACODFOR and
// ADESFOR and the search text shows its code. false when there is none.
bool MCAR_FOR(LoadDocument& doc);

// MCAR_CHK in number mode: the first receipt of the supplier (in document-date order) with the
// typed number gives its document date, invoice number and date and registration date, and
// becomes the stored document's key; none clears the document date.
void MCAR_CHK_NUMBER(LoadDocument& doc);
// MCAR_CHK in date mode: the receipt of the supplier, date and number, when stored, is loaded
// with its lines followed by 20 blank ones (AMODO 2). true when one was loaded.
bool MCAR_CHK_DATE(LoadDocument& doc);
// MCAR_RCH: the list of the supplier's receipts; the one chosen is loaded as in date mode.
// true when one was loaded.
bool MCAR_RCH(LoadDocument& doc);

// The dialog over an open receipt, saved through save.
std::unique_ptr<rt::Form> loadDocumentForm(LoadDocument& doc, LoadSaveAction save,
                                           LineServices services = tableServices());

// The receipt from the menu and the bar: the rights, then the dialog over a new receipt.
void MCAR_MAG();

// The save the menu's receipt uses.
bool saveLoadDocument(LoadDocument& doc);

// Registers MCAR_MAG by name.
void registerLoadDocument();

}  // namespace sales
