#pragma once
#include <QString>

#include "excise/telematic/Ie818File.h"
#include "lists/Modules.h"
#include "lists/TableModule.h"
#include "runtime/Decimal.h"

// The consignees and places of delivery of the DAA (table DAADES): the list, the record
// dialog with the checks of the VAT number and fiscal code, and the lookup that the report of
// receipt uses to fill its consignee and its place of delivery. Codes are given by the system,
// highest + 1, drawn again under the numbering lock when a new consignee is saved.
namespace excise {

inline const QString kConsigneeTable = QStringLiteral("DAADES");

// The record buffer of the consignee dialog ("A" + field name).
struct ConsigneeBuffer {
    QString AACCISA;
    int ACODDES = 0;
    QString ADESDES, ADESAGG, AVIA, ANUMCIV, ACITTA, APROV, ACAP, APIVA, ACODFISC, ATELEFONO, AFAX,
        ACELL, AEMAIL, AWEB;
    rt::Decimal ADARE, AAVERE, ASALDO;
};

// The table DAADES, its buffer and tags 1 CODDES … 14 ACCISA.
const lists::TableModule<ConsigneeBuffer>& consigneeModule();
inline data::TableLayout consigneeLayout() {
    return consigneeModule().layout();
}

int DNS_DB();
int DNS_IDX(const data::Progress& progress = {});
void DNS_BRW();
bool DNS_GET(const lists::GetRequest& request);
// The buffer into the row: every field but the unused balances; a blank excise code takes the
// VAT number.
void writeConsignee(rt::WorkArea& row, const ConsigneeBuffer& buffer, bool appended);
void DNS_REPL(const QString& alias, const ConsigneeBuffer& buffer);

// The validations of the VAT number and fiscal code of the consignee with code ownCode: the
// check character (PIVA_CHK, CF_CHK, with their own question), then the warning, No
// preselected, when another consignee holds the same value.
bool DNS_PIVA(const QString& value, qint64 ownCode);
bool DNS_CF(const QString& value, qint64 ownCode);
// The text of that warning; empty when no other consignee holds the trimmed value. vat: the
// VAT number (tag 7), else the fiscal code (tag 8).
QString consigneeDuplicate(bool vat, const QString& value, qint64 ownCode);

// The next code as the dialog shows it when it opens.
qint64 nextConsigneeCode();
// Saves a new consignee: the code drawn again under the numbering lock and written with the
// row; buffer.ACODDES holds the code written. False when nothing was written.
bool saveNewConsignee(const lists::Context& context, ConsigneeBuffer& buffer, bool quiet = false);

// The dialog's title when the older pick list opens it ("Nuovo Destinatario" …).
QString consigneeTitle(lists::RecordMode mode);

// The consignee of the current row of a work area on DAADES.
Consignee consigneeOf(const rt::WorkArea& row);

// The lookup of the consignee (which 1) or place of delivery (which 2) field of a report: a
// number other than 0 is sought as a code and an exact one taken at once; any other text
// opens the pick list near the name. On a choice the report's fields of that side are filled
// (takeConsignee) and the code field shows the code; false when nothing was chosen.
bool DAA_FOR(int which, QString& codeField, ReceiptReport& report);

void registerConsignees();

}  // namespace excise
