#include "excise/movements/ExciseModule.h"

#include "excise/movements/Movements.h"
#include "excise/tables/TablesModule.h"
#include "excise/telematic/RegisterRun.h"

namespace excise {

void registerExcise() {
    registerExciseTables();
    registerMovements();
    registerTelematic();
}

}  // namespace excise
