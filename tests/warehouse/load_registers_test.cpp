// The opening-stock window and the load register: their row dialogs, the saves with their
// postings, the refusals, the filter, the search and the list prints.
#include "WarehouseLoads.h"
#include "data/DocumentSave.h"
#include "support/CrashChild.h"
#include "support/StoppedSave.h"
#include "warehouse/LoadRows.h"
#include "warehouse/OpeningRows.h"

using rt::operator""_dec;

namespace test {
namespace {

class LoadRegistersTest : public LoadsTest {
  protected:
    lists::Context contextOn(data::Table& t, const QString& prefix, int idregTag = 0,
                             long long idreg = 0) {
        auto c = std::make_shared<lists::XBRW_CTX>();
        c->alias = t.alias();
        c->prefix = prefix;
        c->singular = prefix == "RIM_" ? QStringLiteral("Rimanenze Iniziali")
                                       : QStringLiteral("Carico Articoli");
        if (idreg > 0) {
            t->selectTag(idregTag);
            t->seek(rt::Value(idreg), false);
        } else {
            t->goTop();
        }
        return c;
    }

    std::vector<Line> bookStocks() {
        std::vector<Line> out;
        for (const Line& l : lines())
            if (l.kind == "G") out.push_back(l);
        return out;
    }

    // A new opening-stock row through its dialog.
    void newOpening(const char* code, const char* qty, const char* price, const char* kg,
                    const char* lt) {
        data::Table t(warehouse::kOpeningStockTable);
        lists::Context c = contextOn(t, "RIM_");
        forms.then([=](FormSession& s) {
            ASSERT_TRUE(s.type("CODICE", code));
            ASSERT_TRUE(s.type("QUANTITA'", qty));
            ASSERT_TRUE(s.type("PR. ACQ. ", price));
            ASSERT_TRUE(s.type("PESO KG", kg));
            ASSERT_TRUE(s.type("QT. LT 15°", lt));
            ASSERT_EQ(s.leave(), rt::Form::Leave::Done);
            ASSERT_TRUE(s.press("&SALVA"));
        });
        ASSERT_TRUE(warehouse::RIM_GET(lists::RecordMode::New, c));
    }
};

// 100 × 2 at 5 % is 190.00; the row saved from the dialog posts the net cost.
TEST_F(LoadRegistersTest, ALoadRowFromItsDialogIsNetOfItsDiscount) {
    rt::Decimal amount;
    rt::Decimal qty = "100"_dec, price = "2"_dec, discount = "5"_dec;
    warehouse::TOT_CRIMB(rt::bind(qty), rt::bind(price), rt::bind(discount), rt::bind(amount));
    EXPECT_EQ(amount, "190.00"_dec);

    data::Table t(warehouse::kLoadTable);
    lists::Context c = contextOn(t, "MCAR_");
    forms.then([](FormSession& s) {
        ASSERT_TRUE(s.type("CODICE", "GAS"));
        ASSERT_TRUE(s.type("QUANTITA'", "1000"));
        ASSERT_TRUE(s.type("PR. ACQ. ", "1,2345"));
        ASSERT_TRUE(s.type("SC.%", "150"));
        EXPECT_NE(s.leave(), rt::Form::Leave::Done);  // a discount over 100 is refused
        ASSERT_TRUE(s.type("SC.%", "20"));
        ASSERT_TRUE(s.type("PESO KG", "830"));
        ASSERT_TRUE(s.type("QT. LT 15°", "990"));
        ASSERT_EQ(s.set(s.field("FORNITORE"), 1), rt::Form::Leave::Done);  // ENI SPA
        ASSERT_TRUE(s.type("DOC. NUM.", "B7"));
        ASSERT_TRUE(s.type("DEL", "04032024"));
        ASSERT_EQ(s.leave(), rt::Form::Leave::Done);
        ASSERT_TRUE(s.press("&SALVA"));
    });
    ASSERT_TRUE(warehouse::MCAR_GET(lists::RecordMode::New, c));
    EXPECT_EQ(ui.texts("alert"),
              QStringList{QString::fromUtf8("Lo sconto non può superare il 100% !")});
    const std::vector<LoadRow> rows = loads();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].idreg, 1);
    EXPECT_EQ(rows[0].discount, "20"_dec);
    EXPECT_EQ(rows[0].amount, "987.60"_dec);
    EXPECT_EQ(rows[0].supplier, 7);
    EXPECT_EQ(counter("GAS", "PRCOS"), "0.9876"_dec);
    EXPECT_EQ(counter("GAS", "CARQT"), "1000"_dec);
    EXPECT_EQ(item("GAS", "ULTCAR").date(), rt::Date::today());  // the registration date
    ASSERT_TRUE(line("C1"));
    EXPECT_EQ(line("C1")->number, "B7");
    EXPECT_TRUE(ledger().empty());  // a row edit never reaches the supplier ledger
}

// A changed load row keeps its register line's IDREG, with the new date, document and
// supplier; the other rows of its receipt stay as they were.
TEST_F(LoadRegistersTest, AChangedLoadRowKeepsItsRegisterLineWithTheNewReferences) {
    std::vector<warehouse::LoadLine> doc = {loadLine("GAS", "100", "1", "0", "83", "99"),
                                            loadLine("GAS", "50", "1", "0", "41", "49")};
    ASSERT_TRUE(warehouse::MCAR_SALVA(receipt("5", day(5)), doc, "150"_dec, true));
    data::Table t(warehouse::kLoadTable);
    lists::Context c = contextOn(t, "MCAR_", warehouse::kLoadIdregTag, 1);
    forms.then([](FormSession& s) {
        ASSERT_TRUE(s.type("CARICO DEL", "08032024"));
        ASSERT_TRUE(s.type("QUANTITA'", "120"));
        ASSERT_EQ(s.set(s.field("FORNITORE"), 2), rt::Form::Leave::Done);  // IP SRL
        ASSERT_TRUE(s.type("DOC. NUM.", "77"));
        ASSERT_TRUE(s.type("DEL", "07032024"));
        ASSERT_EQ(s.leave(), rt::Form::Leave::Done);
        ASSERT_TRUE(s.press("&AGGIORNA"));
    });
    ASSERT_TRUE(warehouse::MCAR_GET(lists::RecordMode::Modify, c));
    EXPECT_EQ(counter("GAS", "CARQT"), "170"_dec);
    const std::optional<Line> l = line("C1");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->date, day(8));
    EXPECT_EQ(l->docDate, day(7));
    EXPECT_EQ(l->number, "77");
    EXPECT_EQ(l->counterpart, 8);
    EXPECT_EQ(l->qtla, "120"_dec);
    ASSERT_TRUE(line("C2"));
    EXPECT_EQ(line("C2")->number, "5");
    EXPECT_EQ(lines().size(), 2u);
    ASSERT_EQ(ledger().size(), 1u);
    EXPECT_EQ(ledger()[0].total, "150"_dec);

    // Silent: the row posted again as it is, nothing doubled.
    t->selectTag(warehouse::kLoadIdregTag);
    t->seek(rt::Value(1LL), false);
    ASSERT_TRUE(warehouse::MCAR_GET(lists::RecordMode::Modify, c, true));
    EXPECT_EQ(counter("GAS", "CARQT"), "170"_dec);
    EXPECT_EQ(lines().size(), 2u);

    // Deleted: its stock and its register line go.
    forms.then([](FormSession& s) { ASSERT_TRUE(s.press("&CANCELLA")); });
    t->seek(rt::Value(1LL), false);
    ASSERT_TRUE(warehouse::MCAR_GET(lists::RecordMode::Delete, c));
    EXPECT_EQ(counter("GAS", "CARQT"), "50"_dec);
    EXPECT_FALSE(line("C1"));
}

// A row another workstation holds: the change is refused and nothing is posted.
TEST_F(LoadRegistersTest, ARowHeldElsewherePostsNothing) {
    std::vector<warehouse::LoadLine> doc = {loadLine("GAS", "100", "1", "0", "83", "99")};
    ASSERT_TRUE(warehouse::MCAR_SALVA(receipt("5", day(5)), doc, "100"_dec, true));
    data::Table other(warehouse::kLoadTable);
    other->goTop();
    ASSERT_TRUE(other->lock());
    data::Table t(warehouse::kLoadTable);
    lists::Context c = contextOn(t, "MCAR_", warehouse::kLoadIdregTag, 1);
    warehouse::LoadBuffer b = warehouse::loadModule().blank();
    warehouse::loadModule().load(b, *t);
    b.AQT = "1"_dec;
    ui.answer(false);  // Cancel at the retry box
    EXPECT_FALSE(warehouse::MCAR_REG(lists::RecordMode::Modify, c, b, true));
    EXPECT_EQ(counter("GAS", "CARQT"), "100"_dec);
    EXPECT_EQ(line("C1")->qtla, "100"_dec);
    other->unlock();
}

// Opening-stock rows from the dialog: the item's opening quantity and the register's book
// stock follow; deleting one rebuilds the book stock without it.
TEST_F(LoadRegistersTest, OpeningRowsRebuildTheBookStockOfTheirRegister) {
    newOpening("GAS", "1000", "1,1", "835", "994");
    newOpening("GAS", "500", "1,2", "420", "497");
    EXPECT_EQ(counter("GAS", "INIQT"), "1500"_dec);
    EXPECT_EQ(counter("GAS", "IMPCOS"), "1700"_dec);
    std::vector<Line> g = bookStocks();
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].kg, "1255"_dec);

    data::Table t(warehouse::kOpeningStockTable);
    lists::Context c = contextOn(t, "RIM_", warehouse::kOpeningIdregTag, 1);
    forms.then([](FormSession& s) { ASSERT_TRUE(s.press("&CANCELLA")); });
    ASSERT_TRUE(warehouse::RIM_GET(lists::RecordMode::Delete, c));
    EXPECT_EQ(counter("GAS", "INIQT"), "500"_dec);
    g = bookStocks();
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].kg, "420"_dec);
    EXPECT_EQ(g[0].qtla, "500"_dec);

    // The changed row is taken back as it is stored, whatever the dialog had loaded.
    t->selectTag(warehouse::kOpeningIdregTag);
    t->seek(rt::Value(2LL), false);
    warehouse::OpeningStockBuffer b = warehouse::openingStockModule().blank();
    warehouse::openingStockModule().load(b, *t);
    {
        data::Table other(warehouse::kOpeningStockTable);
        other->selectTag(warehouse::kOpeningIdregTag);
        other->seek(rt::Value(2LL), false);
        ASSERT_TRUE(other->lock());
        other->put("QT", "600"_dec);
        other->commit();
        other->unlock();
    }
    b.AQT = "700"_dec;
    ASSERT_TRUE(warehouse::RIM_REG(lists::RecordMode::Modify, c, b, true));
    EXPECT_EQ(counter("GAS", "INIQT"), "600"_dec);  // 500 - 600 + 700
}

// The search of the opening stock seeks the entry as a code, a number included.
TEST_F(LoadRegistersTest, TheOpeningSearchSeeksTheCodeAsText) {
    addItem({"100", "LT"});
    addItem({"ZETA", "LT"});
    for (const char* code : {"100", "ZETA", "GAS"})
        appendRow(warehouse::kOpeningStockTable,
                  {{"CODART", QString::fromLatin1(code)}, {"IDREG", rt::Value(1LL)}});
    data::Table t(warehouse::kOpeningStockTable);
    t->selectTag(2);
    auto c = std::make_shared<lists::BRW_CTX>();
    c->alias = t.alias();
    c->prefix = "RIM_";
    for (const char* entry : {"100", "zet"}) {
        const QString typed = QString::fromLatin1(entry);
        forms.then([typed](FormSession& s) {
            s.type(0, typed);
            s.press(QStringLiteral("&CERCA"));
        });
        warehouse::RIM_SRC(c, std::nullopt);
        EXPECT_EQ(rt::alltrim(t->get("CODART").text()).left(3).toUpper(),
                  QString::fromLatin1(entry).toUpper())
            << entry;
    }
}

TEST_F(LoadRegistersTest, TheLoadFilterTakesSupplierItemAndMonth) {
    rt::MESE_A = {"GENNAIO", "FEBBRAIO", "MARZO"};
    warehouse::LoadPeriod p;
    p.option = warehouse::RegisterPeriod::Month;
    p.month = 3;
    p.year = 2024;
    p.ACODFOR = 7;
    p.ADESFOR = QStringLiteral("ENI SPA");
    p.ACODART = QStringLiteral("GAS");
    p.ADESART = QStringLiteral("GASOLIO");
    EXPECT_EQ(warehouse::loadRegisterTitle(p),
              "SCHEDA CARICO - (7) ENI SPA - (GAS) GASOLIO - MESE DI MARZO 2024");
    const lists::RowFilter f = warehouse::loadRowFilter(p);
    ASSERT_EQ(f.tests.size(), 2u);
    EXPECT_EQ(f.tests[0].field, "CODFOR");
    EXPECT_EQ(f.tests[0].number, "7"_dec);
}

// An opening-stock row saved by a workstation stopped at each of its row writes in turn (the
// second time with the index it was writing damaged too): after the next start the item's
// opening quantity and the register's book stock are those of the rows that stand.

TEST_F(LoadRegistersTest, AnOpeningRowStoppedAtAnyWriteIsPutBackWhole) {
    newOpening("GAS", "1000", "1,1", "835", "994");
    bool finished = false;
    for (int run = 2; !finished && run < 160; ++run) {
        const int step = run / 2;
        const bool damage = run % 2 == 1;
        SCOPED_TRACE("step " + std::to_string(step) + (damage ? " damaged index" : ""));
        const int status = inChildStoppedAt(step, [&] {
            data::Table t(warehouse::kOpeningStockTable);
            lists::Context c = contextOn(t, "RIM_");
            warehouse::OpeningStockBuffer b = warehouse::openingStockModule().blank();
            b.ACODART = rt::padRight(QStringLiteral("GAS"), 15);
            b.AUM = QStringLiteral("LT");
            b.AQT = "500"_dec;
            b.APU = "1,2"_dec;
            b.AIMP = "600"_dec;
            b.ADASKG = "420"_dec;
            b.ADASLT = "497"_dec;
            return warehouse::RIM_REG(lists::RecordMode::New, c, b, true) ? 0 : 1;
        });
        ASSERT_TRUE(status == 0 || status == crash::kStopped) << status;
        finished = status == 0;
        if (damage) damageLastWrittenIndex();
        EXPECT_TRUE(startAgain());
        rt::Decimal qty, kg;
        int rows = 0;
        {
            data::Table t(warehouse::kOpeningStockTable);
            t->forEach([&](rt::WorkArea& r) {
                ++rows;
                qty += r.get("QT").number();
                kg += r.get("DASKG").number();
            });
        }
        EXPECT_EQ(rows, finished ? 2 : 1);
        EXPECT_EQ(counter("GAS", "INIQT"), qty);
        const std::vector<Line> g = bookStocks();
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(g[0].kg, kg);
        for (const QString& table :
             {warehouse::kOpeningStockTable, excise::kMovementTable, parties::kItemTable}) {
            data::Table t(table);
            EXPECT_EQ(t->table().verifyIndex(), "") << table.toStdString();
        }
        if (HasFailure()) return;
    }
    EXPECT_TRUE(finished);
}

// The load register of a month seeks the month on its date tag: it shows the rows of the first
// and last day and none of the days around them, for every supplier or one.
TEST_F(LoadRegistersTest, TheLoadRegisterOfAMonthShowsItsEdgesAndNothingAround) {
    const struct {
        int month, day, supplier;
    } rows[] = {{2, 28, 7}, {2, 29, 7}, {3, 1, 7}, {3, 1, 8}, {3, 16, 8},
                {3, 31, 7}, {3, 31, 8}, {4, 1, 7}, {1, 31, 8}};
    for (const auto& r : rows)
        appendRow(warehouse::kLoadTable, {{"DATAREG", rt::Date::fromYmd(2024, r.month, r.day)},
                                          {"CODART", QStringLiteral("GAS")},
                                          {"CODFOR", r.supplier}});
    auto shown = [this](int month, int supplier) {
        warehouse::LoadPeriod p;
        p.option = lists::RegisterPeriod::Month;
        p.month = month;
        p.year = 2024;
        p.ACODFOR = supplier;
        EXPECT_TRUE(warehouse::SCH2_CAR(p));
        auto screen = frame.lastList();
        QStringList out;
        if (!screen) return out;
        rt::WorkArea* a = rt::area(screen->context()->alias);
        rt::ListModel& model = screen->context()->grid->model();
        for (model.goTop(); !model.atEnd();) {
            out << QString::fromStdString(a->get("DATAREG").date().dtos()) + QLatin1Char('/') +
                       QString::number(a->get("CODFOR").number().toInt());
            if (model.skip(1) == 0) break;
        }
        screen->closeWindow();
        return out;
    };
    EXPECT_EQ(shown(3, 0),
              (QStringList{"20240301/7", "20240301/8", "20240316/8", "20240331/7", "20240331/8"}));
    EXPECT_EQ(shown(3, 7), (QStringList{"20240301/7", "20240331/7"}));
    EXPECT_EQ(shown(2, 0), (QStringList{"20240228/7", "20240229/7"}));
    EXPECT_EQ(shown(4, 8), QStringList{});
}

}  // namespace
}  // namespace test
