#pragma once
#include <QString>
#include <optional>

#include "sales/notes/CreditNote.h"
#include "sales/printing/DocumentPrint.h"

// Printing a stored credit note: loaded with its stored totals, its number, date, notes and
// total standing where the invoice's are, on the system's default printer (or the preview),
// drawn on the layout the settings choose with the note's title and total label.
namespace sales {

// The print state of a loaded note: the document fields of the layouts taken from the note,
// its rows as the detail lines (blank unit, no kilograms, litres or densities).
DocumentPrint creditNotePrintState(const CreditNoteBuffer& note, const MOV_X& rows);

// The note on which the credit-note header table named by alias is positioned. preview sends
// the job to the preview (one copy); copies, when given, are set on the job, otherwise the
// printer's own setting stands. False when the note cannot be loaded or no printer context is
// obtained.
bool NOT_PRINT(const QString& alias, bool preview, std::optional<int> copies = std::nullopt);

// Registers NOT_PRINT by name: (alias, preview, copies), where any non-empty preview value
// asks for the preview and an empty copies value leaves the printer's setting.
void registerCreditNotePrint();

}  // namespace sales
