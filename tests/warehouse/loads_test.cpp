// Goods receipts: what a receipt stores, what it posts to the items, the excise registers and
// the supplier ledger, what a re-save replaces, and what it leaves alone when refused or
// stopped half-way.
#include <map>
#include <random>
#include <set>
#include <thread>
#include <tuple>

#include <sys/wait.h>
#include <unistd.h>

#include "WarehouseLoads.h"
#include "support/AtOnce.h"
#include "support/CrashChild.h"
#include "support/StoppedSave.h"

using rt::operator""_dec;

namespace test {
namespace {

TEST_F(LoadsTest, AReceiptStoresItsLinesPostsThemAndWritesItsLedgerRow) {
    std::vector<warehouse::LoadLine> doc = {loadLine("GAS", "1000", "1.2345", "20", "830", "990"),
                                            loadLine("OLIO", "10", "3", "0"),
                                            loadLine("", "0", "0")};  // a blank grid row
    doc[1].UM = QStringLiteral("PZ");
    warehouse::LoadHeader h = receipt(QStringLiteral("12/A"), day(5));
    h.ADATACAR = day(6);
    ASSERT_TRUE(warehouse::MCAR_SALVA(h, doc, "1234.56"_dec));
    EXPECT_EQ(ui.texts("info"), QStringList{"CARICO MAGAZZINO SALVATO !"});

    const std::vector<LoadRow> rows = loads();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].idreg, 1);
    EXPECT_EQ(rows[1].idreg, 2);
    EXPECT_EQ(doc[0].IDREG, 1);
    EXPECT_EQ(rows[0].registration, day(6));
    EXPECT_EQ(rows[0].date, day(5));
    EXPECT_EQ(rows[0].number, "12/A");
    EXPECT_EQ(rows[0].discount, "20"_dec);
    EXPECT_EQ(rows[0].amount, "987.60"_dec);  // net of the discount
    {
        data::Table t(warehouse::kLoadTable);
        t->goTop();
        EXPECT_EQ(rt::alltrim(t->get("DESFOR").text()), "ENI SPA");  // read again by code
        EXPECT_EQ(rt::alltrim(t->get("FATNUM").text()), "F12/A");
    }

    EXPECT_EQ(counter("GAS", "CARQT"), "1000"_dec);
    EXPECT_EQ(counter("GAS", "PRCOS"), "0.9876"_dec);  // net cost, 4 decimals
    EXPECT_EQ(counter("GAS", "IMPCOS"), "987.60"_dec);
    EXPECT_EQ(item("GAS", "ULTCAR").date(), day(5));  // the document date
    EXPECT_EQ(counter("OLIO", "CARQT"), "10"_dec);

    const std::optional<Line> l = line("C1");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->kind, "C");
    EXPECT_EQ(l->date, day(6));  // the registration date
    EXPECT_EQ(l->docDate, day(5));
    EXPECT_EQ(l->number, "12/A");
    EXPECT_EQ(l->counterpart, 7);
    EXPECT_EQ(l->lt, "990"_dec);
    EXPECT_EQ(lines().size(), 1u);  // OLIO has no register

    const std::vector<LedgerRow> books = ledger();
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0].link, "X");
    EXPECT_EQ(books[0].kind, "F");
    EXPECT_EQ(books[0].text, "Doc. n. 12/A del 05-03-2024");
    EXPECT_EQ(books[0].number, 12);
    EXPECT_EQ(books[0].supplier, 7);
    EXPECT_EQ(books[0].registration, day(6));
    EXPECT_EQ(books[0].date, day(5));
    EXPECT_EQ(books[0].total, "1234.56"_dec);
}

// A stored receipt opened again and saved less one line: the removed line is taken back, the
// others are posted again under new numbers, and the ledger row is replaced.
TEST_F(LoadsTest, AReSavedReceiptLessOneLineReversesItAndRepostsTheRest) {
    std::vector<warehouse::LoadLine> doc = {loadLine("GAS", "100", "1", "0", "83", "99"),
                                            loadLine("GPL", "50", "2", "0", "26", "50"),
                                            loadLine("OLIO", "4", "5")};
    ASSERT_TRUE(warehouse::MCAR_SALVA(receipt("DDT 9", day(5)), doc, "320"_dec, true));
    std::vector<warehouse::LoadLine> other = {loadLine("OLIO", "1", "5")};
    ASSERT_TRUE(warehouse::MCAR_SALVA(receipt("DDT 9", day(5), 8), other, "5"_dec, true));
    ASSERT_EQ(lines().size(), 2u);

    warehouse::LoadHeader h;
    std::vector<warehouse::LoadLine> stored;
    ASSERT_TRUE(warehouse::loadStoredReceipt(7, day(5), QStringLiteral(" DDT 9 "), h, stored));
    EXPECT_EQ(h.AMODO, 2);
    EXPECT_EQ(rt::alltrim(h.AFATNUM), "FDDT 9");
    ASSERT_EQ(stored.size(), 3u);
    stored.erase(stored.begin() + 1);  // GPL
    stored[0].QT = "80"_dec;
    h.ADATACAR = day(7);
    ASSERT_TRUE(warehouse::MCAR_SALVA(h, stored, "260"_dec, true));

    const std::vector<LoadRow> rows = loads();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].idreg, 4);  // the other supplier's receipt stays
    EXPECT_EQ(rows[1].idreg, 5);  // new numbers, after the highest there is
    EXPECT_EQ(rows[1].code, "GAS");
    EXPECT_EQ(rows[2].idreg, 6);
    EXPECT_EQ(counter("GAS", "CARQT"), "80"_dec);
    EXPECT_EQ(counter("GPL", "CARQT"), rt::Decimal());
    EXPECT_EQ(counter("OLIO", "CARQT"), "5"_dec);
    EXPECT_FALSE(line("C1"));
    EXPECT_FALSE(line("C2"));
    ASSERT_TRUE(line("C5"));
    EXPECT_EQ(line("C5")->date, day(7));
    EXPECT_EQ(line("C5")->qtla, "80"_dec);
    EXPECT_EQ(lines().size(), 1u);
    EXPECT_EQ(totals("GPL")["KGCAR"], rt::Decimal());

    std::vector<LedgerRow> books = ledger();
    ASSERT_EQ(books.size(), 2u);
    EXPECT_EQ(books[0].supplier, 8);  // the same number of another supplier stays
    EXPECT_EQ(books[1].total, "260"_dec);
    EXPECT_EQ(books[1].registration, day(7));

    // Every line removed: the receipt is gone, and its ledger row with it.
    ASSERT_TRUE(warehouse::loadStoredReceipt(7, day(5), QStringLiteral("DDT 9"), h, stored));
    stored.clear();
    ASSERT_TRUE(warehouse::MCAR_SALVA(h, stored, rt::Decimal(), true));
    EXPECT_EQ(loads().size(), 1u);
    books = ledger();
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0].supplier, 8);
    EXPECT_EQ(counter("GAS", "CARQT"), rt::Decimal());
    EXPECT_TRUE(lines().empty());
}

// "DDT A" and "DDT B" both give the number value 0, "12/A" and "12/B" both 12: re-saving one
// receipt of a supplier and day keeps the other's ledger row.
TEST_F(LoadsTest, TwoReceiptsOfOneSupplierAndDayKeepBothLedgerRows) {
    for (const char* a : {"DDT A", "12/A"}) {
        SCOPED_TRACE(a);
        const QString first = QString::fromLatin1(a);
        QString second = first;
        second.back() = QLatin1Char('B');
        std::vector<warehouse::LoadLine> one = {loadLine("OLIO", "1", "10")};
        std::vector<warehouse::LoadLine> two = {loadLine("OLIO", "2", "10")};
        ASSERT_TRUE(warehouse::MCAR_SALVA(receipt(first, day(9)), one, "10"_dec, true));
        ASSERT_TRUE(warehouse::MCAR_SALVA(receipt(second, day(9)), two, "20"_dec, true));
        warehouse::LoadHeader h;
        std::vector<warehouse::LoadLine> stored;
        ASSERT_TRUE(warehouse::loadStoredReceipt(7, day(9), second, h, stored));
        ASSERT_TRUE(warehouse::MCAR_SALVA(h, stored, "21"_dec, true));
        std::map<QString, rt::Decimal> totalByText;
        for (const LedgerRow& r : ledger()) totalByText[r.text] += r.total;
        EXPECT_EQ(totalByText.size(), 2u);
        EXPECT_EQ(totalByText["Doc. n. " + first + " del 09-03-2024"], "10"_dec);
        EXPECT_EQ(totalByText["Doc. n. " + second + " del 09-03-2024"], "21"_dec);

        // A row whose description was changed by hand is still replaced when it is the only
        // row of its supplier, date and number value.
        for (const QString& n : {first, second}) {
            ASSERT_TRUE(warehouse::loadStoredReceipt(7, day(9), n, h, stored));
            stored.clear();
            ASSERT_TRUE(warehouse::MCAR_SALVA(h, stored, rt::Decimal(), true));
        }
        EXPECT_TRUE(ledger().empty());
    }
    std::vector<warehouse::LoadLine> one = {loadLine("OLIO", "1", "10")};
    ASSERT_TRUE(warehouse::MCAR_SALVA(receipt("77", day(9)), one, "10"_dec, true));
    {
        data::Table t(accounts::kSupplierLedgerTable);
        t->goTop();
        ASSERT_TRUE(t->lock());
        t->put("DES1", QStringLiteral("FATTURA ACCOMPAGNATORIA 77"));
        t->commit();
        t->unlock();
    }
    warehouse::LoadHeader h;
    std::vector<warehouse::LoadLine> stored;
    ASSERT_TRUE(warehouse::loadStoredReceipt(7, day(9), "77", h, stored));
    ASSERT_TRUE(warehouse::MCAR_SALVA(h, stored, "11"_dec, true));
    ASSERT_EQ(ledger().size(), 1u);
    EXPECT_EQ(ledger()[0].total, "11"_dec);
}

TEST_F(LoadsTest, IncompleteOrCollidingReceiptsAreRefusedWithNothingWritten) {
    struct Case {
        const char* what;
        std::function<void(warehouse::LoadHeader&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"date", [](auto& h) { h.ADATACAR = rt::Date(); }, "Indicare la data di carico !"},
        {"supplier", [](auto& h) { h.ACODFOR = 0; }, "Indicare il fornitore !"},
        {"number", [](auto& h) { h.ACARNUM = "   "; }, "Indicare il numero del documento !"},
        {"doc date", [](auto& h) { h.ACARDEL = rt::Date(); }, "Indicare la data del documento !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.clear();
        warehouse::LoadHeader h = receipt("5", day(5));
        c.spoil(h);
        std::vector<warehouse::LoadLine> doc = {loadLine("GAS", "10", "1")};
        EXPECT_FALSE(warehouse::MCAR_SALVA(h, doc, "10"_dec));
        EXPECT_EQ(ui.texts("alert"), QStringList{QString::fromUtf8(c.message)});
    }
    // Lines without a description or with quantity 0 are not saved: none left, no receipt.
    std::vector<warehouse::LoadLine> empty = {loadLine("GAS", "0", "1"), loadLine("", "5", "1")};
    empty[1].DESART = QString(50, QLatin1Char(' '));
    ui.clear();
    EXPECT_FALSE(warehouse::MCAR_SALVA(receipt("5", day(5)), empty, rt::Decimal()));
    EXPECT_EQ(ui.texts("alert").size(), 1u);
    EXPECT_TRUE(loads().empty());
    EXPECT_TRUE(ledger().empty());
    EXPECT_EQ(counter("GAS", "CARQT"), rt::Decimal());

    // A new receipt under the key of a stored one would merge the two.
    std::vector<warehouse::LoadLine> doc = {loadLine("GAS", "10", "1")};
    ASSERT_TRUE(warehouse::MCAR_SALVA(receipt("5", day(5)), doc, "10"_dec, true));
    ui.clear();
    EXPECT_FALSE(warehouse::MCAR_SALVA(receipt(" 5", day(5)), doc, "10"_dec, true));
    EXPECT_EQ(ui.texts("stop").size(), 1u);
    EXPECT_TRUE(ui.texts("stop").front().startsWith(
        QString::fromUtf8("Esiste già il carico n. 5 del 05-03-2024 del fornitore 7 !")));
    EXPECT_EQ(loads().size(), 1u);
    EXPECT_EQ(ledger().size(), 1u);
    EXPECT_EQ(counter("GAS", "CARQT"), "10"_dec);
}

// A stored row held by another workstation, or changed by it since the receipt was opened,
// stops the save with nothing changed.
TEST_F(LoadsTest, AHeldOrChangedStoredReceiptChangesNothing) {
    std::vector<warehouse::LoadLine> doc = {loadLine("GAS", "100", "1", "0", "83", "99"),
                                            loadLine("OLIO", "4", "5")};
    ASSERT_TRUE(warehouse::MCAR_SALVA(receipt("8", day(5)), doc, "120"_dec, true));
    warehouse::LoadHeader h;
    std::vector<warehouse::LoadLine> stored;
    ASSERT_TRUE(warehouse::loadStoredReceipt(7, day(5), "8", h, stored));
    stored.pop_back();
    auto unchanged = [&] {
        EXPECT_EQ(loads().size(), 2u);
        EXPECT_EQ(counter("GAS", "CARQT"), "100"_dec);
        EXPECT_EQ(counter("OLIO", "CARQT"), "4"_dec);
        EXPECT_TRUE(line("C1"));
        ASSERT_EQ(ledger().size(), 1u);
        EXPECT_EQ(ledger()[0].total, "120"_dec);
    };
    {
        data::Table other(warehouse::kLoadTable);
        other->goTo(other->lastRec());
        ASSERT_TRUE(other->lock());
        ui.clear();
        ui.answer(false);  // Cancel at the retry box
        EXPECT_FALSE(warehouse::MCAR_SALVA(h, stored, "100"_dec));
        ASSERT_EQ(ui.texts("stop").size(), 1u);
        EXPECT_TRUE(ui.texts("stop").front().startsWith(QString::fromUtf8(
            "Il carico n. 8 del 05-03-2024 del fornitore 7 è in uso su un'altra postazione.")));
    }
    unchanged();
    {
        data::Table other(warehouse::kLoadTable);
        other->goTop();
        ASSERT_TRUE(other->lock());
        other->put("QT", "101"_dec);
        other->commit();
        other->unlock();
    }
    ui.clear();
    EXPECT_FALSE(warehouse::MCAR_SALVA(h, stored, "100"_dec));
    ASSERT_EQ(ui.texts("alert").size(), 1u);
    EXPECT_TRUE(ui.texts("alert").front().contains("modificato da un'altra postazione"));
    EXPECT_EQ(loads().size(), 2u);
    EXPECT_EQ(ledger().size(), 1u);
}

// Two workstations saving receipts at the same moment never share a row number.
TEST_F(LoadsTest, TwoProcessesSavingReceiptsDrawDistinctNumbers) {
    constexpr int kLines = 12;
    rt::closeAllAreas();
    // Each pause of the retries lets the other process go on for a moment: with pauses that
    // take no time at all, a busy machine could run through every retry while the other save
    // still holds the item's row, and the save would give up.
    data::setRetryClock({std::chrono::milliseconds(5000), std::chrono::milliseconds(100),
                         [this] { return clock_; },
                         [this](std::chrono::milliseconds d) {
                             clock_ += d;
                             std::this_thread::sleep_for(std::chrono::milliseconds(1));
                         }});
    for (int status : runAtOnce(2, [&](int i) {
             for (int k = 0; k < 20 * kLines; ++k) ui.answer(true);
             std::vector<warehouse::LoadLine> doc;
             for (int k = 0; k < kLines; ++k) doc.push_back(loadLine("OLIO", "1", "2"));
             return warehouse::MCAR_SALVA(receipt(QString::number(100 + i), day(3)), doc, "24"_dec,
                                          true)
                        ? 0
                        : 1;
         }))
        EXPECT_EQ(status, 0);
    std::set<long long> numbers;
    for (const LoadRow& r : loads()) numbers.insert(r.idreg);
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(2 * kLines));
    EXPECT_EQ(*numbers.rbegin(), 2 * kLines);
    EXPECT_EQ(counter("OLIO", "CARQT"), rt::Decimal::fromInt(2 * kLines));
    EXPECT_EQ(ledger().size(), 2u);
}

// A receipt re-saved by a workstation killed at each of its row writes in turn: after the next
// start the receipt is there as it was before or as it was saved, with its counters, register
// lines and ledger row.

TEST_F(LoadsTest, AReceiptSaveStoppedAtAnyWriteIsPutBackWhole) {
    std::vector<warehouse::LoadLine> doc = {loadLine("GAS", "100", "1", "0", "83", "99"),
                                            loadLine("GPL", "50", "2", "0", "26", "50")};
    ASSERT_TRUE(warehouse::MCAR_SALVA(receipt("3", day(5)), doc, "200"_dec, true));
    bool finished = false;
    for (int run = 2; !finished && run < 2 * 80; ++run) {
        // Each write is stopped at twice: the second time the stop also damaged the index
        // it was writing.
        const int step = run / 2;
        const bool damage = run % 2 == 1;
        SCOPED_TRACE("step " + std::to_string(step) + (damage ? " damaged index" : ""));
        const int status = inChildStoppedAt(step, [&] {
            warehouse::LoadHeader h;
            std::vector<warehouse::LoadLine> stored;
            if (!warehouse::loadStoredReceipt(7, day(5), "3", h, stored)) return 2;
            stored[0].QT = "60"_dec;
            stored.pop_back();
            stored.push_back(loadLine("OLIO", "4", "5"));
            return warehouse::MCAR_SALVA(h, stored, "80"_dec, true) ? 0 : 1;
        });
        ASSERT_TRUE(status == 0 || status == crash::kStopped) << status;
        finished = status == 0;
        if (damage) damageLastWrittenIndex();
        EXPECT_TRUE(startAgain());
        EXPECT_EQ(loads().size(), 2u);
        EXPECT_EQ(counter("GAS", "CARQT"), finished ? "60"_dec : "100"_dec);
        EXPECT_EQ(counter("GPL", "CARQT"), finished ? rt::Decimal() : "50"_dec);
        EXPECT_EQ(counter("OLIO", "CARQT"), finished ? "4"_dec : rt::Decimal());
        EXPECT_EQ(lines().size(), finished ? 1u : 2u);
        EXPECT_EQ(totals("GPL")["KGCAR"], finished ? rt::Decimal() : "26"_dec);
        ASSERT_EQ(ledger().size(), 1u);
        EXPECT_EQ(ledger()[0].total, finished ? "80"_dec : "200"_dec);
        for (const QString& table : {warehouse::kLoadTable, excise::kMovementTable,
                                     parties::kItemTable, accounts::kSupplierLedgerTable}) {
            data::Table t(table);
            EXPECT_EQ(t->table().verifyIndex(), "") << table.toStdString();
        }
        if (HasFailure()) return;
    }
    EXPECT_TRUE(finished);
}

// Two workstations saving receipts at random (new ones, stored ones saved again with another
// quantity or without lines), both stopped at a random row write (every other time with the
// index the first was writing damaged too): one start puts both back, and the items, the
// registers and the supplier ledger agree with the stored rows, no issue number held twice.
class LoadCrashTest : public LoadsTest {
  protected:
    void TearDown() override {
        data::documentWriteHook = nullptr;
        LoadsTest::TearDown();
    }
    void receiptsAtRandom(unsigned seed, int saves) {
        std::mt19937 r(seed);
        auto pick = [&r](int n) { return static_cast<int>(r() % static_cast<unsigned>(n)); };
        const char* codes[] = {"GAS", "GPL", "OLIO"};
        for (int step = 0; step < saves; ++step) {
            const auto stored = loads();
            if (stored.empty() || pick(2) == 0) {
                std::vector<warehouse::LoadLine> doc;
                for (int k = 0, n = 1 + pick(3); k < n; ++k) {
                    const QByteArray qty = QByteArray::number(1 + pick(300));
                    doc.push_back(loadLine(codes[pick(3)], qty, "1.5", "0", qty, qty));
                }
                warehouse::MCAR_SALVA(
                    receipt(QString::number(1 + pick(100000)), day(1 + pick(28)), 7 + pick(2)), doc,
                    "100"_dec, true);
                continue;
            }
            const LoadRow& s =
                stored[static_cast<std::size_t>(pick(static_cast<int>(stored.size())))];
            warehouse::LoadHeader h;
            std::vector<warehouse::LoadLine> lines;
            if (!warehouse::loadStoredReceipt(s.supplier, s.date, s.number, h, lines)) continue;
            if (pick(3) == 0)
                lines.clear();
            else
                lines[0].QT = rt::Decimal::fromInt(1 + pick(300));
            warehouse::MCAR_SALVA(h, lines, "50"_dec, true);
        }
    }
    void expectReceiptsAgree() {
        std::map<QString, rt::Decimal> loaded;
        std::set<long long> idregs;
        std::set<std::tuple<int, QString, QString>> receipts;
        int registered = 0;
        for (const LoadRow& r : loads()) {
            loaded[r.code] += r.qty;
            EXPECT_TRUE(idregs.insert(r.idreg).second) << "IDREG " << r.idreg;
            receipts.insert({r.supplier, QString::fromStdString(r.date.dtos()), r.number});
            registered += r.code == "OLIO" ? 0 : 1;
        }
        for (const char* code : {"GAS", "GPL", "OLIO"})
            EXPECT_EQ(counter(code, "CARQT"), loaded[code]) << code;
        std::map<QString, rt::Decimal> kg, lt;
        int lineCount = 0;
        for (const Line& l : lines()) {
            if (l.kind != "C") continue;
            ++lineCount;
            const QString product = l.code == "IT00LT" ? "GASOLIO" : "GPL";
            kg[product] += l.kg;
            lt[product] += l.lt;
        }
        EXPECT_EQ(lineCount, registered);
        for (const char* product : {"GASOLIO", "GPL"}) {
            EXPECT_EQ(totals(product)["KGCAR"], kg[product]) << product;
            EXPECT_EQ(totals(product)["LTCAR"], lt[product]) << product;
        }
        EXPECT_EQ(ledger().size(), receipts.size());
        for (const QString& table : {warehouse::kLoadTable, excise::kMovementTable,
                                     parties::kItemTable, accounts::kSupplierLedgerTable}) {
            data::Table t(table);
            EXPECT_EQ(t->table().verifyIndex(), "") << table.toStdString();
        }
    }
};

TEST_F(LoadCrashTest, TwoWorkstationsStoppedAtOnceArePutBackByTheNextStart) {
    crashLoop(
        "carichi, due postazioni", 6, 2, 8181, 100,
        [this](unsigned seed) { receiptsAtRandom(seed, 20); }, [this] { expectReceiptsAgree(); });
}

}  // namespace
}  // namespace test
