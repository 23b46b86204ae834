/*
 * Text formatters for the fixed and TAB-delimited fields of the customs records. Whole, wholeOf
 * and zeroFilled do the rounding and zero-filling shared by XNUM and EDIV. On overflow, both of
 * those fill the whole field width with asterisks.
 */
#include "excise/telematic/Formatters.h"

#include <string>

#include "config/Settings.h"
#include "runtime/Cp850.h"
#include "runtime/Text.h"

namespace excise {

namespace {

QString capitals(QString text) {
    for (QChar& c : text) {
        const QChar upper = c.toUpper();
        // A capital is used only when rt::unicodeToCp850 gives a non-negative code for it;
        // otherwise the character is left unchanged.
        if (upper != c && rt::unicodeToCp850(upper.unicode()) >= 0) c = upper;
    }
    return text;
}

QString stars(int n) {
    // A zero or negative count gives an empty string.
    return QString(n > 0 ? n : 0, QLatin1Char('*'));
}

// "-" and the digits of a whole number, or the digits alone.
struct Whole {
    bool negative = false;
    QString digits;
};

// The value rounded half away from zero to a whole number.
Whole wholeOf(rt::Decimal value) {
    // The sign is taken after rounding, so -0.4 gives "0" without a "-".
    return {value.round(0).sign() < 0, QString::fromStdString(value.abs().toFixed(0))};
}

// The digits right-aligned in n positions with leading zeros, the sign first; empty when they
// do not fit.
QString zeroFilled(const Whole& w, int n) {
    // The sign takes one position: -5 in 5 gives "-0005", while 123456 in 5 does not fit and gives
    // empty.
    const int room = n - (w.negative ? 1 : 0);
    if (room < 0 || w.digits.size() > room) return QString();
    QString out = QString(room - w.digits.size(), QLatin1Char('0')) + w.digits;
    return w.negative ? QLatin1Char('-') + out : out;
}

}  // namespace

QString XCAR(const QString& value, int n) {
    return capitals(rt::padRight(rt::alltrim(value), n));
}

QString DATOC(const QString& value, int n) {
    return XCAR(value, n);
}

QString EDIX(const QString& value, int n) {
    return rt::rtrim(XCAR(value, n));
}

QString XNUM(const rt::Value& value, int n) {
    if (n <= 0) return QString();
    if (value.isNumber()) {
        const QString field = zeroFilled(wholeOf(value.number()), n);
        return field.isEmpty() ? stars(n) : field;
    }
    QString text = rt::padLeft(rt::alltrim(value.text()).left(n), n);
    // Every blank becomes "0", including one inside the text: "79100" in 6 is " 79100", which
    // becomes "079100".
    return text.replace(QLatin1Char(' '), QLatin1Char('0'));
}

QString EDI9(const rt::Value& value, int n) {
    if (value.isNumber()) {
        const Whole w = wholeOf(value.number());
        return w.negative ? QLatin1Char('-') + w.digits : w.digits;
    }
    // Trimming again drops blanks that the cut left at the end.
    return rt::alltrim(rt::alltrim(value.text()).left(n > 0 ? n : 0));
}

QString EDID(rt::Date date) {
    return date.isEmpty() ? QStringLiteral("00000000") : QString::fromStdString(date.dtos());
}

QString EDIV(rt::Decimal value, int i, int d) {
    // d = 0 gives no point, so only the zero-filled whole part is returned.
    const std::string fixed = value.abs().toFixed(d);
    const std::size_t point = fixed.find('.');
    // The sign comes from the value rounded to d decimals. For example, -1.5 with 3 and 1 has
    // digits "1", filled into 2 places as "01", giving "-01.5".
    const Whole whole{value.round(d).sign() < 0, QString::fromStdString(fixed.substr(0, point))};
    const QString integer = zeroFilled(whole, i);
    if (integer.isEmpty()) return stars(i + 1 + d);
    if (point == std::string::npos) return integer;
    return integer + QString::fromStdString(fixed.substr(point));
}

QString CFPIVA(const QString& fiscalCode, const QString& vatNumber, bool vatNumberOnly) {
    // A blank fiscal code falls back to the VAT number.
    if (vatNumberOnly || rt::isBlank(fiscalCode)) return XCAR(vatNumber, 16);
    return XCAR(fiscalCode, 16);
}

QString CFPIVA(const config::Settings& settings, bool vatNumberOnly) {
    return CFPIVA(settings.text(QStringLiteral("C_CF")), settings.text(QStringLiteral("C_PIVA")),
                  vatNumberOnly);
}

}  // namespace excise
