#include "runtime/Quotient.h"

namespace rt {

namespace {

using Raw = Decimal::Raw;

Raw pow10(int n) {
    Raw r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

}  // namespace

Decimal divideRounded(Decimal a, Decimal b, int decimals) {
    if (b.isZero()) return Decimal();
    if (decimals < 0) decimals = 0;
    if (decimals > Decimal::kScale) decimals = Decimal::kScale;
    // a/b = A/B on the raw integers; the result counts units of 10^-decimals.
    Raw n, units;
    if (__builtin_mul_overflow(a.raw(), pow10(decimals), &n)) return (a / b).round(decimals);
    const Raw d = b.raw();
    Raw q = n / d;
    const Raw r = n % d;
    if (r != 0) {
        const Raw ar = r < 0 ? -r : r;
        const Raw ad = d < 0 ? -d : d;
        if (ar >= ad - ar) q += ((n < 0) != (d < 0)) ? -1 : 1;
    }
    if (__builtin_mul_overflow(q, pow10(Decimal::kScale - decimals), &units))
        return (a / b).round(decimals);
    return Decimal::fromRaw(units);
}

}  // namespace rt
