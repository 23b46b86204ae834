#include <gtest/gtest.h>

#include "parties/AmountWords.h"
#include "support/ReadableQt.h"

using parties::NUM2TXT;
using rt::Decimal;

namespace {

struct Case {
    const char* number;
    int decimals;
    const char* words;
};

const Case kCases[] = {
    {"1", 0, "Uno"},
    {"21", 0, "Ventuno"},
    {"108", 0, "Centootto"},
    {"180", 0, "Centottanta"},
    {"1001", 0, "Milleuno"},
    {"2017", 0, "Duemiladiciassette"},
    {"1000000", 0, "Unmilione"},
    {"0", 0, "Zero"},
    {"12.5", 3, "Dodicivirgolacinquecento"},
    {"12.05", 3, "Dodicivirgolazerocinquanta"},
    {"12.005", 3, "Dodicivirgolazerozerocinque"},
    {"12", 3, "Dodici"},  // a fraction of zeros is not read
    {"12.0005", 3, "Dodicivirgolazerozerouno"},
    {"0.5", 1, "Zerovirgolacinque"},
    {"1234.5", -1, "Milleduecentotrentaquattrovirgolacinque"},
    {"10", 0, "Dieci"},
    {"11", 0, "Undici"},
    {"17", 0, "Diciassette"},
    {"19", 0, "Diciannove"},
    {"28", 0, "Ventotto"},
    {"100", 0, "Cento"},
    {"118", 0, "Centodiciotto"},
    {"181", 0, "Centottantuno"},
    {"888", 0, "Ottocentottantotto"},
    {"1000", 0, "Mille"},
    {"21000", 0, "Ventunomila"},
    {"1000001", 0, "Unmilioneuno"},
    {"2000000", 0, "Duemilioni"},
    {"1000000000", 0, "Unmiliardo"},
    {"3001002003", 0, "Tremiliardiunmilioneduemilatre"},
    {"999999999999", 0,
     "Novecentonovantanovemiliardinovecentonovantanovemilioninovecentonovantanovemila"
     "novecentonovantanove"},
    {"-5", 0, "Menocinque"},
    {"1000000000000", 0, "1000000000000"},
};

}  // namespace

TEST(AmountWords, NumbersInWords) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(NUM2TXT(Decimal::parseOrZero(c.number), c.decimals), QString::fromUtf8(c.words));
    }
}
