#include "warehouse/Recount.h"

#include <QHash>
#include <optional>

#include "data/DocumentSave.h"
#include "data/Table.h"
#include "data/TableAccess.h"
#include "parties/Items.h"
#include "runtime/Quotient.h"
#include "runtime/WorkArea.h"
#include "warehouse/IssuesAdjustments.h"
#include "warehouse/OpeningStock.h"

namespace warehouse {

namespace f = parties::itemf;

namespace {

using rt::Decimal;

const QString kLoadTableName = QStringLiteral("CARICO");

// What the rows of one item add up to.
struct ItemSums {
    Decimal opening, loaded, issued;
    bool priced = false;  // a row set the last cost and the cost amount
    Decimal lastCost, costAmount;
    rt::Date lastLoad, lastIssue;
    // The row that set the last load and last issue: later in registration-date order wins.
    std::pair<rt::Date, std::uint32_t> loadAt, issueAt;
    bool any = false;
};

// Every visible row of a table, in physical order, whose CODART is one of the codes.
template <class F>
void eachRowOf(const QString& table, const QHash<QString, ItemSums>& wanted, F&& take) {
    if (!data::tableExists(table)) return;
    data::Table t(table);
    if (!t) return;
    const int code = t->fieldIndex(QStringLiteral("CODART"));
    t->selectTag(0);
    t->forEach([&](rt::WorkArea& r) {
        const QString c = r.get(code).text();
        if (wanted.contains(c)) take(c, r);
    });
}

}  // namespace

void recountItems(const QStringList& codes) {
    QHash<QString, ItemSums> sums;
    for (const QString& c : codes) sums.insert(c, {});
    if (sums.isEmpty()) return;

    eachRowOf(kOpeningStockTable, sums, [&](const QString& c, rt::WorkArea& r) {
        ItemSums& s = sums[c];
        s.any = true;
        s.opening += r.get(QStringLiteral("QT")).number();
        s.lastCost = r.get(QStringLiteral("PU")).number();
        s.costAmount += r.get(QStringLiteral("IMP")).number();
        s.priced = true;
    });
    eachRowOf(kLoadTableName, sums, [&](const QString& c, rt::WorkArea& r) {
        ItemSums& s = sums[c];
        s.any = true;
        s.loaded += r.get(QStringLiteral("QT")).number();
        s.costAmount += r.get(QStringLiteral("IMP")).number();
        const std::pair<rt::Date, std::uint32_t> at{r.get(QStringLiteral("DATAREG")).date(),
                                                    r.recno()};
        if (s.loadAt.second == 0 || at > s.loadAt) {
            s.loadAt = at;
            const Decimal pu = r.get(QStringLiteral("PU")).number();
            const Decimal discount = r.get(QStringLiteral("SCO")).number();
            s.lastCost = (pu - pu * discount / Decimal::fromInt(100)).round(4);
            s.lastLoad = r.get(QStringLiteral("CARDEL")).date();
        }
        s.priced = true;
    });
    eachRowOf(kAdjustmentTable, sums, [&](const QString& c, rt::WorkArea& r) {
        ItemSums& s = sums[c];
        const QString mov = r.get(adjustf::MOV).text().trimmed();
        if (mov == QLatin1String("S")) s.issued += r.get(adjustf::QT).number();
        if (mov == QLatin1String("C")) s.loaded += r.get(adjustf::QT).number();
        if (mov == QLatin1String("S") || mov == QLatin1String("C")) s.any = true;
    });
    eachRowOf(kIssueTable, sums, [&](const QString& c, rt::WorkArea& r) {
        ItemSums& s = sums[c];
        s.any = true;
        s.issued += r.get(issuef::QT).number();
        const std::pair<rt::Date, std::uint32_t> at{r.get(issuef::DATAREG).date(), r.recno()};
        if (s.issueAt.second == 0 || at > s.issueAt) {
            s.issueAt = at;
            s.lastIssue = at.first;
        }
    });

    data::Table items(parties::kItemTable);
    if (!items) return;
    items->selectTag(1);
    for (auto it = sums.constBegin(); it != sums.constEnd(); ++it) {
        const QString code = it.key();
        items->seek(rt::Value(code.trimmed()));
        if (items->eof() || items->get(f::CODART).text() != code) continue;
        if (!items.lockRow()) continue;
        const ItemSums& s = it.value();
        items->put(f::INIQT, rt::Value(s.opening));
        items->put(f::CARQT, rt::Value(s.loaded));
        items->put(f::SCAQT, rt::Value(s.issued));
        if (s.any) {
            // An item whose rows are only adjustments or issues starts from no cost.
            items->put(f::PRCOS, rt::Value(s.priced ? s.lastCost : Decimal()));
            items->put(f::IMPCOS, rt::Value(s.priced ? s.costAmount : Decimal()));
            items->put(f::ULTCAR, rt::Value(s.lastLoad));
            items->put(f::ULTSCA, rt::Value(s.lastIssue));
            items->put(f::MEDCOS, rt::Value(rt::divideRounded(
                                      s.priced ? s.costAmount : Decimal(), s.opening + s.loaded, 4)));
        }
        items->commit();
        items->unlock();
    }
}

void registerItemCounters() {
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
}

}  // namespace warehouse
