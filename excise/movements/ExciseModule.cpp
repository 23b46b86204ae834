/*
 * Registers the excise tables first, then the movements, then the register prints.
 */
#include "excise/movements/ExciseModule.h"

#include "excise/movements/Movements.h"
#include "excise/movements/RegisterRun.h"
#include "excise/tables/TablesModule.h"

namespace excise {

void registerExcise() {
    registerExciseTables();
    registerMovements();
    registerRegisterPrints();
}

}  // namespace excise
