/*
 * Registers each commercial code table in turn: VAT, transport, phone book and series.
 */
#include "tables/TablesModule.h"

#include "tables/PhoneBook.h"
#include "tables/Transport.h"
#include "tables/Series.h"
#include "tables/Vat.h"

namespace tables {

void registerTables() {
    registerVat();
    registerTransport();
    registerPhoneBook();
    registerSeries();
}

}  // namespace tables
