#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// Exact decimal for quantities, densities, prices and amounts: a 128-bit integer counting
// units of 10^-12. Values read from a table's numeric text keep every digit (0.8355 stays
// 0.8355) and rounding is half away from zero on the decimal value, never on a binary double.
class Decimal {
public:
    static constexpr int kScale = 12;
    using Raw = __int128;

    constexpr Decimal() = default;
    static Decimal fromInt(long long v);
    static constexpr Decimal fromRaw(Raw raw) {
        Decimal d;
        d.raw_ = raw;
        return d;
    }
    // The shortest decimal text that reads back as the same double (0.1 gives 0.1), so a
    // value computed in floating point elsewhere enters without binary noise.
    static Decimal fromDouble(double v);
    // Decimal text with optional blanks around it, sign, digits and one '.' as decimal point.
    // A blank or empty text is zero (a numeric field never filled). Anything else is nullopt.
    static std::optional<Decimal> parse(std::string_view text);
    // parse() that yields zero for text that is not a number, as the numeric fields of a
    // damaged row read in the old program.
    static Decimal parseOrZero(std::string_view text);

    Raw raw() const { return raw_; }
    double toDouble() const;
    long long toInt() const;  // truncates toward zero
    bool isZero() const { return raw_ == 0; }
    int sign() const { return raw_ > 0 ? 1 : (raw_ < 0 ? -1 : 0); }

    // Rounded half away from zero to n decimals (0 ≤ n ≤ 12).
    Decimal round(int decimals) const;
    // Cut to n decimals toward zero.
    Decimal trunc(int decimals) const;
    // Shortest text: "-12.5", "0.8355", "3".
    std::string toString() const;
    // Text with exactly n decimals after rounding half away: toFixed(2) of 2.005 is "2.01".
    std::string toFixed(int decimals) const;
    // Number of decimals the shortest text needs.
    int decimals() const;

    Decimal operator-() const { return fromRaw(-raw_); }
    Decimal abs() const { return raw_ < 0 ? fromRaw(-raw_) : *this; }
    friend Decimal operator+(Decimal a, Decimal b) { return fromRaw(a.raw_ + b.raw_); }
    friend Decimal operator-(Decimal a, Decimal b) { return fromRaw(a.raw_ - b.raw_); }
    // Products and quotients keep 12 decimals, the last one rounded half away from zero.
    friend Decimal operator*(Decimal a, Decimal b);
    // Division by zero gives 0: the stock, cost and density routines rely on it.
    friend Decimal operator/(Decimal a, Decimal b);
    Decimal& operator+=(Decimal o) { raw_ += o.raw_; return *this; }
    Decimal& operator-=(Decimal o) { raw_ -= o.raw_; return *this; }
    Decimal& operator*=(Decimal o) { return *this = *this * o; }
    Decimal& operator/=(Decimal o) { return *this = *this / o; }
    friend bool operator==(Decimal a, Decimal b) { return a.raw_ == b.raw_; }
    friend std::strong_ordering operator<=>(Decimal a, Decimal b) { return a.raw_ <=> b.raw_; }

private:
    Raw raw_ = 0;
};

inline Decimal operator""_dec(const char* text, std::size_t n) {
    return Decimal::parseOrZero(std::string_view(text, n));
}

}  // namespace rt
