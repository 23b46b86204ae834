#pragma once
#include <QString>
#include <vector>

#include "sales/invoices/HeldRows.h"
#include "sales/invoices/Invoice.h"
#include "warehouse/IssuesAdjustments.h"

// What the invoice save, its issue rows and its DAS number share.
namespace sales::invoice {

// Series letters compare without their outer blanks.
bool sameLetter(const QString& a, const QString& b);
// The letter as a number text shows it: "/A", or nothing for a blank letter.
QString letterSuffix(const QString& letter);

// The header rows of one invoice (tag 5 of FATTURE), its lines (tag 1 of FATTURE2) and its
// issue rows (tag 3 of SCARICO), to be held before the stored version is removed.
DocumentRows headerRows(const rt::Date& date, int number, int customer, const QString& letter);
DocumentRows lineRows(const rt::Date& date, int number, int customer, const QString& letter);
DocumentRows issueRows(const rt::Date& date, int number, int customer, const QString& letter);

// The invoice's identity for the document lock of its saves.
QString identity(const rt::Date& date, int number, int customer, const QString& letter);

// Seeks the invoice's header in the open FATTURE (tag 5) and stays on it: false when no row
// has that date, number, customer and letter.
bool seekInvoice(rt::WorkArea& headers, const rt::Date& date, int number, int customer,
                 const QString& letter);

// The second half of AGG_MAGA, once the stored issue rows are held: deletes them, writes one
// issue row per posting row under the buffer's current key, and posts the stock of both.
// false when a new row could not get its IDREG (the user was told).
bool replaceIssueRows(std::vector<warehouse::PostingRow>& rows, DocumentRows& stored,
                      InvoiceBuffer& b);

}  // namespace sales::invoice
