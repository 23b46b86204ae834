#pragma once
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "runtime/Canvas.h"
#include "runtime/Decimal.h"
#include "sales/invoices/Invoice.h"
#include "sales/printing/Layout.h"

namespace config {
class Settings;
}
namespace print {
class TPrinter;
}

// The printed invoice and credit note on the fixed layout: a page grid of 60 rows and 80
// columns taken from the printer's resolution, the company heading (text, a logo picture or
// nothing on letterhead paper), the customer box, the document box, the payment box, the body
// rows with the items' notes and the document's notes breaking across pages under
// "CONTINUA", and at the foot either the VAT box with its four buckets and the totals or
// three total boxes. Everything here draws on a device already opened; loading the document
// and opening the job are the invoice print's (InvoicePrint.h).
namespace sales {

// The settings a document print reads, taken afresh at every print.
struct DocumentPrintSettings {
    bool C_FATSTD = true, C_FATPER = false, C_FATMEZ = false;
    bool C_STDINT = false;  // letterhead paper: the heading is printed already
    double C_STDTOP = 0, C_STDBOT = 0;
    bool C_STDEMF = false;  // a logo picture in place of the text heading
    QString C_EMFARC;
    double C_EMFLFT = 0, C_EMFTOP = 0, C_EMFWDT = 0, C_EMFHGH = 0;  // 1/600 inch
    bool C_STDQTA = true, C_STDPRE = true, C_STDIMP = true, C_STAIVA = true;
    bool C_PULT = false;
    QString C_RAG1, C_RAG2, C_VIA, C_CAP, C_CITTA, C_PROV, C_PIVA, C_CF, C_TEL, C_FAX, C_WEB,
        C_EMAIL;
    bool C_PRINT = false, C_OLEIMM = false;
    double C_EMIO = 0;  // the numbering series of the oil invoices; 0 none
};
DocumentPrintSettings documentPrintSettings(const config::Settings& s);
// The settings file of the data folder over the catalogue's defaults.
DocumentPrintSettings readDocumentPrintSettings();

// One entry of DET_X: a stored line of the document.
struct DetailLine {
    QString description;
    int vatCode = 0;
    rt::Decimal quantity, price, amount;
    QString itemCode, unit;
    rt::Decimal kilograms, litres15, density15, densityAmbient;
};

// Kinds of document a layout draws.
inline const QString kInvoiceKind = QStringLiteral("F");
inline const QString kCreditNoteKind = QStringLiteral("N");

// The state of one print job, shared by the layouts.
struct DocumentPrint {
    InvoiceBuffer doc;  // the loaded document (a credit note's fields stand in the same places)
    std::vector<DetailLine> DET_X;
    rt::Decimal AIMPORTO;  // the sum of the line amounts
    DocumentPrintSettings settings;

    int NPAG = 1;
    QString NNUMDOC;   // the document number text
    QString NTIPDOC;   // the title
    double NRIG = 0;   // body rows used on the current page
    double NTRIG = 0;  // the last value of NRIG that still takes a row on this page
    double continuaRow = 0;
    bool vatBox = true;  // C_STAIVA in force for this document

    // The grid: device units of one row and one column.
    double rowUnit = 0, colUnit = 0;
    // Fonts 1 to 6 of the fixed layout (index 0 unused).
    std::array<rt::Font, 7> fonts;

    // The positioned layout: its values (loaded before the job opens, or by the layout),
    // the fonts of its slots and the background picture of the page.
    std::optional<PrintLayout> layout;
    SlotFonts slotFonts;
    QString NBKFILE;
    // The litres at 15 °C of the lines the kilogram total sums (the DAS; zero otherwise).
    rt::Decimal ATOTLT;
};

// The document number text: the number in 7 characters ("9999909" below 10, so 7 shows as
// five blanks and "07"), then "/" and the letter when there is one; empty for number 0.
QString documentNumberText(int number, const QString& letter);

// A line's quantity as the body prints it: three decimals when it has a fraction, none
// otherwise; blank when zero.
QString documentQuantityText(const rt::Decimal& quantity);
// The note of a line's item, empty for a line without an item or an item without a note.
QString documentItemNote(const QString& itemCode);

// DET_X and AIMPORTO from the document rows.
void setDetailLines(DocumentPrint& state, const MOV_X& rows);

// The grid of the device as the settings want it: landscape and half the column width for
// the half sheet.
void setPageGrid(print::TPrinter& printer, DocumentPrint& state);

// The whole document on the fixed layout; kind kInvoiceKind or kCreditNoteKind. True.
bool DOC_STD(print::TPrinter& printer, DocumentPrint& state, const QString& kind);
// The frame and header of one page; sets NTRIG and the "CONTINUA" row, NRIG to 0, and
// gives the row of the first body line.
double SDOC_INT(print::TPrinter& printer, DocumentPrint& state);
// The footer values, on the last page.
void SDOC_PIE(print::TPrinter& printer, DocumentPrint& state, const QString& kind);

// Whether a file looks like an enhanced metafile that can be drawn: a readable header record
// whose size and signature agree with the file. A damaged logo is left out of the page.
bool readableMetafile(const QString& path);

}  // namespace sales
