#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "runtime/Date.h"
#include "sales/invoices/Invoice.h"
#include "warehouse/IssuesAdjustments.h"

// Loading a stored invoice and saving one: the header and its lines, the warehouse issue rows
// with their stock and register postings, the customer ledger and its due dates, then the
// print and DAS questions.
//
// An invoice is told apart by its date, number, customer AND series letter: 12/A and 12/B of
// one customer on one day are two invoices. Tag 5 of FATTURE and tag 1 of FATTURE2 hold no
// letter, so every lookup compares it on the rows the key finds.
namespace sales {

// What a save gives back: the invoice as it was saved.
struct InvoiceIdentity {
    int number = 0;
    QString letter;
    rt::Date date;
    friend bool operator==(const InvoiceIdentity&, const InvoiceIdentity&) = default;
};

// Edit modes of FAT_REG.
enum InvoiceMode { kInvoiceNew = 1, kInvoiceChanged = 2, kInvoiceDeleted = 3 };

// FAT_RIE: the current row of the open FATTURE named by alias into the buffer (ASRCPAG and the
// stored key O… too), its stored lines appended to rows in tag 1 order, then FAT_TOT over
// rows. false, with nothing loaded, at end of table.
bool FAT_RIE(const QString& alias, InvoiceBuffer& b, MOV_X& rows);

// FAT_REG: saves (1), updates (2) or deletes (3) the invoice of the buffer with the given
// rows. Rows whose description is blank and whose amount is 0 are not stored. Nothing is
// written, and nullopt comes back, when the save cannot be done whole: no number could be
// taken for a new invoice, a row of the stored version stays locked by another workstation,
// or another invoice already holds the date, number, customer and letter it would write (the
// user is told why). quiet: no closing message; noPrint: no print or DAS question;
// keepDueDates (an update under the same key): the due dates and their payments stay as they
// are, only the ledger row is written again.
std::optional<InvoiceIdentity> FAT_REG(InvoiceBuffer& b, int mode, const MOV_X& rows,
                                       bool quiet = false, bool noPrint = false,
                                       bool keepDueDates = false);

// AGG_MAGA: replaces the issue rows of the invoice in SCARICO: the rows of the stored key
// (OFATDEL, OFATNUM, OFATLET, OCODCLI) go and their stock is given back ("S-"), one row per
// posting row is written under the current key with an IDREG of its own (stored into the
// posting row) and posted ("S+"). ADOCDEL, ADOCNUM, ADOCLET take the current key. false, with
// nothing changed, when a stored row stays locked.
bool AGG_MAGA(std::vector<warehouse::PostingRow>& rows, InvoiceBuffer& b);

// ASSEGNA_DAS: with C_ASSDAS on, the stored invoice of that key without a DAS number gets the
// next number of a DAS series ("S"), picked by the user when there are several. Always true.
bool ASSEGNA_DAS(int customer, const rt::Date& date, int number, const QString& letter);

// The print question of a saved invoice ("Stampare la Fattura n. 12/A del 01-02-2024 ?").
QString printQuestion(int mode, int number, const QString& letter, const rt::Date& date);

}  // namespace sales
