#include "tables/TablesModule.h"

#include "tables/Vat.h"

namespace tables {

void registerTables() {
    registerVat();
}

}  // namespace tables
