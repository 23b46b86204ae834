#pragma once

#include "data/TableAccess.h"

namespace sales {

// VER_BUO: the litres delivered and available of every voucher slot from the withdrawals
// (MOVBUO), each withdrawal counted on the first voucher of its customer and protocol in the
// slot of its item (none: it counts nowhere). Every document save is held off for the run.
// false when it could not run or a voucher stayed locked; the progress then hears of
// "Buoni Clienti".
bool VER_BUO(const data::Progress& progress = {});

void registerVoucherRecompute();

}  // namespace sales
