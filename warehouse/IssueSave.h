#pragma once
#include <QString>
#include <vector>

#include "runtime/Date.h"
#include "warehouse/IssuesAdjustments.h"
#include "warehouse/StockPosting.h"

// The save of an issue document "SCARICO MAGAZZINO": goods handed to a customer without an
// invoice. The document is not stored as a document; it exists only as its SCARICO rows, one
// per line, each posted to the item and, for an item on an excise register, to the register.
namespace warehouse {

// What the issue document's dialog holds of its header.
struct IssueHeader {
    int ACODCLI = 0;  // the customer; name and data are read again by code on save
    QString ADESCLI;  // the name shown, used when the customer is no longer on file
    rt::Date AFATDEL;
    int AFATNUM = 0;
    QString AFATLET;
};

// BAN_REG: for every line with a code or an amount other than 0, a SCARICO row (IDREG drawn
// under the table's numbering lock, so two workstations never draw the same number; DOCTIP
// blank; the document's date, number, letter and customer), then its "S+" posting with the
// line's VAT code and the document type "DOC"; each appended line gets its IDREG. An item on
// an excise register needs the document date (its register line is dated by it): without it
// nothing is saved and the user is told. The document is saved whole or not at all: when a
// table stays busy or a posting is refused, what was written is put back and the user told.
// "SCARICO SALVATO !" once every row is saved. true when every line was saved.
bool BAN_REG(const IssueHeader& header, std::vector<PostingRow>& lines);

// Whether the item with this code is linked to an excise register.
bool itemOnRegister(const QString& code);
// The alert of an issue row of an item on a register that has no document date.
void alertDocumentDateMissing(const QString& code);

// The issue context of the register mirror for a document's date, number, letter and
// customer: ADOCNUM is the number as text, empty for 0.
PostingContext issueContext(const rt::Date& date, int number, const QString& letter, int customer);

}  // namespace warehouse
