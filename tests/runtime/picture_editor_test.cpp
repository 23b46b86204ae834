#include <gtest/gtest.h>

#include "runtime/PictureEditor.h"
#include "support/ReadableQt.h"

using rt::Decimal;
using rt::PictureEditor;
using rt::Value;

namespace {

Value num(const char* text) {
    return Value(Decimal::parseOrZero(text));
}

TEST(PictureEditor, NumbersStartOverAndFollowTheTemplate) {
    const struct {
        const char* picture;
        const char* start;
        const char* typed;
        const char* text;   // buffer after typing
        const char* value;  // value on leaving
    } cases[] = {
        // the first character clears the field; the thousands separator is dropped
        {"@E 999,999,999.99", "1234.5", "1.234.567,8", "1234567,8", "1234567.8"},
        {"@E 999,999,999.99", "0", "-12,5", "-12,5", "-12.5"},
        // letters, a second decimal mark and decimals past the template are refused
        {"@E 999,999,999.99", "0", "12a,3x4,5", "12,34", "12.34"},
        // integer digits past the template are refused, the sign takes a position
        {"@E 999,999", "0", "12345678", "123456", "123456"},
        {"@E 999,999", "0", "-12345678", "-12345", "-12345"},
        {"@E 9.9999", "0", "0,83557", "0,8355", "0.8355"},
        {"@E 9.9999", "0", "12", "1", "1"},
        {"999999", "7", "1.5", "15", "15"},  // no decimals: the mark is refused
        {"9,999.99", "0", "1,234.5", "1234.5", "1234.5"},
        {"@K 99999", "123", "9", "9", "9"},
        {"@ZE 999,999.99", "0", ",5", ",5", "0.5"},
    };
    for (const auto& c : cases) {
        PictureEditor ed(c.picture, num(c.start));
        ed.typeText(QString::fromUtf8(c.typed));
        EXPECT_EQ(ed.text(), QString::fromUtf8(c.text)) << c.picture << " typed " << c.typed;
        ASSERT_TRUE(ed.value().has_value()) << c.picture << " typed " << c.typed;
        EXPECT_EQ(ed.value()->number(), Decimal::parseOrZero(c.value)) << c.typed;
    }
}

TEST(PictureEditor, NumberShownFormattedThenEditedInPlace) {
    PictureEditor ed("@E 999,999,999.99", num("1234.5"));
    EXPECT_EQ(ed.text(), "1.234,50");
    ed.end();  // moving first keeps the value: no clearing
    ed.backspace();
    ed.type('7');
    EXPECT_EQ(ed.text(), "1.234,57");
    EXPECT_EQ(ed.value()->number(), Decimal::parseOrZero("1234.57"));
    EXPECT_FALSE(ed.type('1'));  // a third decimal
    ed.home();
    EXPECT_TRUE(ed.type('-'));
    EXPECT_FALSE(ed.type('-'));  // one sign, in front
    EXPECT_EQ(ed.value()->number(), Decimal::parseOrZero("-1234.57"));
}

TEST(PictureEditor, TextsOverwriteAFixedBuffer) {
    // A template shorter than the value limits the characters; a full field refuses more
    // and the cursor stays at its end.
    PictureEditor ed("!!!", Value(QStringLiteral("          ")));
    EXPECT_EQ(ed.maxLength(), 3);
    EXPECT_TRUE(ed.typeText("it"));
    EXPECT_TRUE(ed.type('a'));
    EXPECT_FALSE(ed.type('x'));
    EXPECT_EQ(ed.text(), "ITA");
    EXPECT_EQ(ed.cursor(), 3);
    EXPECT_EQ(ed.value()->text(), "ITA       ");

    // @K clears on the first character typed, not after the cursor moved.
    PictureEditor k("@K!", Value(QStringLiteral("ROMA      ")));
    k.type('m');
    EXPECT_EQ(k.text(), "M         ");
    PictureEditor moved("@K!", Value(QStringLiteral("ROMA      ")));
    moved.end();
    moved.type('x');
    EXPECT_EQ(moved.text(), "ROMAX     ");

    // Without K the first character overwrites at the cursor.
    PictureEditor plain("@!", Value(QStringLiteral("ROMA")));
    plain.type('t');
    EXPECT_EQ(plain.text(), "TOMA");
}

TEST(PictureEditor, TextEditingKeys) {
    PictureEditor ed("", Value(QStringLiteral("ABCDE")));
    ed.setCursor(2);
    ed.backspace();  // removes B, the rest moves left
    EXPECT_EQ(ed.text(), "ACDE ");
    ed.deleteChar();  // removes C
    EXPECT_EQ(ed.text(), "ADE  ");
    ed.setInsertMode(true);
    ed.type('x');
    EXPECT_EQ(ed.text(), "AxDE ");
    EXPECT_EQ(ed.value()->text(), "AxDE ");

    // Fixed characters of a template are skipped by the cursor and kept.
    PictureEditor phone("999-9999", Value(QStringLiteral("       ")));
    EXPECT_TRUE(phone.typeText("1234567"));
    EXPECT_EQ(phone.text(), "123-4567");
    EXPECT_FALSE(phone.type('8'));
    EXPECT_EQ(phone.value()->text(), "1234567");
    PictureEditor digits("999-9999", Value(QStringLiteral("       ")));
    EXPECT_FALSE(digits.type('a'));
    EXPECT_EQ(digits.text(), "   -    ");
}

TEST(PictureEditor, DatesRefuseDaysThatDoNotExist) {
    PictureEditor ed("", Value(rt::Date()));
    EXPECT_EQ(ed.text(), "  -  -    ");
    EXPECT_FALSE(ed.type('x'));
    EXPECT_TRUE(ed.typeText("29022023"));
    EXPECT_EQ(ed.text(), "29-02-2023");
    EXPECT_FALSE(ed.value().has_value());
    ed.home();
    ed.typeText("28");
    EXPECT_EQ(ed.value()->date(), rt::Date::fromYmd(2023, 2, 28));

    PictureEditor two("", Value(rt::Date()));
    two.typeText("0103  24");
    EXPECT_EQ(two.value()->date(), rt::Date::fromYmd(2024, 3, 1));
    PictureEditor half("", Value(rt::Date()));
    half.typeText("01");
    EXPECT_FALSE(half.value().has_value());
}

TEST(PictureEditor, Logicals) {
    PictureEditor ed("", Value(false));
    EXPECT_FALSE(ed.type('q'));
    EXPECT_TRUE(ed.type('s'));
    EXPECT_TRUE(ed.value()->logical());
}

}  // namespace
