#pragma once
#include <QString>
#include <array>

#include "runtime/Date.h"
#include "runtime/Decimal.h"

// Payment terms and the instalments they give a document: up to four due dates, each a number
// of days after the document date or after the end of its month, and the document total split
// over them to the cent.
namespace accounts {

// One row of the payment-terms table PAGAMENT.
struct PaymentTerm {
    int CODPAG = 0;
    QString DESPAG;
    QString TIPPAG;  // "C", "D", "R", "T", "B"; blank when never chosen
    int GG1 = 0;     // days of instalment 1; 0 = no instalment 1
    QString FM1;     // "S": counted from the end of the document's month; else from its date
    int GG2 = 0;
    QString FM2;
    int GG3 = 0;
    QString FM3;
    int GG4 = 0;
    QString FM4;
    QString BANCA1, BANCA2, IBAN;
    int CODCAU = 0;
    QString DESCAU;
};

// One instalment rule of a term: its days (0: the slot has no instalment) and start flag.
struct InstalmentRule {
    int days = 0;
    QString flag;
};
using InstalmentRules = std::array<InstalmentRule, 4>;

InstalmentRules instalmentRules(const PaymentTerm& term);

// The instalment block of every document dialog that offers a payment term.
struct InstalmentBlock {
    int ACODPAG = 0;
    QString ADESPAG, ATIPPAG;
    QString ABANCA1, ABANCA2, AIBAN;
    int AGG1 = 0, AGG2 = 0, AGG3 = 0, AGG4 = 0;
    QString AFM1, AFM2, AFM3, AFM4;
    rt::Date ASCADE1, ASCADE2, ASCADE3, ASCADE4;  // empty where the slot has no due date
    rt::Decimal ASCDIMP1, ASCDIMP2, ASCDIMP3, ASCDIMP4;
    rt::Decimal ATOTFAT;  // the total split; a credit note's positive
    rt::Date AFATDEL;     // the document date when a term is picked in the dialog
    rt::Date ADOCDEL;     // the document date when the slots are recomputed at posting
};

// One slot of a split.
struct Instalment {
    rt::Date due;
    rt::Decimal amount;
};
using Instalments = std::array<Instalment, 4>;

// The due date days after date, or after the last day of date's month when flag is exactly
// "S"; an empty date when date is empty or days is 0.
rt::Date PAG_SCADE(rt::Date date, int days, const QString& flag);

// The four slots of a document of that date and total. Every slot gets the due date of its own
// rule. The total goes, to the cent, on the slots whose rule has days, in slot order: each but
// the last takes the total divided by their number rounded to two decimals, the last one the
// rest, so the slots always add up to the total. A term whose rules leave a gap (slot 1 at 0
// days, slot 2 at 30) thus never puts an amount on a slot that has no due date.
Instalments splitInstalments(rt::Date date, rt::Decimal total, const InstalmentRules& rules);

// Fills the eight slot fields of the block with splitInstalments.
bool PAG_GENERA(InstalmentBlock& block, rt::Date date, rt::Decimal total,
                const InstalmentRules& rules);

// A term taken into a document's block: code, description, kind, the eight rules, and the bank
// lines only when the document has none of the three; then the slots on date and ATOTFAT. The
// term lookup passes the document date it had when the lookup began, the posting ADOCDEL.
void applyTerm(InstalmentBlock& block, const PaymentTerm& term, rt::Date date);

}  // namespace accounts
