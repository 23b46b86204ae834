#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace xbase {

// Numbers and dates as the index holds them: eight bytes of the IEEE double, big-endian,
// with the sign bit set for positive values and every bit inverted for negative ones, so
// that the bytes compare in the order of the numbers. A date is its Julian day number.
void encodeNumberKey(double value, std::uint8_t out[8]);
double decodeNumberKey(const std::uint8_t in[8]);
inline std::string numberKey(double value) {
    std::string s(8, '\0');
    encodeNumberKey(value, reinterpret_cast<std::uint8_t*>(s.data()));
    return s;
}

// Julian day numbers. 0 is the empty date.
std::int32_t jdnFromYmd(int year, int month, int day);  // 0 when the day does not exist
void ymdFromJdn(std::int32_t jdn, int& year, int& month, int& day);
// "YYYYMMDD" as a date field stores it; blanks or a day that does not exist give 0.
std::int32_t jdnFromDtos(std::string_view text);
// Eight characters YYYYMMDD, eight blanks for the empty date.
void dtosFromJdn(std::int32_t jdn, char out[8]);

// The number that a text begins with, as xBase's Val reads it: leading blanks, a sign,
// digits and one decimal point; anything after them is ignored; no digits give 0.
double parseNumber(std::string_view text);

// The number right-aligned in `width` characters with `decimals` decimals, rounded half away
// from zero on its shortest decimal form. When the number does not fit, decimals are given up
// first; when even the whole part does not fit the text is `width` asterisks.
void formatNumber(double value, int width, int decimals, std::string& out);
std::string formatNumber(double value, int width, int decimals);

}  // namespace xbase
