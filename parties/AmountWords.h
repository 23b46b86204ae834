#pragma once
#include <QString>

#include "runtime/Decimal.h"

namespace parties {

// A number in Italian words run together, first letter in capitals, as the transfer document
// prints its quantities: 2017 gives "Duemiladiciassette", 0 "Zero". The whole part is read in
// groups of three digits up to the thousands of millions.
//
// decimals is the number of decimals the number is written with (three for kilograms); -1 takes
// as many as the value has. A fractional part that is not zero follows "virgola", read as one
// whole number whose leading zeros are each the word "zero": 12.050 with three decimals gives
// "Dodicivirgolazerocinquanta", 12.500 "Dodicivirgolacinquecento".
//
// A negative number begins with "Meno"; a whole part of thirteen digits or more, beyond the
// words, is written in digits.
QString NUM2TXT(rt::Decimal number, int decimals = -1);

}  // namespace parties
