#pragma once
#include <QString>
#include <vector>

#include "data/DocumentSave.h"
#include "runtime/Date.h"
#include "runtime/Decimal.h"
#include "warehouse/StockPosting.h"

// The save of a goods receipt "CARICO MAGAZZINO": one supplier document (supplier, document
// date and number) entered as lines. The receipt is not stored as a document; it exists only
// as its CARICO rows, one per line, each posted to the item and, for an item on an excise
// register, to the register as a load line, and as the supplier-ledger row of the document.
namespace warehouse {

// What the receipt's dialog holds of its header.
struct LoadHeader {
    rt::Date ADATACAR;  // registration date of the load
    int ACODFOR = 0;    // the supplier; the name is read again by code on save
    QString ADESFOR;    // the name shown, used when the supplier is no longer on file
    QString ACARNUM;    // supplier document number
    rt::Date ACARDEL;   // supplier document date
    QString AFATNUM;    // supplier invoice number
    rt::Date AFATDEL;   // supplier invoice date
    int AMODO = 1;      // 1 a new document, 2 a stored document was loaded
    // The stored document's key and its rows as they were loaded (AMODO 2).
    int OCODFOR = 0;
    rt::Date OCARDEL;
    QString OCARNUM;
    data::RowStamp OSTAMP;
};

// One line of the receipt: the 12 values of a grid row and the IDREG the save gives it.
struct LoadLine {
    QString CODART, DESART;
    rt::Decimal QT, PU, SCO, IMP;
    int CODIVA = 0;
    QString UM;
    rt::Decimal QTKG, QTLT15, DENS15, DENSAM;
    long long IDREG = 0;
};

// The stored receipt of a supplier, date and number (trimmed numbers compared): its rows in
// CARICO tag 5 order, the header values of its first row, and the stamp of its rows for the
// save's check. false when there is no such row.
bool loadStoredReceipt(int supplier, const rt::Date& date, const QString& number,
                       LoadHeader& header, std::vector<LoadLine>& lines);

// The load context of the register mirror for a receipt.
PostingContext loadContext(const rt::Date& registration, const QString& number,
                           const rt::Date& date, int supplier);

// MCAR_SALVA: the receipt saved whole or not at all. With a stored document loaded (AMODO 2)
// its rows are held first, every one of them (a row another workstation keeps stops the save
// with nothing changed), checked against what was loaded, deleted (MCAR_DEL) and taken back
// ("C-"); then every line with a description and a quantity other than 0 becomes a row (IDREG
// drawn under the table's numbering lock), posted "C+" with its net cost and the document
// date (AGG_CAR), and the document goes to the supplier ledger (AGG_FCONT, when the accounts
// are there; a stored receipt left without lines only leaves the ledger). Empty registration
// date, supplier, number or document date, a new receipt without lines, or a key held by
// another stored receipt, are refused with a message. total: the receipt's total with VAT.
// "CARICO MAGAZZINO SALVATO !" unless quiet; each written line gets its IDREG.
bool MCAR_SALVA(const LoadHeader& header, std::vector<LoadLine>& lines, const rt::Decimal& total,
                bool quiet = false);

}  // namespace warehouse
