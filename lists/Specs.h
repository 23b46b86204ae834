#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "runtime/Value.h"

// The small texts a module hands to a list: its column definitions, its title specification
// ("Cliente/i") and its seek specification ("N1/C2"), and the width rules of grid columns.
namespace lists {

// One grid column, in display order.
struct XBRW_COLDEF {
    QString header;
    QString field;  // the table field shown
    // Percent of the reference width (the frame's client width for a list screen, the dialog
    // width for a pick list); fractions allowed.
    double width = 0;
    bool right = false;  // cell text right-aligned; headers are always left-aligned
    int order = 0;       // tag selected by a click on the header; 0 none
    // Display picture of the value ("@E 99999 "); empty: the value as the table holds it.
    QString picture;
};
using Columns = std::vector<XBRW_COLDEF>;

// "Cliente/i": singular "Cliente", plural "Clienti". The rule cuts the last two characters
// for the singular, then replaces the singular's last character by the title text's last
// one. It applies to any title: a plain title ending in three blanks loses blanks only.
struct XBRW_TITLESPEC {
    QString singular;
    QString plural;
    static XBRW_TITLESPEC parse(const QString& spec);
};

// Two pairs of a type letter and a tag number: the code search and the text search. Type
// 'N' seeks a number, any other letter a text.
struct XBRW_SEEKSPEC {
    QChar type1 = QLatin1Char('N');
    int tag1 = 1;
    QChar type2 = QLatin1Char('C');
    int tag2 = 2;
    // An empty seek specification, or one without '/', is "N1/C2".
    static XBRW_SEEKSPEC parse(const QString& spec);
    bool numeric1() const { return type1 == QLatin1Char('N'); }
    bool numeric2() const { return type2 == QLatin1Char('N'); }
};

// The numeric value of a text as the program reads typed numbers (the table engine's Val):
// blanks, an optional sign, digits and one '.'; whatever follows is ignored and a text without
// a number is 0.
double val(const QString& text);
// val() of a typed text as a decimal, for seeking a numeric key or comparing with a numeric
// field. A number wider than the decimal type holds is held at its limit: no table field is
// that wide, so it still seeks past every key and equals no field.
rt::Decimal valNumber(const QString& text);

// percent × reference width / 100 pixels; without a reference width (0 or less) the main
// window's client width is used.
double XBRW_COL(double percent, double referenceWidth = 0);

// Widths of array grid columns. A negative width is a share: the columns with negative
// widths split the reference width less 55 pixels (the client width less 65 without one) in
// proportion to their magnitudes, `total` being the sum of those magnitudes. Any other width
// is a percentage through XBRW_COL.
double XBRW_ACOL(double width, double total, double referenceWidth = 0);
// Width in pixels of column `column` (1-based) of widths: the share rule above when it has a
// negative width, else the override width when given, else its own width, as a percentage.
double XBRW_LARG(const std::vector<double>& widths, int column, double referenceWidth = 0,
                 std::optional<double> overrideWidth = std::nullopt);

// The text a grid cell shows for a field's value: the value as text with every '&' doubled
// (so that it is not taken for an accelerator mark) and one blank appended. A column on
// DESENE shows the text exactly as stored; in a list of prefix "RAP" the logical TRACK shows
// "OK" or two blanks.
QString cellText(const rt::Value& value, const QString& field, const QString& prefix,
                 const QString& picture = {}, int decimals = -1);
// What the widest cell of a column on a field of this type, length and decimals shows (see
// rt::ListColumn::sample): a number as many digits as the field holds, in the column's
// picture; a date; a logical. Texts: empty.
QString cellSample(char type, int length, int decimals, const QString& field, const QString& prefix,
                   const QString& picture = {});
// The length of a code on a text field of this type and length (rt::ListColumn::codeLength):
// a text of up to 16 characters (a fiscal code, a VAT number, an excise code, an item code).
// Longer texts are free text, names and notes: 0.
int cellCodeLength(char type, int length);
// A cell text as printed or exported: the accelerator doubling undone.
QString plainCellText(const QString& cell);

}  // namespace lists
