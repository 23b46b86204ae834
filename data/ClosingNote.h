#pragma once
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

#include "data/Table.h"
#include "runtime/Date.h"
#include "runtime/MemFile.h"

namespace rt {
class WorkArea;
}

// What a year-end closing leaves in the data folder it carried the customer and supplier
// positions into, and how the rows it carried into the customer ledger are told from the rows
// entered by hand there.
//
// The closing appends its rows to the running ledger after deleting every row dated on or
// before the closing date, all dated on that day, with a blank LINK and a description of its
// own: "Riporto Saldo al " and the date for a balance, the open item's text (INF_RCL) for an
// open item (blank for an item of no invoice or credit note). Each of them also holds, in
// PROTNUM, the closing date as the number YYYYMMDD: the customer side has no protocol, so a
// row entered by hand holds 0 there and the customer screens keep what a row holds whatever
// else they change, and a pack keeps field values. Rows entered afterwards, also those dated on
// the closing day, come after them in the table, and a pack keeps that order.
namespace data {

// The file where a closing leaves, in the running folder, its note: the date it carried the
// positions at (CH_DATA), how many rows it appended to the customer ledger (CH_RIGCLI) and the
// number it wrote in PROTNUM of each of them (CH_PROTCLI). The archive of the next closing
// copies it with the other ".MEM" files, so every year's folder tells the closing that carried
// into it. Earlier versions wrote the date alone, then the date and the count.
inline const QString kClosingMarkFile = QStringLiteral("CHIUSURA.MEM");
inline const QString kClosingNotePrefix = QStringLiteral("CH_");

// The note of the closing that carried into a folder, as read from its CHIUSURA.MEM.
struct ClosingNote {
    rt::Date date;          // empty: no file, a blank date, or a file that cannot be read
    int customerRows = -1;  // -1: not noted (a folder closed by an earlier version)
    // The number in PROTNUM of the rows the closing carried into the customer ledger; 0: not
    // noted (an earlier version, which did not mark them).
    std::int64_t mark = 0;
    // Not empty when the file is there but cannot be read or is damaged: what is wrong with it
    // (Italian, "Il file … è danneggiato: …"). Nothing else of the note is then set.
    QString unreadable;
};

// The note of a folder (the current one when empty). A note is whole when its records follow
// one another to the end byte, CH_DATA is a date, the count a whole number not below 0 beside
// a date, and the mark the one of that date beside the count.
ClosingNote readClosingNote(const QString& folder = {});

// The date of the closing that carried into a folder (the current one when empty); empty for
// a folder no closing noted its date in.
rt::Date carriedAt(const QString& folder = {});

// The number a closing at `date` writes in PROTNUM of each row it carries into the customer
// ledger: the date as YYYYMMDD.
std::int64_t carriedRowMark(const rt::Date& date);

// The note of a closing at `date` whose carried rows were just appended, marked, to the
// customer ledger of the running folder (ending with a separator): the date, the count of the
// rows holding its mark, and the mark.
rt::MemVars closingNoteOf(const QString& running, const rt::Date& date);

// The description of a balance carried at `date`: "Riporto Saldo al " and the date.
QString carriedBalanceText(const rt::Date& date);

// Tells which rows of a folder's customer ledger its closing carried, by what identifies them:
// - with the mark noted: the rows with a blank LINK that hold a closing's mark in PROTNUM,
//   whatever their date, description or amounts; every other row, also one dated on the
//   closing day and described as the closing describes, is entered by hand;
// - with a note that does not note the mark (damaged, an earlier version's, rewritten or gone):
//   the same when some row of the ledger holds a mark, whatever the note holds; otherwise
//   (a folder closed by an earlier version) as follows;
// - with the count noted (an earlier version): the first rows of that count, in the table's
//   order, of those dated on the closing day with a blank LINK and the closing's own
//   description;
// - with the date alone noted: every such row;
// - with no date (no note, a blank one, or one that cannot be read): every row with a blank
//   LINK whose description is the closing's own for its date (the balance's names its date)
//   or for its document; one with the blank description of an open item of no invoice or
//   credit note only on a day a row of the closing's own text is dated.
// Any other row is not the closing's, whatever its date.
class CarriedRows {
  public:
    // note: the current folder's; ledger: the customer ledger's table name, in the current
    // folder, opened on its own when the note does not note the mark, to look for the marks and
    // the rows of a day.
    CarriedRows(ClosingNote note, const QString& ledger);

    // False when the ledger's own open was refused (the user was told): nothing can be told.
    explicit operator bool() const { return usable_; }
    // Whether the current row of an open of the ledger is one the closing carried.
    bool carried(const rt::WorkArea& row);
    // Whether the rows are told by the mark the closing wrote on each.
    bool byMark() const { return byMark_; }
    // What is to be said before the rows are told (Italian): the note's damage, or that the note
    // lacks the mark some rows of the ledger hold; empty when the note and the rows agree.
    const QString& said() const { return said_; }

  private:
    void countRows();
    bool closingDay(const rt::Date& day);

    ClosingNote note_;
    Table ledger_;
    bool usable_ = true;
    bool byMark_ = false;
    QString said_;
    std::vector<std::uint32_t> counted_;  // with the count noted: theirs, ascending
    std::map<std::int64_t, bool> days_;   // without a date: a day holds a row of the closing
};

}  // namespace data
