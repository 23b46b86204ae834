/*
 * Checks the payment-term arithmetic of the accounts module. PAG_SCADE turns a date, a day count
 * and a flag into a due date. splitInstalments spreads a total over four rule slots with their due
 * dates. applyTerm copies a payment term into a document's instalment block. Each test builds
 * rules and totals by hand, and amounts are compared as two-decimal text.
 */
#include <gtest/gtest.h>

#include <QDate>

#include "accounts/Instalments.h"
#include "support/ReadableQt.h"

using accounts::InstalmentRules;
using accounts::PAG_SCADE;
using accounts::splitInstalments;
using rt::Date;
using rt::Decimal;

namespace {

Date ymd(int y, int m, int d) {
    return Date::fromYmd(y, m, d);
}
Decimal dec(const char* text) {
    return Decimal::parseOrZero(text);
}
// The two flag values: only "S" counts from the end of the month, while "N", "s" and an empty flag
// count from the date itself.
const QString N = QStringLiteral("N"), S = QStringLiteral("S");

// The slot amounts as two-decimal text, so a failing case prints readable values.
std::vector<std::string> amounts(const accounts::Instalments& split) {
    std::vector<std::string> out;
    for (const auto& s : split) out.push_back(s.amount.toFixed(2));
    return out;
}

}  // namespace

// For example, 15-01-2023 plus 30 days is 16 days to the end of January and 14 into February,
// giving 14-02-2023. With "S" the count starts from 31-01, so 30 days pass February's 28 and land
// on 02-03-2023. Zero days or an empty date give an empty due date.
TEST(Instalments, DueDatesFromTheDateOrTheEndOfItsMonth) {
    struct Case {
        Date date;
        int days;
        QString flag;
        Date due;
    };
    const Case cases[] = {
        {ymd(2023, 1, 15), 30, N, ymd(2023, 2, 14)},
        {ymd(2023, 1, 15), 60, N, ymd(2023, 3, 16)},
        {ymd(2024, 1, 15), 60, N, ymd(2024, 3, 15)},  // 29 February on the way
        {ymd(2023, 1, 15), 30, S, ymd(2023, 3, 2)},   // 31-01 + 30
        {ymd(2024, 1, 15), 30, S, ymd(2024, 3, 1)},
        {ymd(2024, 2, 10), 1, S, ymd(2024, 3, 1)},   // from 29-02
        {ymd(2023, 2, 10), 1, S, ymd(2023, 3, 1)},   // from 28-02
        {ymd(2100, 2, 15), 15, N, ymd(2100, 3, 2)},  // 2100 is not a leap year
        {ymd(2000, 2, 15), 15, N, ymd(2000, 3, 1)},  // 2000 is
        {ymd(2023, 12, 31), 30, S, ymd(2024, 1, 30)},
        {ymd(2023, 1, 15), 30, QStringLiteral("s"), ymd(2023, 2, 14)},  // only "S" counts
        {ymd(2023, 1, 15), 30, QString(), ymd(2023, 2, 14)},
        {ymd(2023, 1, 15), 0, S, Date()},
        {Date(), 30, N, Date()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.date.toDisplay() + QLatin1Char(' ') + QString::number(c.days) + c.flag)
                         .toStdString());
        EXPECT_EQ(PAG_SCADE(c.date, c.days, c.flag).toDisplay(), c.due.toDisplay());
    }
    // Day counts beyond the three digits of the table still count calendar days.
    for (int days : {999, 1000, 1200, 40000}) {
        EXPECT_EQ(PAG_SCADE(ymd(2024, 1, 15), days, N).toQDate(), QDate(2024, 1, 15).addDays(days));
        EXPECT_EQ(PAG_SCADE(ymd(2024, 1, 15), days, S).toQDate(), QDate(2024, 1, 31).addDays(days));
    }
}

TEST(Instalments, TwoInstalmentsOfAThousand) {
    const InstalmentRules rules{{{30, N}, {60, N}, {0, {}}, {0, {}}}};
    const auto split = splitInstalments(ymd(2023, 1, 15), dec("1000.00"), rules);
    EXPECT_EQ(split[0].due, ymd(2023, 2, 14));
    EXPECT_EQ(split[1].due, ymd(2023, 3, 16));
    EXPECT_TRUE(split[2].due.isEmpty() && split[3].due.isEmpty());
    EXPECT_EQ(amounts(split), (std::vector<std::string>{"500.00", "500.00", "0.00", "0.00"}));
}

TEST(Instalments, SplitsToTheCent) {
    struct Case {
        const char* total;
        InstalmentRules rules;
        std::vector<std::string> amounts;
    };
    const InstalmentRules one{{{30, N}, {0, {}}, {0, {}}, {0, {}}}};
    const InstalmentRules two{{{30, N}, {60, N}, {0, {}}, {0, {}}}};
    const InstalmentRules three{{{30, N}, {60, N}, {90, N}, {0, {}}}};
    const InstalmentRules four{{{30, N}, {60, N}, {90, N}, {120, S}}};
    // Only the second slot has a rule, so it alone receives the total; in gapMiddle the first and
    // third slots share it.
    const InstalmentRules gapFirst{{{0, {}}, {30, N}, {0, {}}, {0, {}}}};
    const InstalmentRules gapMiddle{{{30, N}, {0, {}}, {60, S}, {0, {}}}};
    // With no rules at all, no slot receives any part of the total.
    const InstalmentRules cash{};
    const Case cases[] = {
        {"100.00", three, {"33.33", "33.33", "33.34", "0.00"}},
        {"100.00", four, {"25.00", "25.00", "25.00", "25.00"}},
        {"0.01", two, {"0.01", "0.00", "0.00", "0.00"}},
        {"100.01", two, {"50.01", "50.00", "0.00", "0.00"}},
        {"1234.56", one, {"1234.56", "0.00", "0.00", "0.00"}},
        {"0.10", four, {"0.03", "0.03", "0.03", "0.01"}},
        // Three shares rounded up would leave -0.01 on the last slot.
        {"0.02", four, {"0.00", "0.00", "0.00", "0.02"}},
        {"100.00", gapFirst, {"0.00", "100.00", "0.00", "0.00"}},
        {"100.00", gapMiddle, {"50.00", "0.00", "50.00", "0.00"}},
        {"100.00", cash, {"0.00", "0.00", "0.00", "0.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        EXPECT_EQ(amounts(splitInstalments(ymd(2024, 1, 15), dec(c.total), c.rules)), c.amounts);
    }
}

// Every one of the 16 subsets of the four slots is tried. Bit k gives slot k 30*(k+1) days, and
// its flag alternates between "N" and "S". The start date is a leap day, and totals run over every
// cent from 0.00 to 10.00.
TEST(Instalments, SlotsAlwaysAddUpAndOnlyDatedSlotsCarryAmounts) {
    // Every rule pattern over a range of totals: the cents are all placed, none is negative,
    // and a slot without its own rule has no amount and no date.
    for (int pattern = 0; pattern < 16; ++pattern) {
        InstalmentRules rules{};
        for (int k = 0; k < 4; ++k)
            if (pattern & (1 << k)) rules[k] = {30 * (k + 1), k % 2 ? S : N};
        for (int cents = 0; cents <= 1000; ++cents) {
            const Decimal total = Decimal::fromInt(cents) / Decimal::fromInt(100);
            const auto split = splitInstalments(ymd(2024, 2, 29), total, rules);
            Decimal sum;
            for (int k = 0; k < 4; ++k) {
                sum += split[k].amount;
                EXPECT_GE(split[k].amount.sign(), 0);
                if (rules[k].days == 0) {
                    EXPECT_TRUE(split[k].amount.isZero() && split[k].due.isEmpty());
                } else {
                    EXPECT_FALSE(split[k].due.isEmpty());
                }
            }
            // With no rule at all the slots add up to zero rather than to the total.
            EXPECT_EQ(sum, pattern ? total : Decimal()) << pattern << " " << cents;
        }
    }
}

// Without a date no due date can be computed, but the amounts still split: 99.99 over two gives
// 50.00 and 49.99.
TEST(Instalments, EmptyDocumentDateStillSplits) {
    const InstalmentRules rules{{{30, N}, {60, S}, {0, {}}, {0, {}}}};
    const auto split = splitInstalments(Date(), dec("99.99"), rules);
    for (const auto& s : split) EXPECT_TRUE(s.due.isEmpty());
    EXPECT_EQ(amounts(split), (std::vector<std::string>{"50.00", "49.99", "0.00", "0.00"}));
}

TEST(Instalments, TermTakenIntoTheDocument) {
    accounts::PaymentTerm term;
    term.CODPAG = 7;
    term.DESPAG = QStringLiteral("RI.BA. 30/60 FM");
    term.TIPPAG = QStringLiteral("R");
    term.GG1 = 30;
    term.FM1 = S;
    term.GG2 = 60;
    term.FM2 = S;
    term.BANCA1 = QStringLiteral("BANCA DEL TERMINE");
    term.IBAN = QStringLiteral("IT60X0542811101000000123456");

    accounts::InstalmentBlock block;
    block.ATOTFAT = dec("200.00");
    accounts::applyTerm(block, term, ymd(2024, 1, 15));
    EXPECT_EQ(block.ACODPAG, 7);
    EXPECT_EQ(block.ADESPAG, term.DESPAG);
    EXPECT_EQ(block.ATIPPAG, QStringLiteral("R"));
    EXPECT_EQ(block.ABANCA1, term.BANCA1);
    EXPECT_EQ(block.AIBAN, term.IBAN);
    EXPECT_EQ(block.AGG2, 60);
    EXPECT_EQ(block.AFM2, S);
    // Both rules count from 31-01-2024: 30 days give 01-03 and 60 days give 31-03 in the leap
    // year. The 200.00 total splits into two slots of 100.00.
    EXPECT_EQ(block.ASCADE1, ymd(2024, 3, 1));
    EXPECT_EQ(block.ASCADE2, ymd(2024, 3, 31));
    EXPECT_TRUE(block.ASCADE3.isEmpty());
    EXPECT_EQ(block.ASCDIMP1.toFixed(2), "100.00");
    EXPECT_EQ(block.ASCDIMP2.toFixed(2), "100.00");

    // A document that carries a bank line of its own keeps all three of its lines.
    accounts::InstalmentBlock own;
    // Because ABANCA2 is already set, none of the three bank lines is overwritten, and ABANCA1 and
    // AIBAN stay empty. With an empty date the due dates stay empty, while 10.00 still splits into
    // 5.00 per slot.
    own.ABANCA2 = QStringLiteral("BANCA DEL CLIENTE");
    own.ATOTFAT = dec("10.00");
    accounts::applyTerm(own, term, Date());
    EXPECT_TRUE(own.ABANCA1.isEmpty());
    EXPECT_EQ(own.ABANCA2, QStringLiteral("BANCA DEL CLIENTE"));
    EXPECT_TRUE(own.AIBAN.isEmpty());
    EXPECT_TRUE(own.ASCADE1.isEmpty());
    EXPECT_EQ(own.ASCDIMP1.toFixed(2), "5.00");
}
