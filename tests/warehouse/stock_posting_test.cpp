#include "WarehouseFixture.h"

using rt::operator""_dec;
using warehouse::AGG_ART;
using warehouse::Posting;
using warehouse::PostingContext;

namespace test {
namespace {

class PostingTest : public TwoRegistersTest {
  protected:
    static PostingContext load(const rt::Date& date) {
        PostingContext c;
        c.ADATACAR = date;
        c.ACARNUM = "DDT 7";
        c.ACARDEL = date.addDays(-1);
        c.ACODFOR = 12;
        return c;
    }
    static PostingContext issue(const rt::Date& date, const QString& number = " 12",
                                const QString& letter = "B") {
        PostingContext c;
        c.ADOCDEL = date;
        c.ADOCNUM = number;
        c.ADOCLET = letter;
        c.ACODCLI = 34;
        return c;
    }
};

// Counters, costs, values per unit and last dates through a run of operations on one item.
TEST_F(PostingTest, CountersCostsAndDatesFollowEachOperation) {
    Posting opening = posting("I+", "OLIO", "10"_dec, 0, "9"_dec, "10.5"_dec);
    opening.cost = "2"_dec;
    opening.amount = "20"_dec;
    AGG_ART(nullptr, opening);
    EXPECT_EQ(counter("OLIO", "INIQT"), "10"_dec);
    EXPECT_EQ(counter("OLIO", "PRCOS"), "2"_dec);
    EXPECT_EQ(counter("OLIO", "IMPCOS"), "20"_dec);
    EXPECT_EQ(counter("OLIO", "MEDCOS"), "2"_dec);
    EXPECT_EQ(counter("OLIO", "KGCF"), "0.9"_dec);
    EXPECT_EQ(counter("OLIO", "LTCF"), "1.05"_dec);

    Posting delivery = posting("C+", "OLIO", "20"_dec, 0, "18.5"_dec, "20"_dec);
    delivery.cost = "3"_dec;
    delivery.amount = "60"_dec;
    delivery.lastLoad = day(10);
    AGG_ART(nullptr, delivery);
    EXPECT_EQ(counter("OLIO", "CARQT"), "20"_dec);
    EXPECT_EQ(counter("OLIO", "PRCOS"), "3"_dec);
    EXPECT_EQ(counter("OLIO", "IMPCOS"), "80"_dec);
    EXPECT_EQ(counter("OLIO", "MEDCOS"), "2.6667"_dec);  // 80 / 30
    EXPECT_EQ(counter("OLIO", "KGCF"), "0.925"_dec);
    EXPECT_EQ(item("OLIO", "ULTCAR").date(), day(10));

    // An earlier load moves the counter, not the date.
    Posting earlier = posting("C+", "OLIO", "5"_dec);
    earlier.lastLoad = day(2);
    AGG_ART(nullptr, earlier);
    EXPECT_EQ(counter("OLIO", "CARQT"), "25"_dec);
    EXPECT_EQ(item("OLIO", "ULTCAR").date(), day(10));
    // An adjustment passes no kilograms nor litres: the values per unit stay.
    EXPECT_EQ(counter("OLIO", "KGCF"), "0.925"_dec);
    EXPECT_EQ(counter("OLIO", "LTCF"), "1"_dec);

    Posting sale = posting("S+", "OLIO", "4"_dec, 0, "4"_dec, "4"_dec);
    sale.lastIssue = day(12);
    sale.cost = "9"_dec;  // an issue changes no cost
    AGG_ART(nullptr, sale);
    EXPECT_EQ(counter("OLIO", "SCAQT"), "4"_dec);
    EXPECT_EQ(item("OLIO", "ULTSCA").date(), day(12));
    EXPECT_EQ(counter("OLIO", "PRCOS"), "3"_dec);
    EXPECT_EQ(counter("OLIO", "KGCF"), "1"_dec);

    // The minus operations take the quantities and amounts back and keep the rest.
    Posting undo = posting("C-", "OLIO", "20"_dec, 0, "18.5"_dec, "20"_dec);
    undo.amount = "60"_dec;
    AGG_ART(nullptr, undo);
    AGG_ART(nullptr, posting("S-", "OLIO", "4"_dec));
    EXPECT_EQ(counter("OLIO", "CARQT"), "5"_dec);
    EXPECT_EQ(counter("OLIO", "SCAQT"), "0"_dec);
    EXPECT_EQ(counter("OLIO", "IMPCOS"), "20"_dec);
    EXPECT_EQ(counter("OLIO", "MEDCOS"), "1.3333"_dec);  // 20 / 15
    EXPECT_EQ(counter("OLIO", "PRCOS"), "3"_dec);
    EXPECT_EQ(counter("OLIO", "KGCF"), "1"_dec);
    EXPECT_EQ(item("OLIO", "ULTSCA").date(), day(12));

    // Nothing for an item that is not there, and no message anywhere.
    EXPECT_TRUE(AGG_ART(nullptr, posting("C+", "NESSUNO", "5"_dec, 3)));
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(ui.boxes().empty());
}

// A load of an item with a register writes its line with the document, the supplier and the
// item's causal and document type, and puts it on the product; its minus takes both back.
TEST_F(PostingTest, ALoadWritesItsRegisterLineAndItsMinusRemovesIt) {
    AGG_ART(nullptr,
            posting("C+", "GAS", "1000"_dec, 5, "835"_dec, "994"_dec, "0.84"_dec, "0.835"_dec),
            load(day(10)));
    const auto l = line("C5");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->kind, "C");
    EXPECT_EQ(l->code, "IT00LT");
    EXPECT_EQ(l->unit, "LT");
    EXPECT_EQ(l->date, day(10));
    EXPECT_EQ(l->number, "DDT 7");
    EXPECT_EQ(l->docDate, day(9));
    EXPECT_EQ(l->counterpart, 12);
    EXPECT_EQ(l->destination, "IT00ACC12");
    EXPECT_EQ(l->causal, 1);
    EXPECT_EQ(l->docType, "DAA");
    EXPECT_EQ(l->qtla, "1000"_dec);
    EXPECT_EQ(l->kg, "835"_dec);
    EXPECT_EQ(l->lt, "994"_dec);
    EXPECT_EQ(l->dens15, "0.84"_dec);
    EXPECT_EQ(l->densAmb, "0.835"_dec);
    EXPECT_EQ(totals("GASOLIO")["KGCAR"], "835"_dec);
    EXPECT_EQ(totals("GASOLIO")["LTCAR"], "994"_dec);

    AGG_ART(nullptr, posting("C-", "GAS", "1000"_dec, 5, "835"_dec, "994"_dec));
    EXPECT_FALSE(line("C5"));
    EXPECT_EQ(totals("GASOLIO")["KGCAR"], "0"_dec);
    EXPECT_EQ(counter("GAS", "CARQT"), "0"_dec);
    EXPECT_TRUE(ui.boxes().empty());
}

// A load line deleted by hand in the register: its minus reverses the counters and nothing
// else happens.
TEST_F(PostingTest, TheMinusOfALineDeletedByHandReversesTheCountersOnly) {
    AGG_ART(nullptr, posting("C+", "GAS", "1000"_dec, 5, "835"_dec, "994"_dec), load(day(10)));
    {
        data::Table t(excise::kMovementTable);
        t->goTop();
        lists::Context c = excise::movementSaveContext("C", t.alias());
        excise::MovementBuffer b;
        ASSERT_TRUE(excise::CAR_REG(lists::RecordMode::Delete, c, true, b));
    }
    AGG_ART(nullptr, posting("C-", "GAS", "1000"_dec, 5, "835"_dec, "994"_dec));
    EXPECT_EQ(counter("GAS", "CARQT"), "0"_dec);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(totals("GASOLIO")["KGCAR"], "0"_dec);
    EXPECT_TRUE(ui.boxes().empty());
}

// The unload causal and document type by the line's VAT code, the transfer's flag and the
// document type given; the number with its letter.
TEST_F(PostingTest, UnloadCausalsFollowTheVatCodeAndTheTransfer) {
    struct Case {
        std::optional<int> vat;
        bool transfer;
        QString docType;
        int causal;
        QString expectedType;
    } cases[] = {{std::nullopt, false, "", 2, "FAT"},
                 {10, false, "", 28, "FAT"},
                 {20, false, "DOC", 3, "DOC"},
                 {10, true, "DAS", 67, "DAS"}};
    long long idreg = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(idreg);
        Posting p = posting("S+", "GAS", "100"_dec, idreg, "84"_dec, "100"_dec);
        p.vatCode = c.vat;
        p.causal = c.transfer;
        p.docType = c.docType;
        AGG_ART(nullptr, p, issue(day(20)));
        const auto l = line("S" + QString::number(idreg++));
        ASSERT_TRUE(l);
        EXPECT_EQ(l->kind, "S");
        EXPECT_EQ(l->causal, c.causal);
        EXPECT_EQ(l->docType, c.expectedType);
        EXPECT_EQ(l->number, "12/B");
        EXPECT_EQ(l->date, day(20));
        EXPECT_EQ(l->docDate, day(20));
        EXPECT_EQ(l->counterpart, 34);
        EXPECT_EQ(l->destination, "PIVA34");
    }
    AGG_ART(nullptr, posting("S+", "GAS", "1"_dec, 9), issue(day(20), "5", " "));
    EXPECT_EQ(line("S9")->number, "5");
    EXPECT_EQ(totals("GASOLIO")["KGSCA"], "336"_dec);
}

// A register kept in kilograms gets the kilograms only, whatever the item's unit.
TEST_F(PostingTest, ARegisterInKilogramsGetsOnlyTheKilograms) {
    AGG_ART(nullptr,
            posting("S+", "GPL", "1000"_dec, 4, "520"_dec, "1010"_dec, "0.515"_dec, "0.52"_dec),
            issue(day(3)));
    const auto l = line("S4");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->unit, "KG");
    EXPECT_EQ(l->kg, "520"_dec);
    EXPECT_EQ(l->qtla, "0"_dec);
    EXPECT_EQ(l->lt, "0"_dec);
    EXPECT_EQ(l->dens15, "0"_dec);
    EXPECT_EQ(l->densAmb, "0"_dec);
    EXPECT_EQ(totals("GPL")["KGSCA"], "520"_dec);
    EXPECT_EQ(totals("GPL")["LTSCA"], "0"_dec);
}

}  // namespace
}  // namespace test
