/*
 * Wires the warehouse into the runtime. Each part registers its own tables and functions through
 * its register call, and the remaining entry points are bound here by name in the runtime
 * registry. Callers that look these names up find them only after registerWarehouse has run.
 */
#include "warehouse/WarehouseModule.h"

#include "data/Drivers.h"
#include "runtime/Registry.h"
#include "warehouse/Adjustments.h"
#include "warehouse/Inventory.h"
#include "warehouse/IssueRows.h"
#include "warehouse/IssuesAdjustments.h"
#include "warehouse/ItemCard.h"
#include "warehouse/Labels.h"
#include "warehouse/LoadRows.h"
#include "warehouse/OpeningRows.h"
#include "warehouse/OpeningStock.h"
#include "warehouse/Recount.h"
#include "warehouse/Regeneration.h"
#include "warehouse/StockCarry.h"
#include "warehouse/StockCheck.h"
#include "warehouse/StockPosting.h"

namespace warehouse {

void registerWarehouse() {
    registerOpeningStockTable();
    registerIssueTables();
    registerIssueRegister();
    registerAdjustmentRegister();
    registerOpeningRows();
    registerLoadRegister();
    registerItemCounters();
    registerStockCheck();
    registerStockCarry();
    registerRegeneration();
    // VER_ART goes in as a dated recomputation, taking a progress reporter and the date to
    // recompute up to, rather than as a plain function.
    data::registerDatedRecomputation(
        QStringLiteral("VER_ART"),
        [](const data::Progress& p, const rt::Date& upTo) { return VER_ART(p, upTo); });
    // These wrappers ignore their arguments and turn the result into a runtime value; STA_ETI
    // alone reads its arguments, through labelLinesOf.
    rt::registerFunction(QStringLiteral("INV_ART"),
                         [](const rt::Args&) { return rt::Value(INV_ART()); });
    rt::registerFunction(QStringLiteral("SCH_ART"),
                         [](const rt::Args&) { return rt::Value(SCH_ART()); });
    rt::registerFunction(QStringLiteral("STA_ETI"),
                         [](const rt::Args& a) { return rt::Value(STA_ETI(labelLinesOf(a))); });
    // By name, GIA_UNICA runs the overload without a prepared line, so its book-stock lines are
    // dated 1 January of this year.
    rt::registerFunction(QStringLiteral("GIA_UNICA"),
                         [](const rt::Args&) { return rt::Value(GIA_UNICA()); });
}

}  // namespace warehouse
