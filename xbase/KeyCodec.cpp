#include "xbase/KeyCodec.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace xbase {

void encodeNumberKey(double value, std::uint8_t out[8]) {
    if (value == 0) value = 0;  // -0 sorts with 0
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    if (bits & 0x8000000000000000ull)
        bits = ~bits;
    else
        bits |= 0x8000000000000000ull;
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
}

double decodeNumberKey(const std::uint8_t in[8]) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | in[i];
    if (bits & 0x8000000000000000ull)
        bits &= ~0x8000000000000000ull;
    else
        bits = ~bits;
    return std::bit_cast<double>(bits);
}

std::int32_t jdnFromYmd(int y, int m, int d) {
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return 0;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    int dim = days[m - 1] + (m == 2 && leap ? 1 : 0);
    if (d > dim) return 0;
    long a = (14 - m) / 12;
    long yy = y + 4800 - a;
    long mm = m + 12 * a - 3;
    return static_cast<std::int32_t>(d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 +
                                     yy / 400 - 32045);
}

void ymdFromJdn(std::int32_t jdn, int& y, int& m, int& d) {
    if (jdn <= 0) {
        y = m = d = 0;
        return;
    }
    long a = jdn + 32044;
    long b = (4 * a + 3) / 146097;
    long c = a - 146097 * b / 4;
    long dd = (4 * c + 3) / 1461;
    long e = c - 1461 * dd / 4;
    long mm = (5 * e + 2) / 153;
    d = static_cast<int>(e - (153 * mm + 2) / 5 + 1);
    m = static_cast<int>(mm + 3 - 12 * (mm / 10));
    y = static_cast<int>(100 * b + dd - 4800 + mm / 10);
}

std::int32_t jdnFromDtos(std::string_view t) {
    if (t.size() < 8) return 0;
    int v[8];
    for (int i = 0; i < 8; ++i) {
        if (t[i] < '0' || t[i] > '9') return 0;
        v[i] = t[i] - '0';
    }
    int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
    return jdnFromYmd(y, v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

void dtosFromJdn(std::int32_t jdn, char out[8]) {
    int y, m, d;
    ymdFromJdn(jdn, y, m, d);
    if (jdn <= 0 || y > 9999) {
        std::memset(out, ' ', 8);
        return;
    }
    int v[] = {y / 1000, y / 100 % 10, y / 10 % 10, y % 10, m / 10, m % 10, d / 10, d % 10};
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>('0' + v[i]);
}

double parseNumber(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    std::size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    }
    if (i == start || (i == start + 1 && t[start] == '.')) return 0;
    double v = 0;
    std::from_chars(t.data() + start, t.data() + i, v, std::chars_format::fixed);
    return negative ? -v : v;
}

namespace {

// Rounds the decimal digits "int.frac" (no sign) half away from zero to `decimals`.
void roundDigits(std::string& intPart, std::string& frac, int decimals) {
    if (static_cast<int>(frac.size()) <= decimals) {
        frac.append(decimals - frac.size(), '0');
        return;
    }
    bool up = frac[decimals] >= '5';
    frac.resize(decimals);
    if (!up) return;
    for (int i = decimals - 1; i >= 0; --i) {
        if (frac[i] != '9') {
            ++frac[i];
            return;
        }
        frac[i] = '0';
    }
    for (int i = static_cast<int>(intPart.size()) - 1; i >= 0; --i) {
        if (intPart[i] != '9') {
            ++intPart[i];
            return;
        }
        intPart[i] = '0';
    }
    intPart.insert(intPart.begin(), '1');
}

}  // namespace

void formatNumber(double value, int width, int decimals, std::string& out) {
    out.clear();
    if (width <= 0) return;
    if (decimals < 0) decimals = 0;
    if (!std::isfinite(value)) {
        out.assign(width, '*');
        return;
    }
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    std::string_view digits(buf, r.ptr - buf);
    std::size_t dot = digits.find('.');
    const std::string intSrc(digits.substr(0, dot));
    const std::string fracSrc(dot == std::string_view::npos ? std::string_view()
                                                            : digits.substr(dot + 1));
    for (int dec = decimals; dec >= 0; --dec) {
        std::string intPart = intSrc, frac = fracSrc;
        roundDigits(intPart, frac, dec);
        bool zero = intPart.find_first_not_of('0') == std::string::npos &&
                    frac.find_first_not_of('0') == std::string::npos;
        std::size_t len = intPart.size() + (dec > 0 ? 1 + dec : 0) + (value < 0 && !zero);
        if (static_cast<int>(len) > width) {
            if (dec == 0 || static_cast<int>(intPart.size() + (value < 0)) > width) break;
            continue;
        }
        out.assign(width - len, ' ');
        if (value < 0 && !zero) out += '-';
        out += intPart;
        if (dec > 0) {
            out += '.';
            out += frac;
        }
        return;
    }
    out.assign(width, '*');
}

std::string formatNumber(double value, int width, int decimals) {
    std::string s;
    formatNumber(value, width, decimals, s);
    return s;
}

}  // namespace xbase
