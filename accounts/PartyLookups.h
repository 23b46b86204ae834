#pragma once
#include <QString>

#include "parties/PartyPickers.h"

// The customer and supplier lookups of the ledger and schedule dialogs (MCLI_SEL, MFOR_SEL)
// and of the card and summary dialogs (XCLI_SEL, XFOR_SEL), over the parties' pick dialogs.
// Each is given the text of the code field and answers whether the field's value stands; on a
// choice `chosen` holds the party.
namespace accounts {

// A number that is a customer's code takes that customer at once; any other text opens
// "Archivio Clienti - F1=Ins - F2=Mod - F3=Can" at the name it begins (an empty text at the
// first name). An empty text left with the Down arrow (downHeld) stands as it is, without a
// lookup: the user moves on (chosen is then cleared). false when nothing was chosen.
bool MCLI_SEL(const QString& typed, parties::PartyRow& chosen, bool downHeld = false);
// As MCLI_SEL over the suppliers; with allowEmpty an empty text stands for no supplier (chosen
// is then cleared) without a lookup.
bool MFOR_SEL(const QString& typed, parties::PartyRow& chosen, bool allowEmpty = false);
// As MCLI_SEL with the pick dialog "Archivio Clienti", which only chooses; with allowEmpty an
// empty text stands for no customer.
bool XCLI_SEL(const QString& typed, parties::PartyRow& chosen, bool allowEmpty);
bool XFOR_SEL(const QString& typed, parties::PartyRow& chosen, bool allowEmpty);

// The code field's text of a code: right-aligned in six, blanks for 0.
QString partySearchText(int code);

// Registers XFOR_SEL and XCLI_SEL by name for the warehouse loads: (code field, name field,
// allow empty); on a choice the code field gets the code in "999999" and the name field the
// name.
void registerPartyLookups();

}  // namespace accounts
