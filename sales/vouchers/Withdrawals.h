#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "data/DocumentSave.h"
#include "lists/Context.h"
#include "runtime/Value.h"
#include "sales/vouchers/Vouchers.h"

// A withdrawal's rules without a dialog: the quantity check against its voucher, the amount
// and the one-line invoice's totals, the numbering, the products a voucher offers, the save
// with its voucher update and its invoice, and the lookup of the printed register.
namespace sales {

// The opened withdrawal's stored row, as loaded: a change or delete is refused when another
// workstation changed the row since.
struct WithdrawalStamp {
    data::RowStamp stamp;
};

// BUO_QT: the quantity of the withdrawal against its voucher. An empty product passes at
// once. Otherwise the voucher of the customer and protocol is found; a product in slot 1 or 2
// is checked against that slot's available litres (plus the quantity the withdrawal had when
// it opened) and a quantity beyond them asks the question (default No); a product in neither
// slot, or no voucher, refuses without a message. Then MBUO_TOT.
bool BUO_QT(WithdrawalBuffer& b);

// MBUO_TOT: the amount (quantity × price, 2 decimals), the kilograms and litres at 15 °C of
// the quantity as it is now (from the densities the withdrawal started from, ODENS15 and
// ODENSAM, or the product's last known ones), the VAT code of the item, and the totals of the
// one-line invoice. Always true.
bool MBUO_TOT(WithdrawalBuffer& b);

// The one invoice row of the withdrawal.
MOV_X withdrawalRows(const WithdrawalBuffer& b);

// Highest BUONUM + 1 of the customer and protocol (1 when there is none): what the dialog
// proposes; the save draws it again.
int nextWithdrawalNumber(int customer, const QString& protocol);

// A product of a voucher offered to a withdrawal: code, description, available and assigned
// litres.
struct VoucherProduct {
    QString code, description;
    rt::Decimal available, assigned;
};
// Slots 1 to 3 of the customer's voucher with a product; empty without a voucher.
std::vector<VoucherProduct> voucherProducts(int customer, const QString& protocol);

// The chosen product into the withdrawal: code, description and available litres, then the
// item's unit, VAT code, prices, the sale price as the price and its nomenclature code for the
// DAS.
void takeVoucherProduct(WithdrawalBuffer& b, const VoucherProduct& p);

// A stored withdrawal into the buffer for modes 2 to 4: its invoice first (FAT_RIE) when it
// has one and it is still there, then the withdrawal's own fields and the previous values.
// false at end of file.
bool loadWithdrawal(const QString& alias, WithdrawalBuffer& b, WithdrawalStamp& stamp);

// MBUO_REG: saves (1), changes (2) or deletes (3) the withdrawal, its voucher's delivered
// litres and (1, 2) its invoice, as one document: whole or not at all. The voucher is held
// first; a voucher or row another workstation keeps, a withdrawal changed or deleted
// meanwhile, or an invoice that cannot be written stops the save with nothing written (the
// user was told). A new withdrawal keeps the number shown, also after another customer was
// chosen; only when another withdrawal of its customer and protocol holds the proposed number
// does it take the next one, and the user is told. A customer without a voucher of the
// protocol is refused, saying so.
// stamp: what the dialog loaded (modes 2, 3). quiet: no messages of success, no print
// questions.
bool MBUO_REG(WithdrawalBuffer& b, int mode, const WithdrawalStamp& stamp = {}, bool quiet = false);

// AGG_BUO over the held voucher row: adds (1) or subtracts (3) the quantity to the delivered
// litres of the slot 1 and slot 2 whose product is the one given, and recomputes their
// available litres. Slot 3 is never updated.
void AGG_BUO(rt::WorkArea& voucher, int operation, const QString& product,
             const rt::Decimal& quantity);

// BSRC_DATI: the withdrawal invoiced with that invoice (number as text, a letter after "/"
// compared too): its protocol (1), number (2) or company code (3); "" (0 for 2) when none.
rt::Value BSRC_DATI(int what, int customer, const QString& invoiceNumber,
                    const rt::Date& invoiceDate);

}  // namespace sales
