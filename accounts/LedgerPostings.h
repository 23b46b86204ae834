#pragma once
#include <QString>

#include "accounts/Instalments.h"
#include "runtime/Date.h"
#include "runtime/Decimal.h"

namespace rt {
class WorkArea;
}

// How an invoice or a credit note reaches the accounts once its header and lines are written:
// AGG_CONT replaces the document's customer-ledger row and its instalments in the customer
// schedule. A document is told apart by its kind, number, letter and date and by its party:
// another party's document with the same number, or one of another series, is never touched.
//
// Replacing is all or nothing. The rows a save removes (the stored document's ledger row and
// its instalments, paid ones included) are locked first, every one of them, while no other
// workstation can add rows to the two tables; when one stays locked (Cancel in the retry box)
// nothing changes, the user is told that the document's accounts were not updated and that
// saving it again will do it, and the posting answers false. So a changed document never ends
// with two ledger rows or its instalments twice, also when two workstations post at once.
//
// Callers below the accounts call these by name through the runtime registry:
//
//   "AGG_CONT" with the arguments
//     0 mode (1 new, 2 changed, 3 deleted)   1 kind ("F" invoice, "N" credit note)
//     2 document date   3 number   4 letter   5 total (positive, also for a credit note)
//     6 customer code   7 customer name
//     8 previous date   9 previous number   10 previous letter   11 previous customer code
//       (the values stored before this save; for a new document the current ones)
//     12 payment description (an invoice's; a credit note passes an empty text)
//     13 ACODPAG   14 ATOTFAT   15-18 ASCADE1-ASCADE4   19-22 ASCDIMP1-ASCDIMP4
//     23 (optional) .T.: the instalments stay as they are (the document saved again under
//        the same key, its due dates and payments kept)
//   and gives back, in 15-22, the slots as posted; answers .T. when posted, .F. when another
//   workstation kept its rows or tables, or the text of what failed otherwise ("l'archivio
//   CONTACLI.DBF non esiste"), for the caller's message.
//
//   "AGG_SCAD" with the arguments
//     0 mode   1 schedule ("F" suppliers, anything else customers)   2 kind   3 number
//     4 letter   5 date   6 party code   7 party name   8 total
//     9 previous date   10 previous number   11 previous party code   12 previous letter
//     13-22 the instalment block as for AGG_CONT, given back in 15-22.
//
//   "AGG_FCONT" with the arguments
//     0 mode (1 new, 2 changed, 3 deleted)   1 registration date   2 supplier code
//     3 supplier name   4 document number (text)   5 document date   6 total
//     7 previous supplier code   8 previous document date   9 previous document number
//   answers as AGG_CONT does.
namespace accounts {

// A document as a posting sees it: what identifies it now and as it was stored.
struct PostedDocument {
    QString kind;  // "F", "N"
    rt::Date date;
    int number = 0;
    QString letter;
    rt::Decimal total;  // positive; a credit note's row is written negative
    int code = 0;       // the party
    QString name;
    rt::Date previousDate;
    int previousNumber = 0;
    QString previousLetter;
    int previousCode = 0;
};

// Appends the document's customer-ledger row ("X") as a posting writes it: TOTDOC the total
// (negated for kind "N"), INCASSO the total when the payment, trimmed and upper-cased, is
// "CONTANTI".
void appendLedgerRow(rt::WorkArea& a, const PostedDocument& document, const QString& payment);

// Edit modes of a document save.
enum PostingMode { kPostNew = 1, kPostChanged = 2, kPostDeleted = 3 };

// The customer-ledger row of the document and, through the instalments of AGG_SCAD, its due
// dates in SCADECLI. Mode 2 or 3 removes the row and instalments of the previous values, mode
// 1 or 2 writes the new ones: TOTDOC the total (negated for kind "N"), INCASSO the total when
// the payment, trimmed and in upper case, is "CONTANTI". false when nothing was posted because
// a row to be removed stayed locked or the tables could not be had (the user was told, unless
// the posting is part of the document's own save, which tells). why: what failed, when it was
// not another workstation (a table missing or unreadable).
// keepSchedule: the ledger row only; the instalments and their payments, and the block, stay.
bool AGG_CONT(int mode, const PostedDocument& document, const QString& payment,
              InstalmentBlock& block, bool keepSchedule = false, QString* why = nullptr);

// The document's instalments in the schedule: the block's slots are recomputed on the
// document date from the term ACODPAG (PAG_RIGEN; a term no longer there leaves them as they
// are), the previous instalments removed (modes 2 and 3) and one row written per dated slot
// (modes 1 and 2), described "1^ rata al dd-mm-yyyy" and so on. false as for AGG_CONT.
bool AGG_SCAD(int mode, const QString& schedule, const PostedDocument& document,
              InstalmentBlock& block, QString* why = nullptr);

// A supplier's delivery document (a goods receipt) as its ledger posting sees it.
struct SupplierDocument {
    rt::Date registration;
    int code = 0;
    QString name;
    QString number;  // as the supplier wrote it: "12/A", "DDT A"
    rt::Date date;
    rt::Decimal total;
    int previousCode = 0;
    rt::Date previousDate;
    QString previousNumber;
};

// The description of a receipt's ledger row: "Doc. n. " number " del " dd-mm-yyyy.
QString receiptLedgerText(const QString& number, const rt::Date& date);
// The number's leading digits as a number (0 when it starts otherwise): what DOCNUM keeps.
int documentNumberValue(const QString& number);

// The supplier-ledger row of a goods receipt in CONTAFOR, replaced all or nothing as AGG_CONT
// replaces a customer's. Mode 2 or 3 removes the row of the previous values: LINK "X", kind
// "F", that document date and number value and that supplier, and, since "DDT A" and "DDT B"
// or "12/A" and "12/B" share a number value, the row whose description is the previous
// document's (a row whose description was changed by hand is taken when it is the only
// candidate). Mode 1 or 2 writes the row: registration date, description, supplier, kind "F",
// document date, number value, TOTDOC the total, LINK "X". false as for AGG_CONT.
bool AGG_FCONT(int mode, const SupplierDocument& document, QString* why = nullptr);

// Registers AGG_CONT, AGG_SCAD and AGG_FCONT under their names.
void registerLedgerPostings();

}  // namespace accounts
