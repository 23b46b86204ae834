#include "sales/invoices/LineLookups.h"

#include "data/Table.h"
#include "parties/Items.h"
#include "runtime/Text.h"
#include "warehouse/OpeningStock.h"

namespace sales {

namespace {

constexpr int kItemCodeWidth = 15;  // CODART of the warehouse tables

// The densities of the newest row of the item in a table's descending code tag; false when
// the table or a row of the item is missing.
bool newestDensities(const QString& table, int tag, const QString& code, rt::Decimal& density15,
                     rt::Decimal& ambientDensity) {
    if (!data::tableExists(table)) return false;
    data::Table t(table);
    if (!t || t->table().tagCount() < tag) return false;
    t->selectTag(tag);
    // The whole key: a shorter one would stop at a longer code that begins with it, which in
    // a descending tag comes first.
    t->seek(rt::Value(rt::padRight(code, kItemCodeWidth)));
    if (t->eof() || rt::alltrim(t->get(QStringLiteral("CODART")).text()) != code) return false;
    density15 = t->get(QStringLiteral("DENSITA")).number();
    ambientDensity = t->get(QStringLiteral("DENSLA")).number();
    return true;
}

}  // namespace

ItemLookup itemTableLookup() {
    return [](const QString& wanted) -> std::optional<LineItem> {
        const QString code = rt::alltrim(wanted);
        if (code.isEmpty() || !data::tableExists(parties::kItemTable)) return std::nullopt;
        data::Table t(parties::kItemTable);
        if (!t) return std::nullopt;
        t->selectTag(1);
        t->seek(rt::Value(code));
        if (t->eof() || rt::alltrim(t->get(parties::itemf::CODART).text()) != code)
            return std::nullopt;
        auto number = [&t](const QString& f) { return t->get(f).number(); };
        return LineItem{
            t->get(parties::itemf::CODART).text(), t->get(parties::itemf::DESART).text(),
            t->get(parties::itemf::TIPART).text(), t->get(parties::itemf::UM).text(),
            number(parties::itemf::PRVEN),         number(parties::itemf::KGCF),
            number(parties::itemf::LTCF)};
    };
}

bool MAG_ULTDEN(const QString& itemCode, rt::Decimal& density15, rt::Decimal& ambientDensity) {
    if (!density15.isZero() || !ambientDensity.isZero()) return true;
    const QString code = rt::alltrim(itemCode);
    if (code.isEmpty()) return true;
    newestDensities(warehouse::kOpeningStockTable, warehouse::kOpeningItemTagDescending, code,
                    density15, ambientDensity);
    newestDensities(warehouse::kLoadTable, warehouse::kLoadItemTagDescending, code, density15,
                    ambientDensity);
    return true;
}

}  // namespace sales
