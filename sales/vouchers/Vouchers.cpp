/*
 * Describes the voucher and withdrawal tables for the list layer. Each field ties a column name,
 * type, width and decimals to a buffer member. The module's second list gives the index keys. Both
 * modules are function-local statics, built once on first use and shared by every caller. The free
 * helpers build and seek the customer-and-protocol key, read a voucher row's three slots, and tell
 * gas oil from petrol by description.
 */
#include "sales/vouchers/Vouchers.h"

#include "data/Drivers.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace sales {

namespace {

using VB = VoucherBuffer;
using WB = WithdrawalBuffer;

// A member of slot i of the voucher buffer.
template <class T>
lists::Member<VB> slotMember(std::size_t i, T VoucherSlot::*m) {
    // The descriptor captures the slot index and member pointer, so a single field definition
    // reads and writes b.slot[i] of whichever buffer it is given.
    return lists::Member<VB>([i, m](VB& b) { return rt::bind(b.slot[i].*m); });
}

void addSlotFields(std::vector<lists::Field<VB>>& fields, std::size_t i) {
    // Column names of the three slots; i must be 0, 1 or 2, or the lookup leaves the table.
    static const char* names[3][5] = {{"CODART1", "DESART1", "CARLT1", "SCALT1", "ESILT1"},
                                      {"CODART2", "DESART2", "CARLT2", "SCALT2", "ESILT2"},
                                      {"CODART3", "DESART3", "CARLT3", "SCALT3", "ESILT3"}};
    fields.push_back({names[i][0], 'C', 15, 0, slotMember(i, &VoucherSlot::ACODART)});
    fields.push_back({names[i][1], 'C', 50, 0, slotMember(i, &VoucherSlot::ADESART)});
    fields.push_back({names[i][2], 'N', 20, 3, slotMember(i, &VoucherSlot::ACARLT)});
    // Delivered litres are the sum of the withdrawals: only the withdrawals' saves write them.
    fields.push_back(
        {names[i][3], 'N', 20, 3, slotMember(i, &VoucherSlot::ASCALT), lists::Repl::Never});
    fields.push_back({names[i][4], 'N', 20, 3, slotMember(i, &VoucherSlot::AESILT)});
}

std::vector<lists::Field<VB>> voucherFields() {
    // Column order: date, protocol and PRELIEVO; then five columns for each of the three slots;
    // then the customer copy and the notes.
    std::vector<lists::Field<VB>> f = {{"DATABUO", 'D', 8, 0, &VB::ADATABUO},
                                       {"CODPROT", 'C', 10, 0, &VB::ACODPROT},
                                       {"PRELIEVO", 'N', 6, 0, &VB::APRELIEVO}};
    for (std::size_t i = 0; i < 3; ++i) addSlotFields(f, i);
    const std::vector<lists::Field<VB>> customer = {
        {"CODITTA", 'C', 10, 0, &VB::ACODITTA},   {"CODCLI", 'N', 6, 0, &VB::ACODCLI},
        {"DESCLI", 'C', 50, 0, &VB::ADESCLI},     {"DESAGG", 'C', 50, 0, &VB::ADESAGG},
        {"VIA", 'C', 50, 0, &VB::AVIA},           {"CITTA", 'C', 30, 0, &VB::ACITTA},
        {"PROV", 'C', 2, 0, &VB::APROV},          {"CAP", 'C', 5, 0, &VB::ACAP},
        {"PIVA", 'C', 11, 0, &VB::APIVA},         {"CODFISC", 'C', 16, 0, &VB::ACODFISC},
        {"TELEFONO", 'C', 50, 0, &VB::ATELEFONO}, {"FAX", 'C', 50, 0, &VB::AFAX},
        {"CELL", 'C', 50, 0, &VB::ACELL},         {"EMAIL", 'C', 50, 0, &VB::AEMAIL},
        {"WEB", 'C', 50, 0, &VB::AWEB},           {"NOTE", 'M', 10, 0, &VB::ANOTE}};
    f.insert(f.end(), customer.begin(), customer.end());
    return f;
}

}  // namespace

const lists::TableModule<VoucherBuffer>& voucherModule() {
    static const lists::TableModule<VB> module{
        QStringLiteral("BUO"),
        kVoucherTable,
        QStringLiteral("Assegnazione Buoni Cliente"),
        voucherFields(),
        {"DATABUO", "CODCLI", "DESCLI", "CODPROT", "CODART1", "CODART2", "ESILT1", "ESILT2", "PIVA",
         "CODFISC", "Str(CODCLI,6)-Str(PRELIEVO,6)", "CODITTA", "VIA", "CITTA",
         "Str(CODCLI,6)-CODPROT"}};
    return module;
}

const lists::TableModule<WithdrawalBuffer>& withdrawalModule() {
    static const lists::TableModule<WB> module{
        QStringLiteral("MBUO"),
        kWithdrawalTable,
        QStringLiteral("Buoni Prelivo Cliente"),
        {{"CODITTA", 'C', 10, 0, &WB::ACODITTA}, {"CODPROT", 'C', 10, 0, &WB::ACODPROT},
         {"BUONUM", 'N', 6, 0, &WB::ABUONUM},    {"BUOLET", 'C', 2},  // never set
         {"BUODEL", 'D', 8, 0, &WB::ABUODEL},    {"CODART", 'C', 15, 0, &WB::ACODART},
         {"DESART", 'C', 50, 0, &WB::ADESART},   {"UM", 'C', 2, 0, &WB::AUM},
         {"QTART", 'N', 20, 3, &WB::AQTART},     {"CODIVA", 'N', 3, 0, &WB::ACODIVA},
         {"PREZZO", 'N', 12, 4, &WB::APREZZO},   {"IMPORTO", 'N', 14, 2, &WB::AIMPORTO},
         {"DASKG", 'N', 14, 3, &WB::AQTKG},      {"DASLT", 'N', 14, 3, &WB::AQTLT15},
         {"DENSITA", 'N', 8, 4, &WB::ADENS15},   {"DENSLA", 'N', 8, 4, &WB::ADENSAM},
         {"DASNUM", 'C', 10, 0, &WB::ADASNUM},   {"DASENE", 'C', 18, 0, &WB::ADASENE},
         {"CODCLI", 'N', 6, 0, &WB::ACODCLI},    {"DESCLI", 'C', 50, 0, &WB::ADESCLI},
         {"DESAGG", 'C', 50, 0, &WB::ADESAGG},   {"VIA", 'C', 50, 0, &WB::AVIA},
         {"CITTA", 'C', 30, 0, &WB::ACITTA},     {"PROV", 'C', 2, 0, &WB::APROV},
         {"CAP", 'C', 5, 0, &WB::ACAP},          {"PIVA", 'C', 11, 0, &WB::APIVA},
         {"CODFISC", 'C', 16, 0, &WB::ACODFISC}, {"TELEFONO", 'C', 50, 0, &WB::ATELEFONO},
         {"FAX", 'C', 50, 0, &WB::AFAX},         {"CELL", 'C', 50, 0, &WB::ACELL},
         {"EMAIL", 'C', 50, 0, &WB::AEMAIL},     {"WEB", 'C', 50, 0, &WB::AWEB},
         {"NOTE", 'M', 10, 0, &WB::ANOTE},       {"FATNUM", 'N', 6, 0, &WB::AFATNUM},
         {"FATLET", 'C', 2, 0, &WB::AFATLET},    {"FATDEL", 'D', 8, 0, &WB::AFATDEL}},
        {"DTOS(BUODEL)-CODPROT-Str(BUONUM,6)", "CODITTA", "CODCLI", "DESCLI", "CODPROT", "CODART",
         "Str(CODCLI,6)-Str(BUONUM,6)", "DTOS(FATDEL)-Str(FATNUM,6)-Str(CODCLI,6)",
         "DTOS(BUODEL)-Str(BUONUM,6)-Str(CODCLI,6)", "VIA", "CITTA",
         "Str(CODCLI,6)-CODPROT-Str(BUONUM,6)"}};
    return module;
}

int BUO_DB() {
    return voucherLayout().create();
}

int BUO_IDX(const data::Progress& progress) {
    return voucherLayout().rebuild(progress);
}

int MBUO_DB() {
    return withdrawalLayout().create();
}

int MBUO_IDX(const data::Progress& progress) {
    return withdrawalLayout().rebuild(progress);
}

// Customer padded on the left to six characters, then protocol padded to the CODPROT width of 10.
// For example, 42 and "P1" give six characters, then "P1", then eight spaces.
QString voucherKey(int customer, const QString& protocol) {
    return rt::padLeft(QString::number(customer), 6) +
           rt::padRight(protocol, voucherModule().length("CODPROT"));
}

// Switches the area to the customer-and-protocol tag and leaves it selected afterwards. It seeks
// the six-character customer followed by the trimmed protocol, then steps forward while the
// customer stays the same.
bool seekVoucher(rt::WorkArea& vouchers, int customer, const QString& protocol) {
    vouchers.selectTag(kVoucherCustomerProtocolTag);
    const QString code = rt::padLeft(QString::number(customer), 6);
    const QString wanted = rt::alltrim(protocol);
    vouchers.seek(rt::Value(code + rt::alltrim(protocol)), true);
    // The walk stops at the first other customer, or at a protocol that does not begin with the
    // wanted one.
    for (; !vouchers.eof(); vouchers.skip()) {
        if (vouchers.get(QStringLiteral("CODCLI")).number().toInt() != customer) break;
        if (rt::alltrim(vouchers.get(QStringLiteral("CODPROT")).text()) == wanted) return true;
        // Keys that only begin with the protocol ("P1" before "P10") are stepped over.
        if (!rt::alltrim(vouchers.get(QStringLiteral("CODPROT")).text()).startsWith(wanted)) break;
    }
    // Not found: going to the bottom and skipping past it leaves the area at end of file, so
    // callers can test eof.
    vouchers.goBottom();
    vouchers.skip();
    return false;
}

// Reads all three slots of the current row. Codes and descriptions are right-trimmed, and the
// litres are taken as stored.
std::array<VoucherSlot, 3> voucherSlots(const rt::WorkArea& voucher) {
    std::array<VoucherSlot, 3> s;
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        VoucherSlot& v = s[static_cast<std::size_t>(i)];
        v.ACODART = rt::rtrim(voucher.get(QStringLiteral("CODART") + n).text());
        v.ADESART = rt::rtrim(voucher.get(QStringLiteral("DESART") + n).text());
        v.ACARLT = voucher.get(QStringLiteral("CARLT") + n).number();
        v.ASCALT = voucher.get(QStringLiteral("SCALT") + n).number();
        v.AESILT = voucher.get(QStringLiteral("ESILT") + n).number();
    }
    return s;
}

// Case-insensitive containment: "Gasolio agricolo" and "GASOLIO" both count.
bool isGasOil(const QString& description) {
    return description.toUpper().contains(QLatin1String("GASOLIO"));
}

bool isPetrol(const QString& description) {
    return description.toUpper().contains(QLatin1String("BENZINA"));
}

}  // namespace sales
