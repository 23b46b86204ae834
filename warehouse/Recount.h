#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "data/TableAccess.h"
#include "runtime/Date.h"

// The item counters of ARTICOLI as sums of the warehouse rows they stand for: the opening
// stock (RIMANENZ), the loads (CARICO), the adjustments (RETTIFI) and the issues (SCARICO).
// A document save that cannot put a counter back as it was (another workstation posted to
// it since) has it recomputed here.
namespace warehouse {

// Recomputes the counters of the items with these codes (compared as stored, blanks and all):
// opening, loaded and issued quantity from the rows; last cost, cost amount and average cost,
// last load and last issue date from the rows as well, where the item has any. An item with
// no row at all gets its quantities set to 0 and keeps its costs and dates. Each item row is
// written under its lock (a refused lock leaves that item).
void recountItems(const QStringList& codes);

// VER_ART: the counters of every item the same way, and each item's combined-nomenclature
// code from its product; with a date only the loads, adjustments and issues registered up to
// it count (the opening stock always does) and the result goes to T_ARTICO, the copy GEN_TEMP
// made, instead of ARTICOLI. Every document save is held off for the run. false when it could
// not run or an item row stayed locked; the progress then hears of "Articoli".
bool VER_ART(const data::Progress& progress = {}, std::optional<rt::Date> upTo = std::nullopt);

// Makes ARTICOLI a counter table of the document saves and registers VER_ART for the drivers.
void registerItemCounters();

}  // namespace warehouse
