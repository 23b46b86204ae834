#include <gtest/gtest.h>

#include <map>
#include <random>

#include "lists/PickList.h"
#include "runtime/Registry.h"
#include "sales/InvoiceFixture.h"
#include "support/AtOnce.h"

namespace test {
namespace {

using sales::FAT_REG;
using sales::InvoiceBuffer;
using sales::InvoiceIdentity;
using sales::MOV_X;

class InvoicePostingsTest : public InvoiceTest {
  protected:
    void SetUp() override {
        InvoiceTest::SetUp();
        rt::registerFunction("DAS_PRINT", [this](const rt::Args& a) {
            rt::WorkArea* area = rt::area(a.empty() ? QString() : a[0].text());
            printed << (area ? rt::rtrim(area->get("DASNUM").text()) : QStringLiteral("?"));
            return rt::Value(true);
        });
    }
    void TearDown() override {
        rt::unregisterFunction("DAS_PRINT");
        InvoiceTest::TearDown();
    }
    QString dasOf(const InvoiceIdentity& id, int customer) {
        return rt::rtrim(load(id, customer)->first.ADASNUM);
    }
    // A new fuel invoice whose DAS question is answered Yes (the print question No).
    std::optional<InvoiceIdentity> saveWithDas(int customer = 1) {
        const MOV_X rows = grid({row("GAS", 10)});
        InvoiceBuffer b = invoice(customer, day(5, 2), rows);
        ui.answers({false, true});
        return FAT_REG(b, 1, rows);
    }
    QStringList printed;
};

TEST_F(InvoicePostingsTest, DasNumberOfAnInvoice) {
    addSeries("S", 1, 70, "D");
    // Off: the DAS is printed with whatever the invoice holds.
    const auto off = saveWithDas();
    ASSERT_TRUE(off);
    EXPECT_EQ(dasOf(*off, 1), "");
    EXPECT_EQ(printed, QStringList{""});

    // On with one series: taken without a choice, written and told.
    setting("C_ASSDAS", rt::Value(true));
    ui.clear();
    const auto on = saveWithDas();
    ASSERT_TRUE(on);
    EXPECT_EQ(dasOf(*on, 1), "70/D");
    EXPECT_EQ(printed.last(), "70/D");
    EXPECT_TRUE(ui.shown("Fattura n. 2/A del 02-05-2024\n\nNUMERO DI DAS ASSEGNATO: 70/D"));
    EXPECT_TRUE(picks.titles.isEmpty());
    // An invoice that has one keeps it.
    EXPECT_TRUE(sales::ASSEGNA_DAS(1, on->date, on->number, on->letter));
    EXPECT_EQ(dasOf(*on, 1), "70/D");

    // Two series: the user picks one; closed twice, no number at all (never "0").
    addSeries("S", 2, 9, "");
    picks.then([](lists::PickList& p) { p.key(Qt::Key_Return); });
    const auto picked = saveWithDas();
    ASSERT_TRUE(picked);
    EXPECT_EQ(dasOf(*picked, 1), "71/D");
    picks.then([](lists::PickList& p) { p.key(Qt::Key_Escape); });
    picks.then([](lists::PickList& p) { p.key(Qt::Key_Escape); });
    const auto closed = saveWithDas();
    ASSERT_TRUE(closed);
    EXPECT_EQ(picks.titles.size(), 3);
    EXPECT_EQ(dasOf(*closed, 1), "");
    EXPECT_EQ(printed.last(), "");
}

// Random saves, changes and deletes: the item counters, the product totals, the register
// lines, the ledger and the due dates always equal what the surviving invoices add up to.
TEST_F(InvoicePostingsTest, PostingsFollowTheSurvivingInvoices) {
    std::mt19937 random(20240501);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const QString codes[] = {"GAS", "GPL", "OLIO"};
    std::vector<std::pair<InvoiceIdentity, int>> alive;  // identity, customer
    for (int step = 0; step < 60; ++step) {
        const int what = alive.empty() ? 0 : pick(3);
        if (what == 0) {
            MOV_X rows;
            for (int k = 0, n = 1 + pick(4); k < n; ++k)
                rows.push_back(pick(5) == 0 ? text("NOTA") : row(codes[pick(3)], 1 + pick(500)));
            const int customer = 1 + pick(2);
            InvoiceBuffer b = invoice(customer, day(1 + pick(6), 1 + pick(28)), grid(rows));
            const auto id = FAT_REG(b, 1, grid(rows), true, true);
            ASSERT_TRUE(id);
            alive.emplace_back(*id, customer);
            continue;
        }
        const std::size_t i = static_cast<std::size_t>(pick(static_cast<int>(alive.size())));
        auto [b, rows] = *load(alive[i].first, alive[i].second);
        if (what == 1) {
            if (!rows.empty()) rows.erase(rows.begin());
            rows.push_back(row(codes[pick(3)], 1 + pick(500)));
            b.ACODCLI = 1 + pick(2);
            b.AFATDEL = day(1 + pick(6), 1 + pick(28));
            total(b, rows);
            const auto id = FAT_REG(b, 2, rows, true, true);
            ASSERT_TRUE(id);
            alive[i] = {*id, b.ACODCLI};
        } else {
            ASSERT_TRUE(FAT_REG(b, 3, rows, true, true));
            alive.erase(alive.begin() + static_cast<long>(i));
        }
    }

    EXPECT_EQ(invoices().size(), alive.size());
    expectBooksEqualInvoices("after the random saves");
    EXPECT_TRUE(ui.boxes().empty());
}

// Two workstations saving invoices at once: distinct numbers and issue rows, no stock lost.
TEST_F(InvoicePostingsTest, TwoProcessesSavingAtOnce) {
    constexpr int kEach = 15;
    // The lock retries of the two workstations run on the real clock.
    data::setRetryClock({});
    rt::closeAllAreas();
    for (int status : runAtOnce(2, [&](int who) {
             for (int i = 0; i < 20 * kEach; ++i) ui.answer(true);  // Retry at every box
             for (int i = 0; i < kEach; ++i) {
                 const MOV_X rows = grid({row("GAS", 10), row("OLIO", 1)});
                 InvoiceBuffer b = invoice(1 + who, day(6, 1), rows);
                 if (!FAT_REG(b, 1, rows, true, true)) return 1;
             }
             return 0;
         }))
        EXPECT_EQ(status, 0);
    std::set<long long> numbers, idregs;
    data::Table t(sales::kInvoiceTable);
    t->forEach([&](rt::WorkArea& r) { numbers.insert(r.get("FATNUM").number().toInt()); });
    EXPECT_EQ(numbers.size(), 2u * kEach);
    data::Table s(warehouse::kIssueTable);
    s->forEach([&](rt::WorkArea& r) { idregs.insert(r.get("IDREG").number().toInt()); });
    EXPECT_EQ(idregs.size(), 4u * kEach);
    EXPECT_EQ(counter("GAS", "SCAQT"), rt::Decimal::fromInt(2 * kEach * 10));
    EXPECT_EQ(counter("OLIO", "SCAQT"), rt::Decimal::fromInt(2 * kEach));
    EXPECT_EQ(static_cast<int>(lines().size()), 2 * kEach);
    EXPECT_EQ(totals("GASOLIO")["LTSCA"], rt::Decimal::fromInt(2 * kEach * 10));
}

}  // namespace
}  // namespace test
