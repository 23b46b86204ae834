/*
 * Draws an invoice or credit note on the fixed layout onto a printer device that is already open,
 * with every position given in grid rows and columns. setPageGrid must run first, because it sets
 * rowUnit and colUnit, and every drawing call goes through Grid to turn grid positions into device
 * units. DOC_STD sets the fonts, the number text, the title and whether the VAT box shows, then
 * walks the detail lines with BodyRows. Each page frame comes from SDOC_INT, which resets NRIG and
 * sets the break limit NTRIG and the "CONTINUA" row. When NRIG passes NTRIG, the page is closed
 * and a new frame is drawn, and SDOC_PIE writes the foot values on the last page only.
 */
#include "sales/printing/DocumentPrint.h"

#include <QFile>
#include <QtEndian>
#include <cmath>

#include "config/Catalogue.h"
#include "config/Settings.h"
#include "parties/Items.h"
#include "print/TPrinter.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "tables/PhoneBook.h"
#include "tables/Vat.h"

namespace sales {

namespace {

// Rows of the page and columns of a layout line; the half sheet puts the 80 columns on the
// left half of a landscape sheet.
constexpr double kGridRows = 60, kGridColumns = 80, kHalfSheetColumns = 160;
// Width in characters at which memoLines wraps both the item notes and the document notes.
constexpr int kNoteWidth = 79;
// Room kept between a body value and a column line, in columns; room kept between a text and
// the line under it, in rows.
constexpr double kColumnPad = 0.3, kLinePad = 0.1;
// With the Z function of the xBase picture, a zero value comes out blank, which the body lines
// rely on; the foot pictures lack Z, so a zero total still prints.
const QString kQuantityWhole = QStringLiteral("@ZE 9,999,999");
const QString kQuantityFraction = QStringLiteral("@ZE 99999.999");
const QString kLineAmount = QStringLiteral("@ZE 9,999,999.99");
const QString kLineVat = QStringLiteral("@ZE 999");
const QString kFootAmount = QStringLiteral("@E 9,999,999.99");
const QString kFootCode = QStringLiteral("@E 999");
// The unit price picture when the start has not set the program's pictures.
const QString kUnitPriceFallback = QStringLiteral("@ZE 99999.9999");

// Device units of a grid position.
struct Grid {
    // Held by reference, so a Grid must not outlive the state it reads its units from.
    const DocumentPrint& s;
    // Rounds to the nearest device unit: row 24.3 with a rowUnit of 110 gives 2673.
    int y(double row) const { return int(std::lround(row * s.rowUnit)); }
    int x(double col) const { return int(std::lround(col * s.colUnit)); }
};

QString trimmed(const QString& s) {
    return rt::alltrim(s);
}

// Texts of the page, all through the state's fonts.
class PageWriter {
  public:
    // The Grid reads the same state as the writer, so units set by setPageGrid apply to both.
    PageWriter(print::TPrinter& p, const DocumentPrint& s) : p_(p), s_(s), g_{s} {}

    void left(double row, double col, const QString& text, int font) {
        p_.Say(g_.y(row), g_.x(col), text, s_.fonts[font], 0, {}, 1, rt::kSayLeft);
    }
    // Ends at the column.
    void right(double row, double col, const QString& text, int font) {
        p_.Say(g_.y(row), g_.x(col), text, s_.fonts[font], 0, {}, 1, rt::kSayRight);
    }
    // A text that runs across the body's column lines: on a white cell, so no line strikes
    // through it.
    void across(double row, double col, const QString& text, int font) {
        p_.Say(g_.y(row), g_.x(col), text, s_.fonts[font], 0, {}, 2, rt::kSayLeft);
    }
    // A body value between two column lines: a text wider than its column is condensed to
    // fit rather than run over the line and into the next column.
    void fitted(double row, double col, double from, double to, const QString& text, int font,
                int align) {
        // A copy, so narrowing the width for one text never changes the state's font for later
        // texts.
        rt::Font f = s_.fonts[font];
        // A right-aligned text ends at col, so its room runs from the left line to col; a
        // left-aligned one runs from col to the right line; both lose the pad. For example, an
        // amount at 76 between 64 and 76.5 with colUnit 60 gives 4560 − 3840 − 18 = 702.
        const int room = (align == rt::kSayRight ? g_.x(col) - g_.x(from) : g_.x(to) - g_.x(col)) -
                         g_.x(kColumnPad);
        const int natural = p_.GetTextWidth(text, f);
        // When there is no room at all, or the text already fits, it is drawn with the font
        // unchanged.
        if (room > 0 && natural > room) {
            // The device scales glyphs by the average character width asked for: measure
            // what one width gives, then ask for the width that fills the room.
            rt::Font probe = f;
            probe.width = 100;
            const int probed = p_.GetTextWidth(text, probe);
            // A probe of 500 units at width 100 with a room of 400 asks for width 80; the floor of
            // 1 keeps the width positive for very long texts.
            if (probed > 0) f.width = std::max(1, int(100.0 * room / probed));
        }
        p_.Say(g_.y(row), g_.x(col), text, f, 0, {}, 1, align);
    }
    // The row of a text that must stay above a box's bottom line: the given row, or higher
    // when the font's cell would reach the line.
    double above(double row, int font, double bottom) {
        // The font's cell height in device units, turned into grid rows.
        const double cell = p_.GetTextHeight(QString(), s_.fonts[font]) / s_.rowUnit;
        // With the bottom at e+9.5 and a cell of 0.6 rows, the result is min(e+9, e+8.8) = e+8.8.
        return std::min(row, bottom - cell - kLinePad);
    }
    void vline(double col, double top, double bottom) {
        p_.Line(g_.y(top), g_.x(col), g_.y(bottom), g_.x(col));
    }
    void hline(double row, double left, double right) {
        p_.Line(g_.y(row), g_.x(left), g_.y(row), g_.x(right));
    }
    void box(double top, double left, double bottom, double right) {
        p_.Box(g_.y(top), g_.x(left), g_.y(bottom), g_.x(right));
    }
    void roundBox(double top, double left, double bottom, double right) {
        // The corner radius, in device units, is smaller on the half sheet.
        const int corner = s_.settings.C_FATMEZ ? 50 : 60;
        p_.RoundBox(g_.y(top), g_.x(left), g_.y(bottom), g_.x(right), corner, corner);
    }

  private:
    print::TPrinter& p_;
    const DocumentPrint& s_;
    Grid g_;
};

// The margins count only on letterhead paper; otherwise the frame starts at the top of the grid.
double topMargin(const DocumentPrint& s) {
    return s.settings.C_STDINT ? s.settings.C_STDTOP : 0;
}
double bottomMargin(const DocumentPrint& s) {
    return s.settings.C_STDINT ? s.settings.C_STDBOT : 0;
}
// The bottom of the body box.
double bodyEnd(const DocumentPrint& s) {
    // Leaves room under the body for the VAT and totals boxes (down to e+9.5) or for the three
    // total boxes. With the VAT box and a bottom margin of 2, the body ends at 45.5.
    return (s.vatBox ? 47.5 : 53.5) - bottomMargin(s);
}

// Trimmed so that left and right alignment act on the digits, not on the blanks of the picture's
// width.
QString say(const rt::Decimal& v, const QString& picture) {
    return rt::alltrim(rt::transform(rt::Value(v), picture));
}
QString say(int v, const QString& picture) {
    return rt::alltrim(rt::transform(rt::Value(v), picture));
}

// ---- the heading -------------------------------------------------------------------------

void drawLogo(print::TPrinter& p, const DocumentPrint& s) {
    const DocumentPrintSettings& c = s.settings;
    const QString file = trimmed(c.C_EMFARC);
    // A missing logo file, or one that is not a well-formed enhanced metafile, simply leaves the
    // heading empty.
    if (file.isEmpty() || !readableMetafile(file)) return;
    double left = c.C_EMFLFT, top = c.C_EMFTOP, width = c.C_EMFWDT, height = c.C_EMFHGH;
    if (c.C_FATMEZ) {
        // The A4 logo scaled to the A5 half sheet.
        left *= 148.0 / 210.0;
        width *= 148.0 / 210.0;
        top *= 210.0 / 297.0;
        height *= 210.0 / 297.0;
    }
    p.EMFDRAW(file, left, top, width, height);
}

void drawCompanyText(PageWriter& w, const DocumentPrint& s) {
    const DocumentPrintSettings& c = s.settings;
    // One row per line from 2.4; optional lines that are blank take no row, so the lines below
    // move up.
    double row = 2.4;
    auto line = [&](const QString& text, int font) {
        w.left(row, 5, text, font);
        row += 1;
    };
    line(trimmed(c.C_RAG1), 1);
    if (!rt::isBlank(c.C_RAG2)) line(trimmed(c.C_RAG2), 1);
    line(trimmed(c.C_VIA), 2);
    line(trimmed(trimmed(c.C_CAP) + QStringLiteral("  ") + trimmed(c.C_CITTA) +
                 QStringLiteral("  ") + trimmed(c.C_PROV)),
         2);
    const QString vat = trimmed(c.C_PIVA), fiscal = trimmed(c.C_CF);
    // When both codes are equal, one line carries them together.
    if (!vat.isEmpty() && vat == fiscal) {
        line(QStringLiteral("Partita IVA e Codice Fiscale: ") + vat, 2);
    } else {
        if (!vat.isEmpty()) line(QStringLiteral("Partita IVA: ") + vat, 2);
        if (!fiscal.isEmpty()) line(QStringLiteral("Codice Fiscale: ") + fiscal, 2);
    }
    const QString tel = trimmed(c.C_TEL), fax = trimmed(c.C_FAX);
    // Same rule for the phone numbers; with only one of them given, no separator is added.
    if (!tel.isEmpty() && tel == fax) {
        line(QStringLiteral("Tel./Fax ") + tel, 2);
    } else {
        QString phones;
        if (!tel.isEmpty()) phones = QStringLiteral("Tel. ") + tel;
        if (!tel.isEmpty() && !fax.isEmpty()) phones += QStringLiteral(" - ");
        if (!fax.isEmpty()) phones += QStringLiteral("Fax ") + fax;
        if (!phones.isEmpty()) line(phones, 2);
    }
    if (!rt::isBlank(c.C_WEB)) line(trimmed(c.C_WEB), 2);
    if (!rt::isBlank(c.C_EMAIL)) line(QStringLiteral("e-mail: ") + trimmed(c.C_EMAIL), 2);
}

void drawCustomer(PageWriter& w, const DocumentPrint& s, double t) {
    const InvoiceBuffer& d = s.doc;
    // The customer box and the boxes below it move down by the top margin t.
    w.roundBox(2 + t, 40, 11.5 + t, 76.5);
    double row = 2.7 + t;
    w.left(row, 41.2, QStringLiteral("Spett.le"), 4);
    auto line = [&](const QString& text) {
        // The row advances before each write, so the first line stands 1.2 rows under "Spett.le".
        row += 1.2;
        w.left(row, 41.2, text, 1);
    };
    line(trimmed(d.ADESCLI));
    if (!rt::isBlank(d.ADESAGG)) line(trimmed(d.ADESAGG));
    line(trimmed(d.AVIA));
    line(trimmed(trimmed(d.ACAP) + QStringLiteral("  ") + trimmed(d.ACITTA) + QStringLiteral("  ") +
                 trimmed(d.APROV)));
    if (!rt::isBlank(d.APIVA)) line(QStringLiteral("Partita IVA: ") + trimmed(d.APIVA));
    if (!rt::isBlank(d.ACODFISC)) line(QStringLiteral("Codice Fiscale: ") + trimmed(d.ACODFISC));
}

void drawDocumentBox(PageWriter& w, const DocumentPrint& s, double t) {
    w.roundBox(12.7 + t, 4, 15.2 + t, 76.5);
    for (double col : {34.0, 52.0, 68.0}) w.vline(col, 12.7 + t, 15.2 + t);
    w.left(12.9 + t, 5, QStringLiteral("TIPO DOCUMENTO"), 5);
    w.left(12.9 + t, 35, QStringLiteral("DATA DOCUMENTO"), 5);
    w.left(12.9 + t, 53, QStringLiteral("NUMERO DOCUMENTO"), 5);
    w.left(12.9 + t, 69, QStringLiteral("PAGINA"), 5);
    w.left(13.7 + t, 6, s.NTIPDOC, 1);
    w.left(13.7 + t, 39, s.doc.AFATDEL.toDisplay(), 1);
    w.right(13.7 + t, 64, s.NNUMDOC, 1);
    // The page number is printed with the "999" picture, so it sits in a three-character field.
    w.left(13.7 + t, 72, rt::transform(rt::Value(s.NPAG), QStringLiteral("999")), 2);
}

void drawPaymentBox(PageWriter& w, const DocumentPrint& s, double t) {
    const InvoiceBuffer& d = s.doc;
    w.roundBox(16.2 + t, 4, 22.2 + t, 76.5);
    w.vline(40, 16.2 + t, 22.2 + t);
    w.left(16.4 + t, 5, QStringLiteral("MODALITA' PAGAMENTO"), 5);
    w.left(16.4 + t, 41, QStringLiteral("BANCA D'APPOGGIO"), 5);
    w.left(17.2 + t, 6, trimmed(d.ADESPAG), 2);
    w.left(17.2 + t, 42, trimmed(d.ABANCA1), 2);
    w.left(18.2 + t, 42, trimmed(d.ABANCA2), 2);
    w.left(19.2 + t, 42, trimmed(d.AIBAN), 2);
}

// Three total boxes one under the other at the right of the page, without the VAT box.
void drawTotalBoxes(PageWriter& w, double e) {
    // Each box is 1.4 rows high and touches the next: with e = 53.5 they span 54.5–55.9, 55.9–57.3
    // and 57.3–58.7. SDOC_PIE calls this again before writing the totals.
    for (int i = 0; i < 3; ++i) w.box(e + 1 + 1.4 * i, 64, e + 2.4 + 1.4 * i, 76.5);
}

void drawBody(PageWriter& w, DocumentPrint& s, double t) {
    const DocumentPrintSettings& c = s.settings;
    const double e = bodyEnd(s);
    w.box(23 + t, 4, e, 76.5);
    w.hline(24 + t, 4, 76.5);
    const double head = 23.2 + t;
    w.left(head, 5, QStringLiteral("DESCRIZIONE DEI BENI O SERVIZI"), 6);
    auto column = [&](double line, double at, const QString& title) {
        w.vline(line, 23 + t, e);
        w.left(head, at, title, 6);
    };
    // The quantity column moves left to 48 when a price column follows it, and stands at 55 when
    // there is none.
    if (c.C_STDQTA && c.C_STDPRE)
        column(48, 49.1, QStringLiteral("QUANTITA'"));
    else if (c.C_STDQTA)
        column(55, 56.8, QStringLiteral("QUANTITA'"));
    if (c.C_STDPRE) column(55, 57.2, QStringLiteral("PREZZO "));
    // The amount heading shifts right when there is no VAT code column.
    if (c.C_STDIMP) column(64, s.vatBox ? 66.1 : 68.1, QStringLiteral("IMPORTO "));
    if (s.vatBox) {
        column(73, 73.5, QStringLiteral("C.IVA"));
        w.box(e + 1, 4, e + 6, 76.5);
        for (double col : {8.0, 20.0, 24.0, 36.0}) w.vline(col, e + 1, e + 6);
        w.left(e + 1.2, 5, QStringLiteral("C.IVA"), 5);
        w.left(e + 1.2, 9, QStringLiteral("IMPONIBILE"), 5);
        w.left(e + 1.2, 21, QStringLiteral("% IVA"), 5);
        w.left(e + 1.2, 25, QStringLiteral("IMPOSTA"), 5);
        w.left(e + 1.2, 37, QStringLiteral("ESENZIONI"), 5);
        w.roundBox(e + 7, 4, e + 9.5, 76.5);
        for (double col : {22.0, 40.0, 58.0}) w.vline(col, e + 7, e + 9.5);
        w.left(e + 7.2, 5, QStringLiteral("TOTALE IMPONIBILE"), 5);
        w.left(e + 7.2, 23, QStringLiteral("TOTALE IMPOSTA"), 5);
        w.left(e + 7.2, 41, QStringLiteral("TOTALE ESENTE"), 5);
        w.left(e + 7.2, 59, QStringLiteral("TOTALE DOCUMENTO"), 5);
        // "CONTINUA" goes under the totals box of the VAT layout, or under the three total boxes
        // otherwise.
        s.continuaRow = e + 11.5;
    } else {
        drawTotalBoxes(w, e);
        s.continuaRow = e + 4.2;
    }
    // Body rows start at 24.3+t, one per grid row, and a page break comes when NRIG exceeds NTRIG.
    // With e = 47.5 and t = 0, NTRIG is 22.2, so NRIG 0 to 22 fit and the last row is 46.3.
    s.NTRIG = e - 25.3 - t;
}

// ---- the body ----------------------------------------------------------------------------

// The column lines around each body value, as the body's heads draw them.
struct BodyColumns {
    // Defaults that bodyColumns overwrites for the flags in force.
    double descriptionEnd = 73;  // the first line right of the description
    double quantityFrom = 0, quantityTo = 0;
    double priceFrom = 55, priceTo = 64;
    double amountFrom = 64, amountTo = 76.5;
};
// The ifs run from the right column to the left and each overrides the last, so the description
// ends at the leftmost line drawn. With all three columns shown, the value goes 73, 64, 55 and
// then 48.
BodyColumns bodyColumns(const DocumentPrint& s) {
    const DocumentPrintSettings& c = s.settings;
    BodyColumns b;
    if (!s.vatBox) b.descriptionEnd = 76.5;
    if (c.C_STDIMP) b.descriptionEnd = 64;
    if (c.C_STDPRE) b.descriptionEnd = 55;
    if (c.C_STDQTA) b.descriptionEnd = c.C_STDPRE ? 48 : 55;
    b.quantityFrom = b.descriptionEnd;
    // Each value reaches to the next column line drawn to its right, as the heads in drawBody
    // place them.
    b.quantityTo = c.C_STDPRE ? 55 : (c.C_STDIMP ? 64 : (s.vatBox ? 73 : 76.5));
    b.priceTo = c.C_STDIMP ? 64 : (s.vatBox ? 73 : 76.5);
    b.amountTo = s.vatBox ? 73 : 76.5;
    return b;
}

void drawLineValues(PageWriter& w, const DocumentPrint& s, const DetailLine& l, double row) {
    const DocumentPrintSettings& c = s.settings;
    const BodyColumns b = bodyColumns(s);
    // The quantity ends at 54 when a price follows and at 63 otherwise, inside the column lines
    // that drawBody draws.
    if (c.C_STDQTA)
        w.fitted(row, c.C_STDPRE ? 54 : 63, b.quantityFrom, b.quantityTo,
                 documentQuantityText(l.quantity), 2, rt::kSayRight);
    if (c.C_STDPRE) {
        // PZ_PU is empty until the program's pictures are set, and then the fallback is used.
        const QString picture = rt::PZ_PU.isEmpty() ? kUnitPriceFallback : rt::PZ_PU;
        w.fitted(row, 63.3, b.priceFrom, b.priceTo, say(l.price, picture), 2, rt::kSayRight);
    }
    if (c.C_STDIMP)
        w.fitted(row, s.vatBox ? 72.2 : 76, b.amountFrom, b.amountTo, say(l.amount, kLineAmount), 2,
                 rt::kSayRight);
    // The VAT code is drawn at full width; its picture has at most three digits.
    if (s.vatBox) w.right(row, 76, say(l.vatCode, kLineVat), 2);
}

void drawDescription(PageWriter& w, const DocumentPrint& s, const QString& text, double row) {
    // The description starts at column 5 and may be condensed as far as the box's left line at 4.
    w.fitted(row, 5, 4, bodyColumns(s).descriptionEnd, text, 2, rt::kSayLeft);
}

// Walks the body rows of the pages: the page break and the row counters.
class BodyRows {
  public:
    // Building the walker draws the first page frame, so DOC_STD must call StartPage before it.
    BodyRows(print::TPrinter& p, DocumentPrint& s) : p_(p), s_(s), w_(p, s) {
        row_ = SDOC_INT(p_, s_);
    }

    double row() const { return row_; }
    void breakWhenFull() {
        // NRIG counts the rows already used; a break happens only after more than NTRIG of them.
        if (s_.NRIG <= s_.NTRIG) return;
        w_.left(s_.continuaRow, s_.vatBox ? 64 : 66.7, QStringLiteral("CONTINUA"), 2);
        p_.EndPage();
        p_.StartPage();
        ++s_.NPAG;
        // The new frame sets NRIG back to 0 and gives the first body row of the new page.
        row_ = SDOC_INT(p_, s_);
    }
    void advance() {
        row_ += 1;
        s_.NRIG += 1;
    }
    // One line of text on its own row, after the page-break test.
    void textLine(const QString& text) {
        breakWhenFull();
        w_.across(row_, 5, text, 2);
        advance();
    }
    PageWriter& writer() { return w_; }

  private:
    print::TPrinter& p_;
    DocumentPrint& s_;
    PageWriter w_;
    double row_ = 0;
};

}  // namespace

QString documentQuantityText(const rt::Decimal& q) {
    // 2.5 − 2 is nonzero, so it takes the fraction picture; 3 − 3 is zero, so it takes the whole
    // picture.
    const bool fraction = !(q - q.trunc(0)).isZero();
    return say(q, fraction ? kQuantityFraction : kQuantityWhole);
}

QString documentItemNote(const QString& itemCode) {
    // A line without an item is never looked up.
    if (rt::isBlank(itemCode)) return {};
    return parties::SRC_NOTEART(itemCode);
}

DocumentPrintSettings documentPrintSettings(const config::Settings& s) {
    DocumentPrintSettings c;
    // Only the keys the settings hold replace the defaults set in DocumentPrintSettings.
    auto flag = [&](const char* name, bool& v) {
        const QString n = QString::fromLatin1(name);
        if (s.contains(n)) v = s.logical(n);
    };
    auto number = [&](const char* name, double& v) {
        const QString n = QString::fromLatin1(name);
        if (s.contains(n)) v = s.number(n).toDouble();
    };
    auto text = [&](const char* name, QString& v) {
        const QString n = QString::fromLatin1(name);
        if (s.contains(n)) v = s.text(n);
    };
    flag("C_FATSTD", c.C_FATSTD);
    flag("C_FATPER", c.C_FATPER);
    flag("C_FATMEZ", c.C_FATMEZ);
    flag("C_STDINT", c.C_STDINT);
    number("C_STDTOP", c.C_STDTOP);
    number("C_STDBOT", c.C_STDBOT);
    flag("C_STDEMF", c.C_STDEMF);
    text("C_EMFARC", c.C_EMFARC);
    number("C_EMFLFT", c.C_EMFLFT);
    number("C_EMFTOP", c.C_EMFTOP);
    number("C_EMFWDT", c.C_EMFWDT);
    number("C_EMFHGH", c.C_EMFHGH);
    flag("C_STDQTA", c.C_STDQTA);
    flag("C_STDPRE", c.C_STDPRE);
    flag("C_STDIMP", c.C_STDIMP);
    flag("C_STAIVA", c.C_STAIVA);
    flag("C_PULT", c.C_PULT);
    text("C_RAG1", c.C_RAG1);
    text("C_RAG2", c.C_RAG2);
    text("C_VIA", c.C_VIA);
    text("C_CAP", c.C_CAP);
    text("C_CITTA", c.C_CITTA);
    text("C_PROV", c.C_PROV);
    text("C_PIVA", c.C_PIVA);
    text("C_CF", c.C_CF);
    text("C_TEL", c.C_TEL);
    text("C_FAX", c.C_FAX);
    text("C_WEB", c.C_WEB);
    text("C_EMAIL", c.C_EMAIL);
    flag("C_PRINT", c.C_PRINT);
    flag("C_OLEIMM", c.C_OLEIMM);
    number("C_EMIO", c.C_EMIO);
    return c;
}

DocumentPrintSettings readDocumentPrintSettings() {
    return documentPrintSettings(config::readCatalogue());
}

QString documentNumberText(int number, const QString& letter) {
    // A document with no number prints no number text.
    if (number == 0) return {};
    QString text = rt::transform(
        rt::Value(number), number >= 10 ? QStringLiteral("9999999") : QStringLiteral("9999909"));
    const QString l = trimmed(letter);
    if (!l.isEmpty()) text += QLatin1Char('/') + l;
    return text;
}

void setDetailLines(DocumentPrint& state, const MOV_X& rows) {
    // Both the list and the sum are reset, so a second call replaces the lines instead of adding
    // to them.
    state.DET_X.clear();
    state.AIMPORTO = rt::Decimal();
    state.DET_X.reserve(rows.size());
    for (const DocumentRow& r : rows) {
        state.DET_X.push_back({r.DESART, r.CODIVA, r.QT, r.PU, r.IMPORTO, r.CODART, r.UM, r.QTKG,
                               r.QTLT15, r.DENS15, r.DENSAM});
        state.AIMPORTO += r.IMPORTO;
    }
}

void setPageGrid(print::TPrinter& printer, DocumentPrint& state) {
    double columns = kGridColumns;
    // The orientation is set before the resolutions are read, so the grid follows the landscape
    // page. For example, 4800 units across divided by 160 gives 30 units per column.
    if (state.settings.C_FATMEZ) {
        printer.SetLandscape();
        columns = kHalfSheetColumns;
    }
    state.rowUnit = printer.nVertRes() / kGridRows;
    state.colUnit = printer.nHorzRes() / columns;
}

double SDOC_INT(print::TPrinter& printer, DocumentPrint& state) {
    const double t = topMargin(state);
    PageWriter w(printer, state);
    const DocumentPrintSettings& c = state.settings;
    // A logo replaces the text heading; on letterhead paper without a logo, nothing is drawn.
    if (c.C_STDEMF)
        drawLogo(printer, state);
    else if (!c.C_STDINT)
        drawCompanyText(w, state);
    drawCustomer(w, state, t);
    drawDocumentBox(w, state, t);
    drawPaymentBox(w, state, t);
    drawBody(w, state, t);
    state.NRIG = 0;
    // The first body row stands just under the heading line at 24+t.
    return 24.3 + t;
}

void SDOC_PIE(print::TPrinter& printer, DocumentPrint& state, const QString& kind) {
    PageWriter w(printer, state);
    const InvoiceBuffer& d = state.doc;
    const double e = bodyEnd(state);
    if (state.vatBox) {
        struct Bucket {
            int code;
            const rt::Decimal &rate, &taxable, &vat;
        };
        const Bucket buckets[] = {{d.AICOD1, d.AIALI1, d.AIIMP1, d.AIIVA1},
                                  {d.AICOD2, d.AIALI2, d.AIIMP2, d.AIIVA2},
                                  {d.AICOD3, d.AIALI3, d.AIIMP3, d.AIIVA3},
                                  {d.AICOD4, d.AIALI4, d.AIIMP4, d.AIIVA4}};
        double row = e + 2;
        for (int i = 0; i < 4; ++i, row += 1) {
            const Bucket& b = buckets[i];
            // The first bucket always prints; the others print only when they have a taxable
            // amount.
            if (i > 0 && b.taxable.isZero()) continue;
            w.right(row, 7, say(b.code, kFootCode), 2);
            w.right(row, 18.6, say(b.taxable, kFootAmount), 2);
            w.right(row, 23, say(b.rate, kFootCode), 2);
            w.right(row, 34.8, say(b.vat, kFootAmount), 2);
            // For a zero rate, the VAT code's description is written in the ESENZIONI column.
            if (b.rate.isZero())
                if (const tables::VatEntry* v = tables::findVat(b.code))
                    w.left(row, 37.5, trimmed(v->description), 2);
        }
        // The totals stand on the totals box's bottom line, inside it.
        const double totals = w.above(e + 9, 2, e + 9.5);
        w.right(totals, 19, say(d.ATOTIMP, kFootAmount), 2);
        w.right(totals, 37.4, say(d.ATOTIVA, kFootAmount), 2);
        // Documents of this system carry no exempt total.
        w.right(totals, 55.8, say(rt::Decimal(), kFootAmount), 2);
        // The document total uses font 3, so its row is computed against that font's cell.
        w.right(w.above(e + 8.9, 3, e + 9.5), 73.6, say(d.ATOTFAT, kFootAmount), 3);
        return;
    }
    drawTotalBoxes(w, e);
    w.right(e + 1.3, 62, QStringLiteral("TOTALE IMPONIBILE   "), 2);
    w.right(e + 1.3, 76, say(d.ATOTIMP, kFootAmount), 2);
    // The rate in the label comes from the first bucket only, rounded to a whole number, and is
    // left out when it is zero.
    if (!d.AIALI1.isZero())
        w.right(e + 2.7, 62,
                QStringLiteral("+ I.V.A. ") + QString::fromStdString(d.AIALI1.round(0).toString()) +
                    QStringLiteral(" %   "),
                2);
    w.right(e + 2.7, 76, say(d.ATOTIVA, kFootAmount), 2);
    w.right(e + 4.1, 62,
            kind == kCreditNoteKind ? QStringLiteral("TOTALE NOTA CREDITO   ")
                                    : QStringLiteral("TOTALE FATTURA   "),
            2);
    w.right(e + 4.1, 76, say(d.ATOTFAT, kFootAmount), 2);
}

bool DOC_STD(print::TPrinter& printer, DocumentPrint& state, const QString& kind) {
    // Cell heights in points: normal sheet, half sheet.
    struct FontSpec {
        int normal, half;
        bool bold;
    };
    // Heights in points for fonts 1 to 6; the loop stores them from index 1, leaving index 0
    // unused.
    static constexpr FontSpec kFonts[] = {{12, 9, true}, {12, 8, false}, {16, 10, true},
                                          {9, 7, false}, {7, 5, false},  {8, 6, false}};
    for (int i = 0; i < 6; ++i) {
        const FontSpec& f = kFonts[i];
        state.fonts[i + 1] = printer.deviceFont(
            QStringLiteral("Arial"), 0, state.settings.C_FATMEZ ? f.half : f.normal, f.bold);
    }
    state.NRIG = 0;
    state.NNUMDOC = documentNumberText(state.doc.AFATNUM, state.doc.AFATLET);
    state.NTIPDOC = kind == kCreditNoteKind ? QStringLiteral("NOTA DI CREDITO")
                                            : QStringLiteral("F A T T U R A");
    // A document with more than one VAT code always gets the VAT box.
    state.vatBox = state.settings.C_STAIVA || state.doc.AICOD2 != 0;

    // The page must be open before BodyRows is built, because its constructor draws the first
    // frame.
    printer.StartPage();
    BodyRows body(printer, state);
    PageWriter& w = body.writer();
    for (const DetailLine& line : state.DET_X) {
        // A blank row is no line: it neither prints nor starts a page of its own.
        if (rt::isBlank(line.description) && line.amount.isZero()) continue;
        // The break test runs before the values are drawn, so the values and their description
        // share one row.
        body.breakWhenFull();
        drawLineValues(w, state, line, body.row());
        const QString note = documentItemNote(line.itemCode);
        if (note.isEmpty()) {
            drawDescription(w, state, trimmed(line.description), body.row());
            body.advance();
            continue;
        }
        // The item's note stands in place of the description, one row per line.
        for (const QString& text : tables::memoLines(note, kNoteWidth)) body.textLine(text);
    }
    // The document notes follow the last line and page in the same way.
    for (const QString& text : tables::memoLines(state.doc.ANOTEFAT, kNoteWidth))
        body.textLine(text);
    SDOC_PIE(printer, state, kind);
    printer.EndPage();
    // The result is true in every case.
    return true;
}

bool readableMetafile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const qint64 size = f.size();
    const QByteArray head = f.read(88);
    // The EMF header record is at least 88 bytes, so a shorter file is rejected.
    if (head.size() < 88) return false;
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(head.constData() + at); };
    constexpr quint32 kHeaderRecord = 1, kSignature = 0x464D4520;  // " EMF"
    // In the EMF header, the record size is stored at offset 4 and the whole file's declared size
    // at offset 48.
    const quint32 recordSize = u32(4), bytes = u32(48);
    // The first record must be of the header type and carry the signature; the header must fit
    // within the declared size, and the declared size within the file's real size.
    return u32(0) == kHeaderRecord && u32(40) == kSignature && recordSize >= 88 &&
           recordSize <= bytes && bytes <= size;
}

}  // namespace sales
