#pragma once
#include <QString>
#include <array>
#include <optional>

#include "lists/TableModule.h"
#include "runtime/Date.h"
#include "runtime/Decimal.h"
#include "sales/invoices/Invoice.h"
#include "warehouse/EnergyQuantity.h"

// The customers' agricultural-fuel vouchers (BUONI) and the withdrawals drawn on them
// (MOVBUO). A voucher holds, for up to two products, the litres assigned, delivered and still
// available; every withdrawal is invoiced at once and keeps its invoice's number, letter and
// date.
namespace sales {

inline const QString kVoucherTable = QStringLiteral("BUONI");
inline const QString kWithdrawalTable = QStringLiteral("MOVBUO");

// The tags the lookups use.
inline constexpr int kVoucherCustomerProtocolTag = 15;  // Str(CODCLI,6)-CODPROT
inline constexpr int kWithdrawalInvoiceTag = 8;         // DTOS(FATDEL)-Str(FATNUM,6)-Str(CODCLI,6)
inline constexpr int kWithdrawalKeyTag = 9;             // DTOS(BUODEL)-Str(BUONUM,6)-Str(CODCLI,6)
inline constexpr int kWithdrawalNumberTag = 12;         // Str(CODCLI,6)-CODPROT-Str(BUONUM,6)

// One product slot of a voucher.
struct VoucherSlot {
    QString ACODART, ADESART;
    rt::Decimal ACARLT, ASCALT, AESILT;  // assigned, delivered, available
};

// The voucher dialog's buffer: "A" + field name, the three slots, and the customer's address
// lines shown beside the customer.
struct VoucherBuffer {
    rt::Date ADATABUO;
    QString ACODPROT;
    int APRELIEVO = 1;
    std::array<VoucherSlot, 3> slot;
    QString ACODITTA;
    int ACODCLI = 0;
    QString ADESCLI, ADESAGG, AVIA, ACITTA, APROV, ACAP, APIVA, ACODFISC;
    QString ATELEFONO, AFAX, ACELL, AEMAIL, AWEB;
    QString ANOTE;
    std::array<QString, 6> NCL;  // the customer's address lines; NCL[0] unused
};

// BUONI: 34 fields, 15 tags.
const lists::TableModule<VoucherBuffer>& voucherModule();
inline data::TableLayout voucherLayout() {
    return voucherModule().layout();
}

// The withdrawal dialog's buffer: the whole invoice it makes (header, payment, transport, DAS,
// totals), the energy quantities of its one line, the withdrawal's own fields and what the
// withdrawal held when the dialog opened (O…: the invoice key and the voucher draw).
struct WithdrawalBuffer : InvoiceBuffer, warehouse::EnergyQuantity {
    QString ACODPROT;
    QString ACODART, ADESART;
    rt::Decimal AQTART, APREZZO, AIMPORTO;
    int ACODIVA = 0;
    QString AEMAIL, AWEB, ANOTE;
    rt::Decimal AQTESI;  // the litres the voucher still has, shown
    QString OCODPROT, OCODART;
    rt::Decimal OQTART;
    // The densities the kilograms and litres are worked out from: the stored withdrawal's, or
    // the product's last known ones once taken (0 until then).
    rt::Decimal ODENS15, ODENSAM;
    int OBUONUM = 0;    // the number the withdrawal had when it opened; 0 for a new one
    int APROPOSTO = 0;  // the number proposed at the customer choice; another one was typed
    rt::Date OBUODEL;
    // The item's prices as the product choice read them.
    rt::Decimal APRCOS, APRVEN;
};

// MOVBUO: 36 fields, 12 tags.
const lists::TableModule<WithdrawalBuffer>& withdrawalModule();
inline data::TableLayout withdrawalLayout() {
    return withdrawalModule().layout();
}

int BUO_DB();
int BUO_IDX(const data::Progress& progress = {});
int MBUO_DB();
int MBUO_IDX(const data::Progress& progress = {});

// The seek key of tag 15: Str(code, 6) "-" protocol (the key join drops nothing: the protocol
// is padded to its width).
QString voucherKey(int customer, const QString& protocol);

// The voucher of a customer and protocol: the first row of tag 15 from that key whose
// CODCLI equals the code and whose trimmed CODPROT equals the trimmed protocol. The open
// BUONI stays on it; false (at end of file) when there is none.
bool seekVoucher(rt::WorkArea& vouchers, int customer, const QString& protocol);

// The voucher's slots 1 to 3 as the row holds them.
std::array<VoucherSlot, 3> voucherSlots(const rt::WorkArea& voucher);

// Whether a slot's description names gas oil or petrol, as the form and summaries tell them.
bool isGasOil(const QString& description);
bool isPetrol(const QString& description);

// Registers BUONI and MOVBUO (creators, index builders, lists and dialogs) and the functions
// the menu, the bar, the list screen and the printed register call by name.
void registerVouchers();

}  // namespace sales
