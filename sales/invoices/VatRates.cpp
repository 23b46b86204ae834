#include "sales/invoices/VatRates.h"

#include "tables/Vat.h"

namespace sales {

VatRate vatListRates() {
    return [](int code) {
        const tables::VatEntry* e = tables::findVat(code);
        return e ? e->rate : rt::Decimal();
    };
}

}  // namespace sales
