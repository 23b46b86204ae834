/*
 * Exercises the runtime value types one at a time. Decimal is checked for parsing of padded table
 * text, half-away rounding on its decimal digits, exact arithmetic and zero on division by zero.
 * Date is checked for its storage, display and parsing rules. The file also covers comparison of
 * blank-padded text and the type letters of Value. The CP850 table is compared byte by byte with
 * the python3 codec and round-tripped on accented text.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <cstdio>

#include "runtime/Cp850.h"
#include "runtime/Date.h"
#include "runtime/Decimal.h"
#include "runtime/Text.h"
#include "runtime/Value.h"

using rt::Date;
using rt::Decimal;
using namespace rt;

TEST(Decimal, ParsesTableTextWithoutLoss) {
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"    0.8355", "0.8355"}, {"  -12.500", "-12.5"}, {"", "0"},       {"          ", "0"},
        {"1234567.89", "1234567.89"}, {"- 3.2", "-3.2"}, {".5", "0.5"}, {"999999999.999", "999999999.999"},
    };
    for (const Case& c : cases) {
        auto d = Decimal::parse(c.text);
        // ASSERT ends the test at the first refused text, before d is dereferenced.
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(d->toString(), c.shown) << c.text;
    }
    // Each of these has a second point, a stray letter or no digits, so parse returns nothing
    // instead of a partial number.
    for (const char* bad : {"1.2.3", "12a", "-", "."}) EXPECT_FALSE(Decimal::parse(bad)) << bad;
}

TEST(Decimal, RoundsHalfAwayFromZeroOnTheDecimalValue) {
    // 2.675 is 2.67499999... as a double; on the decimal value it rounds up.
    EXPECT_EQ(Decimal::parseOrZero("2.675").toFixed(2), "2.68");
    EXPECT_EQ(Decimal::parseOrZero("-2.675").toFixed(2), "-2.68");
    // 2.005 is held with its exact third decimal, so the half rounds up to 2.01.
    EXPECT_EQ(Decimal::parseOrZero("2.005").round(2).toString(), "2.01");
    // 0.00049 is below 0.0005, so it rounds down, and toFixed keeps the zeros that toString would
    // drop.
    EXPECT_EQ(Decimal::parseOrZero("0.00049").toFixed(3), "0.000");
    EXPECT_EQ(Decimal::parseOrZero("1.5").round(0).toString(), "2");
    EXPECT_EQ(Decimal::parseOrZero("-1.5").round(0).toString(), "-2");
    // trunc cuts instead of rounding: 7.99 at one decimal is 7.9, not 8.0.
    EXPECT_EQ(Decimal::parseOrZero("7.99").trunc(1).toString(), "7.9");
    EXPECT_EQ(Decimal::fromInt(3).toFixed(3), "3.000");
}

TEST(Decimal, ArithmeticIsExactAndDivisionByZeroIsZero) {
    Decimal kg = "850"_dec, lt = "1000"_dec;
    EXPECT_EQ((kg / lt).toFixed(4), "0.8500");
    EXPECT_EQ((kg / "0.85"_dec).toString(), "1000");
    EXPECT_EQ(("0.1"_dec + "0.2"_dec).toString(), "0.3");
    EXPECT_EQ(("1234.567"_dec * "0.8355"_dec).toString(), "1031.4807285");
    EXPECT_EQ((kg / Decimal()).toString(), "0");
    // Division keeps twelve decimals. 1/3 stops at 0.333333333333, while 2/3 rounds its thirteenth
    // digit up to give …667.
    EXPECT_EQ(("1"_dec / "3"_dec).toString(), "0.333333333333");
    EXPECT_EQ(("2"_dec / "3"_dec).toString(), "0.666666666667");
    // Large amounts times prices go through the split product without overflow.
    EXPECT_EQ(("999999999999.99"_dec * "99999.9999"_dec).toString(), "99999999899999000.000001");
    // fromDouble yields the short decimal 0.1, not the binary expansion of the double.
    EXPECT_EQ(Decimal::fromDouble(0.1).toString(), "0.1");
    EXPECT_DOUBLE_EQ("0.8355"_dec.toDouble(), 0.8355);
}

TEST(Date, StoresShowsAndParses) {
    Date d = Date::fromYmd(2024, 2, 29);
    EXPECT_EQ(d.dtos(), "20240229");
    EXPECT_EQ(d.toDisplay(), "29-02-2024");
    EXPECT_EQ(Date::fromDtos("20240229"), d);
    // Eight blanks are the stored empty date. An impossible day such as 29 February 2023 also
    // gives the empty date instead of rolling over into March.
    EXPECT_TRUE(Date::fromDtos("        ").isEmpty());
    EXPECT_TRUE(Date::fromDtos("20230229").isEmpty());
    EXPECT_EQ(Date().dtos(), "        ");
    EXPECT_EQ(Date::parse("29-02-24"), d);       // two-digit years lie in 2000-2099
    // The two-digit rule holds even for 99, which becomes 2099 and not 1999.
    EXPECT_EQ(Date::parse("01/01/99")->year(), 2099);
    // A mask that holds only separators and blanks parses to the empty date, not to a failure.
    EXPECT_EQ(Date::parse("  -  -    "), Date());
    EXPECT_FALSE(Date::parse("31-04-2024"));
    EXPECT_FALSE(Date::parse("12-2024"));
    // A year of three digits is refused, never read as the year 24.
    EXPECT_FALSE(Date::parse("01-01-024"));
    EXPECT_FALSE(Date::parse("01-01-024 "));  // as the entry mask leaves it
    // 2451545 is the Julian day number of 1 January 2000, a fixed point for the day arithmetic.
    EXPECT_EQ(Date::fromYmd(2000, 1, 1).jdn(), 2451545);
    EXPECT_EQ(Date::fromYmd(2024, 12, 16).dayOfWeek(), 1);  // a Monday
    EXPECT_EQ(Date::fromQDate(d.toQDate()), d);
}

TEST(Text, EqualityIsExactAfterTrailingBlanks) {
    // Trailing blanks are ignored on either side, but leading blanks count, and a shorter text is
    // not taken as a prefix match.
    EXPECT_TRUE(exactEqual("ROSSI   ", "ROSSI"));
    EXPECT_FALSE(exactEqual("ROSSI", "ROS"));
    EXPECT_FALSE(exactEqual(" ROSSI", "ROSSI"));
    EXPECT_EQ(padRight("AB", 4), "AB  ");
    // padRight pads a short text and cuts a long one to the given width.
    EXPECT_EQ(padRight("ABCDE", 4), "ABCD");
    EXPECT_EQ(alltrim("  A B  "), "A B");
}

TEST(Value, KindsAndLetters) {
    EXPECT_EQ(Value().typeLetter(), 'U');
    EXPECT_EQ(Value("x").typeLetter(), 'C');
    EXPECT_EQ(Value(3).typeLetter(), 'N');
    EXPECT_EQ(Value(Date::fromYmd(2020, 1, 2)).toString(), "02-01-2020");
    EXPECT_EQ(Value(true).toString(), ".T.");
    EXPECT_EQ(Value("12.5"_dec).number().toString(), "12.5");
    // text() of a numeric Value is empty; it does not convert the number.
    EXPECT_TRUE(Value(5).text().isEmpty());
}

// Our code page table against Python's own cp850 codec, an independent source.
TEST(Cp850, MatchesAnIndependentTable) {
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c", "import sys\nfor b in range(256): print(ord(bytes([b]).decode('cp850')))"});
    if (!py.waitForFinished(20000) || py.exitCode() != 0) GTEST_SKIP() << "python3 not available";
    // SkipEmptyParts drops the empty piece after the final newline, leaving one line per byte.
    QStringList lines = QString::fromLatin1(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 256);
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(int(cp850ToUnicode(static_cast<unsigned char>(b))), lines[b].toInt()) << "byte " << b;
        // The reverse map must send each code point back to its own byte, so the table is checked
        // as one to one.
        EXPECT_EQ(unicodeToCp850(char16_t(lines[b].toInt())), b);
    }
}

TEST(Cp850, RoundTripsItalianTextAndMarksUnknownCharacters) {
    QString s = QString::fromUtf8("Città è già perché più - Ù");
    std::string bytes = toCp850(s);
    // Each character is one byte in CP850, so byte 4 is the fifth character of Città.
    EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 0x85);  // à
    EXPECT_EQ(fromCp850(bytes), s);
    // A character outside the code page becomes a question mark instead of being dropped.
    EXPECT_EQ(toCp850(QString::fromUtf8("€")), "?");
}
