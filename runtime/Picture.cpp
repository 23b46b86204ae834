/*
 * Formats values through pictures and turns typed text back into values. Picture::parse splits the
 * '@' function letters from the template, and numberShape counts the template's digit positions. A
 * number goes through layoutNumber, which rounds it, splits it into integer and decimal text,
 * fills the template with layoutDigits and adds the minus with placeSign; when that fails,
 * overflowText gives the asterisks. transformWhole grows the template with widerTemplate instead
 * of showing asterisks. acceptTextChar and isEditableSlot judge each typed character, and
 * parseEntry reuses layoutNumber to test whether a typed number fits.
 */
#include "runtime/Picture.h"

#include <string>

namespace rt {

namespace {

const QChar kBlank(QLatin1Char(' '));

bool isDigitSlot(QChar c) {
    return c == QLatin1Char('9') || c == QLatin1Char('#');
}

bool isTextSlot(QChar c) {
    // Each of these template characters takes one character of the value; a lowercase x counts as
    // a slot too, and every other character is literal.
    static const QString kSlots = QStringLiteral("9#XANLY!x");
    return kSlots.contains(c);
}

QChar pointChar(const Picture& p) {
    return p.italian() ? QLatin1Char(',') : QLatin1Char('.');
}
QChar separatorChar(const Picture& p) {
    return p.italian() ? QLatin1Char('.') : QLatin1Char(',');
}

// Every digit position and thousands separator becomes '*'; the decimal point and the
// literal characters stay, so an overflowing column keeps its alignment.
QString overflowText(const Picture& p) {
    const QString& t = p.tmpl;
    // Only the first '.' is the decimal point; any later '.' is kept as a literal.
    const int point = t.indexOf(QLatin1Char('.'));
    QString out = t;
    for (int i = 0; i < t.size(); ++i) {
        if (i == point)
            out[i] = pointChar(p);
        else if (isDigitSlot(t[i]) || t[i] == QLatin1Char(','))
            out[i] = QLatin1Char('*');
    }
    return out;
}

// Integer digits right-aligned into the digit positions before the point, decimals after
// it, separators resolved once the digits are in place. false when the digits do not fit.
bool layoutDigits(const QString& intPart, const QString& decPart, const Picture& p, QString& out) {
    const QString& t = p.tmpl;
    const int point = t.indexOf(QLatin1Char('.'));
    const int intEnd = point < 0 ? t.size() : point;
    out = t;
    // k walks intPart from its last digit while the loop fills digit positions from the right, so
    // 1234 in "9,999" first gives "1,234" and 12 gives " , 12" before the separators are resolved.
    int k = intPart.size() - 1;
    for (int i = intEnd - 1; i >= 0; --i) {
        if (isDigitSlot(t[i])) out[i] = k >= 0 ? intPart[k--] : kBlank;
    }
    // Integer digits left over mean the template has too few positions: overflow.
    if (k >= 0) return false;
    int j = 0;
    // Decimal positions are filled left to right, and any position without a digit gets '0'.
    for (int i = intEnd + 1; i < t.size(); ++i) {
        if (isDigitSlot(t[i])) out[i] = j < decPart.size() ? decPart[j++] : QLatin1Char('0');
    }
    for (int i = 0; i < t.size(); ++i) {
        if (i == point) {
            out[i] = pointChar(p);
        } else if (t[i] == QLatin1Char(',')) {
            // A separator whose left neighbour is blank turns blank, so 12 in "9,999" shows as "
            // 12" and not " , 12".
            out[i] = (i > 0 && out[i - 1].isDigit()) ? separatorChar(p) : kBlank;
        }
    }
    return true;
}

// The minus sign goes just before the first character shown; when the number fills its
// positions, a lone leading zero before the point gives way to it ("-,5000").
bool placeSign(const Picture& p, QString& out) {
    // f is the first character that is not blank.
    int f = 0;
    while (f < out.size() && out[f] == kBlank) ++f;
    // An all-blank figure leaves no place for the sign, and the caller treats that as overflow.
    if (f == out.size()) return false;
    // A leading blank takes the sign: " 12" in "999" becomes "-12".
    if (f > 0) {
        out[f - 1] = QLatin1Char('-');
        return true;
    }
    // With no blank left, only a "0" in the first position directly before the point may give way;
    // any other full figure overflows.
    if (out[0] == QLatin1Char('0') && out.size() > 1 && out[1] == pointChar(p) &&
        isDigitSlot(p.tmpl[0])) {
        out[0] = QLatin1Char('-');
        return true;
    }
    return false;
}

// The number in the template; nullopt when it overflows.
std::optional<QString> layoutNumber(Decimal d, const Picture& p) {
    const NumberShape shape = numberShape(p);
    // Rounding to the template's decimals, capped at Decimal::kScale; the sign is tested later on
    // this rounded value.
    const Decimal r = d.round(std::min(shape.decimals, Decimal::kScale));
    // The digits are laid out without sign; placeSign adds the minus afterwards.
    const std::string fixed = r.abs().toFixed(std::min(shape.decimals, Decimal::kScale));
    const auto dot = fixed.find('.');
    QString intPart = QString::fromStdString(fixed.substr(0, dot));
    QString decPart =
        dot == std::string::npos ? QString() : QString::fromStdString(fixed.substr(dot + 1));
    // A template with no integer positions (".99") could not hold the "0", so it is dropped and
    // 0.5 shows as ".50".
    if (intPart == QLatin1String("0") && shape.intDigits == 0) intPart.clear();
    QString out;
    if (!layoutDigits(intPart, decPart, p, out)) return std::nullopt;
    if (r.sign() < 0 && !placeSign(p, out)) return std::nullopt;
    return out;
}

QString formatNumber(Decimal d, const Picture& p) {
    // Without a template the number's own text is used, with ',' for the point under E, and an
    // empty text for zero under Z.
    if (!p.hasTemplate()) {
        if (p.blankZero() && d.isZero()) return {};
        QString s = QString::fromStdString(d.toString());
        if (p.italian()) s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s;
    }
    const NumberShape shape = numberShape(p);
    // Z tests the rounded value, so 0.004 in "@Z 9.99" is blank, and the blanks keep the
    // template's width.
    if (p.blankZero() && d.round(std::min(shape.decimals, Decimal::kScale)).isZero())
        return QString(p.tmpl.size(), kBlank);
    return layoutNumber(d, p).value_or(overflowText(p));
}

QString formatText(QString s, const Picture& p) {
    if (p.upper()) s = s.toUpper();
    if (!p.hasTemplate()) return s;
    QString out;
    out.reserve(p.tmpl.size());
    int vi = 0;
    // Every slot takes the next character of the value and literals are copied without using one
    // up; a longer value is cut and a shorter one blank-padded: "abc" in "XX-XX" gives "ab-c ".
    for (QChar tc : p.tmpl) {
        if (!isTextSlot(tc)) {
            out += tc;
            continue;
        }
        QChar c = vi < s.size() ? s[vi] : kBlank;
        ++vi;
        out += tc == QLatin1Char('!') ? c.toUpper() : c;
    }
    return out;
}

QString formatLogical(bool b, const Picture& p) {
    // Only the template's first character decides, Y in either case; function letters play no
    // part.
    const bool yesNo = p.tmpl.startsWith(QLatin1Char('Y'), Qt::CaseInsensitive);
    if (yesNo) return b ? QStringLiteral("Y") : QStringLiteral("N");
    return b ? QStringLiteral("T") : QStringLiteral("F");
}

// More integer digits than any amount of the system has; keeps the decimal type in range.
constexpr int kMaxIntDigits = 20;

// Number text as typed: optional sign, digits, one decimal point (already '.').
std::optional<Decimal> parsePlainNumber(const QString& text, int maxDecimals) {
    QString t = text.trimmed();
    // A blank entry or a lone sign gives the default Decimal rather than nullopt.
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+")) return Decimal();
    int i = 0;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) ++i;
    int digits = 0, points = 0, decimals = 0;
    for (; i < t.size(); ++i) {
        // Only ASCII digits count, so digits of other scripts make the text no number.
        if (t[i].isDigit() && t[i].unicode() < 128) {
            ++digits;
            if (points) ++decimals;
            // digits - decimals is the count of integer digits read so far.
            if (digits - decimals > kMaxIntDigits) return std::nullopt;
        } else if (t[i] == QLatin1Char('.') && points == 0) {
            ++points;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0) return std::nullopt;
    // A negative maxDecimals means no limit; parseItalianNumber passes -1, and a picture without a
    // template has decimals -1.
    if (maxDecimals >= 0 && decimals > maxDecimals) return std::nullopt;
    return Decimal::parse(t.toStdString());
}

}  // namespace

Picture Picture::parse(const QString& picture) {
    Picture p;
    // Without a leading '@' the whole string is the template and there are no function letters.
    if (!picture.startsWith(QLatin1Char('@'))) {
        p.tmpl = picture;
        return p;
    }
    // The first blank ends the function letters, and everything after it, blanks included, is the
    // template: "@E 99 %" gives functions "E" and template "99 %".
    const int blank = picture.indexOf(kBlank);
    if (blank < 0) {
        p.functions = picture.mid(1).toUpper();
    } else {
        p.functions = picture.mid(1, blank - 1).toUpper();
        p.tmpl = picture.mid(blank + 1);
    }
    return p;
}

NumberShape numberShape(const Picture& p) {
    NumberShape s;
    if (!p.hasTemplate()) return s;
    // Any template, even a text one, makes both counts start at 0, so limited() is then true.
    s.intDigits = 0;
    s.decimals = 0;
    const int point = p.tmpl.indexOf(QLatin1Char('.'));
    for (int i = 0; i < p.tmpl.size(); ++i) {
        if (!isDigitSlot(p.tmpl[i])) continue;
        // Digit positions after the first '.' are decimals and every other digit position is an
        // integer digit: "999,999.99" gives 6 and 2.
        if (point >= 0 && i > point)
            ++s.decimals;
        else
            ++s.intDigits;
    }
    return s;
}

QString overflowText(const QString& picture) {
    const Picture p = Picture::parse(picture);
    return p.hasTemplate() ? overflowText(p) : QString();
}

QString transform(const Value& v, const QString& picture) {
    return transform(v, Picture::parse(picture));
}

QString transform(const Value& v, const Picture& p) {
    switch (v.type()) {
        case Value::Type::Number:
            return formatNumber(v.number(), p);
        case Value::Type::Text:
            return formatText(v.text(), p);
        case Value::Type::Date:
            // Dates ignore the template; under Z an empty date gives ten blanks, the width of
            // dd-mm-yyyy.
            if (p.blankZero() && v.date().isEmpty()) return QString(10, kBlank);
            return v.date().toDisplay();
        case Value::Type::Logical:
            return formatLogical(v.logical(), p);
        // An empty value falls through to the empty text.
        case Value::Type::Empty:
            break;
    }
    return {};
}

namespace {

// The template with its integer part `more` digits longer, in the part's own form: grouped
// by thousands when the part has a separator, plain digits otherwise. nullopt when the part
// holds other characters among its digits (a literal "0" in "9,999,909") whose place a longer
// part would move; literal characters after it (" %") stay after it.
std::optional<QString> widerTemplate(const QString& t, int more) {
    const int point = t.indexOf(QLatin1Char('.'));
    const int stop = point < 0 ? t.size() : point;
    // Characters before the first digit position are kept in front of the rebuilt part.
    int first = 0;
    while (first < stop && !isDigitSlot(t[first])) ++first;
    int end = first, digits = 0;
    bool grouped = false;
    // The integer part is the run of digit positions and separators that starts at the first digit
    // position.
    for (; end < stop && (isDigitSlot(t[end]) || t[end] == QLatin1Char(',')); ++end) {
        if (isDigitSlot(t[end]))
            ++digits;
        else
            grouped = true;
    }
    // A digit position after a literal inside the integer part cannot be moved, so no wider form
    // exists.
    for (int i = end; i < stop; ++i)
        if (isDigitSlot(t[i])) return std::nullopt;
    QString part;
    // The part is rebuilt right to left with a separator every three digits, so "999,999.99" with
    // more = 1 becomes "9,999,999.99".
    for (int i = 0; i < digits + more; ++i) {
        if (grouped && i > 0 && i % 3 == 0) part.prepend(QLatin1Char(','));
        part.prepend(QLatin1Char('9'));
    }
    return t.left(first) + part + t.mid(end);
}

}  // namespace

QString transformWhole(const Value& v, const QString& picture) {
    Picture p = Picture::parse(picture);
    if (!v.isNumber() || !p.hasTemplate()) return transform(v, p);
    const Decimal d = v.number();
    const bool blank =
        p.blankZero() && d.round(std::min(numberShape(p).decimals, Decimal::kScale)).isZero();
    // A figure that fits, or that Z blanks, is shown exactly as transform shows it.
    if (blank || layoutNumber(d, p)) return transform(v, p);
    // Enough digits for any decimal the program holds, and one for the sign.
    for (int more = 1; more <= kMaxIntDigits + 1; ++more) {
        // Each try widens the original template by `more`, so the growth does not add up from try
        // to try.
        const std::optional<QString> wider = widerTemplate(Picture::parse(picture).tmpl, more);
        if (!wider) break;
        p.tmpl = *wider;
        // The blanks before the figure are the longer template's, not the column's.
        if (auto text = layoutNumber(d, p)) return text->trimmed();
    }
    // A template that cannot grow in its own form gives the plain figure.
    Picture plain = Picture::parse(picture);
    // The plain figure keeps the function letters (E, Z) but not the template.
    plain.tmpl.clear();
    return formatNumber(d, plain);
}

bool isEditableSlot(const Picture& p, int pos) {
    if (pos < 0) return false;
    // Without a template every position from 0 on is editable.
    if (!p.hasTemplate()) return true;
    return pos < p.tmpl.size() && isTextSlot(p.tmpl[pos]);
}

std::optional<QChar> acceptTextChar(const Picture& p, int pos, QChar c) {
    if (!c.isPrint() || !isEditableSlot(p, pos)) return std::nullopt;
    // Without a template a character is judged as under X.
    const QChar slot = p.hasTemplate() ? p.tmpl[pos] : QLatin1Char('X');
    const QChar up = c.toUpper();
    switch (slot.unicode()) {
        case '9':
            if (!c.isDigit()) return std::nullopt;
            break;
        case '#':
            // '#' takes digits, a blank, either sign and a point.
            if (!c.isDigit() && !QStringLiteral(" +-.").contains(c)) return std::nullopt;
            break;
        case 'A':
            if (!c.isLetter()) return std::nullopt;
            break;
        case 'N':
            if (!c.isLetterOrNumber()) return std::nullopt;
            break;
        case 'L':
            if (!QStringLiteral("TFYNSI").contains(up)) return std::nullopt;
            return up;
        case 'Y':
            if (!QStringLiteral("YNS").contains(up)) return std::nullopt;
            return up;
        case '!':
            // '!' takes any printable character and capitalises it.
            return up;
        default:
            break;
    }
    // X, A, N and any other slot follow the picture's '!' function for capitals.
    return p.upper() ? up : c;
}

std::optional<Decimal> parseItalianNumber(const QString& text) {
    QString t = text;
    // Every '.' is dropped before ',' becomes the point, so "1.234,56" reads as "1234.56"; two
    // commas leave two points, which parsePlainNumber refuses.
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return parsePlainNumber(t, -1);
}

std::optional<Value> parseEntry(const QString& text, const Picture& p, const Value& like) {
    switch (like.type()) {
        case Value::Type::Number: {
            QString t = text;
            // The separator is removed wherever it stands, not only between groups of three.
            t.remove(separatorChar(p));
            if (p.italian()) t.replace(QLatin1Char(','), QLatin1Char('.'));
            const NumberShape shape = numberShape(p);
            auto d = parsePlainNumber(t, shape.decimals);
            if (!d) return std::nullopt;
            // layoutNumber decides the fit, so a number too large for the template, or a negative
            // one with no place for its sign, is refused.
            if (shape.limited() && !layoutNumber(*d, p)) return std::nullopt;
            return Value(*d);
        }
        case Value::Type::Date: {
            auto d = Date::parse(text);
            if (!d) return std::nullopt;
            return Value(*d);
        }
        case Value::Type::Logical: {
            const QString t = text.trimmed().toUpper();
            // A blank logical entry is false; otherwise only its first character counts.
            if (t.isEmpty()) return Value(false);
            if (QStringLiteral("TYS").contains(t[0])) return Value(true);
            if (QStringLiteral("FN").contains(t[0])) return Value(false);
            return std::nullopt;
        }
        case Value::Type::Text:
        case Value::Type::Empty:
            break;
    }
    QString s;
    if (p.hasTemplate()) {
        // Typed characters line up with template positions: those under literals are dropped, and
        // any beyond the template are ignored.
        for (int i = 0; i < text.size() && i < p.tmpl.size(); ++i) {
            if (!isTextSlot(p.tmpl[i])) continue;
            s += p.tmpl[i] == QLatin1Char('!') ? text[i].toUpper() : text[i];
        }
    } else {
        s = text;
    }
    if (p.upper()) s = s.toUpper();
    // An empty current text imposes no length, so the entry keeps its own length.
    if (like.isText() && !like.text().isEmpty()) {
        const int n = like.text().size();
        s = s.left(n).leftJustified(n, kBlank);
    }
    return Value(s);
}

}  // namespace rt
