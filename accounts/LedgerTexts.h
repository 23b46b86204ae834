#pragma once
#include <QString>

#include "runtime/Date.h"

namespace rt {
class WorkArea;
}

// The document references of the ledgers and schedules as their lists, open items, summaries,
// journal and the year's closing write them. Each text has one definition here.
namespace accounts {

// What a row says of the document it belongs to or refers to.
struct DocumentRef {
    QString kind;  // "F" invoice, "N" credit note, "A" debit note; blank for none
    long long number = 0;
    QString letter;
    rt::Date date;
};

// The reference of a ledger row (DOCTIPO, DOCNUM, DOCLET, DOCDEL) and of a schedule row
// (DOCTIP, DOCNUM, DOCLET, DOCDEL); nothing at end of table.
DocumentRef ledgerRef(const rt::WorkArea& row);
DocumentRef scheduleRef(const rt::WorkArea& row);

// The lists' reference column: "F 12/A del 15-01-2024"; a number below 10 keeps a leading
// zero (05/A); kind, number and date each left out when not there.
QString MOV_INF(const DocumentRef& ref);
QString MOV_INF(const rt::WorkArea& row);
// A customer's open item: "Fattura N. " or "Nota Cred. " and the number in "@E 9,999,999"
// (not trimmed), "/" letter, " del " date; "Incasso" for any other kind.
QString INF_PAP(const DocumentRef& ref);
// A customer's summary line: as INF_PAP with "Fatt. N. " and "N.C. N. "; empty for any other
// kind.
QString INF_RCL(const DocumentRef& ref);
// A supplier's open item: the kind letter, then number, letter and date as in INF_PAP.
QString FINF_PAP(const DocumentRef& ref);
// A supplier's summary line: "Fatt. N. ", "N.C. N. " or the kind letter, then as FINF_PAP;
// empty when the kind is blank.
QString INF_RFO(const DocumentRef& ref);
// A schedule row's reference: "Fattura N. 12 del 15-01-2025", "Nota Add. N. ",
// "Nota Cred. N. " or the kind; a number below 10 as 07.
QString SCAD_RIF(const DocumentRef& ref);
QString SCAD_RIF(const rt::WorkArea& row);

// Registers MOV_INF, INF_PAP, INF_RCL, FINF_PAP, INF_RFO and SCAD_RIF by name for the
// subsystems below the accounts (the year's closing): arguments kind, number, letter, date.
void registerLedgerTexts();

}  // namespace accounts
