/*
 * Table-driven tests of DENS_KGLT, which completes an EnergyQuantity according to its unit. Each
 * case builds the quantity from decimal texts, runs the completion and compares the five figures'
 * canonical texts. Trailing zeros therefore vanish ("0.8400" reads "0.84"), while a digit lost in
 * rounding still shows. A second test drives MAG_KGLT through bound variables, the way the row
 * dialogs do, and checks that the figures are written back while the unit keeps its case.
 */
#include <gtest/gtest.h>

#include "support/ReadableQt.h"
#include "warehouse/EnergyQuantity.h"

using rt::Decimal;
using warehouse::DENS_KGLT;
using warehouse::EnergyQuantity;

namespace {

// unit, quantity, kilograms, litres at 15 °C, density at 15 °C, ambient density
struct Figures {
    const char* unit;
    const char* qt;
    const char* kg;
    const char* lt15;
    const char* dens15;
    const char* densAm;
};

// Texts that do not parse become zero, so "0" and a blank field give the same input.
EnergyQuantity quantity(const Figures& f) {
    EnergyQuantity q;
    q.AUM = QString::fromLatin1(f.unit);
    q.AQT = Decimal::parseOrZero(f.qt);
    q.AQTKG = Decimal::parseOrZero(f.kg);
    q.AQTLT15 = Decimal::parseOrZero(f.lt15);
    q.ADENS15 = Decimal::parseOrZero(f.dens15);
    q.ADENSAM = Decimal::parseOrZero(f.densAm);
    return q;
}

// The figures as exact decimal texts, to compare digit by digit.
std::vector<std::string> texts(const EnergyQuantity& q) {
    return {q.AQT.toString(), q.AQTKG.toString(), q.AQTLT15.toString(), q.ADENS15.toString(),
            q.ADENSAM.toString()};
}

struct Case {
    const char* what;
    Figures in;
    std::vector<std::string> out;  // quantity, kg, litres at 15 °C, density 15 °C, ambient
};

// In litres the kilograms are quantity × ambient density (2000 × 0.835 = 1670). The litres at 15
// °C are kilograms ÷ density at 15 °C (1670 ÷ 0.84 = 1988.1, stored as 1988), and 1002 ÷ 0.8 =
// 1252.5 rounds up to 1253. In pieces 10 ÷ 0.7 gives 14.286, and 10.005 ÷ 12.5 gives 0.8004.
const Case kCases[] = {
    {"litres: kilograms and litres at 15 from the densities",
     {"LT", "2000", "0", "0", "0.8400", "0.8350"},
     {"2000", "1670", "1988", "0.84", "0.835"}},
    {"litres: ambient density from the kilograms",
     {"LT", "1000", "850", "0", "0", "0.8350"},
     {"1000", "850", "0", "0", "0.85"}},
    {"pieces: litres at 15 and both densities",
     {"PZ", "1", "11.25", "0", "0.9", "0"},
     {"1", "11.25", "12.5", "0.9", "0.9"}},
    {"kilograms: no litres nor densities",
     {"KG", "500", "0", "0", "0.8400", "0.8350"},
     {"500", "500", "0", "0", "0"}},
    {"unit in lower case",
     {"lt", "1000", "850", "0", "0", "0.8350"},
     {"1000", "850", "0", "0", "0.85"}},
    {"exactly 0.0005 away keeps the entered density",
     {"LT", "1000", "835", "0", "0", "0.8355"},
     {"1000", "835", "0", "0", "0.8355"}},
    {"0.0006 away takes the figures' density",
     {"LT", "1000", "835", "0", "0", "0.8356"},
     {"1000", "835", "0", "0", "0.835"}},
    {"a density that is 0 at four decimals is replaced",
     {"LT", "1000", "835", "0", "0", "0.00004"},
     {"1000", "835", "0", "0", "0.835"}},
    {"litres at 15 rounded half away from zero",
     {"LT", "1200", "1002", "0", "0.8", "0"},
     {"1200", "1002", "1253", "0.8", "0.835"}},
    {"litres at 15 entered: density at 15 reconciled",
     {"LT", "1000", "840", "1000", "0.8000", "0.8400"},
     {"1000", "840", "1000", "0.84", "0.84"}},
    {"pieces without kilograms: nothing",
     {"PZ", "3", "0", "0", "0.9", "0.8"},
     {"3", "0", "0", "0.9", "0.8"}},
    {"pieces with litres entered: densities without tolerance",
     {"PZ", "2", "10.005", "12.5", "0.8", "0.8"},
     {"2", "10.005", "12.5", "0.8004", "0.8004"}},
    {"pieces: litres to three decimals",
     {"PZ", "1", "10", "0", "0.7", "0"},
     {"1", "10", "14.286", "0.7", "0.7"}},
    {"zero quantity: no division",
     {"LT", "0", "0", "0", "0.84", "0.835"},
     {"0", "0", "0", "0.84", "0.835"}},
    {"another unit is left alone",
     {"MC", "10", "0", "0", "0.84", "0.835"},
     {"10", "0", "0", "0.84", "0.835"}},
};

}  // namespace

TEST(EnergyQuantity, CompletesByUnit) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EnergyQuantity q = quantity(c.in);
        // Every case must report success, including zero quantity and the unit left alone.
        EXPECT_TRUE(DENS_KGLT(q));
        EXPECT_EQ(texts(q), c.out);
    }
}

// The row dialogs' validation works on the fields' values: the unit as typed, the five
// figures written back completed.
TEST(EnergyQuantity, DialogFieldsAreCompletedInPlace) {
    // kg and lt start at zero, so the completion fills them exactly as in the table's first case.
    Decimal qty = Decimal::parseOrZero("2000"), densAm = Decimal::parseOrZero("0.8350"),
            dens15 = Decimal::parseOrZero("0.8400"), kg, lt;
    QString unit = QStringLiteral("lt");
    EXPECT_TRUE(warehouse::MAG_KGLT(rt::bind(qty), rt::bind(densAm), rt::bind(dens15), rt::bind(kg),
                                    rt::bind(lt), rt::bind(unit)));
    EXPECT_EQ(kg.toString(), "1670");
    EXPECT_EQ(lt.toString(), "1988");
    EXPECT_EQ(dens15.toString(), "0.84");
    EXPECT_EQ(densAm.toString(), "0.835");
    EXPECT_EQ(qty.toString(), "2000");
    // The unit is compared without regard to case, but the field itself is not rewritten.
    EXPECT_EQ(unit, QStringLiteral("lt"));
}
