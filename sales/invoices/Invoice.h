#pragma once
#include <QString>
#include <array>

#include "data/DocumentSave.h"
#include "data/TableLayout.h"
#include "lists/TableModule.h"
#include "runtime/Date.h"
#include "runtime/Decimal.h"
#include "sales/invoices/DocumentTotals.h"

// The invoice document: the header table FATTURE, the line table FATTURE2 and the record
// buffer that the invoice dialog, the loader, the save, the postings and the prints share.
//
// An invoice is told apart by its date, number and customer (tag 5 of FATTURE, tag 1 of
// FATTURE2: DTOS(FATDEL)+Str(FATNUM,6)+Str(CODCLI,6)); the series letter is stored beside them.
// The printed excise register reads FATDEL, FATNUM, CODCLI and DASNUM of FATTURE through tag 5,
// so those fields and that tag keep their shape.
namespace sales {

inline const QString kInvoiceTable = QStringLiteral("FATTURE");
inline const QString kInvoiceLineTable = QStringLiteral("FATTURE2");

// Kinds of invoice (TIPOFAT) and the labels of the kind selector.
inline const QString kAccompanyingInvoice = QStringLiteral("A");
inline const QString kImmediateInvoice = QStringLiteral("I");
inline const QString kAccompanyingLabel = QStringLiteral("FATTURA ACCOMPAGNATORIA");
inline const QString kImmediateLabel = QStringLiteral("FATTURA IMMEDIATA");

// The open invoice: "A" + field name for every field of FATTURE a save writes, the totals and
// VAT buckets of DocumentTotals (ATOTIMP … AIIVA4, ATOTKG, ATOTCOL), and the working values of
// the dialog and the postings. One structure, passed by reference to the pickers, the line
// editor, the save, the postings and the prints.
struct InvoiceBuffer : DocumentTotals {
    QString ATIPO = QString(1, ' ');  // never written
    QString ATIPOFAT = kAccompanyingInvoice;
    int AFATNUM = 0;
    QString AFATLET = QString(2, ' ');
    rt::Date AFATDEL;
    int ACODPAG = 0;
    QString ADESPAG, ABANCA1, ABANCA2, AIBAN;
    int ACODAGE = 0;
    QString ADESAGE;
    // The customer as the invoice holds it (refreshed from CLIENTI at every save).
    int ACODCLI = 0;
    QString ADESCLI, ADESAGG, AVIA, ACITTA, APROV, ACAP, APIVA, ACODFISC;
    QString ATELEFONO, AFAX, ACELL;
    QString ADES1, ADES2, ADES3;  // place of delivery
    // Transport.
    QString ACAUTRA, AASPBENI, APORTO;
    QString AMEZZO = QString(1, ' ');  // "M" sender, "D" consignee, "V" carrier
    rt::Date ARITDEL;
    int ACODVET = 0;
    QString ADESVET1, ADESVET2, ANOTE1, ANOTE2;
    // DAS.
    QString ADASNUM, ADASENE, ADASATB1, ADASATB2, AIMPRE1, AIMPRE2, AIMPRE3, AFIRMA;
    rt::Decimal ATEMPLA;
    QString ANOTEFAT;  // memo
    int ABUONUM = 0;   // the voucher withdrawal that made the invoice; 0 none
    rt::Date ABUODEL;

    // Working values, not fields.
    QString ADESTIPO = kAccompanyingLabel;  // the kind's label in the kind selector
    QString ASRCPAG;                        // ACODPAG as 5-digit text, the payment field
    QString ACODITTA;                       // the customer's company code (prints)
    // The stored key as loaded: empty date and zeros for a new invoice.
    rt::Date OFATDEL;
    int OFATNUM = 0;
    QString OFATLET;
    int OCODCLI = 0;
    // The stored header and lines as loaded: a change or delete is refused when another
    // workstation changed them since. No rows: not loaded from the tables.
    data::RowStamp OSTAMP;
    int AEMIREC = 0;  // the series picked by hand for a new invoice (its record); 0 none
    // The number and letter proposed to a new DAS transfer when its dialog opened: a number
    // left as proposed is the one its series gives at the save.
    int PFATNUM = 0;
    QString PFATLET;
    // The document being posted, read by the stock posting to describe the excise movement.
    rt::Date ADOCDEL;
    int ADOCNUM = 0;
    QString ADOCLET;
    // Instalments of the payment terms, filled by the payment-terms picker and the posting.
    QString ATIPPAG;
    int AGG1 = 0, AGG2 = 0, AGG3 = 0, AGG4 = 0;
    QString AFM1, AFM2, AFM3, AFM4;
    rt::Date ASCADE1, ASCADE2, ASCADE3, ASCADE4;
    rt::Decimal ASCDIMP1, ASCDIMP2, ASCDIMP3, ASCDIMP4;
    // The customer address block (CLI_DATI): NCL[1] … NCL[5]; NCL[0] unused.
    std::array<QString, 6> NCL;
    int NOK = 1;  // 1 while the dialog holds unsaved work, 2 after a save
};

// One stored line of FATTURE2.
struct InvoiceLineBuffer {
    int AFATNUM = 0;
    QString AFATLET = QString(2, ' ');
    rt::Date AFATDEL;
    int ACODCLI = 0;
    QString ACODART, ADESART, AUM;
    rt::Decimal AQT, APU, AIMP;
    int ACODIVA = 0;
    rt::Decimal ADASKG, ADASLT, ADENSITA, ADENSLA;
    QString ACITTA;
};

// FATTURE with its fields in file order and six tags; FATTURE2 with its one tag.
const lists::TableModule<InvoiceBuffer>& invoiceModule();
const lists::TableModule<InvoiceLineBuffer>& invoiceLineModule();
inline data::TableLayout invoiceLayout() {
    return invoiceModule().layout();
}
inline data::TableLayout invoiceLineLayout() {
    return invoiceLineModule().layout();
}

// The tags of FATTURE.CDX and FATTURE2.CDX, by number, as existing index files name them.
inline const QString kInvoiceDateTag = QStringLiteral("ELEFAT1");     // 1 date, number, name
inline const QString kInvoiceNumberTag = QStringLiteral("ELENUM2");   // 2 number
inline const QString kInvoiceTotalTag = QStringLiteral("ELETOT3");    // 3 total
inline const QString kInvoiceNameTag = QStringLiteral("ELECLI4");     // 4 name, date, number
inline const QString kInvoiceKeyTag = QStringLiteral("SRCFAT5");      // 5 date, number, customer
inline const QString kInvoiceRecentTag = QStringLiteral("ORDFAT6");   // 6 as 1, descending
inline const QString kInvoiceLineKeyTag = QStringLiteral("SRCFAT1");  // FATTURE2: 1 the key
inline constexpr int kInvoiceKeyTagNumber = 5;

// Creates FATTURE and FATTURE2 when missing: the tables created, plus 1 when either index
// file is missing.
int FAT_DB();
// Rebuilds both index files with their named tags (the header's meter by sevenths); the
// header's row count after the purge.
int FAT_IDX(const data::Progress& progress = {});
// Registers the invoice module under "FAT" with the list's actions, then the creator and
// index builder of both tables (which replace the single-table ones of the module): the list
// registers its FAT_GET and FAT_BRW through here, never through a registerTableModule of its
// own that would drop FATTURE2 and the tag names.
void registerInvoiceTables(lists::ModuleActions actions = {});

// The search key of an invoice in tag 5 of FATTURE and tag 1 of FATTURE2 (20 characters).
QString invoiceKey(const rt::Date& date, int number, int customer);

// A blank row of the line grid, and the 40 blank rows a document's grid ends with.
DocumentRow blankRow();
void appendBlankRows(MOV_X& rows, int count = 40);

}  // namespace sales
