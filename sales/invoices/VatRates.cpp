#include "sales/invoices/VatRates.h"

#include "tables/Vat.h"

namespace sales {

VatRate vatListRates() {
    return [](int code) {
        const tables::VatEntry* e = tables::findVat(code);
        if (e) return e->rate;
        // A code added after the list was read (on another workstation, or from a pick list
        // while a document is open) is read from the table, so its rows do not count at 0 %.
        const std::optional<tables::VatEntry> stored = tables::storedVat(code);
        return stored ? stored->rate : rt::Decimal();
    };
}

}  // namespace sales
