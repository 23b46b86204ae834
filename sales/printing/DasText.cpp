/*
 * Builds the plain-text DAS for a printer port. dasTextItems walks the header, body and footer
 * fields and turns each placed layout element into a DasTextItem with a whole row, a column and
 * the element's font slot. dasTextBytes then orders the items by row and drives Head, which emits
 * line ends, carriage returns and blanks to reach each place, then a pitch byte per item and the
 * text as rt::toCp850 encodes it, ending with a form feed. The state's layout must already be
 * loaded, since it is dereferenced without a check.
 */
#include "sales/printing/DasText.h"

#include <algorithm>

#include "runtime/Cp850.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "sales/printing/PositionedPrint.h"
#include "tables/PhoneBook.h"

namespace sales {

namespace {

constexpr int kDasNoteWidth = 79;
constexpr char kEsc = '\x1B', kCondensed = '\x0F', kNormalPitch = '\x12', kFormFeed = '\x0C';
const QString kDasPriceFallback = QStringLiteral("@ZE 99999.9999");

// A layout position as a printer line or column: fractions dropped, nothing before the first.
int textPosition(const rt::Decimal& d) {
    return static_cast<int>(std::max<long long>(0, d.trunc(0).toInt()));
}

QString dasTrimmed(const QString& s) {
    return rt::alltrim(s);
}

// Collects the items of the placed elements.
class TextItems {
  public:
    explicit TextItems(const PrintLayout& l) : l_(l) {}

    // At the element's row plus rows, at its column.
    void at(el::Id e, const QString& text, int rows = 0) {
        if (!l_.placed(e)) return;
        const LayoutPlace& p = l_.at(e);
        items_.push_back({textPosition(p.row) + rows, textPosition(p.col), text, p.font});
    }
    // At a given row, at the element's column.
    void onRow(el::Id e, int row, const QString& text) {
        if (!l_.placed(e)) return;
        const LayoutPlace& p = l_.at(e);
        items_.push_back({row, textPosition(p.col), text, p.font});
    }
    // Every text takes its own row, blank ones too, so a blank second bank line leaves a gap and
    // the IBAN stays on the third row.
    void lines(el::Id e, const QStringList& texts) {
        for (int i = 0; i < texts.size(); ++i) at(e, dasTrimmed(texts[i]), i);
    }
    std::vector<DasTextItem> take() { return std::move(items_); }

  private:
    const PrintLayout& l_;
    std::vector<DasTextItem> items_;
};

// 12.5 takes the two-decimal picture and 12 the whole-number one, so whole quantities print
// without decimals.
QString textQuantity(const rt::Decimal& q) {
    const bool fraction = !(q - q.trunc(0)).isZero();
    return dasTrimmed(rt::transform(
        rt::Value(q), fraction ? QStringLiteral("@ZE 999999.99") : QStringLiteral("@ZE 9999999")));
}

void headerItems(TextItems& t, const DocumentPrint& s) {
    const InvoiceBuffer& d = s.doc;
    QStringList customer = {dasTrimmed(d.ADESCLI)};
    // The extra description line is skipped when blank, which moves the street up a row; the other
    // customer lines are always there.
    if (!rt::isBlank(d.ADESAGG)) customer << dasTrimmed(d.ADESAGG);
    customer << dasTrimmed(d.AVIA)
             << dasTrimmed(dasTrimmed(d.ACAP) + QStringLiteral("  ") + dasTrimmed(d.ACITTA) +
                           QStringLiteral("  ") + dasTrimmed(d.APROV));
    // The VAT number appears in the customer block and again at PIV, if both are placed.
    if (!rt::isBlank(d.APIVA)) customer << QStringLiteral("Partita IVA: ") + dasTrimmed(d.APIVA);
    t.lines(el::DIT, customer);
    if (!rt::isBlank(d.ACODFISC))
        t.at(el::CFI, QStringLiteral("Codice Fiscale: ") + dasTrimmed(d.ACODFISC));
    if (!rt::isBlank(d.APIVA)) t.at(el::PIV, QStringLiteral("Partita IVA: ") + dasTrimmed(d.APIVA));
    t.at(el::COD, QString::number(d.ACODCLI));
    t.at(el::DOC, QStringLiteral("D A S"));
    t.at(el::DEL, d.AFATDEL.toDisplay());
    t.at(el::NUM, s.NNUMDOC);
    // The page number is always 1: the text DAS has no page breaks.
    t.at(el::PGN, rt::transform(rt::Value(1), QStringLiteral("@ZE 999")));
    t.at(el::PAG, dasTrimmed(d.ADESPAG));
    t.lines(el::BON, {d.ABANCA1, d.ABANCA2, d.AIBAN});
    if (rt::isBlank(d.ADES1) && rt::isBlank(d.ADES2) && rt::isBlank(d.ADES3))
        t.at(el::LDST, QStringLiteral("LO STESSO"));
    else
        t.lines(el::LDST, {d.ADES1, d.ADES2, d.ADES3});
}

void bodyItems(TextItems& t, const DocumentPrint& s) {
    const PrintLayout& l = *s.layout;
    const QString price = rt::PZ_PU.isEmpty() ? kDasPriceFallback : rt::PZ_PU;
    // All columns share this one row, unlike the printer path, where each column moves down on its
    // own.
    int row = textPosition(l.at(el::DES).row);
    for (const DetailLine& line : s.DET_X) {
        // The same rows are left out as on the printer path: blank rows with no amount, and levy
        // lines.
        if (rt::isBlank(line.description) && line.amount.isZero()) continue;
        if (dasTrimmed(line.itemCode).toUpper() == kLevyItem) continue;
        t.onRow(el::ART, row, dasTrimmed(line.itemCode));
        t.onRow(el::UM, row, dasTrimmed(line.unit));
        t.onRow(el::QTA, row, textQuantity(line.quantity));
        t.onRow(el::PRE, row, rt::transform(rt::Value(line.price), price));
        t.onRow(el::IMP, row,
                rt::transform(rt::Value(line.amount), QStringLiteral("@ZE 9,999,999.99")));
        t.onRow(el::IVA, row, rt::transform(rt::Value(line.vatCode), QStringLiteral("@ZE 999")));
        const QString note = documentItemNote(line.itemCode);
        // Without a note the row advances by one; with a note it advances by the note's line
        // count, so a note that wraps to three lines moves the next item down three rows.
        if (note.isEmpty()) {
            t.onRow(el::DES, row, dasTrimmed(line.description));
            ++row;
            continue;
        }
        // The note stands in place of the description, one row per line.
        for (const QString& text : tables::memoLines(note, kDasNoteWidth))
            t.onRow(el::DES, row++, text);
    }
}

// Any other means, blank included, gives no text, so TMEZ is left out.
QString dasTransportBy(const QString& means) {
    const QString m = dasTrimmed(means);
    if (m == QLatin1String("M")) return QStringLiteral("MITTENTE");
    if (m == QLatin1String("D")) return QStringLiteral("DESTINATARIO");
    if (m == QLatin1String("V")) return QStringLiteral("VETTORE");
    return {};
}

void footerItems(TextItems& t, const DocumentPrint& s) {
    const InvoiceBuffer& d = s.doc;
    t.at(el::TPAG, QStringLiteral("Totale Fattura: ") +
                       pictureText(d.ATOTFAT, QStringLiteral("@ZE 9,999,999.99")));
    t.at(el::CATR, dasTrimmed(d.ACAUTRA));
    t.at(el::ASBN, dasTrimmed(d.AASPBENI));
    t.at(el::PRTO, dasTrimmed(d.APORTO));
    const QString by = dasTransportBy(d.AMEZZO);
    if (!by.isEmpty()) t.at(el::TMEZ, by);
    const QString means = dasTrimmed(d.AMEZZO);
    if (means == QLatin1String("M")) t.at(el::MITX, QStringLiteral("X"));
    if (means == QLatin1String("D")) t.at(el::DESX, QStringLiteral("X"));
    if (means == QLatin1String("V")) t.at(el::VETX, QStringLiteral("X"));
    t.at(el::DTRA, d.ARITDEL.toDisplay());
    t.lines(el::DVET, {d.ADESVET1, d.ADESVET2});
    t.lines(el::NOTE, {d.ANOTE1, d.ANOTE2});
    t.lines(el::ATB, {d.ADASATB1, d.ADASATB2});
    t.lines(el::MPR, {d.AIMPRE1, d.AIMPRE2, d.AIMPRE3});
    t.at(el::FRM, dasTrimmed(d.AFIRMA));
    t.at(el::LFAT, dasTrimmed(s.settings.C_CITTA) + QStringLiteral(", ") + d.AFATDEL.toDisplay());
    // The invoice reference prints only when there is both a number text and a date.
    if (!s.NNUMDOC.isEmpty() && !d.AFATDEL.isEmpty())
        t.at(el::RFTA, QStringLiteral("Rif. Fatt. N. ") + dasTrimmed(s.NNUMDOC) +
                           QStringLiteral(" del ") + d.AFATDEL.toDisplay());
    // The weight keeps the picture's width (the form's box is sized for it); the litres and
    // the total to pay are trimmed.
    t.at(el::PSNT, rt::transform(rt::Value(d.ATOTKG), QStringLiteral("@ZE 9,999,999")));
    t.at(el::PSLT,
         QString::fromUtf8("LT 15° ") + pictureText(s.ATOTLT, QStringLiteral("@E 9,999,999")));
}

// The print head as the bytes move it.
class Head {
  public:
    explicit Head(std::string& out) : out_(out) {}
    void send(char byte) {
        out_.push_back(byte);
        ++col_;
    }
    // Items come sorted by row, so the head never needs to go up; an earlier column on the same
    // line is reached by a carriage return and blanks from column 0.
    void moveTo(int row, int col) {
        if (row > line_) {
            for (; line_ < row; ++line_) out_ += "\r\n";
            col_ = 0;
        } else if (row == line_ && col < col_) {
            out_.push_back('\r');
            col_ = 0;
        }
        while (col_ < col) send(' ');
    }
    void text(const QString& t) {
        // Bytes of 0x80 and above pass through unchanged, since the test is on the unsigned value.
        for (char byte : rt::toCp850(t)) {
            // A control character inside a text would move the head: it prints as a blank.
            send(static_cast<unsigned char>(byte) < 0x20 ? ' ' : byte);
        }
    }

  private:
    std::string& out_;
    int line_ = 0, col_ = 0;
};

}  // namespace

std::vector<DasTextItem> dasTextItems(const DocumentPrint& state) {
    TextItems t(*state.layout);
    headerItems(t, state);
    bodyItems(t, state);
    footerItems(t, state);
    return t.take();
}

std::string dasTextBytes(std::vector<DasTextItem> items) {
    // Stable, so the items of one row keep their order and the bytes are always the same.
    std::stable_sort(items.begin(), items.end(),
                     [](const DasTextItem& a, const DasTextItem& b) { return a.row < b.row; });
    std::string out;
    Head head(out);
    // The opening bytes go through head, so col_ starts at 4 and an item on row 0 before column 4
    // first gets a carriage return.
    for (char byte : {kEsc, 'C', '\x0C', kNormalPitch}) head.send(byte);
    for (const DasTextItem& item : items) {
        const int row = std::max(0, item.row), col = std::max(0, item.col);
        head.moveTo(row, col);
        head.send(item.slot == 2 ? kCondensed : kNormalPitch);
        // send counted the pitch byte as a column, so this second move finds col_ one past col,
        // returns the carriage and pads again from column 0 in the new pitch.
        head.moveTo(row, col);
        head.text(item.text);
    }
    // The form feed ejects the page, and the carriage return brings the head back to column 0.
    out.push_back(kFormFeed);
    out.push_back('\r');
    return out;
}

}  // namespace sales
