#pragma once
#include "runtime/Decimal.h"

namespace rt {

// a ÷ b rounded half away from zero to n decimals (0 ≤ n ≤ 12) straight from the exact
// quotient, so that a quotient just below a half is never first rounded up to the half at the
// 12th decimal and then again away from zero. 0 when b is 0, as every division of the stock,
// cost, density and instalment routines.
Decimal divideRounded(Decimal a, Decimal b, int decimals);

}  // namespace rt
