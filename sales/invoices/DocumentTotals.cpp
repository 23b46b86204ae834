/*
 * Works out a document's row amounts, oil kilograms and litres, the used-oil levy row, the four
 * VAT buckets and the totals over a MOV_X of DocumentRow values. Item data comes through an
 * ItemLookup and VAT rates through a VatRate; either may be empty. The oil test (type "O") decides
 * the levy, the kilogram and litre fill and the price worked back from a gross amount. CALC_IVA
 * writes the buckets of DocumentTotals through reference views, FAT_TOT runs it before counting
 * kilograms and packages, and vatCodeRefusal keeps out the fifth VAT code that CALC_IVA would
 * drop.
 */
#include "sales/invoices/DocumentTotals.h"

#include <algorithm>
#include <array>

#include "config/Settings.h"
#include "runtime/Quotient.h"
#include "runtime/Text.h"

namespace sales {

namespace {

const rt::Decimal kHundred = rt::Decimal::fromInt(100);

// Trimmed and upper-cased, so " pz" matches "PZ" and "cou" matches kLevyItem.
QString code(const QString& text) {
    return rt::alltrim(text).toUpper();
}

// Only an item that was found and whose type trims to an upper-case "O" is an oil.
bool isOil(const std::optional<LineItem>& item) {
    return item && rt::alltrim(item->TIPART) == QLatin1String("O");
}

// Without a lookup function or with a blank code the lookup is never called.
std::optional<LineItem> find(const ItemLookup& items, const QString& itemCode) {
    if (!items || rt::isBlank(itemCode)) return std::nullopt;
    return items(rt::alltrim(itemCode));
}

// A row the levy may take: nothing typed in it.
bool freeRow(const DocumentRow& r) {
    // A row that holds only a unit or a VAT code still counts as free.
    return rt::isBlank(r.CODART) && rt::isBlank(r.DESART) && r.QT.isZero() && r.IMPORTO.isZero();
}

// The four buckets of the record buffer, by number.
struct Bucket {
    // References into DocumentTotals: writing a bucket writes the record buffer's fields, so a
    // bucket must not outlive the totals it came from.
    int& code;
    rt::Decimal& rate;
    rt::Decimal& taxable;
    rt::Decimal& vat;
};

// Buckets 1 to 4 in this order are the order in which CALC_IVA hands them out.
std::array<Bucket, 4> buckets(DocumentTotals& t) {
    return {{{t.AICOD1, t.AIALI1, t.AIIMP1, t.AIIVA1},
             {t.AICOD2, t.AIALI2, t.AIIMP2, t.AIIVA2},
             {t.AICOD3, t.AIALI3, t.AIIMP3, t.AIIVA3},
             {t.AICOD4, t.AIALI4, t.AIIMP4, t.AIIVA4}}};
}

}  // namespace

rt::Decimal FAT_IMP(const QString& unit, rt::Decimal quantity, rt::Decimal price,
                    rt::Decimal litres15, const config::Settings& settings) {
    // Example: unit "pz", C_PULT on, 10 pieces, 9.5 litres at 15 °C, price 2: the amount is 19.00
    // instead of 20.00.
    const bool byLitre =
        code(unit) == QLatin1String("PZ") && settings.logical(QStringLiteral("C_PULT"));
    return ((byLitre ? litres15 : quantity) * price).round(2);
}

bool FAT_QTA(const QString& itemCode, warehouse::EnergyQuantity& line, const ItemLookup& items) {
    // A quantity of 0 is refused before anything else, and the line is left unchanged.
    if (line.AQT.isZero()) return false;
    // If either weight is already set, both are kept, so figures typed by hand are not
    // overwritten.
    if (!line.AQTKG.isZero() || !line.AQTLT15.isZero()) return true;
    const std::optional<LineItem> item = find(items, itemCode);
    if (isOil(item)) {
        // Example: KGCF 0.9 and LTCF 1 for 4 pieces give 3.600 kg and 4.000 litres.
        line.AQTKG = (item->KGCF * line.AQT).round(3);
        line.AQTLT15 = (item->LTCF * line.AQT).round(3);
    }
    return true;
}

Levy FAT_COU(const QString& itemCode, rt::Decimal kilograms, MOV_X& rows, std::size_t row,
             int vatCode, const ItemLookup& items) {
    Levy levy;
    // If the item is not an oil or the levy item is missing, applies stays false and no row is
    // placed.
    if (!isOil(find(items, itemCode))) return levy;
    const std::optional<LineItem> cou = find(items, kLevyItem);
    if (!cou) return levy;
    levy.applies = true;
    const rt::Decimal amount = (kilograms * cou->PRVEN).round(2);
    // Example: 3.6 kg at 0.25 gives 0.90. An amount of 0, or a row index past the end, leaves
    // applies true and row empty.
    if (amount.isZero() || row >= rows.size()) return levy;

    // The quantity and the kilograms both take the oil line's kilograms; the litres and densities
    // stay 0.
    const DocumentRow levyRow{kLevyItem,     cou->DESART,   vatCode,      kilograms,
                              cou->PRVEN,    amount,        cou->UM,      kilograms,
                              rt::Decimal(), rt::Decimal(), rt::Decimal()};
    const std::size_t below = row + 1;
    const bool last = below == rows.size();
    // A default DocumentRow follows the levy row here, not blankRow's space-padded one.
    if (last) {
        rows.push_back(levyRow);
        rows.push_back(DocumentRow{});
    } else if (code(rows[below].CODART) == kLevyItem || freeRow(rows[below])) {
        rows[below] = levyRow;
    } else {
        // Inserting shifts every later row down by one, so indices held past the oil line go
        // stale.
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(below), levyRow);
    }
    levy.row = below;
    return levy;
}

std::optional<rt::Decimal> oilPriceForAmount(rt::Decimal gross, const QString& itemCode,
                                             int vatCode, rt::Decimal quantity,
                                             const ItemLookup& items, const VatRate& rates) {
    const std::optional<LineItem> item = find(items, itemCode);
    if (!isOil(item)) return std::nullopt;
    // Without a rate function the rate is 0 and the gross amount is taken as net.
    const rt::Decimal rate = rates ? rates(vatCode) : rt::Decimal();
    // Example: a gross of 122.00 at 22 % gives a net of 100.00.
    rt::Decimal net = rt::divideRounded(gross * kHundred, kHundred + rate, 2);
    const std::optional<LineItem> cou = find(items, kLevyItem);
    // Continuing the example: 0.9 kg × 4 pieces × 0.25 = 0.90 of levy leaves 99.10, and with LTCF
    // 1 the price is 99.10 / 4 = 24.7750.
    if (cou) net -= (item->KGCF * quantity * cou->PRVEN).round(2);
    return rt::divideRounded(net, item->LTCF * quantity, 4);
}

bool CALC_IVA(const MOV_X& rows, DocumentTotals& totals, const VatRate& rates,
              const config::Settings& settings) {
    // Everything is cleared first, so buckets from an earlier run cannot survive.
    std::array<Bucket, 4> b = buckets(totals);
    for (Bucket& x : b) {
        x.code = 0;
        x.rate = x.taxable = x.vat = rt::Decimal();
    }
    totals.ATOTIMP = totals.ATOTIVA = totals.ATOTFAT = rt::Decimal();

    for (const DocumentRow& r : rows) {
        if (r.CODIVA == 0) continue;
        // Buckets fill in order, so a code seen before always sits in an earlier slot than the
        // first empty one.
        auto it = std::find_if(b.begin(), b.end(),
                               [&](const Bucket& x) { return x.code == r.CODIVA || x.code == 0; });
        if (it == b.end()) continue;  // a fifth code: refused at entry, left out here
        if (it->code == 0) {
            it->code = r.CODIVA;
            // The rate is read once, when a code opens its bucket.
            it->rate = rates ? rates(r.CODIVA) : rt::Decimal();
        }
        it->taxable += r.IMPORTO;
    }

    const bool vatIncluded = settings.logical(QStringLiteral("C_IVACON"));
    for (Bucket& x : b) {
        // Example: 122.00 at 22 % splits into 100.00 taxable and 22.00 VAT, so the two always add
        // up to the sum. Empty buckets add 0.
        if (vatIncluded) {
            const rt::Decimal sum = x.taxable;
            x.taxable = rt::divideRounded(sum * kHundred, kHundred + x.rate, 2);
            x.vat = sum - x.taxable;
        } else {
            // Example: 100.00 at 22 % gives 22.00.
            x.vat = rt::divideRounded(x.taxable * x.rate, kHundred, 2);
        }
        totals.ATOTIMP += x.taxable;
        totals.ATOTIVA += x.vat;
    }
    // Example: taxable 1000, ARITIMP 50 and ARITENU 20 give 1000 × 50 / 100 = 500, then 500 × 20 /
    // 100 = 100.00.
    totals.ATOTRIT = rt::divideRounded(
        totals.ARITENU * (totals.ATOTIMP * totals.ARITIMP / kHundred), kHundred, 2);
    // Continuing: 1000 + 220 − 100 = 1120.00.
    totals.ATOTFAT = totals.ATOTIMP + totals.ATOTIVA - totals.ATOTRIT;
    return true;
}

bool FAT_TOT(const MOV_X& rows, DocumentTotals& totals, const VatRate& rates,
             const config::Settings& settings) {
    // With no rows the VAT figures are not recomputed and keep their earlier values. Kilograms and
    // packages are always reset.
    if (!rows.empty()) CALC_IVA(rows, totals, rates, settings);
    totals.ATOTKG = totals.ATOTCOL = rt::Decimal();
    for (const DocumentRow& r : rows) {
        const QString item = code(r.CODART);
        if (item == kLevyItem) continue;
        totals.ATOTKG += r.QTKG;
        // An uncoded row still adds its kilograms but counts as no package.
        if (item.isEmpty()) continue;
        // Example: a coded row of 3 "PZ" and one coded "LT" row make 4 packages.
        totals.ATOTCOL += code(r.UM) == QLatin1String("PZ") ? r.QT : rt::Decimal::fromInt(1);
    }
    return true;
}

QString vatCodeRefusal(const MOV_X& rows, std::size_t row, int vatCode) {
    if (vatCode == 0) return QString();
    std::vector<int> others;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int c = rows[i].CODIVA;
        // The edited row's own code is left out, so a row that changes its code is judged only
        // against the others.
        if (i == row || c == 0) continue;
        if (c == vatCode) return QString();
        if (std::find(others.begin(), others.end(), c) == others.end()) others.push_back(c);
    }
    // The code is refused only when four other distinct codes are already present.
    if (others.size() < 4) return QString();
    return QStringLiteral(
               "Un documento può avere al massimo quattro codici IVA diversi: il codice "
               "%1 sarebbe il quinto e il suo importo non entrerebbe nei totali.\n"
               "Usare uno dei codici IVA già presenti nel documento.")
        .arg(vatCode);
}

}  // namespace sales
