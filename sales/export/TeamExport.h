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

// The documents of one export, as collected: the customers by first appearance, the invoices
// in the order of FATTURE's tag 1, the receipts in the order of CONTACLI's tag 1.
struct TeamLists {
    std::vector<TeamCustomer> customers;
    std::vector<TeamInvoice> invoices;
    std::vector<TeamReceipt> receipts;
    bool empty() const { return invoices.empty() && receipts.empty(); }
    const TeamCustomer& customer(int code) const;
};

// The folder of the export (PRG_DIR + "TEAMSYST/") and the file in it.
QString teamFolder();
QString teamFile();

// The invoices (kinds 1 and 2) and receipts (kinds 1 and 3) of the period. A receipt is a
// ledger row entered by hand (LINK not "X") that records money received (INCASSO not 0) and
// is not a balance the year-end closing carried over; its customer, when no exported invoice
// names it, is read from CLIENTI.
TeamLists collectTeam(const TeamRequest& request);

// Whether a hand row of the customer ledger is one the year-end closing carried into the new
// year (a balance or an open item, not money received), by the description the closing gives it.
bool carriedLedgerRow(const QString& des1, const rt::Decimal& owed);

// The outcome of TEAM_MOV: the records written, or the reason (Italian) nothing was.
struct TeamWritten {
    int records = 0;
    QString error;
    QStringList cutNumbers;  // document numbers longer than the 5 places of their field
};

// Writes the file from the lists: the invoices by date, then the receipts by registration
// date (documents of one date in the order collected). The file is written under a
// temporary name and takes its own only when whole, so an earlier file stays until then.
TeamWritten TEAM_MOV(const TeamLists& lists, const QString& path);

// Collects, writes, reports and offers the copy to a removable disk.
bool TRK_TEAM(const TeamRequest& request);
// The dialog "Export dati TEAMSYSTEM"; false when the operator may not use it.
bool EXP_TEAM();

// Registers EXP_TEAM by name for the menu.
void registerTeamExport();

}  // namespace sales
