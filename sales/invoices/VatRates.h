#pragma once
#include "sales/invoices/DocumentTotals.h"

namespace sales {

// The rates of the program-wide VAT list as the document totals take them: a code's rate in
// per cent, 0 for a code not in the VAT table. The list is read when a rate is asked, so a
// reload of the list reaches the documents computed after it; a code the list does not hold
// is looked up in the table, since it may have been added after the list was read.
VatRate vatListRates();

}  // namespace sales
