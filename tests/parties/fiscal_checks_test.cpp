#include <gtest/gtest.h>

#include "parties/FiscalChecks.h"
#include "support/ReadableQt.h"
#include "support/ScriptedUi.h"

using parties::checkFiscalCode;
using parties::checkVatNumber;

namespace {

struct Case {
    const char* text;
    bool wrong;
};

// Published examples of personal fiscal codes, and the same codes spoilt the ways a typist
// spoils them.
const Case kFiscalCodes[] = {
    {"RSSMRA85T10A562S", false},
    {"MRTMTT25D09F205Z", false},
    {"  RSSMRA85T10A562S  ", false},  // read without its surrounding blanks
    {"RSSMRA**T10A562U", false},      // '*' is worth 0 in an odd and an even position
    {"***************A", false},
    {"RSSMRA85T10A56*N", false},
    {"RSSMRA85T10A562T", true},    // wrong control character
    {"RSSMRA**T10A562S", true},    // the stars change the control character
    {"rSSMRA85T10A562S", true},    // lower case among the first 15
    {"RSSMRA85T10A562s", true},    // lower-case control character
    {"RSSMRA85T10A56.S", true},    // punctuation
    {"RSSMRÀ85T10A562S", true},    // a letter outside A to Z
    {"RSSMRA85T10A562", false},    // 15 characters: not checked
    {"RSSMRA85T10A562SX", false},  // 17 characters: not checked
    {"RSSMRA85 10A562S", false},   // a blank inside: not checked
    {"", false},
    {"01234567897", false},  // a company's fiscal code is its VAT number
};

const Case kVatNumbers[] = {
    {"12345678903", false},
    {"01234567897", false},
    {"00000000000", false},
    {" 12345678903 ", false},
    {"12345678901", true},  // wrong check digit
    {"123456789O3", true},  // letter O typed for a zero: worth 0, yet no VAT number
    {"123456789 3", true},  // a blank for a zero
    {"1234567890a", true},
    {"1234567890", false},    // 10 digits: not checked
    {"123456789033", false},  // 12 digits: not checked
    {"", false},
};

}  // namespace

TEST(FiscalCheck, PublishedAndSpoiltFiscalCodes) {
    for (const Case& c : kFiscalCodes) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(checkFiscalCode(QString::fromUtf8(c.text)).wrong, c.wrong);
    }
}

TEST(FiscalCheck, ControlCharacterOfTheFirstFifteen) {
    EXPECT_EQ(parties::fiscalCodeControl(u"RSSMRA85T10A562"), QChar(u'S'));
    EXPECT_EQ(parties::fiscalCodeControl(u"RSSMRA**T10A562"), QChar(u'U'));
    EXPECT_TRUE(parties::fiscalCodeControl(u"RSSMRA85T10A56").isNull());
    EXPECT_TRUE(parties::fiscalCodeControl(u"RSSMRA85T10A56-").isNull());
}

TEST(FiscalCheck, PublishedAndSpoiltVatNumbers) {
    for (const Case& c : kVatNumbers) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(checkVatNumber(QString::fromUtf8(c.text)).wrong, c.wrong);
    }
    EXPECT_EQ(parties::vatNumberCheckDigit(u"1234567890"), 3);
    EXPECT_EQ(parties::vatNumberCheckDigit(u"0123456789"), 7);
    EXPECT_EQ(parties::vatNumberCheckDigit(u"123456789"), -1);
}

TEST(FiscalCheck, WrongCodeAsksWithNoPreselected) {
    test::ScriptedUi ui;
    // No answer queued: the box takes its preselected button, which must be No.
    EXPECT_FALSE(parties::CF_CHK(QStringLiteral(" RSSMRA85T10A562T")));
    ui.answer(true);
    EXPECT_TRUE(parties::CF_CHK(QStringLiteral("RSSMRA85T10A562T")));
    ASSERT_EQ(ui.boxes().size(), 2u);
    for (const auto& box : ui.boxes()) {
        EXPECT_EQ(box.kind, QStringLiteral("yesno"));
        EXPECT_EQ(box.title, QStringLiteral("Controllo Codice Fiscale"));
        EXPECT_EQ(box.text, QStringLiteral("Attenzione: Codice Fiscale RSSMRA85T10A562T Errato !\n"
                                           "Confermi ugualmente ?"));
    }
    ui.clear();
    EXPECT_TRUE(parties::CF_CHK(QStringLiteral("RSSMRA85T10A562S")));
    EXPECT_TRUE(parties::CF_CHK(QStringLiteral("RSSMRA85T10A562")));
    EXPECT_TRUE(ui.boxes().empty());
}

TEST(FiscalCheck, WrongVatNumberAsksWithNoPreselected) {
    test::ScriptedUi ui;
    EXPECT_FALSE(parties::PIVA_CHK(QStringLiteral("12345678901")));
    ui.answer(true);
    EXPECT_TRUE(parties::PIVA_CHK(QStringLiteral("12345678901 ")));
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[1].kind, QStringLiteral("yesno"));
    EXPECT_EQ(ui.boxes()[1].title, QStringLiteral("Controllo Partita IVA"));
    EXPECT_EQ(ui.boxes()[1].text, QStringLiteral("Attenzione: Partita IVA 12345678901 Errata !\n"
                                                 "Confermi ugualmente ?"));
    ui.clear();
    EXPECT_TRUE(parties::PIVA_CHK(QStringLiteral("12345678903")));
    EXPECT_TRUE(parties::PIVA_CHK(QStringLiteral("1234567890")));
    EXPECT_TRUE(ui.boxes().empty());
}
