#pragma once
#include <QString>
#include <utility>

#include "lists/TableModule.h"
#include "runtime/Date.h"
#include "runtime/Decimal.h"

// The customer and supplier ledgers CONTACLI and CONTAFOR (one row per posting: what a party
// owes for a document, TOTDOC, and what was collected or paid against it) and the due-date
// schedules SCADECLI and SCADEFOR (one row per instalment). Rows a document posted carry LINK
// "X"; rows entered by hand or carried over at the year's closing carry a blank LINK. The
// balance of a party is the sum of TOTDOC less the sum of INCASSO (PAGATO).
namespace accounts {

inline const QString kCustomerLedgerTable = QStringLiteral("CONTACLI");
inline const QString kSupplierLedgerTable = QStringLiteral("CONTAFOR");
inline const QString kCustomerScheduleTable = QStringLiteral("SCADECLI");
inline const QString kSupplierScheduleTable = QStringLiteral("SCADEFOR");

// The fields both ledgers share, under the record buffers' names.
struct LedgerFields {
    QString ALINK;  // "X": posted for a document; blank: by hand or carried over
    // Protocol number. On the customer side only the year-end closing writes it, marking the
    // rows it carries; the screens keep what a row holds.
    int APROTNUM = 0;
    rt::Date ADATAREG;
    QString ADES1, ADES2;
    QString ADOCTIPO;  // "F" invoice, "N" credit note; anything else: a receipt or the like
    int ADOCNUM = 0;
    QString ADOCLET;  // the numbering series' letter
    rt::Date ADOCDEL;
    rt::Decimal ATOTDOC;  // owed for this row; a credit note's is negative
};
struct CustomerLedgerBuffer : LedgerFields {
    rt::Decimal AINCASSO;
    int ACODCLI = 0;
    QString ADESCLI;
};
struct SupplierLedgerBuffer : LedgerFields {
    rt::Decimal APAGATO;
    int ACODFOR = 0;
    QString ADESFOR;
};

// The fields both schedules share. The schedule's document number is six digits wide.
struct ScheduleFields {
    rt::Date ASCADENZA;
    rt::Decimal AIMPORTO;
    rt::Date ADATAPAG;  // empty: still open
    QString ADES1, ADES2;
    QString ADOCTIP;
    int ADOCNUM = 0;
    QString ADOCLET;
    rt::Date ADOCDEL;
    rt::Decimal ATOTDOC;  // the document's total as posted, never negated
};
struct CustomerScheduleBuffer : ScheduleFields {
    int ACODCLI = 0;
    QString ADESCLI;
};
struct SupplierScheduleBuffer : ScheduleFields {
    int ACODFOR = 0;
    QString ADESFOR;
};

// CONTACLI: tags 1 DATAREG1 (DATAREG), 2 CNTCLI2 (registration date and customer), 3 CONDOC3
// (LINK, kind, document date, number, letter), 4 CONCLI4 (customer). CONTAFOR has the same
// tags, on the supplier, and 5 PROTNU5 (protocol number).
const lists::TableModule<CustomerLedgerBuffer>& customerLedgerModule();
const lists::TableModule<SupplierLedgerBuffer>& supplierLedgerModule();
// SCADECLI and SCADEFOR: tags 1 due date and name, 2 date paid and name, 3 name and due date,
// 4 kind, document date, number and party code (no letter).
const lists::TableModule<CustomerScheduleBuffer>& customerScheduleModule();
const lists::TableModule<SupplierScheduleBuffer>& supplierScheduleModule();

// Each creates its table when missing: 1 when created, else 0. SCAD_DB creates SCADEFOR and
// then SCADECLI and returns how many it created.
int MCLI_DB();
int MFOR_DB();
int SCAD_DB();
// Each rebuilds its index file under the tag names existing folders hold and returns the row
// count after the purge; SCAD_IDX the counts of SCADEFOR and SCADECLI, in this order.
int MCLI_IDX(const data::Progress& progress = {});
int MFOR_IDX(const data::Progress& progress = {});
std::pair<int, int> SCAD_IDX(const data::Progress& progress = {});

// Registers the creators and index builders of the four tables (prefixes MCLI, MFOR, SCAD).
void registerLedgerTables();

}  // namespace accounts
