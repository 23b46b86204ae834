#include "warehouse/WarehouseModule.h"

#include "runtime/Registry.h"
#include "warehouse/Adjustments.h"
#include "warehouse/IssueRows.h"
#include "warehouse/IssuesAdjustments.h"
#include "warehouse/LoadRows.h"
#include "warehouse/OpeningRows.h"
#include "warehouse/OpeningStock.h"
#include "warehouse/Recount.h"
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
    rt::registerFunction(QStringLiteral("GIA_UNICA"),
                         [](const rt::Args&) { return rt::Value(GIA_UNICA()); });
}

}  // namespace warehouse
