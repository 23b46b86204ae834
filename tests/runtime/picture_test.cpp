#include <gtest/gtest.h>

#include "runtime/Picture.h"
#include "support/ReadableQt.h"

using rt::Decimal;
using rt::Picture;
using rt::transform;
using rt::Value;

namespace {

Value num(const char* text) {
    return Value(Decimal::parseOrZero(text));
}

struct Case {
    const char* picture;
    const char* value;
    const char* shown;
};

// Every program picture: zero, the plain value, negatives, thousands and overflow.
const Case kNumberCases[] = {
    // PC_QTA / PZ_QTA
    {"@E 999999999.999", "0", "        0,000"},
    {"@E 999999999.999", "1234.5", "     1234,500"},
    {"@E 999999999.999", "-1234.5", "    -1234,500"},
    {"@E 999999999.999", "999999999.9995", "*********,***"},
    {"@ZE 999999999.999", "0", "             "},
    {"@ZE 999999999.999", "0.0004", "             "},
    {"@ZE 999999999.999", "0.0005", "        0,001"},
    // PC_OLI / PZ_OLI
    {"@E 999999.999", "12.3456", "    12,346"},
    {"@E 999999.999", "1000000", "******,***"},
    {"@ZE 999999.999", "0", "          "},
    // PC_DEN / PZ_DEN
    {"@E 9.9999", "0.8355", "0,8355"},
    {"@E 9.9999", "0", "0,0000"},
    {"@E 9.9999", "-0.5", "-,5000"},
    {"@E 9.9999", "-1.5", "*,****"},
    {"@E 9.9999", "10", "*,****"},
    {"@ZE 9.9999", "0", "      "},
    // PC_COS, PC_PU and twins
    {"@E 99999.9999", "1.23456", "    1,2346"},
    {"@E 99999.9999", "-99999.9999", "*****,****"},
    {"@ZE 99999.9999", "0", "          "},
    // PC_IMP / PZ_IMP: the separator shows only with a digit to its left
    {"@E 999,999,999.99", "0", "          0,00"},
    {"@E 999,999,999.99", "12.5", "         12,50"},
    {"@E 999,999,999.99", "1234.5", "      1.234,50"},
    {"@E 999,999,999.99", "1234567.891", "  1.234.567,89"},
    {"@E 999,999,999.99", "123456789", "123.456.789,00"},
    {"@E 999,999,999.99", "-123", "       -123,00"},
    {"@E 999,999,999.99", "-1234", "     -1.234,00"},
    {"@E 999,999,999.99", "-123456789", "***********,**"},
    {"@E 999,999,999.99", "1000000000", "***********,**"},
    {"@ZE 999,999,999.99", "0", "              "},
    {"@ZE 999,999,999.99", "-0.001", "              "},
    // PC_COD / PZ_COD
    {"@E 999,999", "0", "      0"},
    {"@E 999,999", "5", "      5"},
    {"@E 999,999", "123456", "123.456"},
    {"@E 999,999", "1234567", "*******"},
    {"@ZE 999,999", "0", "       "},
    // without E the template's own marks; rounding half away from zero
    {"999999", "42", "    42"},
    {"999,999.99", "1234.565", "  1,234.57"},
    {"999,999.99", "-1234.565", " -1,234.57"},
    {"9.9", "2.25", "2.3"},
    {"9.9", "-2.25", "*.*"},
    // literal characters stay where the template has them
    {"@E 9,999,909", "5", "       05"},
    {"@E 99 %", "22", "22 %"},
    {"@E 99 %", "-5", "-5 %"},
    {"@E 99999 ", "7", "    7 "},
    {"9,999,999 bytes", "12345", "   12,345 bytes"},
    {"@E 99 %", "123", "** %"},
    // no template: the number as it is
    {"@E", "1234.5", "1234,5"},
    {"", "-3", "-3"},
    {"@Z", "0", ""},
};

TEST(PictureTransform, NumberTable) {
    for (const Case& c : kNumberCases) {
        EXPECT_EQ(transform(num(c.value), QString::fromUtf8(c.picture)), QString::fromUtf8(c.shown))
            << c.picture << " of " << c.value;
    }
}

// A printed figure never shows asterisks: beyond its template it takes a longer one of the same
// form; anything that fits shows as transform shows it.
TEST(PictureTransform, WholeFiguresKeepTheirForm) {
    const Case cases[] = {
        {"@E 999,999.99", "4999900", "4.999.900,00"},
        {"@E 999,999.99", "-1000000", "-1.000.000,00"},
        {"@E 999,999,999.99", "123456789", "123.456.789,00"},
        {"@E 999,999,999.99", "-123456789", "-123.456.789,00"},
        {"@E 999,999,999.99", "12.5", "         12,50"},
        {"@E 999999999.999", "9999999999.5", "9999999999,500"},
        {"@E 9.9999", "-1.5", "-1,5000"},
        {"@E 9.9999", "12", "12,0000"},
        {"999,999.99", "-1234567.5", "-1,234,567.50"},
        {"@E 99 %", "123", "123 %"},
        {"@ZE 999,999", "0", "       "},
        {"@ZE 999,999", "12345678", "12.345.678"},
        // a template whose digits hold a literal cannot grow in its form: the plain figure
        {"@E 9,999,909", "123456789", "123456789"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::transformWhole(num(c.value), QString::fromUtf8(c.picture)),
                  QString::fromUtf8(c.shown))
            << c.picture << " of " << c.value;
    EXPECT_EQ(rt::transformWhole(Value(QStringLiteral("ABC")), QStringLiteral("@!")), "ABC");
}

TEST(PictureTransform, TextDateLogical) {
    const struct {
        Value value;
        const char* picture;
        const char* shown;
    } cases[] = {
        {Value("rossi mario"), "@!", "ROSSI MARIO"},
        {Value("via roma 1"), "@K!", "VIA ROMA 1"},
        {Value("abcdef"), "!!XX", "ABcd"},  // a short template cuts the text
        {Value("ab"), "XXXX", "ab  "},      // a long one pads it
        {Value("1234567"), "999-9999", "123-4567"},
        {Value("Testo"), "@", "Testo"},
        {Value("àèìòù"), "@!", "ÀÈÌÒÙ"},
        {Value(rt::Date::fromYmd(2024, 2, 29)), "", "29-02-2024"},
        {Value(rt::Date()), "", "  -  -    "},
        {Value(rt::Date()), "@Z", "          "},
        {Value(true), "", "T"},
        {Value(false), "Y", "N"},
        {Value(), "@E 999", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(transform(c.value, QString::fromUtf8(c.picture)), QString::fromUtf8(c.shown))
            << c.picture;
}

TEST(PictureParse, FunctionsAndTemplate) {
    Picture p = Picture::parse("@ZE 999,999.99");
    EXPECT_TRUE(p.blankZero());
    EXPECT_TRUE(p.italian());
    EXPECT_EQ(p.tmpl, "999,999.99");
    EXPECT_EQ(rt::numberShape(p).intDigits, 6);
    EXPECT_EQ(rt::numberShape(p).decimals, 2);
    p = Picture::parse("@k!");
    EXPECT_TRUE(p.clearOnType());
    EXPECT_TRUE(p.upper());
    EXPECT_TRUE(p.tmpl.isEmpty());
    EXPECT_FALSE(rt::numberShape(p).limited());
    EXPECT_EQ(Picture::parse("@E 99999 ").tmpl, "99999 ");
}

TEST(PictureEntry, NumbersBackFromText) {
    const Value zero(Decimal{});
    const struct {
        const char* picture;
        const char* typed;
        const char* value;  // nullptr: refused
    } cases[] = {
        {"@E 999,999,999.99", "1.234.567,8", "1234567.8"},
        {"@E 999,999,999.99", "1234567,8", "1234567.8"},
        {"@E 999,999,999.99", "  -12,5 ", "-12.5"},
        {"@E 999,999,999.99", "", "0"},
        {"@E 999,999,999.99", "12,345", nullptr},      // more decimals than the template
        {"@E 999,999,999.99", "1234567890", nullptr},  // too large
        {"@E 999,999,999.99", "12a", nullptr},
        {"@E 999,999,999.99", "1,2,3", nullptr},
        {"@E 9.9999", "0,8355", "0.8355"},
        {"@E 9.9999", "-0,5", "-0.5"},
        {"@E 9.9999", "-1", nullptr},
        {"999,999.99", "1,234.5", "1234.5"},
        {"999999", "1.5", nullptr},
        {"@E", "123456789,123", "123456789.123"},
    };
    for (const auto& c : cases) {
        auto v = rt::parseEntry(QString::fromUtf8(c.typed), Picture::parse(c.picture), zero);
        if (!c.value) {
            EXPECT_FALSE(v.has_value()) << c.picture << " took " << c.typed;
            continue;
        }
        ASSERT_TRUE(v.has_value()) << c.picture << " refused " << c.typed;
        EXPECT_EQ(v->number(), Decimal::parseOrZero(c.value)) << c.typed;
    }
}

TEST(PictureEntry, DatesTextsLogicals) {
    const Picture none;
    const Value date(rt::Date{});
    EXPECT_EQ(rt::parseEntry("29-02-2024", none, date)->date(), rt::Date::fromYmd(2024, 2, 29));
    EXPECT_EQ(rt::parseEntry("01-03-24", none, date)->date(), rt::Date::fromYmd(2024, 3, 1));
    EXPECT_TRUE(rt::parseEntry("  -  -    ", none, date)->date().isEmpty());
    EXPECT_FALSE(rt::parseEntry("29-02-2023", none, date).has_value());
    EXPECT_FALSE(rt::parseEntry("31-04-2024", none, date).has_value());

    // Texts keep the width of the buffer they go back into.
    const Value code(QStringLiteral("          "));
    EXPECT_EQ(rt::parseEntry("it", Picture::parse("@!"), code)->text(), "IT        ");
    EXPECT_EQ(rt::parseEntry("ab", Picture::parse("!!!"), code)->text(), "AB        ");
    EXPECT_EQ(rt::parseEntry("123-4567", Picture::parse("999-9999"), code)->text(), "1234567   ");
    EXPECT_EQ(rt::parseEntry("abcdefghijklm", none, code)->text(), "abcdefghij");

    EXPECT_TRUE(rt::parseEntry("s", none, Value(false))->logical());
    EXPECT_FALSE(rt::parseEntry("N", none, Value(true))->logical());
    EXPECT_FALSE(rt::parseEntry("?", none, Value(true)).has_value());
}

TEST(PictureEntry, TypedCharactersPerSlot) {
    const Picture p = Picture::parse("99-!X");
    EXPECT_EQ(rt::acceptTextChar(p, 0, '7'), QChar('7'));
    EXPECT_FALSE(rt::acceptTextChar(p, 0, 'a').has_value());
    EXPECT_FALSE(rt::isEditableSlot(p, 2));
    EXPECT_FALSE(rt::acceptTextChar(p, 2, '-').has_value());
    EXPECT_EQ(rt::acceptTextChar(p, 3, 'b'), QChar('B'));
    EXPECT_EQ(rt::acceptTextChar(p, 4, 'b'), QChar('b'));
    EXPECT_FALSE(rt::isEditableSlot(p, 5));  // a template limits the characters
    EXPECT_EQ(rt::acceptTextChar(Picture::parse("@!"), 40, QChar(0xe8)), QChar(0xc8));
}

TEST(PictureEntry, ItalianNumberText) {
    EXPECT_EQ(*rt::parseItalianNumber("1.234.567,8"), Decimal::parseOrZero("1234567.8"));
    EXPECT_EQ(*rt::parseItalianNumber("12"), Decimal::fromInt(12));
    EXPECT_FALSE(rt::parseItalianNumber("12,3,4").has_value());
    EXPECT_FALSE(rt::parseItalianNumber("abc").has_value());
}

}  // namespace
