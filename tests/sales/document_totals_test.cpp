#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "config/Settings.h"
#include "sales/invoices/DocumentTotals.h"
#include "support/ReadableQt.h"

using namespace sales;
using rt::Decimal;

namespace {

Decimal dec(const char* text) {
    return Decimal::parseOrZero(text);
}
QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The VAT list of the tests: code 22 at 22 %, 4 at 4 %, 10 at 10 %, 5 at 5 %, 41 exempt.
Decimal rateOf(int code) {
    static const std::map<int, int> rates = {{22, 22}, {4, 4}, {10, 10}, {5, 5}, {41, 0}};
    const auto it = rates.find(code);
    return it == rates.end() ? Decimal() : Decimal::fromInt(it->second);
}

config::Settings settings(bool vatIncluded = false, bool pricePerLitre = false) {
    config::Settings s;
    s.set(QStringLiteral("C_IVACON"), rt::Value(vatIncluded));
    s.set(QStringLiteral("C_PULT"), rt::Value(pricePerLitre));
    return s;
}

DocumentRow row(const char* code, int vat, const char* amount, const char* unit = "LT",
                const char* quantity = "1", const char* kg = "0") {
    DocumentRow r;
    r.CODART = q(code);
    r.DESART = q(*code ? "articolo" : "");
    r.CODIVA = vat;
    r.QT = dec(quantity);
    r.IMPORTO = dec(amount);
    r.UM = q(unit);
    r.QTKG = dec(kg);
    return r;
}

// The items of the tests: an oil of 4.5 kg and 5 litres a piece, a fuel, and the levy.
ItemLookup items(const char* levyPrice = "0.25", bool withLevy = true) {
    return [=](const QString& code) -> std::optional<LineItem> {
        if (code == q("OLIO5"))
            return LineItem{q("OLIO5"), q("Olio 5 L"), q("O"),  q("PZ"),
                            dec("30"),  dec("4.5"),    dec("5")};
        if (code == q("GASOLIO"))
            return LineItem{q("GASOLIO"), q("Gasolio"), q("C"),  q("LT"),
                            dec("1.5"),   dec("0"),     dec("0")};
        if (code == kLevyItem && withLevy)
            return LineItem{
                kLevyItem, q("Contributo oli usati"), q("Z"), q("KG"), dec(levyPrice), dec("0"),
                dec("0")};
        return std::nullopt;
    };
}

int levyRows(const MOV_X& rows) {
    int n = 0;
    for (const DocumentRow& r : rows) n += r.CODART == kLevyItem;
    return n;
}

}  // namespace

namespace sales {
void PrintTo(const DocumentRow& r, std::ostream* os) {
    *os << '{' << r.CODART.toStdString() << '|' << r.DESART.toStdString() << '|' << r.CODIVA << '|'
        << r.QT.toString() << '|' << r.PU.toString() << '|' << r.IMPORTO.toString() << '|'
        << r.UM.toStdString() << '|' << r.QTKG.toString() << '}';
}
}  // namespace sales

TEST(DocumentTotals, VatBucketsWithTwoCodes) {
    const MOV_X rows = {row("GASOLIO", 22, "100.00"), row("OLIO5", 4, "10.00"),
                        row("GASOLIO", 22, "50.00"), DocumentRow{},
                        row("", 0, "7.00")};  // an amount without VAT code adds to nothing
    DocumentTotals t;
    t.AICOD3 = 99;  // left from an earlier run: cleared
    t.AIIMP3 = dec("5");
    ASSERT_TRUE(CALC_IVA(rows, t, rateOf, settings()));
    EXPECT_EQ(t.AICOD1, 22);
    EXPECT_EQ(t.AIALI1, dec("22"));
    EXPECT_EQ(t.AIIMP1, dec("150.00"));
    EXPECT_EQ(t.AIIVA1, dec("33.00"));
    EXPECT_EQ(t.AICOD2, 4);
    EXPECT_EQ(t.AIALI2, dec("4"));
    EXPECT_EQ(t.AIIMP2, dec("10.00"));
    EXPECT_EQ(t.AIIVA2, dec("0.40"));
    EXPECT_EQ(t.AICOD3, 0);
    EXPECT_EQ(t.AIIMP3, Decimal());
    EXPECT_EQ(t.ATOTIMP, dec("160.00"));
    EXPECT_EQ(t.ATOTIVA, dec("33.40"));
    EXPECT_EQ(t.ATOTFAT, dec("193.40"));

    ASSERT_TRUE(CALC_IVA(rows, t, rateOf, settings(true)));
    EXPECT_EQ(t.AIIMP1, dec("122.95"));
    EXPECT_EQ(t.AIIVA1, dec("27.05"));
    EXPECT_EQ(t.AIIMP2, dec("9.62"));
    EXPECT_EQ(t.AIIVA2, dec("0.38"));
    EXPECT_EQ(t.ATOTIMP, dec("132.57"));
    EXPECT_EQ(t.ATOTIVA, dec("27.43"));
    EXPECT_EQ(t.ATOTFAT, dec("160.00"));
}

TEST(DocumentTotals, PricesWithVatIncluded) {
    DocumentTotals t;
    CALC_IVA({row("GASOLIO", 22, "122.00")}, t, rateOf, settings(true));
    EXPECT_EQ(t.AIIMP1, dec("100.00"));
    EXPECT_EQ(t.AIIVA1, dec("22.00"));
    EXPECT_EQ(t.ATOTFAT, dec("122.00"));

    // A code missing from the VAT list, or exempt, has rate 0: all of it is taxable.
    CALC_IVA({row("GASOLIO", 77, "10.01"), row("GASOLIO", 41, "3.00")}, t, rateOf, settings(true));
    EXPECT_EQ(t.AIALI1, Decimal());
    EXPECT_EQ(t.AIIMP1, dec("10.01"));
    EXPECT_EQ(t.AIIVA1, Decimal());
    EXPECT_EQ(t.ATOTFAT, dec("13.01"));

    // Rounding half away from zero: 0.05 at 10 % is 0.005 of VAT.
    CALC_IVA({row("GASOLIO", 10, "0.05")}, t, rateOf, settings());
    EXPECT_EQ(t.AIIVA1, dec("0.01"));
    EXPECT_EQ(t.AIIMP1, dec("0.05"));
    CALC_IVA({row("GASOLIO", 10, "-0.05")}, t, rateOf, settings());
    EXPECT_EQ(t.AIIVA1, dec("-0.01"));
}

TEST(DocumentTotals, Withholding) {
    DocumentTotals t;
    t.ARITENU = dec("20");
    t.ARITIMP = dec("50");
    CALC_IVA({row("GASOLIO", 22, "1000.00")}, t, rateOf, settings());
    EXPECT_EQ(t.ATOTRIT, dec("100.00"));
    EXPECT_EQ(t.ATOTFAT, dec("1120.00"));

    t.ARITENU = dec("4");
    t.ARITIMP = dec("100");
    CALC_IVA({row("GASOLIO", 41, "123.45")}, t, rateOf, settings());
    EXPECT_EQ(t.ATOTRIT, dec("4.94"));  // 4.938
    EXPECT_EQ(t.ATOTFAT, dec("118.51"));
}

TEST(DocumentTotals, FifthVatCode) {
    MOV_X rows = {row("GASOLIO", 22, "100"), row("GASOLIO", 4, "10"), row("GASOLIO", 10, "20"),
                  row("GASOLIO", 5, "30"), DocumentRow{}};
    // A fifth distinct code is refused at entry on any row...
    const QString refusal = vatCodeRefusal(rows, 4, 41);
    EXPECT_FALSE(refusal.isEmpty());
    EXPECT_TRUE(refusal.contains(q("quattro codici IVA"))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(q("41"))) << refusal.toStdString();
    // ...while a code already there, no code, or replacing a row's only code is accepted.
    EXPECT_TRUE(vatCodeRefusal(rows, 4, 10).isEmpty());
    EXPECT_TRUE(vatCodeRefusal(rows, 4, 0).isEmpty());
    EXPECT_TRUE(vatCodeRefusal(rows, 3, 41).isEmpty());
    rows.push_back(row("GASOLIO", 5, "1"));
    EXPECT_FALSE(vatCodeRefusal(rows, 3, 41).isEmpty());  // code 5 stays on another row
    EXPECT_TRUE(vatCodeRefusal(rows, 99, 22).isEmpty());

    // A stored document that already holds five codes: the fifth adds to no total.
    rows.push_back(row("GASOLIO", 41, "1000"));
    DocumentTotals t;
    CALC_IVA(rows, t, rateOf, settings());
    EXPECT_EQ(t.ATOTIMP, dec("161"));
    EXPECT_EQ(t.AICOD4, 5);
}

TEST(DocumentTotals, KilogramsAndPackages) {
    const MOV_X rows = {
        row("OLIO5", 22, "90", "PZ", "3", "13.5"),                              // 3 packages
        row(kLevyItem.toUtf8().constData(), 22, "3.38", "KG", "13.5", "13.5"),  // neither
        row("gasolio ", 22, "150", "LT", "100", "83.5"),                        // 1 package
        row("", 0, "0", "", "0", "2"),         // free text: kilograms, no package
        row(" cou", 22, "1", "kg", "4", "4"),  // the levy in any case or blanks
    };
    DocumentTotals t;
    ASSERT_TRUE(FAT_TOT(rows, t, rateOf, settings()));
    EXPECT_EQ(t.ATOTKG, dec("99.0"));
    EXPECT_EQ(t.ATOTCOL, dec("4"));
    EXPECT_EQ(t.ATOTIMP, dec("244.38"));

    // No rows: the kilograms and packages are cleared, the VAT totals are left as they were.
    ASSERT_TRUE(FAT_TOT({}, t, rateOf, settings()));
    EXPECT_EQ(t.ATOTKG, Decimal());
    EXPECT_EQ(t.ATOTCOL, Decimal());
    EXPECT_EQ(t.ATOTIMP, dec("244.38"));
}

TEST(DocumentTotals, LineAmount) {
    EXPECT_EQ(FAT_IMP(q("LT"), dec("3"), dec("1.2345"), dec("0"), settings()), dec("3.70"));
    EXPECT_EQ(FAT_IMP(q("LT"), dec("1"), dec("0.005"), dec("0"), settings()), dec("0.01"));
    // Oil by the piece priced by the litre only with the setting on.
    EXPECT_EQ(FAT_IMP(q("PZ"), dec("2"), dec("3.1"), dec("10"), settings()), dec("6.20"));
    EXPECT_EQ(FAT_IMP(q("pz"), dec("2"), dec("3.1"), dec("10"), settings(false, true)),
              dec("31.00"));
    EXPECT_EQ(FAT_IMP(q("LT"), dec("2"), dec("3.1"), dec("10"), settings(false, true)),
              dec("6.20"));
}

TEST(DocumentTotals, OilSoldByThePiece) {
    warehouse::EnergyQuantity line{q("PZ"), dec("2"), {}, {}, {}, {}};
    ASSERT_TRUE(FAT_QTA(q("OLIO5 "), line, items()));
    EXPECT_EQ(line.AQTKG, dec("9.000"));
    EXPECT_EQ(line.AQTLT15, dec("10.000"));

    // Figures already there are kept; a quantity of 0 is refused; other items derive nothing.
    line.AQT = dec("4");
    ASSERT_TRUE(FAT_QTA(q("OLIO5"), line, items()));
    EXPECT_EQ(line.AQTKG, dec("9.000"));
    line.AQT = Decimal();
    EXPECT_FALSE(FAT_QTA(q("OLIO5"), line, items()));
    for (const char* code : {"GASOLIO", "MISSING", ""}) {
        warehouse::EnergyQuantity other{q("PZ"), dec("2"), {}, {}, {}, {}};
        EXPECT_TRUE(FAT_QTA(q(code), other, items()));
        EXPECT_EQ(other.AQTKG, Decimal()) << code;
        EXPECT_EQ(other.AQTLT15, Decimal()) << code;
    }
    // Kilograms per piece with more decimals than the field: rounded to 3.
    const ItemLookup fine = [](const QString&) {
        return std::optional<LineItem>(
            LineItem{q("X"), q("x"), q("O"), q("PZ"), {}, dec("0.3335"), dec("0.00025")});
    };
    warehouse::EnergyQuantity one{q("PZ"), dec("1"), {}, {}, {}, {}};
    FAT_QTA(q("X"), one, fine);
    EXPECT_EQ(one.AQTKG, dec("0.334"));
    EXPECT_EQ(one.AQTLT15, dec("0.000"));
}

TEST(DocumentTotals, LevyRowBelowTheOilLine) {
    MOV_X rows = {row("OLIO5", 4, "60", "PZ", "2", "9"), DocumentRow{}, DocumentRow{}};
    Levy levy = FAT_COU(q("OLIO5"), dec("9"), rows, 0, 4, items());
    EXPECT_TRUE(levy.applies);
    ASSERT_EQ(levy.row, std::optional<std::size_t>(1));
    const DocumentRow expected{kLevyItem,   q("Contributo oli usati"),
                               4,           dec("9"),
                               dec("0.25"), dec("2.25"),
                               q("KG"),     dec("9"),
                               {},          {},
                               {}};
    EXPECT_EQ(rows[1], expected);
    ASSERT_EQ(rows.size(), 3u);

    // Editing the oil line again replaces its levy, never adds a second one.
    levy = FAT_COU(q("OLIO5"), dec("13.5"), rows, 0, 4, items());
    EXPECT_EQ(levy.row, std::optional<std::size_t>(1));
    EXPECT_EQ(levyRows(rows), 1);
    EXPECT_EQ(rows[1].IMPORTO, dec("3.38"));  // 3.375
    EXPECT_EQ(rows[1].QT, dec("13.5"));

    // A levy of 0 places nothing, but it applies.
    MOV_X none = {row("OLIO5", 4, "60", "PZ", "2", "0"), DocumentRow{}};
    levy = FAT_COU(q("OLIO5"), Decimal(), none, 0, 4, items());
    EXPECT_TRUE(levy.applies);
    EXPECT_FALSE(levy.row);
    EXPECT_EQ(levyRows(none), 0);

    // No levy for other items, nor without the levy item.
    EXPECT_FALSE(FAT_COU(q("GASOLIO"), dec("9"), rows, 0, 4, items()).applies);
    EXPECT_FALSE(FAT_COU(q("OLIO5"), dec("9"), rows, 0, 4, items("1", false)).applies);
    EXPECT_EQ(levyRows(rows), 1);
}

TEST(DocumentTotals, LevyRowNeverOverwritesARow) {
    const DocumentRow fuel = row("GASOLIO", 22, "150");
    const DocumentRow note = DocumentRow{};
    DocumentRow text = note;
    text.DESART = q("Consegna a mezzo vettore");

    struct Case {
        const char* what;
        MOV_X rows;
        MOV_X expected;  // with L for the levy row
    };
    const DocumentRow oil = row("OLIO5", 22, "60", "PZ", "2", "9");
    const DocumentRow L{kLevyItem,   q("Contributo oli usati"),
                        22,          dec("9"),
                        dec("0.25"), dec("2.25"),
                        q("KG"),     dec("9"),
                        {},          {},
                        {}};
    const Case cases[] = {
        {"oil line last: levy and a free row appended", {note, oil}, {note, oil, L, DocumentRow{}}},
        {"another item below: levy inserted", {oil, fuel, note}, {oil, L, fuel, note}},
        {"free text below: levy inserted", {oil, text, note}, {oil, L, text, note}},
        {"free row above: levy still below", {note, oil, note}, {note, oil, L}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MOV_X rows = c.rows;
        const std::size_t at =
            static_cast<std::size_t>(std::find(rows.begin(), rows.end(), oil) - rows.begin());
        const Levy levy = FAT_COU(q("OLIO5"), dec("9"), rows, at, 22, items());
        EXPECT_EQ(levy.row, std::optional<std::size_t>(at + 1));
        EXPECT_EQ(rows, c.expected);
    }
}

TEST(DocumentTotals, PriceForAnAmountToPay) {
    // 122.00 with VAT at 22 % is 100.00; less the levy on 2 × 4.5 kg at 0.10 (0.90), over
    // 2 × 5 litres.
    EXPECT_EQ(oilPriceForAmount(dec("122"), q("OLIO5"), 22, dec("2"), items("0.10"), rateOf),
              std::optional<Decimal>(dec("9.9100")));
    // Without the levy item only the VAT comes off: 100.00 / 10.
    EXPECT_EQ(oilPriceForAmount(dec("122"), q("OLIO5"), 22, dec("2"), items("1", false), rateOf),
              std::optional<Decimal>(dec("10")));
    // 4 decimals, half away from zero: 10.00 / 3 × 5 litres.
    EXPECT_EQ(oilPriceForAmount(dec("10"), q("OLIO5"), 0, dec("3"), items("1", false), rateOf),
              std::optional<Decimal>(dec("0.6667")));
    EXPECT_EQ(oilPriceForAmount(dec("10"), q("OLIO5"), 22, Decimal(), items(), rateOf),
              std::optional<Decimal>(Decimal()));
    EXPECT_FALSE(oilPriceForAmount(dec("122"), q("GASOLIO"), 22, dec("2"), items(), rateOf));
}
