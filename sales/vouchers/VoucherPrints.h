#pragma once
#include <QString>
#include <array>
#include <vector>

#include "runtime/Decimal.h"

// What the voucher summaries add up, without printing.
namespace sales {

// One month of the yearly summary.
struct VoucherMonth {
    int vouchers = 0;
    rt::Decimal gasAssigned, gasDrawn, petrolAssigned, petrolDrawn;
};
// The twelve months of the year: the vouchers issued with a product in slot 1 and what they
// assign of gas oil and petrol (told by their descriptions), and what the withdrawals drew.
std::array<VoucherMonth, 12> voucherYearSummary(int year);

// The vouchers of the year with litres left, in name order: company code, name, address and
// town, phones, then the three lines (assigned, delivered, left) of gas oil and of petrol,
// each "" when that product is used up.
std::vector<std::array<QString, 9>> vouchersNotUsedUp(int year);

}  // namespace sales
