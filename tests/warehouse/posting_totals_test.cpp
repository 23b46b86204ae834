// Postings and their reversals in any order leave the item counters and the product totals
// equal to what the surviving warehouse rows add up to, also when two workstations post to
// the same item at once.
#include <random>

#include "WarehouseFixture.h"
#include "support/AtOnce.h"

using rt::operator""_dec;
using warehouse::AGG_ART;
using warehouse::Posting;
using warehouse::PostingContext;

namespace test {
namespace {

struct Row {
    char kind;  // 'I', 'C', 'S'
    QString item;
    long long idreg;
    rt::Decimal qty, kg, lt;
};

class PostingTotalsTest : public TwoRegistersTest {
  protected:
    static PostingContext context() {
        PostingContext c;
        c.ADATACAR = c.ACARDEL = c.ADOCDEL = day(15);
        c.ACARNUM = c.ADOCNUM = "1";
        c.ACODFOR = c.ACODCLI = 1;
        return c;
    }

    // The row's posting, plus or minus, as its table's save does it; items: the caller's
    // open ARTICOLI or none.
    void post(const Row& r, bool plus, data::Table* items) {
        const char op[3] = {r.kind, plus ? '+' : '-', 0};
        if (r.kind == 'I') {
            if (plus)
                addOpening(r.idreg, r.item, r.qty, r.kg, r.lt);
            else
                removeOpening(r.idreg);
        }
        AGG_ART(items, posting(op, r.item, r.qty, r.idreg, r.kg, r.lt), context());
    }
};

TEST_F(PostingTotalsTest, CountersAndTotalsEqualTheSurvivingRows) {
    std::mt19937 random(20240315);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const QString items[] = {"GAS", "GPL", "OLIO"};
    std::vector<Row> rows;
    long long next = 1;
    data::Table callerItems;
    for (int step = 0; step < 120; ++step) {
        // Every other step through an ARTICOLI the caller keeps open.
        if (step % 2 == 0 && !callerItems) callerItems = data::Table(parties::kItemTable);
        if (step % 2 == 1) callerItems = data::Table();
        data::Table* area = callerItems ? &callerItems : nullptr;
        if (!rows.empty() && pick(3) == 0) {
            const std::size_t i = static_cast<std::size_t>(pick(static_cast<int>(rows.size())));
            post(rows[i], false, area);
            rows.erase(rows.begin() + static_cast<long>(i));
            continue;
        }
        const long long qty = 1 + pick(1000);
        Row r{"ICS"[pick(3)],
              items[pick(3)],
              next++,
              rt::Decimal::fromInt(qty),
              rt::Decimal::fromInt(qty * 83 / 100),
              rt::Decimal::fromInt(qty * 99 / 100)};
        post(r, true, area);
        rows.push_back(r);
    }
    callerItems = data::Table();

    for (const QString& item : items) {
        SCOPED_TRACE(item.toStdString());
        rt::Decimal sums[3];
        for (const Row& r : rows)
            if (r.item == item) sums[QByteArray("ICS").indexOf(r.kind)] += r.qty;
        EXPECT_EQ(counter(item, "INIQT"), sums[0]);
        EXPECT_EQ(counter(item, "CARQT"), sums[1]);
        EXPECT_EQ(counter(item, "SCAQT"), sums[2]);
    }
    const struct {
        QString item, product;
        bool litres;
    } products[] = {{"GAS", "GASOLIO", true}, {"GPL", "GPL", false}};
    for (const auto& p : products) {
        SCOPED_TRACE(p.product.toStdString());
        Totals want;
        for (const char* f : {"KGINI", "KGCAR", "KGSCA", "LTINI", "LTCAR", "LTSCA"})
            want[QString::fromLatin1(f)] = {};
        int lineCount = 0;
        bool opening = false;
        for (const Row& r : rows) {
            if (r.item != p.item) continue;
            const QString suffix = r.kind == 'I' ? "INI" : r.kind == 'C' ? "CAR" : "SCA";
            want["KG" + suffix] += r.kg;
            if (p.litres) want["LT" + suffix] += r.lt;
            if (r.kind != 'I') ++lineCount;
            opening = opening || r.kind == 'I';
        }
        const Totals have = totals(p.product);
        for (auto it = want.begin(); it != want.end(); ++it)
            EXPECT_EQ(have.value(it.key()), it.value()) << it.key().toStdString();
        int found = 0;
        for (const Line& l : lines())
            if (l.code == (p.litres ? "IT00LT" : "IT00KG")) ++found;
        EXPECT_EQ(found, lineCount + (opening ? 1 : 0));
    }
    EXPECT_TRUE(ui.boxes().empty());
}

// Two workstations post loads of the same item at the same moment: every quantity counts,
// on the item, in the register and on the product.
TEST_F(PostingTotalsTest, TwoProcessesPostingToOneItemLoseNoQuantity) {
    constexpr int kEach = 60;
    ASSERT_TRUE(rt::openAreas().empty());
    for (int status : runAtOnce(2, [&](int who) {
             // The lock's retry box is answered Retry as often as it comes.
             for (int i = 0; i < 10 * kEach; ++i) ui.answer(true);
             warehouse::StockPoster poster;
             for (int i = 0; i < kEach; ++i) {
                 Posting p = posting("C+", "GAS", "10"_dec, 1000 * (who + 1) + i, "8"_dec, "9"_dec);
                 // Half of them one by one, half through one run's opens.
                 if (i % 2 == 0)
                     AGG_ART(nullptr, p, context());
                 else
                     poster.post(p, context());
             }
             return 0;
         }))
        EXPECT_EQ(status, 0);
    EXPECT_EQ(counter("GAS", "CARQT"), rt::Decimal::fromInt(2 * kEach * 10));
    EXPECT_EQ(totals("GASOLIO")["KGCAR"], rt::Decimal::fromInt(2 * kEach * 8));
    EXPECT_EQ(totals("GASOLIO")["LTCAR"], rt::Decimal::fromInt(2 * kEach * 9));
    EXPECT_EQ(lines().size(), static_cast<std::size_t>(2 * kEach));
}

}  // namespace
}  // namespace test
