#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "runtime/Date.h"
#include "sales/export/TeamRecords.h"

// The accounting export: the invoices and the customer receipts of a period written into
// "TRAF2000" in the folder TEAMSYST of the program folder, for the accounting package to
// import, then optionally copied to a removable disk.
namespace sales {

// What the dialog asks: the period and the kind of export (ACODEXP).
struct TeamRequest {
    enum Kind { InvoicesAndReceipts = 1, InvoicesOnly = 2, ReceiptsOnly = 3 };
    rt::Date ADINI, ADFIN;
    int ACODEXP = InvoicesAndReceipts;
};

// The folder of the export (PRG_DIR + "TEAMSYST/") and the file in it.
QString teamFolder();
QString teamFile();

// Whether the period holds an invoice (kinds 1 and 2) or a receipt (kinds 1 and 3) to export.
// A receipt is a customer-ledger row not posted by a document (LINK not "X"), whatever its
// date, description and amount (INCASSO 0 included), but for the rows the year-end closing
// carried into this folder (data::CarriedRows).
bool hasTeamDocuments(const TeamRequest& request);

// The outcome of TEAM_MOV: the records written, or the reason (Italian) nothing was.
struct TeamWritten {
    int records = 0;
    QString error;
    // The first ten document numbers longer than the 5 places of their field, each once, and
    // how many more records had a number cut.
    QStringList cutNumbers;
    int moreCutRecords = 0;
};

// Writes the file of the period as it reads the documents, holding none of them: the invoices
// by date, then the receipts by registration date (documents of one date in reading order).
// Each customer is written as the first invoice of the export naming it has it; one that only
// receipts name has its code alone (blank name, address and tax fields). The file is written under
// a temporary name and takes its own only when whole and not empty, so an earlier file stays until
// then.
TeamWritten TEAM_MOV(const TeamRequest& request, const QString& path);

// Collects, writes, reports and offers the copy to a removable disk. A note of the closing
// (CHIUSURA.MEM) that cannot be read or is damaged, or that lacks the mark rows of the customer
// ledger hold, is said first, before anything is exported; the receipts are then told from the
// closing's rows by the mark the closing left on each, or, in a folder of no marked row (closed
// by an earlier version), as in a folder without the note.
bool TRK_TEAM(const TeamRequest& request);
// The dialog "Export dati TEAMSYSTEM"; false when the operator may not use it.
bool EXP_TEAM();

// Registers EXP_TEAM by name for the menu.
void registerTeamExport();

}  // namespace sales
