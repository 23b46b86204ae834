#pragma once
#include <QString>
#include <optional>

#include "sales/invoices/HeldRows.h"
#include "sales/invoices/InvoiceSave.h"
#include "sales/notes/CreditNote.h"

// Loading a stored credit note and saving one: the header and its lines, then the customer
// ledger row (negative) and its due dates. A note moves no stock and asks nothing about
// printing: it is printed from its list.
namespace sales {

// What NOT_REG gives back: the note as it was saved.
using CreditNoteIdentity = InvoiceIdentity;

// NOT_RIE: the current row of the open NOTACRE named by alias into the buffer (ASRCPAG, the
// stored key O…, the mirrors AFATDEL and ATOTFAT too), its stored lines appended to rows in
// tag 1 order as six-element rows. The stored totals stay as they are. false, with nothing
// loaded, at end of table.
bool NOT_RIE(const QString& alias, CreditNoteBuffer& b, MOV_X& rows);

// NCALC_IVA: the four VAT buckets of the rows as for every document, VAT never included in the
// amounts and no withholding; ATOTNOT is taxable plus VAT, and the mirrors ATOTFAT and AFATDEL
// take the note's total and date. Always true.
bool NCALC_IVA(const MOV_X& rows, CreditNoteBuffer& b);
// NOT_TOT: NCALC_IVA; the dialog shows the totals from the buffer.
bool NOT_TOT(const MOV_X& rows, CreditNoteBuffer& b);

// NOT_REG: saves (1), updates (2) or deletes (3) the note of the buffer with the given rows.
// Rows whose description is blank and whose amount is 0 are not stored. Nothing is written,
// and nullopt comes back, when the save cannot be done whole: no credit-note series gives a
// number, a row of the stored version stays locked by another workstation, the stored version
// changed or went since it was loaded, another note already holds the date, number, customer
// and letter it would write, or the ledger could not be posted (the user is told why).
// quiet: no closing message.
std::optional<CreditNoteIdentity> NOT_REG(CreditNoteBuffer& b, int mode, const MOV_X& rows,
                                          bool quiet = false);

namespace creditnote {

// The header rows of one note (tag 5 of NOTACRE) and its lines (tag 1 of NOTACRE2).
DocumentRows headerRows(const rt::Date& date, int number, int customer, const QString& letter);
DocumentRows lineRows(const rt::Date& date, int number, int customer, const QString& letter);
// The note's identity for the document lock of its saves.
QString identity(const rt::Date& date, int number, int customer, const QString& letter);
// "n. 12/A del 15-12-2026".
QString reference(int number, const QString& letter, const rt::Date& date);

}  // namespace creditnote

}  // namespace sales
