#pragma once
#include <QString>

#include "excise/tables/Registers.h"
#include "excise/telematic/Ie818File.h"
#include "lists/Modules.h"
#include "lists/TableModule.h"

// The reports of receipt (table DAARAP): the list with its button for the IE818 file, the
// record dialog, the outcome pick list and the run that writes the current report's file.
namespace excise {

inline const QString kReceiptTable = QStringLiteral("DAARAP");

// The record buffer of the report dialog: the register fields under their buffer names
// (ACODACC, APROTO, ATIPREG, AANNO and the descriptions the register picker fills), every other
// field of the row in `report` under the table's names, and what the dialog shows beside them.
struct ReceiptBuffer : RegisterFields {
    ReceiptReport report;
    QString ACODTXT, ACODTXT2;  // the consignee and place-of-delivery fields as typed
    QString ADESESI;            // the outcome's description
};

// The table DAARAP, its buffer and tags 1 DTOS(DATAARC)-NOMEARC … 7 CODACC-PROTO-Str(PROG,8).
const lists::TableModule<ReceiptBuffer>& receiptModule();
inline data::TableLayout receiptLayout() {
    return receiptModule().layout();
}

int RAP_DB();
int RAP_IDX(const data::Progress& progress = {});
void RAP_BRW();
bool RAP_GET(const lists::GetRequest& request);
// The buffer into the row: every field but TRACK, the consignee's and the place of delivery's
// identification set to the register's excise code.
void writeReceipt(rt::WorkArea& row, const ReceiptBuffer& buffer, bool appended);
void RAP_REPL(const QString& alias, const ReceiptBuffer& buffer);
// The save protocol over the dialog's buffer: New, Modify or Delete. silent: no confirmation.
bool RAP_REG(lists::RecordMode mode, const lists::Context& context, const ReceiptBuffer& buffer,
             bool silent = false);

// The buffer a new report starts with: the DAA dated today, the customs office of the
// settings, outcome 1.
ReceiptBuffer newReceipt(rt::Date today);
// The report of the buffer, as the file writer takes it.
ReceiptReport receiptOf(const ReceiptBuffer& buffer);
// The report of the current row of a work area on DAARAP.
ReceiptReport receiptOf(const rt::WorkArea& row);

// The outcome picker of the report dialog: an exact code is taken at once, otherwise the pick
// list "T023 - Seleziona esito globale ricezione" opens; on a choice both fields are filled.
// false when nothing was chosen.
bool SELE_ESITO(int& code, QString& description);

// The IE818 file of the report the work area stands on: the already-sent question, the row
// locked, the transmission number taken, the file written into TRACK818 and the report marked
// sent. The file's path; empty when the user declined or nothing could be written (the user was
// told why, the number given back and the report left as it was).
QString TRK_DAARAP(const QString& alias, rt::Date today);
// The button "Tracciato Telematico IE818" of the report list: the rights, the current report,
// TRK_DAARAP, the success box and the hand-over to the signing program.
void TRK_818(const lists::Context& context);

void registerReceipts();

}  // namespace excise
