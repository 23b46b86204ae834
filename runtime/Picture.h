#pragma once
#include <QString>
#include <optional>

#include "runtime/Value.h"

// Pictures are the display and edit masks of every field and report column: an optional
// function part ("@" followed by letters and a blank) and then a template.
//
// Function letters: E numbers in Italian form (the template's '.' shows as ',' and its ','
// as '.'); Z an empty field for zero; K the field is cleared when the first key typed in
// it is a character; ! letters turned to capitals.
// Template characters: 9 (and #) a digit or a sign; '.' the decimal point; ',' a thousands
// separator shown only when a digit stands to its left; ! a character turned to capital;
// X (A, N) any character. Any other template character is shown as it stands ("@E 99 %",
// "9,999,909" shows 5 as "05").
//
// A number too large for its template shows every digit position and thousands separator
// as '*', keeping the decimal point and the literal characters: 1234 in "@E 99.9" shows
// "**,*". Reports and fields share this rule.
namespace rt {

struct Picture {
    QString functions;  // the letters after '@', in capitals
    QString tmpl;       // the template, possibly empty

    static Picture parse(const QString& picture);
    bool has(QChar function) const { return functions.contains(function); }
    bool hasTemplate() const { return !tmpl.isEmpty(); }
    bool italian() const { return has(QLatin1Char('E')); }
    bool blankZero() const { return has(QLatin1Char('Z')); }
    bool clearOnType() const { return has(QLatin1Char('K')); }
    bool upper() const { return has(QLatin1Char('!')); }
};

// The value as the picture shows it (TRANSFORM): numbers, texts, dates (dd-mm-yyyy) and
// logicals ("T"/"F"; "Y"/"N" with a Y template). Nothing gives an empty text.
QString transform(const Value& v, const QString& picture);
QString transform(const Value& v, const Picture& picture);

// The same for a printed figure, which is never replaced by asterisks: a number too large for
// the template shows in a template whose integer part is long enough, in the part's own form
// (its thousands separators, its decimals). 4999900 in "@E 999,999.99" gives
// "4.999.900,00". Anything else as transform shows it.
QString transformWhole(const Value& v, const QString& picture);

// Digit positions of a number template before and after its decimal point. Without a
// template a number is not limited (intDigits and decimals are then -1).
struct NumberShape {
    int intDigits = -1;
    int decimals = -1;
    bool limited() const { return intDigits >= 0; }
};
NumberShape numberShape(const Picture& picture);
// What a number too large for the picture shows ("**,*" for "@E 99.9"); empty without a
// template.
QString overflowText(const QString& picture);

// Whether template position pos of a text picture takes a typed character (9 # X A N ! L Y);
// other template characters are fixed. Beyond the template every position is editable.
bool isEditableSlot(const Picture& picture, int pos);
// The character c typed at template position pos of a text picture: capitalised where the
// picture asks, nullopt when the position refuses it (a letter where 9 asks for a digit).
std::optional<QChar> acceptTextChar(const Picture& picture, int pos, QChar c);

// Text typed into a field turned back into a value of the kind of `like` (the field's
// current value). Numbers take the picture's decimal mark (',' under E) and ignore its
// thousands separators; a number that does not fit the template, letters in a number or a
// date that does not exist give nullopt. Texts are capitalised under '!' and keep the
// length of `like` (blank-padded or cut), so a record buffer keeps its field width.
std::optional<Value> parseEntry(const QString& text, const Picture& picture, const Value& like);

// The Italian number text of a field ("1.234,56") as a decimal: '.' are dropped and ','
// is the decimal point. nullopt for anything that is not such a number.
std::optional<Decimal> parseItalianNumber(const QString& text);

}  // namespace rt
