/*
 * Prints an invoice or credit note onto a positioned layout. preparePositioned picks the layout
 * kind (credit note "N", immediate invoice "F", any other "A") and loads that layout, title and
 * background into the DocumentPrint state. DOC_PRS then opens a page and lets PositionedRows draw
 * the header through PDOC_INT. It writes each detail line with its item note, starts a new page
 * when the row count passes W_RIGHE, then prints the document notes and finally the footer through
 * PDOC_PIE. LayoutWriter turns layout rows and columns into printer units through the state's
 * rowUnit and colUnit, in the font of each element's slot. The calls share the state's layout,
 * slotFonts, NRIG and NPAG, so slotFonts must exist before the first text is drawn.
 */
#include "sales/printing/PositionedPrint.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "config/Helpers.h"
#include "config/Settings.h"
#include "print/TPrinter.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "tables/PhoneBook.h"
#include "tables/Vat.h"

namespace sales {

namespace {

// The width in characters to which memoLines wraps item notes and the document's notes before they
// print at the description's column.
constexpr int kPositionedNoteWidth = 79;
// The Z pictures of the body blank a zero, and rightAt then skips the empty text; the footer's
// pictures without Z print a zero.
const QString kPositionedAmount = QStringLiteral("@ZE 9,999,999.99");
const QString kPositionedVat = QStringLiteral("@ZE 999");
const QString kFooterAmount = QStringLiteral("@E 9,999,999.99");
const QString kFooterCode = QStringLiteral("@E 999");
// Used for prices only when the runtime's PZ_PU picture is empty.
const QString kPositionedPriceFallback = QStringLiteral("@ZE 99999.9999");
// The A4 background on the A5 half sheet: 148/210 across, 210/297 down.
constexpr double kHalfAcross = 0.7047619047619048, kHalfDown = 0.7070707070707071;

QString trimmedText(const QString& s) {
    return rt::alltrim(s);
}

// The background picture of the page, when its file is there and readable: inside the
// margins on a whole sheet; on the half sheet shrunk to the portrait half on the left of the
// landscape page.
void drawBackground(print::TPrinter& p, const DocumentPrint& s) {
    // No background is named for this kind: the page prints without one.
    if (s.NBKFILE.isEmpty()) return;
    const QString file = config::findFile(QString(), s.NBKFILE);
    // A missing file, or one readableMetafile rejects, is passed over silently and the texts print
    // on a plain page.
    if (!QFileInfo(file).isFile() || !readableMetafile(file)) return;
    const PrintLayout& l = *s.layout;
    // Whole sheet: the picture is fitted between the layout's four margins by EMF.
    if (!s.settings.C_FATMEZ) {
        p.EMF(file, l.W_EMFLFT, l.W_EMFRGT, l.W_EMFTOP, l.W_EMFBOT);
        return;
    }
    // The page's size in 1/600 inch, whatever the printer's resolution.
    const rt::DeviceMetrics m = p.metrics();
    // Across comes from the vertical counts and down from the horizontal ones, swapped for the
    // landscape page; e.g. vertRes 2480 at logPixelY 300 gives 2480 * 600 / 300 = 4960. A
    // log-pixel count of 0 leaves the raw device count.
    const double across = m.logPixelY > 0 ? m.vertRes * 600.0 / m.logPixelY : m.vertRes;
    const double down = m.logPixelX > 0 ? m.horzRes * 600.0 / m.logPixelX : m.horzRes;
    // E.g. across 4960 with W_EMFLFT and W_EMFRGT both 100: left 100 * 0.7048 ≈ 70.5 and width
    // 4760 * 0.7048 ≈ 3354.7.
    p.EMFDRAW(file, l.W_EMFLFT * kHalfAcross, l.W_EMFTOP * kHalfDown,
              (across - l.W_EMFLFT - l.W_EMFRGT) * kHalfAcross,
              (down - l.W_EMFTOP - l.W_EMFBOT) * kHalfDown);
}

// One line per row, from DIT's row down, at DIT's column and font. The agent and company code
// lines appear only when not blank, so the block's height varies. VAT number and fiscal code print
// here only when their own elements are not placed, so each prints once.
void drawCustomerBlock(LayoutWriter& w, const DocumentPrint& s) {
    const InvoiceBuffer& d = s.doc;
    const PrintLayout& l = *s.layout;
    double row = w.row(el::DIT);
    auto line = [&](const QString& text) {
        w.left(row, w.col(el::DIT), text, el::DIT);
        row += 1;
    };
    line(trimmedText(d.ADESCLI));
    if (!rt::isBlank(d.ADESAGG)) line(trimmedText(d.ADESAGG));
    line(trimmedText(d.AVIA));
    // Each part is trimmed, joined with two spaces, and the whole is trimmed again, so a blank
    // postcode or province leaves no gap at either end.
    line(trimmedText(trimmedText(d.ACAP) + QStringLiteral("  ") + trimmedText(d.ACITTA) +
                     QStringLiteral("  ") + trimmedText(d.APROV)));
    if (!l.placed(el::PIV) && !rt::isBlank(d.APIVA))
        line(QStringLiteral("Partita IVA: ") + trimmedText(d.APIVA));
    if (!l.placed(el::CFI) && !rt::isBlank(d.ACODFISC))
        line(QStringLiteral("Codice Fiscale: ") + trimmedText(d.ACODFISC));
    if (!rt::isBlank(d.ACODITTA)) line(QStringLiteral("Cod.Ditta: ") + trimmedText(d.ACODITTA));
}

// An element of several lines, one row each, when placed.
void linesAt(LayoutWriter& w, const PrintLayout& l, el::Id e, const QStringList& lines) {
    if (!l.placed(e)) return;
    for (int i = 0; i < lines.size(); ++i) w.left(e, trimmedText(lines[i]), i);
}

QStringList destinationLines(const InvoiceBuffer& d) {
    // All three blank: one line "LO STESSO"; otherwise all three, blanks included.
    if (rt::isBlank(d.ADES1) && rt::isBlank(d.ADES2) && rt::isBlank(d.ADES3))
        return {QStringLiteral("LO STESSO")};
    return {d.ADES1, d.ADES2, d.ADES3};
}

// The line columns of one body row.
void drawPositionedLine(LayoutWriter& w, const DocumentPrint& s, const DetailLine& line,
                        double row) {
    // leftAt skips unplaced elements; rightAt also skips empty text, so a value its Z picture
    // blanks prints nothing.
    const PrintLayout& l = *s.layout;
    auto leftAt = [&](el::Id e, const QString& text) {
        if (l.placed(e)) w.left(row, w.col(e), text, e);
    };
    auto rightAt = [&](el::Id e, const QString& text) {
        if (l.placed(e) && !text.isEmpty()) w.right(row, w.col(e), text, e);
    };
    leftAt(el::ART, trimmedText(line.itemCode));
    leftAt(el::UM, trimmedText(line.unit));
    rightAt(el::QTA, documentQuantityText(line.quantity));
    // Kilograms and litres show only with C_PULT set and a unit that trims and uppercases to "PZ";
    // each is skipped when its quantity text is empty.
    if (s.settings.C_PULT && trimmedText(line.unit).toUpper() == QLatin1String("PZ")) {
        const QString kg = documentQuantityText(line.kilograms);
        const QString lt = documentQuantityText(line.litres15);
        if (!kg.isEmpty()) rightAt(el::QTKG, kg + QStringLiteral(" KG"));
        if (!lt.isEmpty()) rightAt(el::QTLT, lt + QStringLiteral(" LT"));
    }
    const QString price = rt::PZ_PU.isEmpty() ? kPositionedPriceFallback : rt::PZ_PU;
    rightAt(el::PRE, pictureText(line.price, price));
    rightAt(el::IMP, pictureText(line.amount, kPositionedAmount));
    // The VAT code goes through a Z picture, so a code of 0 prints nothing.
    rightAt(el::IVA, pictureText(rt::Decimal::fromInt(line.vatCode), kPositionedVat));
}

// The body rows of the pages: the page break after W_RIGHE + 1 rows, under "CONTINUA".
class PositionedRows {
  public:
    // The constructor draws the first page's header at once, so DOC_PRS must call StartPage and
    // build slotFonts before creating it.
    PositionedRows(print::TPrinter& p, DocumentPrint& s) : p_(p), s_(s), w_(p, s) {
        row_ = PDOC_INT(p_, s_);
    }
    double row() const { return row_; }
    void breakWhenFull() {
        // Fewer than no rows would leave the first page empty: a page takes one row at least.
        if (s_.NRIG <= std::max(0, s_.layout->W_RIGHE)) return;
        // "CONTINUA" goes on the full page before it ends.
        if (s_.layout->placed(el::CNT)) w_.left(el::CNT, QStringLiteral("CONTINUA"));
        p_.EndPage();
        p_.StartPage();
        // Counted before PDOC_INT, so the new page's header shows its own number; PDOC_INT also
        // zeroes NRIG.
        ++s_.NPAG;
        row_ = PDOC_INT(p_, s_);
    }
    // Row and NRIG move together: NRIG counts the body rows on the current page, which
    // breakWhenFull compares with W_RIGHE.
    void advance() {
        row_ += 1;
        s_.NRIG += 1;
    }
    // A note line at the description's column, in its font, after the page-break test.
    void noteLine(const QString& text) {
        breakWhenFull();
        w_.left(row_, w_.col(el::DES), text, el::DES);
        advance();
    }
    LayoutWriter& writer() { return w_; }

  private:
    print::TPrinter& p_;
    DocumentPrint& s_;
    LayoutWriter w_;
    double row_ = 0;
};

// Four buckets from fixed fields of the document; bucket k prints k rows under each element's row,
// so a skipped bucket leaves its row empty rather than moving later ones up.
void drawVatBuckets(LayoutWriter& w, const DocumentPrint& s) {
    const InvoiceBuffer& d = s.doc;
    const PrintLayout& l = *s.layout;
    struct Bucket {
        int code;
        const rt::Decimal &rate, &taxable, &vat;
    };
    const Bucket buckets[] = {{d.AICOD1, d.AIALI1, d.AIIMP1, d.AIIVA1},
                              {d.AICOD2, d.AIALI2, d.AIIMP2, d.AIIVA2},
                              {d.AICOD3, d.AIALI3, d.AIIMP3, d.AIIVA3},
                              {d.AICOD4, d.AIALI4, d.AIIMP4, d.AIIVA4}};
    for (int k = 0; k < 4; ++k) {
        const Bucket& b = buckets[k];
        // A code of 0 marks an unused bucket: none of its columns print.
        if (b.code == 0) continue;
        auto right = [&](el::Id e, const QString& text) {
            if (l.placed(e)) w.right(e, text, k);
        };
        right(el::RCOD, pictureText(rt::Decimal::fromInt(b.code), kFooterCode));
        right(el::RIMP, pictureText(b.taxable, kFooterAmount));
        right(el::RALI, pictureText(b.rate, kFooterCode));
        right(el::RIVA, pictureText(b.vat, kFooterAmount));
        // Each bucket tests its own rate and looks up its own code.
        if (l.placed(el::RALI) && l.placed(el::RESE) && b.rate.isZero())
            if (const tables::VatEntry* v = tables::findVat(b.code))
                w.left(el::RESE, trimmedText(v->description), k);
    }
}

// "M", "D" and "V" after trimming become the party's word; anything else gives empty text.
QString transportBy(const QString& means) {
    const QString m = trimmedText(means);
    if (m == QLatin1String("M")) return QStringLiteral("MITTENTE");
    if (m == QLatin1String("D")) return QStringLiteral("DESTINATARIO");
    if (m == QLatin1String("V")) return QStringLiteral("VETTORE");
    return {};
}

}  // namespace

QString pictureText(const rt::Decimal& value, const QString& picture) {
    // The picture's padding is trimmed off, so callers align the text themselves through left or
    // right.
    return rt::alltrim(rt::transform(rt::Value(value), picture));
}

LayoutWriter::LayoutWriter(print::TPrinter& printer, const DocumentPrint& state)
    : p_(printer), s_(state) {}

void LayoutWriter::say(double row, double col, const QString& text, el::Id font, int align) {
    const int slot = s_.layout->at(font).font;
    // Grid values are scaled and rounded to whole printer units; e.g. row 12.5 with rowUnit 50
    // gives 625. The font comes from the slot the element's layout entry names.
    p_.Say(int(std::lround(row * s_.rowUnit)), int(std::lround(col * s_.colUnit)), text,
           slotFont(p_, s_.slotFonts, slot), 0, {}, 1, align);
}

void LayoutWriter::left(double row, double col, const QString& text, el::Id font) {
    say(row, col, text, font, rt::kSayLeft);
}
void LayoutWriter::right(double row, double col, const QString& text, el::Id font) {
    say(row, col, text, font, rt::kSayRight);
}
// The element forms add rows to the element's own row, which lets linesAt and the VAT buckets
// stack lines under it.
void LayoutWriter::left(el::Id e, const QString& text, double rows) {
    left(row(e) + rows, col(e), text, e);
}
void LayoutWriter::right(el::Id e, const QString& text, double rows) {
    right(row(e) + rows, col(e), text, e);
}
double LayoutWriter::row(el::Id e) const {
    return s_.layout->at(e).row.toDouble();
}
double LayoutWriter::col(el::Id e) const {
    return s_.layout->at(e).col.toDouble();
}

bool PERS_IMM(const QString& letter, int oilSeries) {
    // A series code of 0 (no series of that letter) matches no setting.
    const int series = config::invoiceSeries(letter);
    return series != 0 && series == oilSeries;
}

bool preparePositioned(DocumentPrint& state, const QString& kind) {
    const DocumentPrintSettings& c = state.settings;
    const bool creditNote = kind == kCreditNoteKind;
    // The credit note test comes first, so a credit note takes layout "N" whatever its ATIPOFAT.
    const bool immediate = trimmedText(state.doc.ATIPOFAT) == kImmediateInvoice;
    const LayoutKind* k = layoutKind(creditNote  ? QStringLiteral("N")
                                     : immediate ? QStringLiteral("F")
                                                 : QStringLiteral("A"));
    state.NTIPDOC = QString::fromLatin1(k->title);
    state.NBKFILE = QString::fromLatin1(k->background);
    PrintLayout layout;
    // The layout is loaded into a local and moved into the state only on success; on failure the
    // state keeps its old layout, but NTIPDOC and NBKFILE already hold the new kind's values.
    if (!loadLayoutForPrint(layout, QString::fromLatin1(k->file))) return false;
    // The oil series may print on the immediate invoice's form, under its own title.
    if (!creditNote && c.C_PRINT && c.C_OLEIMM &&
        PERS_IMM(state.doc.AFATLET, int(std::lround(c.C_EMIO)))) {
        const LayoutKind* f = layoutKind(QStringLiteral("F"));
        state.NBKFILE = QString::fromLatin1(f->background);
        if (!loadLayoutForPrint(layout, QString::fromLatin1(f->file))) return false;
    }
    state.layout = std::move(layout);
    return true;
}

double PDOC_INT(print::TPrinter& printer, DocumentPrint& state) {
    // The background is drawn first, so every text lies over it.
    drawBackground(printer, state);
    LayoutWriter w(printer, state);
    const InvoiceBuffer& d = state.doc;
    const PrintLayout& l = *state.layout;
    drawCustomerBlock(w, state);
    auto left = [&](el::Id e, const QString& text) {
        if (l.placed(e)) w.left(e, text);
    };
    left(el::PIV, d.APIVA);
    left(el::CFI, d.ACODFISC);
    // The customer code goes through the picture untrimmed, unlike most texts here.
    left(el::COD, rt::transform(rt::Value(d.ACODCLI), QStringLiteral("99999")));
    left(el::DOC, state.NTIPDOC);
    left(el::DEL, d.AFATDEL.toDisplay());
    left(el::NUM, state.NNUMDOC);
    left(el::PGN, rt::transform(rt::Value(state.NPAG), QStringLiteral("999")));
    left(el::PAG, trimmedText(d.ADESPAG));
    linesAt(w, l, el::BON, {d.ABANCA1, d.ABANCA2, d.AIBAN});
    linesAt(w, l, el::LDST, destinationLines(d));
    // The body row count restarts with each page's header.
    state.NRIG = 0;
    // Callers start the body at DES's row, the row also used for the description and notes.
    return w.row(el::DES);
}

void PDOC_PIE(print::TPrinter& printer, DocumentPrint& state) {
    LayoutWriter w(printer, state);
    const InvoiceBuffer& d = state.doc;
    const PrintLayout& l = *state.layout;
    // Amounts go right-aligned through the footer picture unless one is given; texts go
    // left-aligned and trimmed; either only when placed.
    auto amount = [&](el::Id e, const rt::Decimal& v, const QString& picture = kFooterAmount) {
        if (l.placed(e)) w.right(e, pictureText(v, picture));
    };
    auto text = [&](el::Id e, const QString& t) {
        if (l.placed(e)) w.left(e, trimmedText(t));
    };
    // Documents of this system carry no gross total, discount or exempt total.
    amount(el::LORD, rt::Decimal());
    amount(el::SCON, rt::Decimal());
    amount(el::BASE, state.AIMPORTO);
    drawVatBuckets(w, state);
    amount(el::TIMP, d.ATOTIMP);
    amount(el::TIVA, d.ATOTIVA);
    amount(el::TESE, rt::Decimal());
    amount(el::TDOC, d.ATOTFAT);
    // The invoice total is already net of any withholding.
    amount(el::TPAG, d.ATOTFAT);
    // These totals use their own pictures, without Z, so a zero still prints.
    amount(el::DCNT, d.ATOTKG, QStringLiteral("@E 999999.999"));
    amount(el::CNTR, d.ATOTCOL, QStringLiteral("@E 999999"));
    text(el::CATR, d.ACAUTRA);
    text(el::ASBN, d.AASPBENI);
    text(el::PRTO, d.APORTO);
    text(el::TMEZ, transportBy(d.AMEZZO));
    const QString means = trimmedText(d.AMEZZO);
    // Only the box of the matching party gets its "X"; other values mark none.
    if (means == QLatin1String("M")) text(el::MITX, QStringLiteral("X"));
    if (means == QLatin1String("D")) text(el::DESX, QStringLiteral("X"));
    if (means == QLatin1String("V")) text(el::VETX, QStringLiteral("X"));
    text(el::DTRA, d.ARITDEL.toDisplay());
    linesAt(w, l, el::DVET, {d.ADESVET1, d.ADESVET2});
    linesAt(w, l, el::NOTE, {d.ANOTE1, d.ANOTE2});
    linesAt(w, l, el::ATB, {d.ADASATB1, d.ADASATB2});
    // The reference prints only with both a document number and a date.
    if (!state.NNUMDOC.isEmpty() && !d.AFATDEL.isEmpty())
        text(el::RFTA, QStringLiteral("Rif. fatt. n. ") + trimmedText(state.NNUMDOC) +
                           QStringLiteral(" del ") + d.AFATDEL.toDisplay());
    text(el::PSNT, pictureText(d.ATOTKG, QStringLiteral("@E 9,999,999")));
    text(el::PSLT, pictureText(state.ATOTLT, QStringLiteral("@E 9,999,999")));
    linesAt(w, l, el::MPR, {d.AIMPRE1, d.AIMPRE2, d.AIMPRE3});
    text(el::FRM, d.AFIRMA);
    // The city of the settings, a comma, then the document's date.
    text(el::LFAT,
         trimmedText(state.settings.C_CITTA) + QStringLiteral(", ") + d.AFATDEL.toDisplay());
}

bool DOC_PRS(print::TPrinter& printer, DocumentPrint& state, const QString& kind) {
    // Set before any page, since breakWhenFull reads NRIG.
    state.NRIG = 0;
    state.NNUMDOC = documentNumberText(state.doc.AFATNUM, state.doc.AFATLET);
    // A layout already in the state is reused and the kind is then not looked at.
    if (!state.layout && !preparePositioned(state, kind)) return false;
    // Built before PositionedRows, whose constructor already draws the header with these fonts.
    state.slotFonts = makeSlotFonts(printer, *state.layout);

    printer.StartPage();
    PositionedRows body(printer, state);
    LayoutWriter& w = body.writer();
    const PrintLayout& l = *state.layout;
    for (const DetailLine& line : state.DET_X) {
        // A blank row is no line: it neither prints nor starts a page of its own.
        if (rt::isBlank(line.description) && line.amount.isZero()) continue;
        // Tested before each printed line, so a line never starts below the page's last body row.
        body.breakWhenFull();
        drawPositionedLine(w, state, line, body.row());
        const QString note = documentItemNote(line.itemCode);
        // Without a note, the description fills the DES column of the values' row.
        if (note.isEmpty()) {
            if (l.placed(el::DES))
                w.left(body.row(), w.col(el::DES), trimmedText(line.description), el::DES);
            body.advance();
            continue;
        }
        // The item's note stands in place of the description, one row per line; the
        // first shares the row of the line's values.
        const QStringList lines = tables::memoLines(note, kPositionedNoteWidth);
        for (int i = 0; i < lines.size(); ++i) {
            // The first note line needs no test: the test at the top of the line already ran for
            // its row.
            if (i > 0) body.breakWhenFull();
            w.left(body.row(), w.col(el::DES), lines[i], el::DES);
            body.advance();
        }
    }
    // Document notes follow the last line, each tested for a page break.
    for (const QString& text : tables::memoLines(state.doc.ANOTEFAT, kPositionedNoteWidth))
        body.noteLine(text);
    // The footer goes at its fixed positions on the current, last page, with no row test.
    PDOC_PIE(printer, state);
    printer.EndPage();
    // The fonts serve one print run; a later DOC_PRS builds them again.
    state.slotFonts = {};
    return true;
}

}  // namespace sales
