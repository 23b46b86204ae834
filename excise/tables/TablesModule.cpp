/*
 * Registers the excise tables in order: registers, energy products, customs tables, then the table
 * pickers.
 */
#include "excise/tables/TablesModule.h"

#include "excise/tables/CustomsTables.h"
#include "excise/tables/Energy.h"
#include "excise/tables/Registers.h"

namespace excise {

void registerExciseTables() {
    registerRegisters();
    registerEnergy();
    registerCustomsTables();
    registerTablePickers();
}

}  // namespace excise
