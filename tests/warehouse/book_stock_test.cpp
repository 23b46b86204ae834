#include <fcntl.h>

#include "WarehouseFixture.h"
#include "xbase/File.h"

using rt::operator""_dec;
using warehouse::AGG_ART;

namespace test {
namespace {

class BookStockTest : public WarehouseTest {
  protected:
    void SetUp() override {
        WarehouseTest::SetUp();
        addRegister({"IT00LT", "A1", "DEPOSITO GASOLIO", "OLIMDA", "GASOLIO", "M", "LT"});
        addRegister({"IT00KG", "A1", "DEPOSITO GPL", "OLIMDA", "GPL", "M", "KG"});
        addRegister({"IT00HAND", "A1", "A MANO", "OLIMDA", "BENZINA", "M", "LT"});
        addProduct("GASOLIO", "LT");
        addProduct("GPL", "KG", "GPL");
        addProduct("BENZINA", "LT", "BENZINA");
        excise::LOAD_INIT();
        addItem({"GAS1", "LT", "IT00LT"});
        addItem({"GAS2", "LT", "IT00LT"});
        addItem({"GPL", "LT", "IT00KG", "A1", "GPL"});
        addItem({"OLIO", "PZ"});
        ui.clear();
    }

    // A book stock entered by hand in a register.
    void handBookStock(const QString& code, const QString& product, rt::Decimal kg) {
        excise::MovementBuffer b = movement("G", day(1, 1), product, kg, kg, code, "A1");
        ASSERT_TRUE(save(lists::RecordMode::New, b));
    }

    std::vector<Line> bookStocks() {
        std::vector<Line> out;
        for (const Line& l : lines())
            if (l.kind == "G") out.push_back(l);
        return out;
    }

    void open(long long idreg, const QString& code, rt::Decimal qty, rt::Decimal kg, rt::Decimal lt,
              rt::Decimal d15 = {}, rt::Decimal dam = {}) {
        addOpening(idreg, code, qty, kg, lt, d15, dam);
        AGG_ART(nullptr, posting("I+", code, qty, idreg, kg, lt, d15, dam));
    }
};

// Two items of one register, one opening row each: one book-stock line with the sums and the
// density of the sums; the register's earlier book stock goes, another register's stays.
TEST_F(BookStockTest, TwoItemsOfOneRegisterMakeOneLineWithTheirSums) {
    handBookStock("IT00LT", "GASOLIO", "5"_dec);
    handBookStock("IT00HAND", "BENZINA", "7"_dec);
    open(1, "GAS1", "1000"_dec, "835"_dec, "994"_dec, "0.84"_dec, "0.835"_dec);
    open(2, "GAS2", "2000"_dec, "1680"_dec, "1995"_dec, "0.8421"_dec, "0.84"_dec);
    open(3, "OLIO", "10"_dec, "9"_dec, "10"_dec);  // no register: no line

    const std::vector<Line> g = bookStocks();
    ASSERT_EQ(g.size(), 2u);
    const Line& hand = g[0].code == "IT00HAND" ? g[0] : g[1];
    const Line& built = g[0].code == "IT00HAND" ? g[1] : g[0];
    EXPECT_EQ(hand.kg, "7"_dec);
    EXPECT_EQ(built.code, "IT00LT");
    EXPECT_EQ(built.qtla, "3000"_dec);
    EXPECT_EQ(built.kg, "2515"_dec);
    EXPECT_EQ(built.lt, "2989"_dec);
    EXPECT_EQ(built.dens15, "0.8414"_dec);   // 2515 / 2989
    EXPECT_EQ(built.densAmb, "0.8383"_dec);  // 2515 / 3000
    EXPECT_TRUE(built.idreg.startsWith("I"));
    EXPECT_EQ(built.date, rt::Date::fromYmd(rt::Date::today().year(), 1, 1));
    EXPECT_EQ(totals("GASOLIO")["KGINI"], "2515"_dec);
    EXPECT_EQ(totals("BENZINA")["KGINI"], "7"_dec);
    EXPECT_EQ(counter("GAS1", "INIQT"), "1000"_dec);

    // One row left: its own densities; none left: the line goes and the opening with it.
    removeOpening(1);
    AGG_ART(nullptr, posting("I-", "GAS1", "1000"_dec, 1, "835"_dec, "994"_dec));
    ASSERT_EQ(bookStocks().size(), 2u);
    const auto rest = line("I1");
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->kg, "1680"_dec);
    EXPECT_EQ(rest->dens15, "0.8421"_dec);
    EXPECT_EQ(rest->densAmb, "0.84"_dec);
    removeOpening(2);
    AGG_ART(nullptr, posting("I-", "GAS2", "2000"_dec, 2, "1680"_dec, "1995"_dec));
    ASSERT_EQ(bookStocks().size(), 1u);
    EXPECT_EQ(bookStocks()[0].code, "IT00HAND");
    EXPECT_EQ(totals("GASOLIO")["KGINI"], "0"_dec);
    EXPECT_EQ(counter("GAS1", "INIQT"), "0"_dec);
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(BookStockTest, ARegisterInKilogramsGetsTheKilogramsOfItsOpening) {
    open(1, "GPL", "1000"_dec, "520"_dec, "1010"_dec, "0.515"_dec, "0.52"_dec);
    const auto l = line("I1");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->kg, "520"_dec);
    EXPECT_EQ(l->qtla, "0"_dec);
    EXPECT_EQ(l->lt, "0"_dec);
    EXPECT_EQ(l->dens15, "0"_dec);
    EXPECT_EQ(totals("GPL")["KGINI"], "520"_dec);
}

// A book-stock line that another workstation keeps locked stops the rebuild with a message:
// every register stays as it was, so nothing counts twice.
TEST_F(BookStockTest, ALockedBookStockLineStopsTheRebuildAndChangesNothing) {
    open(1, "GAS1", "1000"_dec, "835"_dec, "994"_dec);
    handBookStock("IT00LT", "GASOLIO", "5"_dec);
    const std::vector<Line> before = lines();
    const rt::Decimal opening = totals("GASOLIO")["KGINI"];
    data::Table other(excise::kMovementTable);
    other->goTop();
    ASSERT_TRUE(other->lock());
    ui.clear();
    addOpening(2, "GAS2", "2000"_dec, "1680"_dec, "1995"_dec);
    EXPECT_FALSE(warehouse::GIA_UNICA());
    EXPECT_TRUE(
        ui.shown("Una giacenza contabile è occupata da un altro utente !\nLe giacenze "
                 "contabili dei registri non sono state aggiornate."));
    other.close();
    const std::vector<Line> after = lines();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].kg, before[i].kg);
    EXPECT_EQ(totals("GASOLIO")["KGINI"], opening);
}

// Opening rows that cannot be read (another workstation holds their table for itself) stop the
// rebuild: the book stocks stay as they were, none is taken away for want of its rows.
TEST_F(BookStockTest, OpeningRowsThatCannotBeReadLeaveTheBookStocks) {
    open(1, "GAS1", "1000"_dec, "835"_dec, "994"_dec);
    xbase::OpenOptions exclusive;
    exclusive.exclusive = true;
    auto held = xbase::Table::open(data::tablePath(warehouse::kOpeningStockTable), exclusive);
    ui.clear();
    EXPECT_FALSE(warehouse::GIA_UNICA());
    EXPECT_TRUE(ui.shown("L'Archivio " + warehouse::kOpeningStockTable +
                         " è occupato da un altro utente !"));
    held->close();
    ASSERT_EQ(bookStocks().size(), 1u);
    EXPECT_EQ(bookStocks()[0].kg, "835"_dec);
}

// While another workstation rebuilds, the rebuild waits as long as the retry clock allows and
// then tells the user, leaving the lines as they were.
TEST_F(BookStockTest, ARebuildRunningElsewhereKeepsThisOneOut) {
    open(1, "GAS1", "1000"_dec, "835"_dec, "994"_dec);
    std::chrono::milliseconds now{0};
    data::setRetryClock({std::chrono::milliseconds(5000), std::chrono::milliseconds(100),
                         [&now] { return now; },
                         [&now](std::chrono::milliseconds d) { now += d; }});
    xbase::File hold = xbase::File::open(data::tablePath("MOVIME"), xbase::File::Mode::ReadWrite);
    ASSERT_TRUE(hold.tryLock(0x3FFFFFFE, 1, xbase::File::LockType::Exclusive));
    ui.clear();
    addOpening(2, "GAS2", "2000"_dec, "1680"_dec, "1995"_dec);
    EXPECT_FALSE(warehouse::GIA_UNICA());
    EXPECT_TRUE(
        ui.shown("Le giacenze contabili sono in ricostruzione su un'altra postazione "
                 "!\nLe giacenze contabili dei registri non sono state aggiornate."));
    EXPECT_GE(now, std::chrono::milliseconds(5000));
    data::setRetryClock({});
    hold.close();
    ASSERT_EQ(bookStocks().size(), 1u);
    EXPECT_EQ(bookStocks()[0].kg, "835"_dec);
    EXPECT_TRUE(warehouse::GIA_UNICA());
    EXPECT_EQ(bookStocks()[0].kg, "2515"_dec);
}

}  // namespace
}  // namespace test
