#pragma once
#include <QString>
#include <optional>

#include "lists/Modules.h"
#include "sales/vouchers/Vouchers.h"

// The screens of the vouchers and their withdrawals: lists, record dialogs, the voucher pick
// list, the withdrawal card, the bar's withdrawal, the assignment form and the two summaries.
namespace sales {

// ---- vouchers --------------------------------------------------------------------------

void BUO_BRW();
// The voucher dialog: three pages, the customer through its lookup, the products through the
// item lookup.
bool BUO_GET(const lists::GetRequest& request);
// The buffer into the row: every field but the delivered litres, which keep what the
// withdrawals stored; the available litres are assigned − delivered as stored.
void BUO_REPL(rt::WorkArea& row, const VoucherBuffer& b, bool appended = true);

// What the voucher pick list gives a withdrawal.
struct VoucherChoice {
    QString protocol;
    int seed = 0;  // PRELIEVO
};
// The vouchers of the customer to pick one from; nullopt when none was chosen.
std::optional<VoucherChoice> BUO_SEL(int customer);

// ---- withdrawals -----------------------------------------------------------------------

void MBUO_BRW();
bool MBUO_GET(const lists::GetRequest& request);
// The bar's "Buono": a new withdrawal without a list (refused without the rights).
void MBUO_SCA();
// The customer's withdrawal card.
void SCH_BUO();

// ---- prints ----------------------------------------------------------------------------

// The assignment form of the list's current voucher over "ASSEGNA.EMF".
void BUO_MDL(const lists::Context& context);
// The yearly summaries: the year asked, then the report in the preview.
void RIE_BUO();
bool RIE2_BUO(int year);
void BUO_NON();
bool BUO2_NON(int year);

}  // namespace sales
