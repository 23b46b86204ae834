#pragma once
#include <QString>
#include <memory>
#include <optional>

#include "accounts/LedgerSides.h"
#include "lists/Brw.h"
#include "lists/Period.h"

// What the movement list and the card of one side share: the list's columns and print, the
// movement dialog and its save.
namespace accounts {

// The card a list window is: its party and period, and its title without the balance. The
// movement list has none.
struct CardState {
    const LedgerSide* side = nullptr;
    int code = 0;
    QString name;
    lists::RegisterPeriod period;
    QString title;
};
using Card = std::shared_ptr<CardState>;
// The card a list context belongs to; nullptr for the movement list.
Card cardOf(const lists::Context& context);

// The columns of the movement list ("Data Reg.", "Nominativo", "Credito", "Incasso",
// "Riferimento") or, for a card, with "Descrizione" in place of the name.
lists::BrwColumns ledgerColumns(const LedgerSide& side, bool card);

// The list print of a movement list or card: the rows shown, their amounts totalled.
void ledgerPrint(const LedgerSide& side, const lists::BrwContext& context, bool preview);

// The movement dialog in mode `mode` over the list's current row (a new row in mode 1): the
// movement list's (MCLI_GET, MFOR_GET) or, with a card, the card's (SCLI_GET, SFOR_GET).
bool ledgerGet(const LedgerSide& side, lists::RecordMode mode, const lists::Context& context);

// Saves an entry through the save protocol of the list (modes 1 to 3): false when nothing was
// written. proposedProtocol: the protocol a new supplier movement was shown with; when the
// entry still holds it, the next protocol is drawn again under the ledger's numbering lock and
// the user is told when it differs. A protocol typed by hand is kept as it is.
bool saveEntry(const LedgerSide& side, lists::RecordMode mode, const lists::Context& context,
               LedgerEntry& entry, std::optional<int> proposedProtocol = std::nullopt);

// The cards and the summaries refuse, with the rights alert, the operators who may only look.
bool mayUseCards();

// The protocol a new supplier movement is shown with: the highest + 1, read without a lock.
int proposedProtocol();

}  // namespace accounts
