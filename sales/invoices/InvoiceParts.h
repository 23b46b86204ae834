#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "sales/invoices/HeldRows.h"
#include "sales/invoices/Invoice.h"
#include "warehouse/IssuesAdjustments.h"

// What the invoice save, its issue rows and its DAS number share, and what the saves of the
// documents stored in the invoice's shape (the DAS transfers) take from it.
namespace sales::invoice {

// Series letters compare without their outer blanks.
bool sameLetter(const QString& a, const QString& b);
// The letter as a number text shows it: "/A", or nothing for a blank letter.
QString letterSuffix(const QString& letter);

// The header rows of one invoice (tag 5 of FATTURE), its lines (tag 1 of FATTURE2) and its
// issue rows (tag 3 of SCARICO), to be held before the stored version is removed. A document
// of the same shape passes its own tables, and its issue rows their own kind (DOCTIP).
DocumentRows headerRows(const rt::Date& date, int number, int customer, const QString& letter,
                        const QString& table = kInvoiceTable);
DocumentRows lineRows(const rt::Date& date, int number, int customer, const QString& letter,
                      const QString& table = kInvoiceLineTable);
DocumentRows issueRows(const rt::Date& date, int number, int customer, const QString& letter,
                       const QString& kind = warehouse::kIssueFromInvoice);

// The invoice's identity for the document lock of its saves ("FAT|…"; a transfer "DTA|…").
QString identity(const rt::Date& date, int number, int customer, const QString& letter,
                 const QString& prefix = QStringLiteral("FAT"));

// Seeks the invoice's header in the open FATTURE (tag 5) and stays on it: false when no row
// has that date, number, customer and letter. The same for a TRASFER open.
bool seekInvoice(rt::WorkArea& headers, const rt::Date& date, int number, int customer,
                 const QString& letter);

// The issue rows a document writes: their kind, what their unloads say in the excise register
// and how the refusal messages name the document.
struct IssueKind {
    QString doctip = warehouse::kIssueFromInvoice;  // "F" invoice, "X" DAS transfer
    QString docType;                                // the unload's document type; blank: the item's
    bool causal = false;                            // the unload's cause is the transfer's (67)
    QString document = QStringLiteral("la fattura");
    QString notSaved = QString::fromUtf8("non è stata salvata");
};

// The second half of AGG_MAGA, once the stored issue rows are held: deletes them, writes one
// issue row per posting row under the buffer's current key, and posts the stock of both.
// false when a new row could not get its IDREG (the user was told).
bool replaceIssueRows(std::vector<warehouse::PostingRow>& rows, DocumentRows& stored,
                      InvoiceBuffer& b, const IssueKind& kind = {});

// The stored document on which the open header table named by alias stands, with its lines
// from lineTable (FAT_RIE, DTA_RIE). false at end of table.
bool loadDocument(const QString& alias, InvoiceBuffer& b, MOV_X& rows, const QString& lineTable);
// The customer's data as CLIENTI holds it now; a customer no longer there leaves the copy.
void refreshCustomer(InvoiceBuffer& b);
// The lines of the rows worth storing into lineTable, and the posting row of each as it was
// stored; nullopt when a line could not be added (the table stayed busy).
std::optional<std::vector<warehouse::PostingRow>> writeDocumentLines(const QString& lineTable,
                                                                     const InvoiceBuffer& b,
                                                                     const MOV_X& rows);
// Another document in the open header table, not the stored version being replaced, already
// under the key the buffer would write.
bool keyHeldByAnother(rt::WorkArea& headers, const InvoiceBuffer& b, const DocumentRows& replaced);

// How a save's messages name its document: "La fattura" with its endings "a", "Il DAS
// Trasferimento" with "o".
struct DocumentNoun {
    QString name;
    QString ending;
    QString stem(const char* s) const { return QString::fromUtf8(s) + ending; }
    // "Non è stata salvata: nulla è stato modificato." (cancellata when deleting).
    QString notDone(bool deleting) const;
    // The question while the document's lock is held elsewhere, and the message when the
    // user gives up. reference: the stored number and date ("n. 12/A del 01-02-2024").
    QString busyQuestion(const QString& reference) const;
    void tellBusy(const QString& reference, bool deleting) const;
    // A table of the save that another program kept locked past the lock wait (while it wrote
    // it): the document itself is in use nowhere, the table is said.
    void tellTableBusy(const QString& table, bool deleting) const;
    // The document's accounts could not be posted: answer is what the posting called by name
    // gave back, the text of what failed or, when another workstation kept the rows, false.
    void tellNotPosted(const QString& reference, const rt::Value& answer, bool deleting) const;
};
// The stored version as it stands under the document's lock, against the one the dialog
// loaded (its stamp): gone, or changed since by another workstation, refuses the change or
// the delete (the user is told).
bool storedVersionStands(const data::RowStamp& loaded, bool deleting, const DocumentRows& header,
                         const DocumentRows& lines, const DocumentNoun& noun,
                         const QString& reference);

}  // namespace sales::invoice
