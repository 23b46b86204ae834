#pragma once
#include <QString>
#include <vector>

#include "accounts/LedgerSides.h"
#include "accounts/LedgerTexts.h"
#include "runtime/Decimal.h"

// A party's open items: its ledger rows that share one document number, letter and date,
// whatever their kind, with what they owe and what was collected or paid against them. A
// receipt without a reference is the item of number 0, no letter and no date.
namespace accounts {

struct OpenItem {
    DocumentRef ref;  // the kind is the one of the item's first row
    rt::Decimal owed, paid;
    rt::Decimal balance() const { return owed - paid; }
};

// The items of the party's rows (read in tag 4 from its code), in the order their first rows
// come. Every row's TOTDOC counts, on both sides: a supplier's debt carried into a new year
// (LINK blank) is open like any other.
std::vector<OpenItem> openItems(const LedgerSide& side, int code);

// The reference picker of the movement dialogs (SRC_PAP, FSRC_PAP): the party's items by
// number, settled ones included, in "Partite Aperte - " + name; the item taken gives its kind,
// number, letter and date to ref and, while paid is still 0, its balance to paid. false when
// nothing was taken; with no rows at all "Nessuna Partita Aperte !" is shown.
bool SRC_PAP(const LedgerSide& side, int code, const QString& name, DocumentRef& ref,
             rt::Decimal& paid);

// The card's open items (CLI_PAPE, FOR_PAPE), by date and number, only shown; with no rows
// "Nessuna Partita Aperta !" and the name.
void CLI_PAPE(const LedgerSide& side, int code, const QString& name);

}  // namespace accounts
