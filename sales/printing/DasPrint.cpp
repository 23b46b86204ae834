/*
 * Prints the DAS of a stored invoice or DAS transfer. DAS_PRINT loads the document with FAT_RIE,
 * or with the loader set through setTransferLoader for a non-blank kind. printDas then fills the
 * DocumentPrint state, totals the litres and reads the DAS layout, and C_DASWIN picks the path.
 * STADAS_WIN opens a printer job and draws the form with DAS_PRS. STADAS_DOS turns the same state
 * into text items for the configured port. On the printer path DasBody gives each column its own
 * row through ColumnRows and starts a new page when the line count passes W_RIGHE.
 */
#include "sales/printing/DasPrint.h"

#include "config/Helpers.h"
#include "config/Settings.h"
#include "parties/AmountWords.h"
#include "print/TPrinter.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "sales/invoices/InvoiceSave.h"
#include "sales/printing/DasPort.h"
#include "sales/printing/DasText.h"
#include "sales/printing/PositionedPrint.h"
#include "tables/PhoneBook.h"

namespace sales {

namespace {

const QString kDasLayout = QStringLiteral("DAS.MEM");
constexpr int kDasNoteLineWidth = 79;
const QString kDasPricePicture = QStringLiteral("@ZE 99999.9999");

// Empty until setTransferLoader is called; until then DAS_PRINT refuses every transfer kind.
TransferLoader& transferLoader() {
    static TransferLoader loader;
    return loader;
}

// Trimmed and upper-cased, so the item code matches kLevyItem whatever its case or padding.
bool isLevyLine(const DetailLine& l) {
    return rt::alltrim(l.itemCode).toUpper() == kLevyItem;
}

// As the invoice print reads a value passed by name: empty, blank, 0, false or an empty date
// is not given.
bool dasArgumentGiven(const rt::Value& v) {
    if (v.isEmpty()) return false;
    if (v.isText()) return !rt::isBlank(v.text());
    if (v.isNumber()) return !v.number().isZero();
    if (v.isLogical()) return v.logical();
    if (v.isDate()) return !v.date().isEmpty();
    return true;
}

// The rows of the DAS body's columns: each starts at its element's row and goes down by one
// for every value it prints, so the columns do not stay level with each other.
class ColumnRows {
  public:
    explicit ColumnRows(const PrintLayout& l) : l_(l) { restart(); }
    // A new page starts every column at its element's row again, inside the form's body.
    void restart() {
        for (int e = 0; e < el::Count; ++e) rows_[std::size_t(e)] = l_.at(el::Id(e)).row.toDouble();
    }
    // Returns the column's current row and then moves it down one. With DES and ART both at row
    // 10, a line with density and kilograms puts its DES texts on rows 10, 11 and 12 but its code
    // on ART row 10; the next line then starts DES at 13 and ART at 11.
    double take(el::Id e) { return rows_[std::size_t(e)]++; }

  private:
    const PrintLayout& l_;
    std::array<double, el::Count> rows_{};
};

class DasBody {
  public:
    DasBody(print::TPrinter& p, DocumentPrint& s) : p_(p), s_(s), w_(p, s), rows_(*s.layout) {}

    // The check runs before each line, with NRIG starting at 0, so on the first page with W_RIGHE
    // 3 the lines at counts 0 to 3 print and the fifth line breaks the page first; a negative
    // W_RIGHE counts as 0.
    void breakWhenFull() {
        if (s_.NRIG <= std::max(0, s_.layout->W_RIGHE)) return;
        if (s_.layout->placed(el::CNT)) w_.left(el::CNT, QStringLiteral("CONTINUA"));
        p_.EndPage();
        p_.StartPage();
        ++s_.NPAG;
        // The new page gets the header again and every column starts again from its element's row.
        PDOC_INT(p_, s_);
        rows_.restart();
    }
    void line(const DetailLine& line) {
        const PrintLayout& l = *s_.layout;
        auto left = [&](el::Id e, const QString& text) {
            if (l.placed(e)) w_.left(rows_.take(e), w_.col(e), text, e);
        };
        auto right = [&](el::Id e, const QString& text) {
            if (l.placed(e)) w_.right(rows_.take(e), w_.col(e), text, e);
        };
        // Density and kilograms are extra rows under the description only, each taking the next
        // DES row, and they add nothing to NRIG.
        if (l.placed(el::DES)) {
            left(el::DES, rt::alltrim(line.description));
            if (!line.density15.isZero())
                left(el::DES, QString::fromUtf8("DENSITA' 15°  ") +
                                  pictureText(line.density15, QStringLiteral("@E 9.9999")));
            if (!line.kilograms.isZero())
                left(el::DES, QStringLiteral("KG. ") + parties::NUM2TXT(line.kilograms));
        }
        left(el::ART, rt::alltrim(line.itemCode));
        left(el::UM, rt::alltrim(line.unit));
        right(el::QTA, documentQuantityText(line.quantity));
        right(el::PRE, pictureText(line.price, rt::PZ_PU.isEmpty() ? kDasPricePicture : rt::PZ_PU));
        right(el::IMP, pictureText(line.amount, QStringLiteral("@ZE 9,999,999.99")));
        right(el::IVA, pictureText(rt::Decimal::fromInt(line.vatCode), QStringLiteral("@ZE 999")));
        s_.NRIG += 1;
    }
    void note(const QString& text) {
        // Each note row checks the page first, so long notes can carry on to the next page.
        breakWhenFull();
        w_.left(rows_.take(el::DES), w_.col(el::DES), text, el::DES);
        s_.NRIG += 1;
    }

  private:
    print::TPrinter& p_;
    DocumentPrint& s_;
    LayoutWriter w_;
    ColumnRows rows_;
};

}  // namespace

void setTransferLoader(TransferLoader loader) {
    transferLoader() = std::move(loader);
}

DasSettings readDasSettings() {
    const config::Settings s =
        config::Settings::read({{QStringLiteral("C_DASWIN"), false},
                                {QStringLiteral("C_STADAS"), QStringLiteral("LPT1")},
                                {QStringLiteral("C_DASCOP"), 1}});
    DasSettings d;
    d.C_DASWIN = s.logical(QStringLiteral("C_DASWIN"));
    d.C_STADAS = s.text(QStringLiteral("C_STADAS"));
    d.C_DASCOP = s.integer(QStringLiteral("C_DASCOP"));
    return d;
}

bool DAS_PRS(print::TPrinter& printer, DocumentPrint& state, const QString& kind) {
    (void)kind;
    const LayoutKind* k = layoutKind(QStringLiteral("X"));
    state.NTIPDOC = QString::fromLatin1(k->title);
    state.NBKFILE = QString::fromLatin1(k->background);
    state.NRIG = 0;
    state.NNUMDOC = documentNumberText(state.doc.AFATNUM, state.doc.AFATLET);
    // Through printDas the layout is already loaded; loading here covers a state that arrives
    // without one, and a failure returns false before any page starts.
    if (!state.layout) {
        PrintLayout layout;
        if (!loadLayoutForPrint(layout, kDasLayout)) return false;
        state.layout = std::move(layout);
    }
    state.slotFonts = makeSlotFonts(printer, *state.layout);

    printer.StartPage();
    PDOC_INT(printer, state);
    LayoutWriter w(printer, state);
    if (state.layout->placed(el::CENE)) w.left(el::CENE, rt::alltrim(state.doc.ADASENE));
    DasBody body(printer, state);
    for (const DetailLine& line : state.DET_X) {
        // Blank rows and the used-oil levy lines are no goods of the DAS.
        if ((rt::isBlank(line.description) && line.amount.isZero()) || isLevyLine(line)) continue;
        body.breakWhenFull();
        body.line(line);
    }
    for (const QString& text : tables::memoLines(state.doc.ANOTEFAT, kDasNoteLineWidth))
        body.note(text);
    PDOC_PIE(printer, state);
    printer.EndPage();
    state.slotFonts = {};
    return true;
}

bool STADAS_WIN(DocumentPrint& state, bool preview, std::optional<int> copies, int dasCopies) {
    std::shared_ptr<print::TPrinter> printer =
        print::PRINTBEGIN(QStringLiteral("Stampa DAS"), false, preview,
                          rt::Value(config::PRN_NAME(QStringLiteral("DAS"))));
    // PRINTEND runs even when no context was obtained, closing what PRINTBEGIN started.
    if (!printer || !printer->hDC()) {
        print::PRINTEND();
        return false;
    }
    // Given copies win over the DAS setting, and the preview always gets one: with copies unset
    // and C_DASCOP 2, the job prints twice, but the preview shows it once.
    printer->SetCopies(copies ? *copies : dasCopies);
    if (preview) printer->SetCopies(1);
    setPageGrid(*printer, state);
    state.NPAG = 1;
    DAS_PRS(*printer, state, QStringLiteral("X"));
    print::PRINTEND();
    return true;
}

bool STADAS_DOS(DocumentPrint& state, const QString& port) {
    const std::optional<DasPort> target = dasPort(port);
    if (!target) return false;
    if (!state.layout) {
        PrintLayout layout;
        if (!loadLayoutForPrint(layout, kDasLayout)) return false;
        state.layout = std::move(layout);
    }
    // The printer path sets NNUMDOC in DAS_PRS; the text path never runs DAS_PRS, so it sets the
    // number here.
    state.NNUMDOC = documentNumberText(state.doc.AFATNUM, state.doc.AFATLET);
    return sendToDasPort(*target, dasTextBytes(dasTextItems(state)));
}

bool printDas(InvoiceBuffer buffer, const MOV_X& rows, bool preview, std::optional<int> copies) {
    DocumentPrint state;
    state.doc = std::move(buffer);
    // The company code never prints on a DAS.
    state.doc.ACODITTA.clear();
    setDetailLines(state, rows);
    // Adds litres15 of every row except levy lines, blank rows included: rows of 1000 and 500
    // litres with a levy line of 20 add 1500.
    for (const DetailLine& l : state.DET_X)
        if (!isLevyLine(l)) state.ATOTLT += l.litres15;
    state.settings = readDocumentPrintSettings();
    const DasSettings das = readDasSettings();
    // The layout is read before anything opens: a damaged one stops the print.
    PrintLayout layout;
    if (!loadLayoutForPrint(layout, kDasLayout)) return false;
    state.layout = std::move(layout);
    // With C_DASWIN off the text path runs, and preview and copies are not used.
    if (!das.C_DASWIN) return STADAS_DOS(state, das.C_STADAS);
    return STADAS_WIN(state, preview, copies, das.C_DASCOP);
}

bool DAS_PRINT(const QString& alias, bool preview, std::optional<int> copies, const QString& kind) {
    InvoiceBuffer buffer = invoiceModule().blank();
    MOV_X rows;
    if (!rt::isBlank(kind)) {
        // A missing loader, or one that finds nothing, ends the print as not done.
        if (!transferLoader() || !transferLoader()(alias, buffer, rows)) return false;
        // The transfer's own number is no invoice number: the DAS shows none.
        buffer.AFATNUM = 0;
        buffer.AFATLET = QString(2, QLatin1Char(' '));
    } else if (!FAT_RIE(alias, buffer, rows)) {
        return false;
    }
    return printDas(std::move(buffer), rows, preview, copies);
}

void registerDasPrint() {
    rt::registerFunction(QStringLiteral("DAS_PRINT"), [](const rt::Args& a) {
        const QString alias = a.empty() ? QString() : a[0].text();
        const bool preview = a.size() > 1 && dasArgumentGiven(a[1]);
        std::optional<int> copies;
        // Copies come only from a non-zero number; anything else leaves the DAS setting's copy
        // count.
        if (a.size() > 2 && a[2].isNumber() && !a[2].number().isZero())
            copies = int(a[2].number().toInt());
        const QString kind = a.size() > 3 && a[3].isText() ? a[3].text() : QString();
        return rt::Value(DAS_PRINT(alias, preview, copies, kind));
    });
}

}  // namespace sales
