#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "xbase/KeyCodec.h"

namespace xbase {
namespace {

TEST(KeyCodec, NumberKeysSortAsTheNumbers) {
    std::vector<double> values = {-1e300, -12345.678, -1, -0.5, -1e-9,     0,
                                  1e-9,   0.5,        1,  2,    12345.678, 1e300};
    std::vector<std::string> keys;
    for (double v : values) keys.push_back(numberKey(v));
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    for (double v : values) {
        std::string k = numberKey(v);
        EXPECT_EQ(decodeNumberKey(reinterpret_cast<const std::uint8_t*>(k.data())), v);
    }
    EXPECT_EQ(numberKey(-0.0), numberKey(0.0));
    // Positive numbers carry the sign bit set: 1.0 is 0xBFF0000000000000.
    std::string one = numberKey(1.0);
    EXPECT_EQ(static_cast<unsigned char>(one[0]), 0xBF);
    EXPECT_EQ(static_cast<unsigned char>(one[1]), 0xF0);
}

TEST(KeyCodec, JulianDays) {
    EXPECT_EQ(jdnFromYmd(2000, 1, 1), 2451545);
    EXPECT_EQ(jdnFromDtos("20240229"), jdnFromYmd(2024, 2, 29));
    EXPECT_EQ(jdnFromDtos("20230229"), 0);  // no such day
    EXPECT_EQ(jdnFromDtos("        "), 0);
    EXPECT_EQ(jdnFromDtos("2024"), 0);
    char b[8];
    dtosFromJdn(jdnFromYmd(1999, 12, 31), b);
    EXPECT_EQ(std::string(b, 8), "19991231");
    dtosFromJdn(0, b);
    EXPECT_EQ(std::string(b, 8), "        ");
}

TEST(KeyCodec, NumberText) {
    struct Case {
        double v;
        int width, dec;
        const char* text;
    } cases[] = {
        {42, 6, 0, "    42"},
        {-42, 6, 0, "   -42"},
        {2.675, 5, 2, " 2.68"},  // half away from zero on the decimal form
        {-2.675, 6, 2, " -2.68"},
        {0.125, 5, 2, " 0.13"},
        {0.8355, 7, 4, " 0.8355"},
        {1e-12, 5, 2, " 0.00"},
        {-0.001, 5, 2, " 0.00"},   // no negative zero
        {123.456, 5, 2, "123.5"},  // decimals give way before the whole part
        {123456, 5, 0, "*****"},
        {99.995, 6, 2, "100.00"},
        {0, 1, 0, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatNumber(c.v, c.width, c.dec), c.text) << c.v << " " << c.width;
}

TEST(KeyCodec, ValReadsTheLeadingNumber) {
    struct Case {
        const char* text;
        double v;
    } cases[] = {{"  123", 123},      {"123/A", 123}, {"-4.5kg", -4.5}, {"", 0},
                 {"abc", 0},          {"+7", 7},      {".5", 0.5},      {"1E5", 1},
                 {"  12.50  ", 12.5}, {"-", 0},       {".", 0}};
    for (const Case& c : cases) EXPECT_EQ(parseNumber(c.text), c.v) << c.text;
}

}  // namespace
}  // namespace xbase
