#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "runtime/Date.h"
#include "runtime/Decimal.h"
#include "warehouse/RegisterFilter.h"

// The item card: every movement of one item (opening stock, loads, adjustments, issues) in
// date order with its quantities, and the stock they add up to.
namespace warehouse {

struct ItemCardRow {
    QString kind;  // "A" opening stock, "C" load, "S" issue; an adjustment its movement
    rt::Date date;
    QString text;
    rt::Decimal quantity;
    // An adjustment carries no litres, kilograms or densities: its cells stay blank.
    std::optional<rt::Decimal> lt15, kg, densAmb, dens15;
    QString reference;
};

// The card's totals as the warehouse counts them: loads and opening stock add, issues
// subtract.
struct ItemCardTotals {
    rt::Decimal quantity, lt15, kg;
};

QString itemCardTitle(const RegisterPeriod& p);
// The rows of the period's item, sorted by date (none first) and kind (opening stock, loads,
// issues on one day); rows of one date and kind in reading order.
std::vector<ItemCardRow> itemCardRows(const RegisterPeriod& p,
                                      const std::function<void(double)>& percent = {});
ItemCardTotals itemCardTotals(const std::vector<ItemCardRow>& rows);

// SCH2_ART: collects and prints; false when there is no movement (told).
bool SCH2_ART(const RegisterPeriod& p);
// SCH_ART: rights, the dialog, then SCH2_ART.
bool SCH_ART();

}  // namespace warehouse
