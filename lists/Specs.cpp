/*
 * Parses the short specifications that modules hand to lists, reads typed numbers, and works out
 * the pixel widths of grid columns. It also gives the text, sample and code length that the grid
 * uses for a cell. The title and seek parsers are pure string slicing. val is the one number
 * reader, and valNumber and the seek code rely on it. Width calls fall back to the main frame's
 * client width when no reference width is given. cellText passes through valueText and then
 * escapes '&', and cellSample and plainCellText build on its output.
 */
#include "lists/Specs.h"

#include <algorithm>
#include <cmath>

#include "runtime/Cp850.h"
#include "runtime/Frame.h"
#include "runtime/Picture.h"
#include "xbase/KeyCodec.h"

namespace lists {

XBRW_TITLESPEC XBRW_TITLESPEC::parse(const QString& spec) {
    XBRW_TITLESPEC t;
    // For "Cliente/i" the singular drops the last two characters ("Cliente"), and the plural swaps
    // its last character for the spec's last one ("Clienti"). A one-character spec gives an empty
    // singular and a plural of that character alone.
    t.singular = spec.left(std::max<qsizetype>(0, spec.size() - 2));
    if (!spec.isEmpty())
        t.plural = t.singular.left(std::max<qsizetype>(0, t.singular.size() - 1)) + spec.back();
    return t;
}

XBRW_SEEKSPEC XBRW_SEEKSPEC::parse(const QString& spec) {
    qsizetype slash = spec.indexOf(QLatin1Char('/'));
    if (spec.isEmpty() || slash < 0) return {};
    XBRW_SEEKSPEC s;
    // For "N1/C2" the slash is at 2: type1 'N', tag1 val("1") = 1, type2 'C', tag2 val("2") = 2.
    // Letters are upper-cased, and a missing letter becomes a blank.
    s.type1 = slash > 0 ? spec[0].toUpper() : QChar(QLatin1Char(' '));
    s.tag1 = slash > 1 ? static_cast<int>(val(spec.mid(1, slash - 1))) : 0;
    s.type2 = slash + 1 < spec.size() ? spec[slash + 1].toUpper() : QChar(QLatin1Char(' '));
    s.tag2 = static_cast<int>(val(spec.mid(slash + 2)));
    return s;
}

double val(const QString& text) {
    // The text is converted to code page 850 before it is parsed.
    return xbase::parseNumber(rt::toCp850(text));
}

rt::Decimal valNumber(const QString& text) {
    constexpr double kLimit = 1e24;
    // Values are clamped to ±1e24 before conversion, so a huge typed number stays within the
    // decimal type.
    return rt::Decimal::fromDouble(std::clamp(val(text), -kLimit, kLimit));
}

double XBRW_COL(double percent, double referenceWidth) {
    // A reference width of 0 or less means the main frame's width, so 25 percent of 800 gives 200.
    double ref = referenceWidth > 0 ? referenceWidth : rt::frame().clientWidth();
    return percent * ref / 100.0;
}

double XBRW_ACOL(double width, double total, double referenceWidth) {
    if (total > 0 && width < 0) {
        // A share of -2 out of a total of 5, with a reference width of 600, gives 2 × 545 / 5 =
        // 218.
        double room = referenceWidth > 0 ? referenceWidth - 55 : rt::frame().clientWidth() - 65;
        return std::fabs(width) * room / total;
    }
    return XBRW_COL(width, referenceWidth);
}

double XBRW_LARG(const std::vector<double>& widths, int column, double referenceWidth,
                 std::optional<double> overrideWidth) {
    // Column numbers outside 1..size give 0. Only negative widths count toward total, and an
    // override width is used only by columns that are not shares; for example, widths {-1, 30,
    // -3}, column 3 and reference 455 give 3 × 400 / 4 = 300.
    if (column < 1 || column > static_cast<int>(widths.size())) return 0;
    double total = 0;
    for (double w : widths)
        if (w < 0) total += std::fabs(w);
    double own = widths[static_cast<std::size_t>(column - 1)];
    if (total > 0 && own < 0) return XBRW_ACOL(own, total, referenceWidth);
    return XBRW_COL(overrideWidth ? *overrideWidth : own, referenceWidth);
}

namespace {

QString valueText(const rt::Value& value, const QString& picture, int decimals) {
    // A list shows every figure whole, in its picture's form, never as asterisks.
    if (!picture.isEmpty()) return rt::transformWhole(value, picture);
    switch (value.type()) {
        case rt::Value::Type::Text:
            return value.text();
        case rt::Value::Type::Number:
            return QString::fromStdString(decimals >= 0 ? value.number().toFixed(decimals)
                                                        : value.number().toString());
        case rt::Value::Type::Date:
            return value.date().toDisplay();
        case rt::Value::Type::Logical:
            return value.logical() ? QStringLiteral(".T.") : QStringLiteral(".F.");
        case rt::Value::Type::Empty:
            break;
    }
    return {};
}

}  // namespace

QString cellText(const rt::Value& value, const QString& field, const QString& prefix,
                 const QString& picture, int decimals) {
    // Both special cases compare names case-insensitively and return before '&' is doubled and the
    // trailing blank is added.
    if (field.compare(QLatin1String("DESENE"), Qt::CaseInsensitive) == 0) return value.text();
    if (prefix.compare(QLatin1String("RAP"), Qt::CaseInsensitive) == 0 &&
        field.compare(QLatin1String("TRACK"), Qt::CaseInsensitive) == 0)
        return value.logical() ? QStringLiteral("OK") : QStringLiteral("  ");
    // "A&B" becomes "A&&B ".
    QString text = valueText(value, picture, decimals);
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    return text + QLatin1Char(' ');
}

namespace {

// The longest code a table holds is a fiscal code; a longer text is a name or a note.
constexpr int kLongestCode = 16;

}  // namespace

int cellCodeLength(char type, int length) {
    // ('C', 11) gives 11; ('C', 40) and any non-'C' type give 0.
    return type == 'C' && length > 0 && length <= kLongestCode ? length : 0;
}

QString cellSample(char type, int length, int decimals, const QString& field, const QString& prefix,
                   const QString& picture) {
    QString sample;
    switch (type) {
        case 'N':
        case 'F': {
            const int places = std::max(0, decimals);
            // Length 8 with 2 decimals gives "99999.99"; length 2 with 2 decimals gives "9.99",
            // since at least one integer digit is kept. Negative decimals count as none.
            const int digits = std::max(1, length - (places > 0 ? places + 1 : 0));
            std::string nines(static_cast<std::size_t>(digits), '9');
            if (places > 0) nines += '.' + std::string(static_cast<std::size_t>(places), '9');
            sample = cellText(rt::Value(rt::Decimal::parseOrZero(nines)), field, prefix, picture,
                              places);
            break;
        }
        case 'D':
            // The sample date has a two-digit day and month.
            sample = cellText(rt::Value(rt::Date::fromYmd(2000, 12, 31)), field, prefix, picture);
            break;
        case 'L':
            sample = cellText(rt::Value(true), field, prefix, picture);
            break;
        default:
            break;
    }
    return sample;
}

QString plainCellText(const QString& cell) {
    QString out = cell;
    // Only doubled ampersands are undone; the trailing blank added by cellText stays.
    out.replace(QLatin1String("&&"), QLatin1String("&"));
    return out;
}

}  // namespace lists
