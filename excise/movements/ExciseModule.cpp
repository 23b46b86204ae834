#include "excise/movements/ExciseModule.h"

#include "excise/movements/Movements.h"
#include "excise/tables/TablesModule.h"

namespace excise {

void registerExcise() {
    registerExciseTables();
    registerMovements();
}

}  // namespace excise
