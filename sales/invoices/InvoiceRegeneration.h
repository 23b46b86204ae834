#pragma once
#include <QString>
#include <QStringList>

// The regeneration of the issues from the issued invoices ("Rigenerazione SCA da Fatture
// Emesse" of the configuration): every invoice loaded and saved again, so that its issue rows,
// their stock postings and register lines and its ledger row are written afresh from it.
namespace sales {

inline const QString kInvoiceRegenerationTitle =
    QStringLiteral("Rigenerazione Scarichi da Fatture Emesse");

// What the run gives back: the invoices saved again, and the sent register lines whose declared
// values changed (for a correction file).
struct InvoiceRegeneration {
    int saved = 0;
    bool whole = false;  // every invoice was saved again
    QStringList changed;
};

// The worker, with every other workstation out and the tables protected (the caller's guarded
// run). Each invoice is found by its own date, number, customer and letter; its due dates and
// their payments stay, and its register lines already sent or numbered hand that over to the
// lines written again for the same invoice lines. An invoice that cannot be loaded or saved
// stops the run with "PROCEDURA INTERROTTA !" naming it; the invoices saved before stand.
InvoiceRegeneration regenerateInvoices();

// VER_FATSCA: the code, the question, the guarded run over the tables an invoice save writes
// (and alsoWritten: the customer ledger, which the accounts name), the worker and the count.
// true when every invoice was saved again.
bool VER_FATSCA(const QStringList& alsoWritten = {});

}  // namespace sales
