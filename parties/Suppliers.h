#pragma once
#include <QString>
#include <optional>

#include "lists/Modules.h"
#include "lists/TableModule.h"
#include "parties/PartyFields.h"

// The supplier file FORNITO: its list, pick list, record dialog and the checks of its VAT
// number and fiscal code. Codes are given by the system, highest + 1, drawn again under the
// numbering lock when a new supplier is saved so that two workstations never share one.
namespace parties {

inline const QString kSupplierTable = QStringLiteral("FORNITO");

// The record buffer of the supplier dialog.
struct SupplierBuffer : PartyFields {
    QString AACCISA, ADESFOR;
    int ACODFOR = 0;
};

// The table FORNITO, its buffer and tags 1 CODFOR … 14 ACCISA.
const lists::TableModule<SupplierBuffer>& supplierModule();
inline data::TableLayout supplierLayout() {
    return supplierModule().layout();
}

int FOR_DB();
int FOR_IDX(const data::Progress& progress = {});
void FOR_BRW();
bool FOR_GET(const lists::GetRequest& request);
// The buffer into the current row of alias: every field but the balances; a blank excise
// number takes the VAT number.
void FOR_REPL(const QString& alias, const SupplierBuffer& buffer);
// FOR_REPL's writing, handed to the save protocol.
void writeSupplier(rt::WorkArea& row, const SupplierBuffer& buffer, bool appended);

// The validations of the VAT number and fiscal code fields of the supplier with code
// ownCode: the check-character test, then the warning when another supplier holds the value.
bool FOR_PIVA(const QString& field, qint64 ownCode);
bool FOR_CF(const QString& field, qint64 ownCode);

// What the supplier pick list gives a document.
struct SupplierPick {
    int ACODFOR = 0;
    QString ADESFOR, AACCISA;
    QString ACFPIVA;  // the VAT number, or the fiscal code when it is blank
};
// The pick list of a supplier field: an exact code is taken at once, otherwise the list opens
// near the text. False when nothing was picked (pick is then unchanged).
bool FOR_SEL(const QString& field, SupplierPick& pick);

// The dialog's title of a mode from the older pick lists: "Nuovo Fornitore" …
QString supplierTitle(lists::RecordMode mode);

// The next supplier code as the dialog shows it when it opens.
qint64 nextSupplierCode();

// Saves a new supplier: the code is drawn again under the numbering lock and written with the
// row. buffer.ACODFOR holds the code written. quiet: no confirmation box. False when nothing
// was written (the table busy on another workstation).
bool saveNewSupplier(const lists::Context& context, SupplierBuffer& buffer, bool quiet = false);

void registerSuppliers();

}  // namespace parties
