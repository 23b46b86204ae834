#pragma once
#include <QString>

#include "accounts/LedgerTables.h"
#include "lists/Dialogs.h"

namespace rt {
class WorkArea;
}

// The customer and supplier sides of the ledger screens as data: one movement list, one card,
// one open-items window and one summary serve both, told apart only by what is here.
namespace accounts {

struct LedgerSide {
    bool supplier = false;
    QString table;       // CONTACLI
    QString codeField;   // CODCLI
    QString nameField;   // DESCLI
    QString paidField;   // INCASSO
    QString partyWord;   // "Cliente"
    QString partyWords;  // "Clienti"

    // The movement list.
    QString listPrefix;    // "MCLI_"
    QString listTitle;     // "MOVIMENTI CLIENTI"
    QString singular;      // "Movimento Cliente"
    QString plural;        // "Movimenti Clienti"
    QString owedHeader;    // "Credito"
    QString paidHeader;    // "Incasso"
    QString openItemsTip;  // "Partite Aperte Clienti"

    // The movement dialog.
    QString partyLabel;  // "CLIENTE"
    QString owedLabel;   // "CREDITO "
    QString paidLabel;   // "RISCOSSIONE "

    // The card.
    QString cardPrefix;   // "SCLI_"
    QString cardLabel;    // "Scheda Cliente"
    QString cardTitle;    // "SCHEDA CLIENTE"
    QString cardPaid;     // "Incasso"
    QString cardOpenTip;  // "Partite Aperte Cliente"
    QString chooseGroup;  // "Seleziona Cliente"
    QString chooseAlert;  // "ATTENZIONE: SELEZIONARE IL CLIENTE !"

    // Open items and the summary.
    QString itemOwed;      // "Credito"
    QString printOwed;     // "Credito "
    QString printPaid;     // "Incasso "
    QString summaryName;   // "Riepilogo Partite Aperte Clienti"
    QString summaryTitle;  // "RIEPILOGO PARTITE APERTE CLIENTI AL "
    // The module picture of the dialogs ("MCLI": "MCLI_GET").
    QString picture() const { return listPrefix.chopped(1); }
};

const LedgerSide& customerSide();
const LedgerSide& supplierSide();

// A ledger row as the screens edit it, whichever side: the party's code, name and the amount
// collected or paid under one name each. ASEARCH is the party's code as typed ("    12").
struct LedgerEntry : LedgerFields {
    rt::Decimal APAID;
    int ACODE = 0;
    QString ANAME;
    QString ASEARCH;
};

LedgerEntry blankEntry(const LedgerSide& side);
// The entry of the current row.
LedgerEntry loadEntry(const LedgerSide& side, const rt::WorkArea& row);

// Writes an entry into the row the save protocol stands on through the side's table module.
// The customer side never touches LINK and PROTNUM (MCLI_REPL); the supplier side writes
// PROTNUM and sets LINK "X" once TOTDOC is not 0, never clearing it (MFOR_REPL).
void writeEntry(const LedgerSide& side, rt::WorkArea& row, const LedgerEntry& entry, bool appended);
// The same, handed to the save protocol; the entry must outlive the save.
lists::RowWriter entryWriter(const LedgerSide& side, const LedgerEntry& entry);
// Whether every amount and number of the entry fits its field; false after telling the user
// which one does not.
bool entryFits(const LedgerSide& side, const LedgerEntry& entry);

}  // namespace accounts
