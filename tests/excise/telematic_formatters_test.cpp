#include <gtest/gtest.h>

#include "config/Settings.h"
#include "excise/telematic/Formatters.h"
#include "runtime/Cp850.h"
#include "support/ReadableQt.h"

using namespace excise;
using rt::Decimal;
using rt::Value;

namespace {

Decimal dec(const char* text) {
    return Decimal::parseOrZero(text);
}
QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

// Expected fields written out by hand from the record layouts.
TEST(TelematicFormatters, QuantitiesWithFixedWholeAndDecimalPositions) {
    EXPECT_EQ(EDIV(dec("1234.5"), 11, 3), q("00000001234.500"));
    EXPECT_EQ(EDIV(dec("0.8355"), 1, 4), q("0.8355"));
    EXPECT_EQ(EDIV(dec("12.3"), 9, 2), q("000000012.30"));
    EXPECT_EQ(EDIV(dec("0"), 11, 3), q("00000000000.000"));
    EXPECT_EQ(EDIV(dec("0.83555"), 1, 4), q("0.8356"));  // rounded half away from zero
    EXPECT_EQ(EDIV(dec("99999999999.9994"), 11, 3), q("99999999999.999"));
    EXPECT_EQ(EDIV(dec("99999999999.9995"), 11, 3), q("***************"));
    EXPECT_EQ(EDIV(dec("9.99995"), 1, 4), q("******"));  // a density of 10 has no room
    EXPECT_EQ(EDIV(dec("-1234.5"), 11, 3), q("-0000001234.500"));
    EXPECT_EQ(EDIV(dec("-0.00001"), 11, 3), q("00000000000.000"));
    EXPECT_EQ(EDIV(dec("-0.5"), 1, 4), q("******"));  // no room for the sign
}

TEST(TelematicFormatters, DatesAndNumbers) {
    EXPECT_EQ(EDID(rt::Date()), q("00000000"));
    EXPECT_EQ(EDID(rt::Date::fromYmd(2024, 3, 5)), q("20240305"));

    EXPECT_EQ(XNUM(Value(42), 5), q("00042"));
    EXPECT_EQ(XNUM(Value(0), 3), q("000"));
    EXPECT_EQ(XNUM(Value(dec("41.5")), 5), q("00042"));
    EXPECT_EQ(XNUM(Value(-5), 4), q("-005"));
    EXPECT_EQ(XNUM(Value(99999), 5), q("99999"));
    EXPECT_EQ(XNUM(Value(100002), 5), q("*****"));
    EXPECT_EQ(XNUM(Value(q("   ")), 3), q("000"));  // a site code never set
    EXPECT_EQ(XNUM(Value(q("079100")), 6), q("079100"));
    EXPECT_EQ(XNUM(Value(q("79100 ")), 6), q("079100"));  // a short office code
    EXPECT_EQ(XNUM(Value(q("1 2")), 3), q("102"));
    EXPECT_EQ(XNUM(Value(q("12345")), 3), q("123"));

    EXPECT_EQ(EDI9(Value(40), 5), q("40"));
    EXPECT_EQ(EDI9(Value(0), 3), q("0"));  // a reason of 0 is no gap
    EXPECT_EQ(EDI9(Value(dec("2.5")), 3), q("3"));
    EXPECT_EQ(EDI9(Value(-12), 3), q("-12"));
    EXPECT_EQ(EDI9(Value(12345678), 7), q("12345678"));  // every digit, none lost
    EXPECT_EQ(EDI9(Value(q(" 2024 ")), 4), q("2024"));
    EXPECT_EQ(EDI9(Value(q("001  ")), 3), q("001"));
    EXPECT_EQ(EDI9(Value(q("    ")), 4), q(""));
}

TEST(TelematicFormatters, TextsInCapitalsCutAndPadded) {
    EXPECT_EQ(XCAR(q("  it00abc  "), 13), q("IT00ABC      "));
    EXPECT_EQ(XCAR(q("IT00ABC1234567"), 13), q("IT00ABC123456"));
    EXPECT_EQ(XCAR(q(""), 4), q("    "));
    EXPECT_EQ(DATOC(q(" mi "), 2), q("MI"));
    EXPECT_EQ(EDIX(q("ITALIA"), 2), q("IT"));  // a nation code cut to two
    EXPECT_EQ(EDIX(q("fr"), 2), q("FR"));
    EXPECT_EQ(EDIX(q(" "), 1), q(""));  // a blank request type: nothing
    EXPECT_EQ(EDIX(q("  via roma 1  "), 30), q("VIA ROMA 1"));
    EXPECT_EQ(EDIX(q("a b"), 2), q("A"));
}

TEST(TelematicFormatters, CapitalsAreBytesOfCodePage850) {
    // 'à' becomes 'À' (0xB7); 'ÿ' and 'µ' have no capital in the code page and stay (0x98, 0xE6).
    const QString field = XCAR(q("città ÿµ"), 10);
    EXPECT_EQ(field, q("CITTÀ ÿµ  "));
    EXPECT_EQ(rt::toCp850(field), std::string("CITT\xB7 \x98\xE6  ", 10));
}

TEST(TelematicFormatters, SenderIdentifier) {
    EXPECT_EQ(CFPIVA(q("rssmra85t10a562s"), q("12345678903")), q("RSSMRA85T10A562S"));
    EXPECT_EQ(CFPIVA(q("  "), q("12345678903")), q("12345678903     "));
    EXPECT_EQ(CFPIVA(q(""), q("")), QString(16, QLatin1Char(' ')));
    EXPECT_EQ(CFPIVA(q("RSSMRA85T10A562S"), q("12345678903"), true), q("12345678903     "));
    EXPECT_EQ(CFPIVA(q("RSSMRA85T10A562S"), q(""), true), QString(16, QLatin1Char(' ')));

    config::Settings settings;
    settings.set(QStringLiteral("C_CF"), Value(q("01234567897     ")));
    settings.set(QStringLiteral("C_PIVA"), Value(q("01234567897")));
    EXPECT_EQ(CFPIVA(settings), q("01234567897     "));
}

TEST(TelematicFormatters, RecordPiecesByteForByte) {
    // The first piece of a "B" record (29 characters) and of the "A" record (44), as the
    // layouts give them, for a row with a blank request type the writer sends as "I".
    const QString code = q("it00abc12345");
    const QString bPiece = q("OLIMDA") + XCAR(code, 13) + EDID(rt::Date::fromYmd(2024, 1, 31)) +
                           q("B") + EDIX(q("I"), 1);
    EXPECT_EQ(rt::toCp850(bPiece), std::string("OLIMDAIT00ABC12345 20240131BI"));
    const QString aPiece =
        q("OLIMDA") + XCAR(code, 13) + q("00000000") + q("A") + CFPIVA(q(""), q("01234567897"));
    EXPECT_EQ(rt::toCp850(aPiece), std::string("OLIMDAIT00ABC12345 00000000A01234567897     "));
    EXPECT_EQ(aPiece.size(), 44);
}
