/*
 * Checks that divideRounded rounds the exact quotient once, half away from zero, to the requested
 * decimals, rather than rounding a quotient that division has already rounded. A table of cases
 * covers signs, an exact half, a zero divisor and an eighteen-digit dividend.
 */
#include <gtest/gtest.h>

#include "runtime/Quotient.h"

using rt::Decimal;
using rt::divideRounded;

TEST(Quotient, RoundsTheExactQuotient) {
    const Decimal a = Decimal::parseOrZero("8400499999999");
    const Decimal b = Decimal::parseOrZero("10000000000000");
    // 0.84004999999999990…: the quotient at twelve decimals is already 0.840050000000, whose
    // second rounding would give 0.8401.
    EXPECT_EQ((a / b).round(4).toString(), "0.8401");
    // A single rounding of 0.84004999… to four decimals gives 0.8400, which toString shows as 0.84
    // because it drops trailing zeros.
    EXPECT_EQ(divideRounded(a, b, 4).toString(), "0.84");

    struct Case {
        const char* a;
        const char* b;
        int decimals;
        const char* q;
    };
    const Case cases[] = {
        {"1002", "0.8", 0, "1253"},  // 1252.5: half away from zero
        {"-1002", "0.8", 0, "-1253"},
        {"1002", "-0.8", 0, "-1253"},
        {"1", "8", 2, "0.13"},
        {"-1", "8", 2, "-0.13"},
        {"100", "3", 2, "33.33"},
        {"1670", "1988", 4, "0.84"},
        {"5", "0", 2, "0"},  // a division by zero gives 0
        {"123456789012345678", "7", 12, "17636684144620811.142857142857"},
    };
    for (const Case& c : cases) {
        // Every case goes through the same EXPECT, so the trace is what names the failing
        // division.
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(divideRounded(Decimal::parseOrZero(c.a), Decimal::parseOrZero(c.b), c.decimals)
                      .toString(),
                  c.q);
    }
}
