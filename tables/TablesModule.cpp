#include "tables/TablesModule.h"

#include "tables/Series.h"
#include "tables/Vat.h"

namespace tables {

void registerTables() {
    registerVat();
    registerSeries();
}

}  // namespace tables
