/*
 * Rebuilds the item counters from the movement tables: opening-stock, load, adjustment and issue
 * rows are added up per item, and the sums are written into the item rows. recountItems does this
 * for a list of codes and is reached through the counter-table hook that registerItemCounters
 * installs; VER_ART does it for every item, optionally up to a date and then into the temporary
 * item table, and also copies each product's nomenclature code. Every item write takes the row
 * lock first, and a refused lock leaves that item as it was.
 */
#include "warehouse/Recount.h"

#include <QHash>
#include <QSet>
#include <optional>

#include "data/DocumentSave.h"
#include "data/Drivers.h"
#include "data/Table.h"
#include "data/TableAccess.h"
#include "data/TempTables.h"
#include "excise/tables/Energy.h"
#include "parties/Items.h"
#include "runtime/Quotient.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "warehouse/IssuesAdjustments.h"
#include "warehouse/OpeningStock.h"

namespace warehouse {

namespace f = parties::itemf;

namespace {

using rt::Decimal;

// What the rows of one item add up to.
struct ItemSums {
    // opening comes from opening rows; loaded also takes "C" adjustments and issued also takes "S"
    // adjustments.
    Decimal opening, loaded, issued;
    bool priced = false;  // a row set the last cost and the cost amount
    // costAmount adds the IMP of opening and load rows only; lastCost is a unit cost with 4
    // decimals.
    Decimal lastCost, costAmount;
    rt::Date lastLoad, lastIssue;
    // The row that set the last load and last issue: later in registration-date order wins.
    std::pair<rt::Date, std::uint32_t> loadAt, issueAt;
    // Set by any counted row of any of the four tables.
    bool any = false;
};

// Which rows count: those of the wanted items (all when null), registered up to the date when
// there is one.
struct RowScope {
    // A null set takes every item; no date takes every row.
    const QSet<QString>* only = nullptr;
    std::optional<rt::Date> upTo;
};

// Every visible row of a table, in physical order, that the scope takes; `dated`: the date
// limit applies to the table (the opening stock always counts).
template <class F>
void eachRowOf(const QString& table, const RowScope& scope, bool dated, F&& take) {
    // A missing or unopenable table contributes nothing.
    if (!data::tableExists(table)) return;
    data::Table t(table);
    if (!t) return;
    const int code = t->fieldIndex(QStringLiteral("CODART"));
    // A field index of −1 switches the date test off, for the opening stock and whenever no limit
    // is given.
    const int date = dated && scope.upTo ? t->fieldIndex(QStringLiteral("DATAREG")) : -1;
    t->selectTag(0);
    t->forEach([&](rt::WorkArea& r) {
        const QString c = r.get(code).text();
        if (scope.only && !scope.only->contains(c)) return;
        // Only rows registered after the limit are dropped; a row on the limit date counts.
        if (date >= 0 && r.get(date).date() > *scope.upTo) return;
        take(c, r);
    });
}

void sumRows(QHash<QString, ItemSums>& sums, const RowScope& scope,
             const data::Progress& progress) {
    progress.percent(20);
    eachRowOf(kOpeningStockTable, scope, false, [&](const QString& c, rt::WorkArea& r) {
        ItemSums& s = sums[c];
        s.any = true;
        s.opening += r.get(QStringLiteral("QT")).number();
        // Every opening row overwrites the cost, so the last in physical order wins until a load
        // replaces it.
        s.lastCost = r.get(QStringLiteral("PU")).number();
        s.costAmount += r.get(QStringLiteral("IMP")).number();
        s.priced = true;
    });
    progress.percent(40);
    eachRowOf(kLoadTable, scope, true, [&](const QString& c, rt::WorkArea& r) {
        ItemSums& s = sums[c];
        s.any = true;
        s.loaded += r.get(QStringLiteral("QT")).number();
        s.costAmount += r.get(QStringLiteral("IMP")).number();
        const std::pair<rt::Date, std::uint32_t> at{r.get(QStringLiteral("DATAREG")).date(),
                                                    r.recno()};
        // A record number of zero marks that no load has been seen yet; pairs compare by date and
        // then by record number, so of two loads on the same day, record 30 beats record 12.
        if (s.loadAt.second == 0 || at > s.loadAt) {
            s.loadAt = at;
            const Decimal pu = r.get(QStringLiteral("PU")).number();
            const Decimal discount = r.get(QStringLiteral("SCO")).number();
            // The same net cost as netCost: PU 10 with SCO 15 gives 8.5.
            s.lastCost = (pu - pu * discount / Decimal::fromInt(100)).round(4);
            // The order is by registration date, but the date stored is the delivery document's
            // CARDEL.
            s.lastLoad = r.get(QStringLiteral("CARDEL")).date();
        }
        s.priced = true;
    });
    progress.percent(60);
    eachRowOf(kAdjustmentTable, scope, true, [&](const QString& c, rt::WorkArea& r) {
        const QString mov = r.get(adjustf::MOV).text().trimmed();
        // Any other movement code is skipped and does not mark the item as having rows.
        if (mov != QLatin1String("S") && mov != QLatin1String("C")) return;
        ItemSums& s = sums[c];
        s.any = true;
        (mov == QLatin1String("S") ? s.issued : s.loaded) += r.get(adjustf::QT).number();
    });
    progress.percent(80);
    eachRowOf(kIssueTable, scope, true, [&](const QString& c, rt::WorkArea& r) {
        ItemSums& s = sums[c];
        s.any = true;
        s.issued += r.get(issuef::QT).number();
        const std::pair<rt::Date, std::uint32_t> at{r.get(issuef::DATAREG).date(), r.recno()};
        if (s.issueAt.second == 0 || at > s.issueAt) {
            s.issueAt = at;
            s.lastIssue = at.first;
        }
    });
}

// The sums into the current item row, under its lock; false when the lock was refused.
bool writeItem(data::Table& items, const ItemSums& s) {
    // With the lock refused, nothing of the item is written.
    if (!items.lockRow()) return false;
    items->put(f::INIQT, rt::Value(s.opening));
    items->put(f::CARQT, rt::Value(s.loaded));
    items->put(f::SCAQT, rt::Value(s.issued));
    // An item with no rows gets zero quantities but keeps its costs and last dates.
    if (s.any) {
        // An item whose rows are only adjustments or issues starts from no cost.
        const Decimal amount = s.priced ? s.costAmount : Decimal();
        items->put(f::PRCOS, rt::Value(s.priced ? s.lastCost : Decimal()));
        items->put(f::IMPCOS, rt::Value(amount));
        items->put(f::ULTCAR, rt::Value(s.lastLoad));
        items->put(f::ULTSCA, rt::Value(s.lastIssue));
        // The average cost divides the cost amount by opening plus loaded to 4 decimals: 300 over
        // 10 + 20 gives 10.0000; "C" adjustments add to the divisor but not to the amount.
        items->put(f::MEDCOS, rt::Value(rt::divideRounded(amount, s.opening + s.loaded, 4)));
    }
    items->commit();
    items->unlock();
    return true;
}

// The combined-nomenclature code of every product, by trimmed product code.
QHash<QString, QString> nomenclatureCodes() {
    // Keys are the trimmed CODENE; a duplicate product code keeps the code of the later row read.
    QHash<QString, QString> codes;
    data::Table energy(excise::kEnergyTable);
    if (!energy) return codes;
    energy->selectTag(0);
    energy->forEach([&codes](rt::WorkArea& r) {
        codes.insert(rt::alltrim(r.get(QStringLiteral("CODENE")).text()),
                     r.get(QStringLiteral("CODNC")).text());
    });
    return codes;
}

const QString kItemsTitle = QStringLiteral("Articoli");

}  // namespace

void recountItems(const QStringList& codes) {
    // Duplicate codes collapse into one; an empty list does nothing.
    QSet<QString> only(codes.begin(), codes.end());
    if (only.isEmpty()) return;
    QHash<QString, ItemSums> sums;
    // No date limit and no progress reporting apply to a partial recount.
    sumRows(sums, {&only, std::nullopt}, {});

    data::Table items(parties::kItemTable);
    if (!items) return;
    items->selectTag(1);
    for (const QString& code : only) {
        // The seek uses the trimmed code but the match is exact against the stored text, so codes
        // must be passed as stored, with their padding; codes not found are skipped.
        items->seek(rt::Value(code.trimmed()));
        if (items->eof() || items->get(f::CODART).text() != code) continue;
        // A code without rows gets a default ItemSums, so its quantities are reset to zero.
        writeItem(items, sums.value(code));
    }
}

bool VER_ART(const data::Progress& progress, std::optional<rt::Date> upTo) {
    progress.text(QStringLiteral("Verifica Magazzino Articoli in corso ..."));
    // With a date limit the results go to the temporary item table and the live counters stay as
    // they are.
    const QString target = upTo ? data::kTempItemTable : parties::kItemTable;
    data::SavesHeld held(data::kSavesBusyText);
    // When the saves cannot be held, the item step is reported as skipped and nothing is summed.
    if (!held) {
        progress.skip(kItemsTitle);
        return false;
    }
    QHash<QString, ItemSums> sums;
    sumRows(sums, {nullptr, upTo}, progress);
    progress.percent(100);
    progress.text(QStringLiteral("Aggiornamento Esistenze Magazzino in corso ..."));
    const QHash<QString, QString> nomenclature = nomenclatureCodes();
    progress.percent(50);

    data::Table items(target);
    if (!items) {
        progress.skip(kItemsTitle);
        return false;
    }
    bool whole = true;
    const int product = items->fieldIndex(f::CODENE);
    items->selectTag(0);
    for (items->goTop(); !items->eof(); items->skip()) {
        // A refused lock marks the run as partial and skips that item's nomenclature code as well.
        if (!writeItem(items, sums.value(items->get(f::CODART).text()))) {
            whole = false;
            continue;
        }
        auto nc = nomenclature.constFind(rt::alltrim(items->get(product).text()));
        // The nomenclature code is written only for a known product and under a second lock of its
        // own.
        if (nc == nomenclature.constEnd() || !items.lockRow()) continue;
        items->put(f::CODNC, rt::Value(*nc));
        items->commit();
        items->unlock();
    }
    if (!whole) progress.skip(kItemsTitle);
    progress.percent(100);
    return whole;
}

void registerItemCounters() {
    // The hook receives record numbers; they are turned into codes first, and the inner block ends
    // this table's scope before recountItems opens its own.
    data::registerCounterTable(parties::kItemTable, [](const std::vector<std::uint32_t>& recnos) {
        QStringList codes;
        {
            data::Table items(parties::kItemTable);
            if (!items) return;
            for (std::uint32_t recno : recnos) {
                items->goTo(recno);
                if (!items->eof()) codes << items->get(f::CODART).text();
            }
        }
        recountItems(codes);
    });
    // The registered recomputation always runs over every row, with no date limit.
    data::registerRecomputation(
        QStringLiteral("VER_ART"), [](const data::Progress& p) { VER_ART(p); }, kItemsTitle);
}

}  // namespace warehouse
