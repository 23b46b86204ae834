#pragma once
#include <QString>

#include "runtime/Decimal.h"
#include "sales/invoices/DocumentTotals.h"

// What the document lines read from the warehouse tables: the items as the line rules need
// them and the latest densities an item was loaded with.
namespace sales {

// The items of ARTICOLI by code (tag 1, trimmed codes equal); nothing when the table is
// missing.
ItemLookup itemTableLookup();

// The latest known densities of an item, only when both are still 0: the most recent
// opening-stock row of the item (RIMANENZ, descending code tag) and then the most recent load
// row (CARICO, descending code tag), the load winning. A missing table is skipped. True.
bool MAG_ULTDEN(const QString& itemCode, rt::Decimal& density15, rt::Decimal& ambientDensity);

}  // namespace sales
