// Random goods receipts saved, re-saved less or more lines and deleted, load rows changed and
// deleted in the register, and opening rows added, changed and deleted: afterwards the item
// counters, the product totals, the register's load and book-stock lines and the supplier
// ledger are what the surviving rows add up to, and the recomputations change nothing.
#include <map>
#include <random>

#include "WarehouseLoads.h"
#include "excise/movements/Movements.h"
#include "warehouse/LoadRows.h"
#include "warehouse/OpeningRows.h"
#include "warehouse/Recount.h"

namespace test {
namespace {

using rt::Decimal;

class LoadsPropertyTest : public LoadsTest {
  protected:
    // A fixed seed makes every run draw the same sequence, so a failure reported under
    // SCOPED_TRACE(step) repeats at the same step.
    std::mt19937 random{20241215};
    // Returns 0 to n-1 by taking the draw modulo n, so n must be at least 1.
    int pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
    // A whole number from lo to hi inclusive: amount(1, 900) draws pick(900), which is 0 to 899,
    // then adds 1.
    Decimal amount(int lo, int hi) { return Decimal::fromInt(lo + pick(hi - lo + 1)); }

    // Only OLIO is treated below as having no register line; GAS and GPL are the registered items.
    const QString items[3] = {"GAS", "GPL", "OLIO"};

    // Draws a line with quantity 1 to 900, unit price 100.00 to 299.09 and discount 0, 5 or 10;
    // its amount is quantity times net cost, e.g. 100 at 100.00 less 10 gives 100 × 90.0000 =
    // 9000.00.
    warehouse::LoadLine randomLine() {
        const QString code = items[pick(3)];
        const int qty = 1 + pick(900);
        warehouse::LoadLine l = loadLine(code, "0", "0", "0", "0", "0", pick(2) ? 22 : 10);
        l.QT = Decimal::fromInt(qty);
        l.PU =
            Decimal::fromInt(100 + pick(200)) + Decimal::fromInt(pick(10)) / Decimal::fromInt(100);
        l.SCO = Decimal::fromInt(pick(3) * 5);
        l.IMP = (l.QT * warehouse::netCost(l.PU, l.SCO)).round(2);
        // Kilograms and litres are the integer parts of 83% and 99% of the quantity: qty 250 gives
        // 20750 / 100 = 207 kg and 24750 / 100 = 247 litres. OLIO rows carry neither.
        if (code != QLatin1String("OLIO")) {
            l.QTKG = Decimal::fromInt(qty * 83 / 100);
            l.QTLT15 = Decimal::fromInt(qty * 99 / 100);
        }
        return l;
    }
    // The document total is the sum of the line amounts times 1.22, rounded to 2 decimals,
    // whatever rate each line drew: 9000.00 + 500.00 gives 11590.00. It is what the ledger row
    // should hold.
    static Decimal totalOf(const std::vector<warehouse::LoadLine>& lines) {
        Decimal sum;
        for (const warehouse::LoadLine& l : lines) sum += l.IMP;
        return (sum * Decimal::parseOrZero("1.22")).round(2);
    }

    // The row of the table with this IDREG made current in a list context of `prefix`.
    lists::Context rowContext(data::Table& t, const QString& prefix, int tag, long long idreg) {
        // The singular name follows the prefix, so the same helper serves both the opening-stock
        // and the load register.
        auto c = std::make_shared<lists::XBRW_CTX>();
        c->alias = t.alias();
        c->prefix = prefix;
        c->singular = prefix == QLatin1String("RIM_") ? QStringLiteral("Rimanenze Iniziali")
                                                      : QStringLiteral("Carico Articoli");
        // The IDREG tag is selected before the seek so that the seek looks up the IDREG key; idreg
        // 0 stands for a new row and just goes to the top.
        t->selectTag(tag);
        if (idreg > 0)
            t->seek(rt::Value(idreg), false);
        else
            t->goTop();
        return c;
    }
    // Collects the IDREG of every row that forEach visits, so that a register step can pick an
    // existing row.
    std::vector<long long> idregs(const QString& table) {
        std::vector<long long> out;
        data::Table t(table);
        t->forEach([&](rt::WorkArea& r) { out.push_back(r.get("IDREG").number().toInt()); });
        return out;
    }

    // What the surviving rows of a table add up to per item: quantity, amount, kg, litres.
    struct Sums {
        Decimal qty, amount, kg, lt;
    };
    // Keyed by the trimmed item code; an item with no rows has no entry, which `of` below turns
    // into zero sums.
    std::map<QString, Sums> sums(const QString& table) {
        std::map<QString, Sums> out;
        data::Table t(table);
        t->forEach([&](rt::WorkArea& r) {
            Sums& s = out[rt::alltrim(r.get("CODART").text())];
            s.qty += r.get("QT").number();
            s.amount += r.get("IMP").number();
            s.kg += r.get("DASKG").number();
            s.lt += r.get("DASLT").number();
        });
        return out;
    }
};

TEST_F(LoadsPropertyTest, CountersLinesAndLedgerEqualWhatTheSurvivingRowsAddUpTo) {
    struct Receipt {
        int supplier;
        rt::Date date;
        QString number;
    };
    // Receipts stay in this list even after being emptied; picking one again then fails in
    // loadStoredReceipt and the step is skipped.
    std::vector<Receipt> receipts;  // saved at some time, maybe gone since
    // Mirrors the expected ledger: the total of the last save per receipt, erased when a save
    // leaves no lines.
    std::map<QString, std::pair<Receipt, Decimal>> ledgerWanted;  // by supplier|date|number
    auto keyOf = [](const Receipt& r) {
        return QString::number(r.supplier) + '|' + r.date.toDisplay() + '|' + r.number;
    };
    // Each new receipt gets its own "DDT n", so a new save never meets the stored-key refusal.
    int numbers = 0;
    for (int step = 0; step < 80; ++step) {
        SCOPED_TRACE(step);
        // 0 to 3 (or nothing stored yet) is a new receipt, 4 and 5 reopen one (5 empties it), 6
        // and 7 edit a load row, 8 and 9 edit an opening row.
        const int what = pick(10);
        if (what < 4 || receipts.empty()) {  // a new receipt
            Receipt r{7 + pick(2), day(1 + pick(28)), QStringLiteral("DDT %1").arg(++numbers)};
            std::vector<warehouse::LoadLine> doc;
            for (int n = 1 + pick(3); n > 0; --n) doc.push_back(randomLine());
            const Decimal total = totalOf(doc);
            warehouse::LoadHeader h = receipt(r.number, r.date, r.supplier);
            // The registration date falls 0 to 2 days after the document date.
            h.ADATACAR = r.date.addDays(pick(3));
            ASSERT_TRUE(warehouse::MCAR_SALVA(h, doc, total, true));
            receipts.push_back(r);
            ledgerWanted[keyOf(r)] = {r, total};
        } else if (what < 6) {  // a stored receipt opened again: re-saved or emptied
            const Receipt r = receipts[static_cast<std::size_t>(pick(int(receipts.size())))];
            warehouse::LoadHeader h;
            std::vector<warehouse::LoadLine> doc;
            if (!warehouse::loadStoredReceipt(r.supplier, r.date, r.number, h, doc)) continue;
            if (what == 5) {
                doc.clear();
            } else {
                // Half the time one line is dropped, only when more than one is left; the changed
                // index is drawn afterwards from the new size, so it stays in range.
                if (doc.size() > 1 && pick(2)) doc.erase(doc.begin() + pick(int(doc.size())));
                warehouse::LoadLine& changed = doc[static_cast<std::size_t>(pick(int(doc.size())))];
                changed.QT = amount(1, 900);
                changed.IMP = (changed.QT * warehouse::netCost(changed.PU, changed.SCO)).round(2);
                if (pick(2)) doc.push_back(randomLine());
            }
            const Decimal total = totalOf(doc);
            ASSERT_TRUE(warehouse::MCAR_SALVA(h, doc, total, true));
            // A save with no lines removes the receipt and its ledger row, so the expectation
            // drops the key.
            if (doc.empty())
                ledgerWanted.erase(keyOf(r));
            else
                ledgerWanted[keyOf(r)] = {r, total};
        } else if (what < 8) {  // a load row changed or deleted in the register (no ledger)
            // Editing a row in the register leaves the supplier ledger alone, so ledgerWanted is
            // not touched on this branch.
            const std::vector<long long> ids = idregs(warehouse::kLoadTable);
            if (ids.empty()) continue;
            data::Table t(warehouse::kLoadTable);
            lists::Context c = rowContext(t, "MCAR_", warehouse::kLoadIdregTag,
                                          ids[static_cast<std::size_t>(pick(int(ids.size())))]);
            warehouse::LoadBuffer b = warehouse::loadModule().blank();
            warehouse::loadModule().load(b, *t);
            // One draw in three deletes the row; a modify recomputes quantity, amount and
            // kilograms but keeps the stored litres.
            const bool remove = pick(3) == 0;
            if (!remove) {
                b.AQT = amount(1, 900);
                b.AIMP = (b.AQT * warehouse::netCost(b.APU, b.ASCO)).round(2);
                b.ADASKG = (b.AQT * Decimal::parseOrZero("0.83")).round(0);
            }
            ASSERT_TRUE(warehouse::MCAR_REG(
                remove ? lists::RecordMode::Delete : lists::RecordMode::Modify, c, b, true));
        } else {  // an opening row added, changed or deleted
            const std::vector<long long> ids = idregs(warehouse::kOpeningStockTable);
            // how 0 adds, 1 modifies, 2 deletes; with no opening rows only an add is possible.
            const int how = ids.empty() ? 0 : pick(3);
            data::Table t(warehouse::kOpeningStockTable);
            lists::Context c =
                rowContext(t, "RIM_", warehouse::kOpeningIdregTag,
                           how ? ids[static_cast<std::size_t>(pick(int(ids.size())))] : 0);
            warehouse::OpeningStockBuffer b = warehouse::openingStockModule().blank();
            if (how) warehouse::openingStockModule().load(b, *t);
            // A delete keeps the buffer exactly as it was loaded from the row.
            if (how != 2) {
                // New opening rows take GAS or GPL only, never OLIO.
                if (!how) b.ACODART = items[pick(2)];  // an item on a register
                b.AQT = amount(100, 2000);
                b.APU = Decimal::parseOrZero("1.1");
                b.AIMP = (b.AQT * b.APU).round(2);
                b.ADASKG = (b.AQT * Decimal::parseOrZero("0.84")).round(0);
                b.ADASLT = b.AQT;
            }
            const lists::RecordMode mode = how == 0   ? lists::RecordMode::New
                                           : how == 1 ? lists::RecordMode::Modify
                                                      : lists::RecordMode::Delete;
            ASSERT_TRUE(warehouse::RIM_REG(mode, c, b, true));
        }
    }
    // No message box may have been raised over all 80 steps.
    EXPECT_TRUE(ui.boxes().empty());

    // The item counters.
    const std::map<QString, Sums> opening = sums(warehouse::kOpeningStockTable);
    const std::map<QString, Sums> loaded = sums(warehouse::kLoadTable);
    auto of = [](const std::map<QString, Sums>& m, const QString& item) {
        auto it = m.find(item);
        return it == m.end() ? Sums{} : it->second;
    };
    for (const QString& item : items) {
        SCOPED_TRACE(item.toStdString());
        EXPECT_EQ(counter(item, "INIQT"), of(opening, item).qty);
        EXPECT_EQ(counter(item, "CARQT"), of(loaded, item).qty);
        // IMPCOS holds the opening amounts and the loaded amounts together.
        EXPECT_EQ(counter(item, "IMPCOS"), of(opening, item).amount + of(loaded, item).amount);
    }

    // The register lines: one "C" line per surviving load row of a registered item, with its
    // kilograms; the book stock of each register is its items' opening stock.
    std::map<QString, Decimal> wantLoadLines;
    {
        data::Table t(warehouse::kLoadTable);
        t->forEach([&](rt::WorkArea& r) {
            // OLIO rows get no register line; each other row is expected as "C" plus its IDREG,
            // e.g. "C5", with the row's kilograms.
            if (rt::alltrim(r.get("CODART").text()) != QLatin1String("OLIO"))
                wantLoadLines[QStringLiteral("C%1").arg(r.get("IDREG").number().toInt())] =
                    r.get("DASKG").number();
        });
    }
    std::map<QString, Decimal> haveLoadLines, bookStock;
    for (const Line& l : lines()) {
        // "C" lines are keyed by IDREG; "G" lines add up per register code to give its book stock.
        if (l.kind == QLatin1String("C")) haveLoadLines[l.idreg] = l.kg;
        if (l.kind == QLatin1String("G")) bookStock[l.code] += l.kg;
    }
    EXPECT_EQ(haveLoadLines, wantLoadLines);
    // GAS posts to register IT00LT and GPL to IT00KG, each compared on the opening kilograms.
    EXPECT_EQ(bookStock["IT00LT"], of(opening, "GAS").kg);
    EXPECT_EQ(bookStock["IT00KG"], of(opening, "GPL").kg);

    // The product totals.
    EXPECT_EQ(totals("GASOLIO")["KGCAR"], of(loaded, "GAS").kg);
    EXPECT_EQ(totals("GASOLIO")["LTCAR"], of(loaded, "GAS").lt);
    EXPECT_EQ(totals("GASOLIO")["KGINI"], of(opening, "GAS").kg);
    EXPECT_EQ(totals("GPL")["KGCAR"], of(loaded, "GPL").kg);
    EXPECT_EQ(totals("GPL")["KGINI"], of(opening, "GPL").kg);

    // The supplier ledger: one row "X" per receipt, with the total of its last save.
    std::map<QString, Decimal> haveLedger, wantLedger;
    for (const LedgerRow& row : ledger()) {
        // Every ledger row written by a receipt carries link "X".
        ASSERT_EQ(row.link, "X");
        haveLedger[QString::number(row.supplier) + '|' + row.date.toDisplay() + '|' + row.text] =
            row.total;
    }
    for (const auto& [key, entry] : ledgerWanted) {
        const auto& [r, total] = entry;
        // The expected key uses the text the ledger row holds, "Doc. n. <number> del <date>", in
        // place of the bare number.
        wantLedger[QString::number(r.supplier) + '|' + r.date.toDisplay() + '|' +
                   QStringLiteral("Doc. n. %1 del %2").arg(r.number, r.date.toDisplay())] = total;
    }
    EXPECT_EQ(haveLedger, wantLedger);

    // The recomputations from the rows find nothing to change.
    const QStringList fields = {"INIQT", "CARQT", "IMPCOS"};
    // Counters and product totals are recorded first, so that VER_ART and VER_ENE, which rebuild
    // them from the rows, must leave every value as the step-by-step posting left it.
    std::map<QString, Decimal> before;
    for (const QString& item : items)
        for (const QString& f : fields) before[item + f] = counter(item, f);
    const Totals gas = totals("GASOLIO"), gpl = totals("GPL");
    ASSERT_TRUE(warehouse::VER_ART());
    ASSERT_TRUE(excise::VER_ENE());
    for (const QString& item : items)
        for (const QString& f : fields)
            EXPECT_EQ(counter(item, f), before[item + f]) << (item + f).toStdString();
    EXPECT_EQ(totals("GASOLIO"), gas);
    EXPECT_EQ(totals("GPL"), gpl);
}

}  // namespace
}  // namespace test
