#pragma once
#include <QString>
#include <array>

#include "data/DocumentSave.h"
#include "data/TableLayout.h"
#include "lists/TableModule.h"
#include "runtime/Date.h"
#include "runtime/Decimal.h"
#include "sales/invoices/DocumentTotals.h"

// The credit note: the header table NOTACRE, the line table NOTACRE2 and the record buffer that
// the credit-note dialog, the loader, the save, the ledger posting and the print share.
//
// A note is told apart, as an invoice is, by its date, number and customer (tag 5 of NOTACRE,
// tag 1 of NOTACRE2: DTOS(NOTDEL)+Str(NOTNUM,6)+Str(CODCLI,6)) and by the series letter stored
// beside them, which every lookup compares on the rows the key finds. A note moves no stock:
// it is its header, its lines and its row in the customer ledger with its due dates.
namespace sales {

inline const QString kCreditNoteTable = QStringLiteral("NOTACRE");
inline const QString kCreditNoteLineTable = QStringLiteral("NOTACRE2");

// The open note: "A" + field name for every field of NOTACRE a save writes, the totals and VAT
// buckets of DocumentTotals (ATOTIMP, ATOTIVA, AICOD1 … AIIVA4; a note has no withholding,
// kilograms or packages), and the working values of the dialog and the postings.
//
// ATOTFAT and AFATDEL mirror the note's total and date, and ADOCDEL its date, under the names
// the payment-terms picker and the due-date posting read for every document.
struct CreditNoteBuffer : DocumentTotals {
    QString ATIPO = QString(1, ' ');  // written as it is: no dialog sets it
    int ANOTNUM = 0;
    QString ANOTLET = QString(2, ' ');
    rt::Date ANOTDEL;
    rt::Decimal ATOTNOT;  // ATOTIMP + ATOTIVA
    QString ANOTENOT;     // memo: the free description
    int ACODPAG = 0;
    QString ADESPAG, ABANCA1, ABANCA2, AIBAN;
    int ACODAGE = 0;  // carried, never entered
    QString ADESAGE;
    // The customer as the note holds it (refreshed from CLIENTI at every save).
    int ACODCLI = 0;
    QString ADESCLI, ADESAGG, AVIA, ACITTA, APROV, ACAP, APIVA, ACODFISC;
    QString ATELEFONO, AFAX, ACELL;

    // Working values, not fields.
    QString ASRCPAG;  // ACODPAG as 5-digit text, the payment field
    QString ASRCAGE;  // ACODAGE as 5-digit text
    // The stored key as loaded: empty date and zeros for a new note.
    rt::Date ONOTDEL;
    int ONOTNUM = 0;
    QString ONOTLET;
    int OCODCLI = 0;
    // The stored header and lines as loaded: a change or a delete is refused when another
    // workstation changed them since. No rows: not loaded from the tables.
    data::RowStamp OSTAMP;
    // The invoice-named mirrors: the note's date and total.
    rt::Date AFATDEL;
    rt::Date ADOCDEL;
    // Instalments of the payment terms, filled by the payment-terms picker and the posting.
    QString ATIPPAG;
    int AGG1 = 0, AGG2 = 0, AGG3 = 0, AGG4 = 0;
    QString AFM1, AFM2, AFM3, AFM4;
    rt::Date ASCADE1, ASCADE2, ASCADE3, ASCADE4;
    rt::Decimal ASCDIMP1, ASCDIMP2, ASCDIMP3, ASCDIMP4;
    // The customer address block (CLI_DATI): NCL[1] … NCL[5]; NCL[0] unused.
    std::array<QString, 6> NCL;
    int NOK = 1;  // 1 while the dialog holds unsaved work, 2 after a save
};

// One stored line of NOTACRE2.
struct CreditNoteLineBuffer {
    int ANOTNUM = 0;
    QString ANOTLET = QString(2, ' ');
    rt::Date ANOTDEL;
    int ACODCLI = 0;
    QString ACODART, ADESART;
    rt::Decimal AQT, APU, AIMP;
    int ACODIVA = 0;
    QString ACITTA;  // the customer's town when the note was saved
};

// NOTACRE with its fields in file order and five tags; NOTACRE2 with its one tag.
const lists::TableModule<CreditNoteBuffer>& creditNoteModule();
const lists::TableModule<CreditNoteLineBuffer>& creditNoteLineModule();
inline data::TableLayout creditNoteLayout() {
    return creditNoteModule().layout();
}
inline data::TableLayout creditNoteLineLayout() {
    return creditNoteLineModule().layout();
}

// The tags of NOTACRE.CDX and NOTACRE2.CDX, by number, as existing index files name them.
inline const QString kCreditNoteDateTag = QStringLiteral("ELENOT1");     // 1 date, number, name
inline const QString kCreditNoteNumberTag = QStringLiteral("ELENUM2");   // 2 number
inline const QString kCreditNoteTotalTag = QStringLiteral("ELETOT3");    // 3 total
inline const QString kCreditNoteNameTag = QStringLiteral("ELECLI4");     // 4 name, date, number
inline const QString kCreditNoteKeyTag = QStringLiteral("SRCNOT5");      // 5 date, number, customer
inline const QString kCreditNoteLineKeyTag = QStringLiteral("SRCNOT1");  // NOTACRE2: 1 the key
inline constexpr int kCreditNoteKeyTagNumber = 5;

// Creates NOTACRE and NOTACRE2 when missing: the tables created, plus 1 when either index file
// is missing.
int NOT_DB();
// Rebuilds both index files with their named tags; the header's row count after the purge.
int NOT_IDX(const data::Progress& progress = {});
// Registers the credit-note module under "NOT" with the list's actions, then the creator and
// index builder of both tables.
void registerCreditNoteTables(lists::ModuleActions actions = {});

// The search key of a note in tag 5 of NOTACRE and tag 1 of NOTACRE2 (20 characters): the
// same shape as an invoice's.
QString creditNoteKey(const rt::Date& date, int number, int customer);

}  // namespace sales
