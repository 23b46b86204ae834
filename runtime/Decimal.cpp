#include "runtime/Decimal.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace rt {

namespace {

using Raw = Decimal::Raw;
constexpr Raw kOne = 1'000'000'000'000;  // 10^12

constexpr Raw pow10(int n) {
    Raw r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

// n / d rounded half away from zero.
Raw divRound(Raw n, Raw d) {
    Raw q = n / d;
    Raw r = n % d;
    if (r != 0) {
        Raw ar = r < 0 ? -r : r;
        Raw ad = d < 0 ? -d : d;
        if (ar >= ad - ar) q += ((n < 0) != (d < 0)) ? -1 : 1;
    }
    return q;
}

[[noreturn]] void overflow() { throw std::overflow_error("Valore numerico fuori limite"); }

Raw mulChecked(Raw a, Raw b) {
    Raw r;
    if (__builtin_mul_overflow(a, b, &r)) overflow();
    return r;
}

Raw addChecked(Raw a, Raw b) {
    Raw r;
    if (__builtin_add_overflow(a, b, &r)) overflow();
    return r;
}

std::string rawDigits(Raw v) {
    // v ≥ 0
    if (v == 0) return "0";
    std::string s;
    while (v > 0) {
        s.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    }
    return std::string(s.rbegin(), s.rend());
}

}  // namespace

Decimal Decimal::fromInt(long long v) { return fromRaw(static_cast<Raw>(v) * kOne); }

Decimal Decimal::fromDouble(double v) {
    if (!std::isfinite(v)) return Decimal();
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (res.ec != std::errc()) return Decimal();
    return parseOrZero(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
}

std::optional<Decimal> Decimal::parse(std::string_view t) {
    std::size_t i = 0, n = t.size();
    while (i < n && t[i] == ' ') ++i;
    while (n > i && t[n - 1] == ' ') --n;
    if (i == n) return Decimal();
    bool neg = false;
    if (t[i] == '+' || t[i] == '-') {
        neg = t[i] == '-';
        ++i;
        while (i < n && t[i] == ' ') ++i;  // "-  12" is written by some programs
    }
    Raw intPart = 0, frac = 0;
    int fracDigits = 0;
    bool digits = false, point = false, roundUp = false;
    for (; i < n; ++i) {
        char c = t[i];
        if (c == '.') {
            if (point) return std::nullopt;
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        digits = true;
        int d = c - '0';
        if (!point) {
            intPart = addChecked(mulChecked(intPart, 10), d);
        } else if (fracDigits < kScale) {
            frac = frac * 10 + d;
            ++fracDigits;
        } else if (fracDigits == kScale) {
            roundUp = d >= 5;  // the 13th decimal rounds the 12th, half away from zero
            ++fracDigits;
        }
    }
    if (!digits) return std::nullopt;
    int kept = fracDigits > kScale ? kScale : fracDigits;
    Raw raw = addChecked(mulChecked(intPart, kOne), frac * pow10(kScale - kept));
    if (roundUp) raw += 1;
    return fromRaw(neg ? -raw : raw);
}

Decimal Decimal::parseOrZero(std::string_view text) {
    auto d = parse(text);
    return d ? *d : Decimal();
}

double Decimal::toDouble() const {
    // Through the text, so the double is the nearest one to the decimal value.
    std::string s = toString();
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

long long Decimal::toInt() const { return static_cast<long long>(raw_ / kOne); }

Decimal Decimal::round(int decimals) const {
    if (decimals >= kScale) return *this;
    if (decimals < 0) decimals = 0;
    Raw unit = pow10(kScale - decimals);
    return fromRaw(divRound(raw_, unit) * unit);
}

Decimal Decimal::trunc(int decimals) const {
    if (decimals >= kScale) return *this;
    if (decimals < 0) decimals = 0;
    Raw unit = pow10(kScale - decimals);
    return fromRaw(raw_ / unit * unit);
}

int Decimal::decimals() const {
    Raw f = raw_ % kOne;
    if (f == 0) return 0;
    int d = kScale;
    while (f % 10 == 0) {
        f /= 10;
        --d;
    }
    return d;
}

std::string Decimal::toString() const { return toFixed(decimals()); }

std::string Decimal::toFixed(int decimals) const {
    if (decimals < 0) decimals = 0;
    if (decimals > kScale) decimals = kScale;
    Raw r = round(decimals).raw_;
    bool neg = r < 0;
    Raw a = neg ? -r : r;
    std::string s = rawDigits(a / kOne);
    if (decimals > 0) {
        std::string f = rawDigits(a % kOne);
        f.insert(0, static_cast<std::size_t>(kScale) - f.size(), '0');
        s += '.';
        s += f.substr(0, static_cast<std::size_t>(decimals));
    }
    return neg ? "-" + s : s;
}

Decimal operator*(Decimal a, Decimal b) {
    Raw p;
    if (!__builtin_mul_overflow(a.raw_, b.raw_, &p)) return Decimal::fromRaw(divRound(p, kOne));
    // Split a into whole units and the fraction so the intermediate stays in range.
    Raw whole = a.raw_ / kOne, frac = a.raw_ % kOne;
    return Decimal::fromRaw(addChecked(mulChecked(whole, b.raw_), divRound(mulChecked(frac, b.raw_), kOne)));
}

Decimal operator/(Decimal a, Decimal b) {
    if (b.raw_ == 0) return Decimal();
    Raw n;
    if (!__builtin_mul_overflow(a.raw_, kOne, &n)) return Decimal::fromRaw(divRound(n, b.raw_));
    Raw q = a.raw_ / b.raw_, r = a.raw_ % b.raw_;
    return Decimal::fromRaw(addChecked(mulChecked(q, kOne), divRound(mulChecked(r, kOne), b.raw_)));
}

}  // namespace rt
