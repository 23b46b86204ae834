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
        // the first character clears the field
        {"@E 999,999,999.99", "1234.5", "1234567,8", "1234567,8", "1234567.8"},
        {"@E 999,999,999.99", "0", "-12,5", "-12,5", "-12.5"},
        // letters, a second decimal mark and decimals past the template are refused
        {"@E 999,999,999.99", "0", "12a,3x4,5", "12,34", "12.34"},
        // integer digits past the template are refused, the sign takes a position
        {"@E 999,999", "0", "12345678", "123456", "123456"},
        {"@E 999,999", "0", "-12345678", "-12345", "-12345"},
        {"@E 9.9999", "0", "12", "1", "1"},
        {"@K 99999", "123", "9", "9", "9"},
    };
    for (const auto& c : cases) {
        PictureEditor ed(c.picture, num(c.start));
        ed.typeText(QString::fromUtf8(c.typed));
        EXPECT_EQ(ed.text(), QString::fromUtf8(c.text)) << c.picture << " typed " << c.typed;
        ASSERT_TRUE(ed.value().has_value()) << c.picture << " typed " << c.typed;
        EXPECT_EQ(ed.value()->number(), Decimal::parseOrZero(c.value)) << c.typed;
    }
}

// Either mark starts the decimals, whichever the picture shows, and the figure is shown back
// with the picture's own mark: the figure stored is the one the clerk typed on any keyboard.
TEST(PictureEditor, EitherDecimalMarkGivesTheFigureMeant) {
    const struct {
        const char* picture;
        const char* typed;
        const char* text;          // buffer after typing
        const char* stored;        // value on leaving
        const char* refusal = "";  // why the last refused key was refused, if one was
    } cases[] = {
        // densities, plain and Italian
        {"9.9999", "0,835", "0.835", "0.835"},
        {"9.9999", "0.835", "0.835", "0.835"},
        {"@E 9.9999", "0,835", "0,835", "0.835"},
        {"@E 9.9999", "0.835", "0,835", "0.835"},
        {"@ZE 9.9999", ".8355", "0,8355", "0.8355"},
        // quantities
        {"9999999.999", "1670,5", "1670.5", "1670.5"},
        {"@E 999999999.999", "1670.5", "1670,5", "1670.5"},
        {"@E 999999.999", "12,345", "12,345", "12.345"},
        // prices and costs
        {"@E 99999.9999", "0.98", "0,98", "0.98"},
        {"@E 99999.9999", "0,98", "0,98", "0.98"},
        // amounts, with thousands separators in the picture
        {"@E 999,999,999.99", "1234.56", "1234,56", "1234.56"},
        {"@ZE 999,999,999.99", "1234,56", "1234,56", "1234.56"},
        {"9,999.99", "1234,5", "1234.5", "1234.5"},
        // without a template
        {"", "12,5", "12.5", "12.5"},
        {"@E", "12.5", "12,5", "12.5"},
        // a mark as the first key is "0,"; after the sign "-0,"
        {"@E 9.9999", ",5", "0,5", "0.5"},
        {"9999999.999", ".5", "0.5", "0.5"},
        {"@E 999,999,999.99", "-.5", "-0,5", "-0.5"},
        {"@E 999,999,999.99", "-,", "-0,", "0"},
        // both marks in one figure: the second is refused, and said
        {"@E 999,999,999.99", "12.3,4", "12,34", "12.34",
         "Il numero ha già il separatore dei decimali (,)"},
        {"9999999.999", "1,2.5", "1.25", "1.25", "Il numero ha già il separatore dei decimali (.)"},
        // more decimals than the picture holds
        {"@E 9.9999", "0,83557", "0,8355", "0.8355", "Il campo ha al massimo 4 decimali"},
        {"@E 9999.9", "1.25", "1,2", "1.2", "Il campo ha al massimo 1 decimale"},
        // a picture without decimals refuses either mark
        {"@E 999,999", "1,5", "15", "15", "Il campo non ha decimali"},
        {"999999", "1.5", "15", "15", "Il campo non ha decimali"},
        {"@E 99 %", "7,5", "75", "75", "Il campo non ha decimali"},
        // integer digits past the template
        {"@E 9.9999", "12", "1", "1", "Il numero non entra nel campo"},
        {"@E 9.9999", "x", "0,0000", "0", "Carattere non ammesso in un numero: \"x\" (U+0078)"},
    };
    for (const auto& c : cases) {
        PictureEditor ed(c.picture, num("0"));
        const bool all = ed.typeText(QString::fromUtf8(c.typed));
        const std::string what = std::string(c.picture) + " typed " + c.typed;
        EXPECT_EQ(ed.text(), QString::fromUtf8(c.text)) << what;
        ASSERT_TRUE(ed.value().has_value()) << what;
        EXPECT_EQ(ed.value()->number(), Decimal::parseOrZero(c.stored)) << what;
        EXPECT_EQ(all, QString::fromUtf8(c.refusal).isEmpty()) << what;
        EXPECT_EQ(ed.refusal(), QString::fromUtf8(c.refusal)) << what;
    }
}

// A paste goes in whole or not at all; a figure pasted with thousands separators is read as
// written: where both marks stand the last one is the decimal one, a mark repeated alone
// separates thousands.
TEST(PictureEditor, PastedFiguresAreReadAsWritten) {
    const struct {
        const char* picture;
        const char* pasted;
        const char* stored;  // nullptr: refused, the field keeps 7
        const char* refusal = "";
    } cases[] = {
        {"@E 999,999,999.99", "1.234,56", "1234.56"},
        {"@E 999,999,999.99", "1,234.56", "1234.56"},
        {"@E 999,999,999.99", " 1.234.567 ", "1234567"},
        {"@E 999,999,999.99", "12,5", "12.5"},
        {"9999999.999", "1.670,5", "1670.5"},
        {"@E 9.9999", "0.835", "0.835"},
        {"@E 999,999,999.99", "-1.234,5", "-1234.5"},
        {"@E 999,999,999.99", "1.234", nullptr, "Il campo ha al massimo 2 decimali"},
        {"@E 999,999,999.99", "1.234,5,6", nullptr,
         "Il testo incollato non è un numero: 1.234,5,6"},
        {"@E 999,999,999.99", "€ 12", nullptr,
         "Carattere non ammesso in un numero: \"€\" (U+20AC)"},
        {"@E 9.9999", "12,5", nullptr, "Il numero non entra nel campo"},
    };
    for (const auto& c : cases) {
        PictureEditor ed(c.picture, num("7"));
        const bool ok = ed.paste(QString::fromUtf8(c.pasted));
        const std::string what = std::string(c.picture) + " pasted " + c.pasted;
        EXPECT_EQ(ok, c.stored != nullptr) << what;
        EXPECT_EQ(ed.refusal(), QString::fromUtf8(c.refusal)) << what;
        EXPECT_EQ(ed.value()->number(), Decimal::parseOrZero(c.stored ? c.stored : "7")) << what;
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

// Select-all, then BackSpace: the whole field is empty, also a date's; a key typed over the
// selection replaces it.
TEST(PictureEditor, SelectAllThenBackspaceClearsTheField) {
    PictureEditor date("", Value(rt::Date::fromYmd(2024, 3, 12)));
    date.end();
    date.selectAll();
    date.backspace();
    EXPECT_EQ(date.text(), "  -  -    ");
    EXPECT_TRUE(date.value()->date().isEmpty());
    EXPECT_TRUE(date.typeText("01042024"));
    EXPECT_EQ(date.value()->date(), rt::Date::fromYmd(2024, 4, 1));

    PictureEditor amount("@E 999,999.99", num("1234.5"));
    amount.end();
    amount.selectAll();
    EXPECT_FALSE(amount.type('x'));  // refused: the selection stays
    EXPECT_TRUE(amount.allSelected());
    EXPECT_TRUE(amount.type('7'));
    EXPECT_EQ(amount.text(), "7");
    amount.selectAll();
    amount.left();  // a cursor key gives the selection up
    amount.backspace();
    EXPECT_EQ(amount.text(), "7");

    PictureEditor name("@!", Value(QStringLiteral("ROSSI")));
    name.selectAll();
    name.deleteChar();
    EXPECT_EQ(name.text(), "     ");
}

// The tables are in code page 850: text is composed first, then a character the page lacks is
// refused and named; nothing is ever kept to turn into '?' on the way to the table.
TEST(PictureEditor, TextKeepsToTheTablesCodePage) {
    PictureEditor ed("@!", Value(QString(8, QLatin1Char(' '))));
    EXPECT_TRUE(ed.typeText(QString::fromUtf8("cafe\u0301")));  // e and a combining acute
    EXPECT_EQ(ed.text(), QString::fromUtf8("CAFÉ    "));
    PictureEditor later("", Value(QString(4, QLatin1Char(' '))));
    EXPECT_TRUE(later.type('e'));
    EXPECT_TRUE(later.type(QChar(0x0300)));  // typed after its letter, an accent joins it
    EXPECT_EQ(later.text(), QString::fromUtf8("è   "));
    EXPECT_TRUE(later.refusal().isEmpty());
    const struct {
        const char* typed;
        const char* named;
    } refused[] = {{"€", "\"€\" (U+20AC)"},
                   {"Ł", "\"Ł\" (U+0141)"},
                   {"\u201C", "\"\u201C\" (U+201C)"},
                   {"\u2014", "\"\u2014\" (U+2014)"},
                   {"™", "\"™\" (U+2122)"},
                   {"😀", "\"😀\" (U+1F600)"},
                   {"ж", "\"ж\" (U+0436)"}};
    for (const auto& r : refused) {
        PictureEditor e("", Value(QString(8, QLatin1Char(' '))));
        EXPECT_FALSE(e.typeText(QString::fromUtf8(r.typed))) << r.typed;
        EXPECT_EQ(e.refusal(), QStringLiteral("Il carattere ") + QString::fromUtf8(r.named) +
                                   QStringLiteral(" non si può registrare negli archivi"))
            << r.typed;
        EXPECT_EQ(e.text(), QString(8, QLatin1Char(' '))) << r.typed;
    }
    // An accent the page has no letter for is refused with the pair it would make.
    PictureEditor tilde("", Value(QString(4, QLatin1Char(' '))));
    tilde.type('e');
    EXPECT_FALSE(tilde.type(QChar(0x0303)));
    EXPECT_EQ(tilde.text(), "e   ");

    // A paste goes in whole or not at all.
    PictureEditor pasted("", Value(QString(12, QLatin1Char(' '))));
    EXPECT_FALSE(pasted.paste(QString::fromUtf8("prezzo 5 €")));
    EXPECT_EQ(pasted.text(), QString(12, QLatin1Char(' ')));
    EXPECT_TRUE(pasted.paste(QString::fromUtf8("caffe\u0300")));
    EXPECT_EQ(pasted.value()->text(), QString::fromUtf8("caffè       "));
}

}  // namespace
