#pragma once
#include <QString>

#include "runtime/Date.h"
#include "runtime/Decimal.h"
#include "runtime/Value.h"

namespace config {
class Settings;
}

// The field formatters of the customs record layouts: every field of the register file, the
// correction file and the IE818 file is written through one of them. They give text; the file
// is written from it in code page 850 (rt::toCp850), so a capital made here must exist there.
namespace excise {

// The text without surrounding blanks, cut to n characters, padded on the right with blanks to
// n, in capitals (letter by letter: a letter whose capital code page 850 lacks stays as it is).
QString XCAR(const QString& value, int n);
// The same, as the printed register names it.
QString DATOC(const QString& value, int n);
// XCAR without the trailing blanks: at most n characters, possibly none.
QString EDIX(const QString& value, int n);

// A fixed field of n positions with every blank written as "0". A number is rounded to a whole
// one and right-aligned; a negative one has its sign in the first position ("-0005"). A text is
// taken without its surrounding blanks, cut to n characters and right-aligned like a number, so
// a short office code "79100" in six positions is "079100". A number that needs more than n
// positions is n asterisks: the width of the record stays, and no wrong digits are sent.
QString XNUM(const rt::Value& value, int n);
// A number as its digits, rounded to a whole one, without leading zeros or blanks ("0" for 0,
// "-12" for −12); all its digits even beyond n, since the field ends at its separator. A text
// without its surrounding blanks, cut to n characters.
QString EDI9(const rt::Value& value, int n);
// YYYYMMDD; "00000000" for the empty date.
QString EDID(rt::Date date);
// The value rounded half away from zero to d decimals: the whole part in i positions with
// leading zeros, then "." and the d decimals (1234.5 with 11 and 3: "00000001234.500"). A
// negative value has its sign in the first of the i positions. A whole part that needs more
// than its positions makes the field i + 1 + d asterisks.
QString EDIV(rt::Decimal value, int i, int d);

// The sender's fiscal identifier in 16 positions: XCAR of the fiscal code when there is one,
// else of the VAT number, else 16 blanks; with vatNumberOnly always XCAR of the VAT number.
QString CFPIVA(const QString& fiscalCode, const QString& vatNumber, bool vatNumberOnly = false);
// The same from the settings C_CF and C_PIVA.
QString CFPIVA(const config::Settings& settings, bool vatNumberOnly = false);

}  // namespace excise
