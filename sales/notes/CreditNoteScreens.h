#pragma once
#include <QString>
#include <optional>

#include "lists/Brw.h"
#include "lists/Modules.h"
#include "sales/notes/CreditNote.h"

// The screens of the credit notes: the list window "NOTE CREDITO" with its list print, search
// and print button, and the dialog in which a note is composed, changed, deleted or viewed.
namespace sales {

inline const QString kCreditNoteSingular = QStringLiteral("Nota Credito");
inline const QString kCreditNotePlural = QStringLiteral("Note Credito");
inline const QString kCreditNoteListPrefix = QStringLiteral("NOT_");

// The menu's "Scheda Note Credito": every note, oldest first. Always true.
bool NOT_BRW();
// The list print: date, number, total with its cents (summed) and customer of every row.
void NOT_STA(const lists::BrwContext& context, bool preview);
// The search: a number on tag 2, a name on tag 4, as for the invoices.
void NOT_SRC(const lists::BrwContext& context, std::optional<QChar> key);
// The print of the current note: preview empty asks "Stampare Nota Credito ?" first; the
// list's button passes true.
void NOT_GUI(const lists::BrwContext& context, std::optional<bool> preview);

// The credit-note dialog, modes 1 to 4. false when a new note gets no customer or a stored one
// cannot be loaded.
bool NOT_GET(const lists::GetRequest& request);

// Registers the list module "NOT_" with its print and search, NOT_BRW and NOT_GET by name for
// the menu.
void registerCreditNoteScreens();

}  // namespace sales
