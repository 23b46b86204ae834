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
// open item (blank for an item of no invoice or credit note). Rows entered afterwards, also
// those dated on the closing day, come after them in the table, and a pack keeps that order.
namespace data {

// The file where a closing leaves, in the running folder, its note: the date it carried the
// positions at (CH_DATA) and how many rows it appended to the customer ledger (CH_RIGCLI).
// The archive of the next closing copies it with the other ".MEM" files, so every year's
// folder tells the closing that carried into it. Earlier versions wrote the date alone.
inline const QString kClosingMarkFile = QStringLiteral("CHIUSURA.MEM");
inline const QString kClosingNotePrefix = QStringLiteral("CH_");

// The note of the closing that carried into a folder, as read from its CHIUSURA.MEM.
struct ClosingNote {
    rt::Date date;          // empty: no file, a blank date, or a file that cannot be read
    int customerRows = -1;  // -1: not noted (a folder closed by an earlier version)
    // Not empty when the file is there but cannot be read: what is wrong with it (Italian).
    QString unreadable;
};

// The note of a folder (the current one when empty).
ClosingNote readClosingNote(const QString& folder = {});

// The date of the closing that carried into a folder (the current one when empty); empty for
// a folder no closing noted its date in.
rt::Date carriedAt(const QString& folder = {});

// The note of a closing at `date` whose carried rows were just appended to the customer
// ledger of the running folder (ending with a separator): the date and the count of the rows
// dated on it, which the closing's trim left to no other row.
rt::MemVars closingNoteOf(const QString& running, const rt::Date& date);

// The description of a balance carried at `date`: "Riporto Saldo al " and the date.
QString carriedBalanceText(const rt::Date& date);

// Tells which rows of a folder's customer ledger its closing carried, by what identifies them:
// - with the count noted: the first rows of that count, in the table's order, of those dated
//   on the closing day with a blank LINK and the closing's own description;
// - with the date alone noted: every such row;
// - with no date (no note, a blank one, or one that cannot be read): every row with a blank
//   LINK whose description is the closing's own for its date (the balance's names its date)
//   or for its document; one with the blank description of an open item of no invoice or
//   credit note only on a day a row of the closing's own text is dated.
// Any other row is not the closing's, whatever its date.
class CarriedRows {
  public:
    // ledger: the customer ledger's table name, in the current folder; opened on its own when
    // the rows of a day must be looked at.
    CarriedRows(ClosingNote note, const QString& ledger);

    // False when the ledger's own open was refused (the user was told): nothing can be told.
    explicit operator bool() const { return usable_; }
    // Whether the current row of an open of the ledger is one the closing carried.
    bool carried(const rt::WorkArea& row);

  private:
    void countRows();
    bool closingDay(const rt::Date& day);

    ClosingNote note_;
    Table ledger_;
    bool usable_ = true;
    std::vector<std::uint32_t> counted_;  // with the count noted: theirs, ascending
    std::map<std::int64_t, bool> days_;   // without a date: a day holds a row of the closing
};

}  // namespace data
