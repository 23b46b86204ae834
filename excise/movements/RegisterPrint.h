#pragma once
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "excise/tables/Registers.h"
#include "runtime/Canvas.h"
#include "runtime/Date.h"
#include "runtime/Decimal.h"
#include "runtime/Value.h"

namespace print {
class TPrinter;
}

// The printed register of loads and unloads of one excise register for one period: a
// landscape sheet in a fixed-pitch font, a boxed column heading, two lines per movement,
// the stock carried in from before the period, the totals at the foot of every sheet and
// the amount carried to the next one. Everything here works on rows already read: the
// caller walks MOVIME, numbers the rows and looks the parties, withdrawals and invoices up;
// these functions turn those rows into the totals, the sorted lines and the pages.
namespace excise {

// One row of MOVIME as the register reads it, with what the register takes from the rows
// it points to. Loads take name, town and province from the supplier, unloads from the
// customer; a book stock takes nothing.
struct RegisterRow {
    // The movement's own fields.
    int PROG = 0;
    rt::Date DATAREG;
    QString MOV;  // "C" load, "S" unload, "G" book stock
    QString IDREG;
    int CODNOM = 0;
    QString NUMDOC;
    rt::Date DATDOC;
    rt::Decimal QTKG, QTLT, QTLA, DENSITA, DENSLA;

    // The supplier (load) or customer (unload) of CODNOM: name, town and province; a
    // customer's company code. Blank when the party is gone.
    QString DESNOM, CITTA, PROV, CODITTA;
    // Unloads: the number of the voucher withdrawal invoiced with this document, 0 when none.
    long long BUONUM = 0;
    // Unloads posted from an invoice: its DAS number and date (dasInvoice); blank otherwise.
    QString DASNUM;
    rt::Date FATDEL;
};

// One line of the register (an entry of REG_X), as the sheet prints it.
struct RegisterLine {
    int number = 0;  // the register's line number; not printed
    rt::Date date;
    QString province;
    long long withdrawal = 0;
    QString companyCode;
    QString holder;     // supplier, customer, or "GIACENZA AL " and the date
    QString residence;  // their town
    QString documentNumber;
    rt::Date documentDate;
    rt::Decimal loadLitres, loadKg, unloadLitres, unloadKg;  // ambient litres and kg
    rt::Decimal load15, unload15;                            // litres at 15 °C
    rt::Decimal ambientDensity, density15;
    double documentValue = 0;  // the movement's document number as a number; 0 for a stock
    QString kind;              // "C", "S", "G"
};

// The company as the settings file gives it; blank without a settings file.
struct CompanySettings {
    QString C_RAG1, C_RAG2, C_VIA, C_CITTA, C_PROV, C_PIVA, C_CF;
};
CompanySettings readCompanySettings();

// The state of one print of the register.
struct RegisterPrint {
    // The chosen register (an entry of ACC_X).
    QString ACODACC, ACODPRT, ACODTRK, ADESACC, AANNO, ACODENE, ADESENE, ADESREG, AREGUM;
    rt::Date AINIZ, AFINE;
    bool NINTESTA = false;  // print the page headings

    int NPROG = 0;  // line counter
    int NPAG = 1;   // page number
    int N_RI = 1;   // row number on the page
    // Running totals: loads and unloads in ambient litres, litres at 15 °C and kg.
    rt::Decimal PC_LT, PC_15, PC_KG, PS_LT, PS_15, PS_KG;
    std::vector<RegisterLine> REG_X;
    int current = -1;  // the entry of REG_X being printed

    CompanySettings company;

    bool kgRegister() const;
};

// Copies an ACC_X entry into the print state's register fields.
void chooseRegister(RegisterPrint& state, const RegisterEntry& entry);

// ---- totals and rows -----------------------------------------------------------------

// The totals carried in from before the period: over the register's rows in their stored
// order, those dated before AINIZ. A book stock replaces the carried loads, a load adds to
// them, an unload to the carried unloads; each such row takes the next line number. A "KG"
// register carries no litres.
void REGCS_PREC(RegisterPrint& state, const std::vector<RegisterRow>& rows);
// The sheet the print starts on after `numbered` lines already printed: the count takes 26
// lines per sheet, as every register printed so far was numbered.
int startPage(int numbered);
// The line of the register for a row numbered `number`.
RegisterLine registerLine(const RegisterRow& row, int number);
// The rows of the period (AINIZ to AFINE, in their stored order) as REG_X: numbered on from
// NPROG, then sorted for printing.
void REG_DATI(RegisterPrint& state, const std::vector<RegisterRow>& rows);
// The printing order: by day, within a day loads, book stocks, unloads, then by document
// number and withdrawal number. Lines that tie keep their stored order.
void sortRegisterLines(std::vector<RegisterLine>& lines);
QString registerSortKey(const RegisterLine& line);
// Everything the print needs from the register's rows (stored order): the totals reset,
// the carried totals, the start page and the period's lines.
void collectRegister(RegisterPrint& state, const std::vector<RegisterRow>& rows);

// ---- the document of an unload -------------------------------------------------------

// A warehouse issue (SCARICO) as the register needs it.
struct WarehouseIssue {
    int customer = 0;
    long long number = 0;
    QString letter;
    rt::Date date;
};
// The invoice of an issue: its DAS number and date.
struct DasInvoice {
    QString DASNUM;
    rt::Date FATDEL;
};
// Where the document of an unload is looked up: the issue by its own number, and the invoice
// by date, number and customer (only an invoice matching all three).
struct DasLookups {
    std::function<std::optional<WarehouseIssue>(long long issue)> issue;
    std::function<std::optional<DasInvoice>(rt::Date date, long long number, int customer)> invoice;
};
// The invoice behind a movement's link ("S" and the issue's number) when it carries a DAS
// number; nullopt otherwise.
std::optional<DasInvoice> dasInvoice(const QString& link, const DasLookups& lookups);
// The document number (which 1) or date (which 2) an unload prints: the invoice's DAS number
// and date when there is one, else the default.
rt::Value DOCFDAS(const QString& link, int which, const rt::Value& fallback,
                  const DasLookups& lookups);

// ---- the sheets ------------------------------------------------------------------------

// A quantity in 9 characters: whole numbers with thousands points, others with three
// decimals; blank for zero; asterisks when it does not fit.
QString RGS_QTA(rt::Decimal quantity);
// The row number on the sheet: two digits.
QString REGI_RIGO(const RegisterPrint& state);
// The 167 characters of a line of the register.
QString registerRowText(const RegisterPrint& state, const RegisterLine& line);

// A sheet laid out as a grid of lines and columns of the device: line n at n × vertical
// resolution / lines, column c at c × horizontal resolution / columns.
struct SheetGrid {
    int lines = 100;
    int columns = 220;
    int row(const print::TPrinter& printer, int line) const;
    int column(const print::TPrinter& printer, int column) const;
};
// The OEM character set of the sheets' fonts: the box characters are the printer's own.
inline constexpr int kOemCharSet = 255;

// The register's font for a device: Lucida Console, OEM characters, its cell one line of the
// sheet high and its characters as wide as at 8 points.
rt::Font registerFont(const rt::DeviceMetrics& metrics);
rt::Font registerFont(const print::TPrinter& printer);
// The heading of a sheet; returns the first line of its rows.
int REGI_INT(print::TPrinter& printer, RegisterPrint& state);
// Carries the stock: loads less unloads, unloads to zero.
void REGI_TOT(RegisterPrint& state);
// After a row: adds the current line to the totals, then the sheet foot when the sheet is
// full (and a new sheet), else the row separator. With end, the end foot. Returns the next
// line.
int REGI_PIE(print::TPrinter& printer, RegisterPrint& state, int line, bool end = false);
// Draws the sheets of REG_X on a device whose first page is not begun yet.
void drawRegister(print::TPrinter& printer, RegisterPrint& state);
// The print job "Registro Carico Scarico" into the preview; false when no device could be
// opened.
bool printRegister(RegisterPrint& state);

}  // namespace excise
