/*
 * Checks how excise register movements (loads "C", unloads "S", book stocks "G") are saved into
 * the movement table, and how each save moves the product totals. It also covers the helpers that
 * complete quantities, decide which quantities may be edited, check APROG numbers and open entry
 * dialogs. MovementTest adds one register and two products before LOAD_INIT. Most tests then save
 * through the ExciseTest helpers and read the results back with stored(), totals() and
 * rowsInTag(). Each test starts from its own rows, so record numbers follow the order of its own
 * saves, from 1.
 */
#include "ExciseFixture.h"
#include "excise/movements/Entry.h"

using excise::MovementBuffer;
using rt::Decimal;
using rt::operator""_dec;

namespace test {
namespace {

// The second product gives a change of product somewhere to move its totals, as the load test does
// with BENZINA.
class MovementTest : public ExciseTest {
  protected:
    void SetUp() override {
        ExciseTest::SetUp();
        addRegister({"IT00TEST", "A1", "GASOLIO AGRICOLO", "OLIMDA", "GASOLIO"});
        addProduct("GASOLIO");
        addProduct("BENZINA");
        // Runs after the register and products are in place;
        // NewEntryTakesTheRegisterAndTheLayoutFlags calls it again after adding more registers.
        excise::LOAD_INIT();
    }

    // The row of a record number, as a buffer loaded for modify (old values set).
    MovementBuffer stored(std::uint32_t recno) {
        data::Table t(excise::kMovementTable);
        // goTo makes record recno current, and loadMovementBuffer then reads that current row
        // through the handle's alias.
        t->goTo(recno);
        MovementBuffer b;
        excise::loadMovementBuffer(b, t.alias());
        return b;
    }
};

// Six rows are saved out of order, so record n is the nth entry of rows. Tag 1 must sort by day,
// then loads before unloads before book stocks within a day, then by document number.
TEST_F(MovementTest, Tag1OrdersLoadsUnloadsBookStocksThenDocumentNumbers) {
    struct Row {
        int day;
        const char* kind;
        const char* doc;
    };
    // Saved out of order; expected order in the comments' numbering.
    const Row rows[] = {
        {2, "G", ""},    // 5
        {2, "S", "10"},  // 4
        {2, "S", "9"},   // 3
        {2, "C", "1"},   // 2
        {1, "G", ""},    // 1
        {3, "C", "7"},   // 6
    };
    for (const Row& r : rows) {
        MovementBuffer b = movement(r.kind, day(r.day), "GASOLIO", "10"_dec);
        // Every row has the same document type, so only the number tells the two unloads of day 2
        // apart.
        b.ACODTDC = "DAS";
        b.ANUMDOC = r.doc;
        ASSERT_TRUE(save(lists::RecordMode::New, b));
    }
    // Record 5 (day 1) leads. On day 2 the load (4) comes before the unloads, where document 9
    // (record 3) precedes 10 (record 2), so numbers are not compared as plain text. The book stock
    // (1) closes day 2, and day 3 (6) is last.
    EXPECT_EQ(rowsInTag(1), (std::vector<std::uint32_t>{5, 4, 3, 2, 1, 6}));
    // ORDMOV gives the letter each kind sorts by within a day; C < S < Z puts book stocks after
    // loads and unloads.
    EXPECT_EQ(excise::ORDMOV("G"), "Z");
    EXPECT_EQ(excise::ORDMOV("C"), "C");
    EXPECT_EQ(excise::ORDMOV("S"), "S");
}

TEST_F(MovementTest, NewChangedAndDeletedLoadsKeepTheProductTotalsInLine) {
    MovementBuffer load = movement("C", day(1), "GASOLIO", "100"_dec, "118"_dec);
    ASSERT_TRUE(save(lists::RecordMode::New, load));
    // With no book stock and no unload, the stock equals the load: KGESI = 0 + 100 - 0.
    EXPECT_EQ(totals("GASOLIO")["KGCAR"], "100"_dec);
    EXPECT_EQ(totals("GASOLIO")["KGESI"], "100"_dec);

    MovementBuffer changed = stored(1);
    changed.AQTKG = "120"_dec;
    // Modify rewrites record 1 in place, so KGCAR goes from 100 to 120 rather than adding up to
    // 220.
    ASSERT_TRUE(save(lists::RecordMode::Modify, changed, 1));
    Totals t = totals("GASOLIO");
    EXPECT_EQ(t["KGCAR"], "120"_dec);
    EXPECT_EQ(t["KGESI"], "120"_dec);
    // Litres were not edited in the buffer, so LTCAR keeps the 118 of the first save.
    EXPECT_EQ(t["LTCAR"], "118"_dec);

    // A change of product moves the old quantity off the old product and the new onto the new.
    MovementBuffer moved = stored(1);
    moved.ACODENE = "BENZINA";
    moved.AQTKG = "130"_dec;
    ASSERT_TRUE(save(lists::RecordMode::Modify, moved, 1));
    // Both quantities leave GASOLIO entirely, including the 118 litres that were never edited.
    EXPECT_EQ(totals("GASOLIO")["KGCAR"], "0"_dec);
    EXPECT_EQ(totals("GASOLIO")["LTCAR"], "0"_dec);
    // BENZINA receives the new 130 kg and the unchanged 118 litres.
    EXPECT_EQ(totals("BENZINA")["KGCAR"], "130"_dec);
    EXPECT_EQ(totals("BENZINA")["LTCAR"], "118"_dec);

    MovementBuffer gone = stored(1);
    ASSERT_TRUE(save(lists::RecordMode::Delete, gone, 1));
    EXPECT_EQ(totals("BENZINA")["KGCAR"], "0"_dec);
    EXPECT_EQ(totals("BENZINA")["KGESI"], "0"_dec);
    // The deleted row no longer appears in tag 1.
    EXPECT_TRUE(rowsInTag(1).empty());
    // None of the four saves showed a box of any kind.
    EXPECT_TRUE(ui.boxes().empty()) << ui.texts().join("|").toStdString();
}

TEST_F(MovementTest, BookStockSetsAndDeletingClearsTheOpeningStock) {
    // Record 1 is an unload; records 2 and 3 are book stocks on days 1 and 3.
    MovementBuffer unload = movement("S", day(2), "GASOLIO", "30"_dec, "36"_dec);
    ASSERT_TRUE(save(lists::RecordMode::New, unload));
    MovementBuffer first = movement("G", day(1), "GASOLIO", "500"_dec, "600"_dec);
    ASSERT_TRUE(save(lists::RecordMode::New, first));
    MovementBuffer second = movement("G", day(3), "GASOLIO", "400"_dec, "480"_dec);
    ASSERT_TRUE(save(lists::RecordMode::New, second));
    Totals t = totals("GASOLIO");
    EXPECT_EQ(t["KGINI"], "400"_dec);  // the last book stock saved
    // KGESI = 400 + 0 - 30 = 370; litres likewise give 480 - 36 = 444.
    EXPECT_EQ(t["KGESI"], "370"_dec);
    EXPECT_EQ(t["LTESI"], "444"_dec);

    MovementBuffer gone = stored(2);
    // This deletes the day 1 book stock, not the latest one.
    ASSERT_TRUE(save(lists::RecordMode::Delete, gone, 2));
    t = totals("GASOLIO");
    // The opening stock drops to zero even though record 3 still holds 400 kg.
    EXPECT_EQ(t["KGINI"], "0"_dec);
    EXPECT_EQ(t["LTINI"], "0"_dec);
    // With no opening stock, the single unload drives the stock below zero: 0 + 0 - 30.
    EXPECT_EQ(t["KGESI"], -"30"_dec);
}

TEST_F(MovementTest, ARowLockedElsewhereIsNotSavedAndMovesNoTotals) {
    MovementBuffer load = movement("C", day(1), "GASOLIO", "100"_dec);
    ASSERT_TRUE(save(lists::RecordMode::New, load));

    // Another workstation holds the row: Cancel on the retry box.
    data::Table other(excise::kMovementTable);
    other->goTo(1);
    // This second handle holds the lock for the whole loop, so both the Modify and the Delete
    // attempts meet it.
    ASSERT_TRUE(other->lock());
    for (lists::RecordMode mode : {lists::RecordMode::Modify, lists::RecordMode::Delete}) {
        SCOPED_TRACE(lists::modeNumber(mode));
        MovementBuffer b = stored(1);
        b.AQTKG = "120"_dec;
        // Both modes fail, and KGCAR stays at the 100 of the first save.
        EXPECT_FALSE(save(mode, b, 1));
        EXPECT_EQ(totals("GASOLIO")["KGCAR"], "100"_dec);
    }
    // The lock is released only after the loop; the stored row still shows 100 kg, not the 120 of
    // the buffers.
    other->unlock();
    EXPECT_EQ(stored(1).AQTKG, "100"_dec);
}

TEST_F(MovementTest, QuantitiesTooLargeForTheirFieldsAreToldAndNothingIsWritten) {
    // A kilogram value with more whole digits than the QTKG field takes.
    MovementBuffer b = movement("C", day(1), "GASOLIO", Decimal::parseOrZero("12345678901.5"));
    EXPECT_FALSE(save(lists::RecordMode::New, b));
    EXPECT_TRUE(rowsInTag(1).empty());
    // Neither the table nor the totals change, and exactly one alert names the kilogram field.
    EXPECT_TRUE(totals("GASOLIO")["KGCAR"].isZero());
    ASSERT_EQ(ui.texts("alert").size(), 1);
    EXPECT_TRUE(ui.texts("alert")[0].contains(QString::fromUtf8("Quantità in KG.")));

    MovementBuffer dense = movement("C", day(1), "GASOLIO", "10"_dec);
    dense.ADENSITA = "1234"_dec;  // N 8.4 holds at most 999.9999
    // A density over its field's limit is refused the same way, even though the quantity fits.
    EXPECT_FALSE(save(lists::RecordMode::New, dense));
    EXPECT_TRUE(rowsInTag(1).empty());
}

TEST_F(MovementTest, AMovementOfAnUnknownProductIsSavedWithoutTotals) {
    // A product with no totals row: the movement is still saved.
    MovementBuffer b = movement("C", day(1), "NONESISTE", "10"_dec);
    EXPECT_TRUE(save(lists::RecordMode::New, b));
    EXPECT_EQ(rowsInTag(1).size(), 1u);
    EXPECT_EQ(totals("GASOLIO")["KGCAR"], "0"_dec);
    // A product code that only begins like a stored one is another product.
    EXPECT_FALSE(excise::AGG_ENE(1, "C", "GASOL", {}, "5"_dec, "5"_dec));
    // GASOLIO stays at 0 after the refused update.
    EXPECT_EQ(totals("GASOLIO")["KGCAR"], "0"_dec);
}

// Calls the load and unload savers directly. The bool before the buffer decides the confirmation:
// false shows the info box, true shows none.
TEST_F(MovementTest, SaveConfirmsUnlessSilent) {
    data::Table t(excise::kMovementTable);
    MovementBuffer b = movement("C", day(1), "GASOLIO", "10"_dec);
    // movementSaveContext builds the save context for one kind over the open movement table's
    // alias.
    ASSERT_TRUE(excise::CAR_REG(lists::RecordMode::New, excise::movementSaveContext("C", t.alias()),
                                false, b));
    EXPECT_EQ(ui.texts("info"), QStringList{"Carico Contabile Salvato !"});
    ui.clear();
    MovementBuffer s = movement("S", day(1), "GASOLIO", "4"_dec);
    ASSERT_TRUE(excise::SCA_REG(lists::RecordMode::New, excise::movementSaveContext("S", t.alias()),
                                true, s));
    EXPECT_TRUE(ui.boxes().empty());
    // KGESI = 0 + 10 - 4 = 6, so the silent save still moved the totals.
    EXPECT_EQ(totals("GASOLIO")["KGESI"], "6"_dec);
    // A kind with no saver gets no context.
    EXPECT_EQ(excise::movementSaveContext("X", t.alias()), nullptr);
}

// CALC_KGLT fills one missing (zero) value from the other two when both quantities may be edited:
// lt = kg / density, kg = lt * density, density = kg / lt. In these cases computed quantities come
// out whole (1 / 0.6667 = 1.49992 gives 1 litre), and a computed density keeps four decimals (1000
// / 1197 gives 0.8354).
TEST(CalcKgLt, CompletesTheMissingQuantityWhenBothMayBeEdited) {
    struct Case {
        const char *kg, *lt, *density;
        bool both;
        const char *wantKg, *wantLt, *wantDensity;
    };
    const Case cases[] = {
        {"850", "0", "0.85", true, "850", "1000", "0.85"},
        {"850", "1000", "0", true, "850", "1000", "0.85"},
        {"0", "1000", "0.85", true, "850", "1000", "0.85"},
        {"1000", "1197", "0", true, "1000", "1197", "0.8354"},   // 0.835421… down
        {"100", "119.76", "0", true, "100", "119.76", "0.835"},  // 0.8350033… down
        {"1", "0", "0.6667", true, "1", "1", "0.6667"},          // 1.49992… to 1
        {"0", "1", "0.5", true, "1", "1", "0.5"},                // 0.5 rounds away
        {"850", "0", "0.85", false, "850", "0", "0.85"},         // unit KG or LT
        {"850", "1000", "0.8", true, "850", "1000", "0.8"},      // nothing missing
        {"850", "0", "0", true, "850", "0", "0"},                // two missing
    };
    for (const Case& c : cases) {
        Decimal kg = Decimal::parseOrZero(c.kg), lt = Decimal::parseOrZero(c.lt),
                d = Decimal::parseOrZero(c.density);
        // It returns true in every case, including the ones where it changes nothing.
        EXPECT_TRUE(excise::CALC_KGLT(kg, lt, d, c.both));
        EXPECT_EQ(kg, Decimal::parseOrZero(c.wantKg)) << c.kg << " " << c.lt << " " << c.density;
        EXPECT_EQ(lt, Decimal::parseOrZero(c.wantLt)) << c.kg << " " << c.lt << " " << c.density;
        EXPECT_EQ(d, Decimal::parseOrZero(c.wantDensity))
            << c.kg << " " << c.lt << " " << c.density;
    }
}

// A blank unit (empty or spaces) opens both quantities. KG, in any letter case, opens only
// kilograms, LT only litres, and any other unit neither. With a blank unit, modes 3 and 4 close
// both.
TEST(CalcKgLt, EditabilityFollowsTheProductUnitAndTheMode) {
    struct Case {
        const char* unit;
        int mode;
        bool kg, lt;
    };
    const Case cases[] = {{"", 1, true, true},    {"  ", 2, true, true},  {"KG", 1, true, false},
                          {"kg", 1, true, false}, {"LT", 2, false, true}, {"", 3, false, false},
                          {"", 4, false, false},  {"NR", 1, false, false}};
    for (const Case& c : cases) {
        // recordMode turns the plain number into the mode enum.
        const lists::RecordMode mode = lists::recordMode(c.mode);
        EXPECT_EQ(excise::kgEditable(c.unit, mode), c.kg) << c.unit << " " << c.mode;
        EXPECT_EQ(excise::litresEditable(c.unit, mode), c.lt) << c.unit << " " << c.mode;
    }
}

TEST_F(MovementTest, LineNumberCheck) {
    addRegister({"IT00TEST", "A2", "ALTRO PROTOCOLLO", "OLIMDA", "GASOLIO"});
    // Rows on protocol A1 take APROG 5 and 6; the A2 row below takes 7.
    for (int prog : {5, 6}) {
        MovementBuffer b = movement("C", day(prog), "GASOLIO", "1"_dec);
        b.APROG = prog;
        ASSERT_TRUE(save(lists::RecordMode::New, b));
    }
    // Same register code, other protocol A2; litres are left empty.
    MovementBuffer other = movement("C", day(1), "GASOLIO", "1"_dec, {}, "IT00TEST", "A2");
    other.APROG = 7;
    ASSERT_TRUE(save(lists::RecordMode::New, other));

    struct Case {
        int number, old;
        const char* proto;
        bool ok;
    };
    // PROG_CHK(number, code, protocol, old) refuses a negative number and a number another row of
    // the same protocol holds. It accepts 0, a free number, or the row's own old number. 7 is free
    // on A1 though used on A2, so each protocol is checked on its own.
    const Case cases[] = {
        {-1, 0, "A1", false}, {0, 5, "A1", true},  {5, 5, "A1", true},
        {6, 5, "A1", false},  {7, 5, "A1", true},  {8, 5, "A1", true},
        {5, 0, "A2", true},   {7, 0, "A2", false}, {7, 7, "A2", true},
    };
    // The code carries a trailing blank, yet 6 on A1 is still found taken.
    for (const Case& c : cases)
        EXPECT_EQ(excise::PROG_CHK(c.number, "IT00TEST ", c.proto, c.old), c.ok)
            << c.number << " " << c.old << " " << c.proto;
}

TEST_F(MovementTest, SentRowAsksBeforeChangeAndNoShowsItReadOnly) {
    MovementBuffer b = movement("C", day(1), "GASOLIO", "10"_dec);
    ASSERT_TRUE(save(lists::RecordMode::New, b));
    {
        // Marks the saved row as sent by setting TRACK directly; the row is locked, committed and
        // released before the entry opens.
        data::Table t(excise::kMovementTable);
        t->goTo(1);
        ASSERT_TRUE(t->lock());
        t->put("TRACK", true);
        t->commit();
        t->unlock();
    }
    data::Table t(excise::kMovementTable);
    t->goTo(1);
    // The context points openMovement at the current row of this table, record 1.
    auto context = std::make_shared<lists::XBRW_CTX>();
    context->alias = t.alias();
    context->prefix = "MOV";

    excise::MovementEntry entry;
    // No to the sent-row question still opens the entry, but in View mode under the Mostra title.
    ui.answer(false);
    ASSERT_TRUE(
        excise::openMovement(entry, lists::RecordMode::Modify, "C", context, "IT00TEST", "A1"));
    EXPECT_EQ(entry.mode, lists::RecordMode::View);
    EXPECT_EQ(entry.title, "Mostra Carico Contabile");
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].kind, "yesno");
    EXPECT_TRUE(ui.boxes()[0].text.endsWith("CONFERMI LA MODIFICA DEL MOVIMENTO ?"));

    // Yes keeps the requested mode, so Delete stays Delete.
    ui.answer(true);
    ASSERT_TRUE(
        excise::openMovement(entry, lists::RecordMode::Delete, "C", context, "IT00TEST", "A1"));
    EXPECT_EQ(entry.mode, lists::RecordMode::Delete);
    EXPECT_EQ(entry.title, "Cancella Carico Contabile");
    EXPECT_TRUE(ui.boxes().back().text.endsWith("CONFERMI LA CANCELLAZIONE DEL MOVIMENTO ?"));
}

TEST_F(MovementTest, NewEntryTakesTheRegisterAndTheLayoutFlags) {
    addRegister({"IT00DC", "B1", "COMMERCIALE", "OLIMDC", "GASOLIO"});
    addRegister({"IT00LU", "C1", "LUBRIFICANTI", "OLLUDA", "GASOLIO"});
    addRegister({"IT00OP", "D1", "PROFESSIONALI", "OLIMOP", "GASOLIO"});
    // Runs again so the three registers just added are loaded before the entries open.
    excise::LOAD_INIT();
    struct Case {
        const char *code, *proto;
        bool ene2, bio, trib, regi;
    };
    // The four flags change with the register row. A code and protocol that match no register get
    // all four flags set, like the first register.
    const Case cases[] = {{"IT00TEST", "A1", true, true, true, true},
                          {"IT00DC", "B1", false, false, false, false},
                          {"IT00LU", "C1", false, false, true, false},
                          {"IT00OP", "D1", true, false, true, true},
                          {"IT00NONE", "Z9", true, true, true, true}};
    for (const Case& c : cases) {
        excise::MovementEntry e;
        // A new entry needs no browse context.
        ASSERT_TRUE(excise::openMovement(e, lists::RecordMode::New, "G", nullptr, c.code, c.proto));
        EXPECT_EQ(e.title, "Nuova Giacenza Contabile Iniziale");
        EXPECT_EQ(e.buffer.AMOV, "G");
        // A new entry starts with APROG 0 and today's date.
        EXPECT_EQ(e.buffer.APROG, 0);
        EXPECT_EQ(e.buffer.ADATAREG, rt::Date::today());
        EXPECT_EQ(std::tuple(e.buffer.LENE2, e.buffer.LBIO, e.buffer.LTRIB, e.buffer.LREGI),
                  std::tuple(c.ene2, c.bio, c.trib, c.regi))
            << c.code;
    }
    excise::MovementEntry e;
    // A load on the first register copies its description and product and starts with SFUSO as
    // ADESSTK.
    ASSERT_TRUE(excise::openMovement(e, lists::RecordMode::New, "C", nullptr, "IT00TEST", "A1"));
    EXPECT_EQ(rt::alltrim(e.buffer.ADESACC), "GASOLIO AGRICOLO");
    EXPECT_EQ(rt::alltrim(e.buffer.ACODENE), "GASOLIO");
    EXPECT_EQ(rt::alltrim(e.buffer.ADESSTK), "SFUSO");
    EXPECT_TRUE(rt::isBlank(e.buffer.AUM));  // the unit comes with the product
}

}  // namespace
}  // namespace test
