#pragma once
#include <QString>
#include <utility>
#include <vector>

#include "runtime/Date.h"
#include "runtime/Decimal.h"

// The journal ("Prima Nota"): every movement of both ledgers registered in a period, by date,
// the supplier side before the customer side on each date, with what is owed and paid in four
// columns.
namespace accounts {

// One line of the journal.
struct JournalLine {
    bool supplier = false;
    rt::Date date;
    QString first, second;  // the two description lines
    rt::Decimal credits, collections, debts, payments;
};

// The lines of a period, in their printed order.
std::vector<JournalLine> journalLines(const rt::Date& from, const rt::Date& to);

// The dialog's default period: the whole calendar month before today's.
std::pair<rt::Date, rt::Date> journalPeriod(const rt::Date& today);

// The period dialog "Stampa Prima Nota" (the previous month by default); false when left.
bool STA_PNT();
// The journal of the period into the preview; "Nessun Movimento Trovato !" without lines.
void STA2_PNT(const rt::Date& from, const rt::Date& to);

void registerJournal();

}  // namespace accounts
