#pragma once
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "runtime/Decimal.h"
#include "warehouse/EnergyQuantity.h"

namespace config {
class Settings;
}

// What the sales documents compute from their rows: the line amount, the kilograms and litres
// of oil sold by the piece, the used-oil levy row, the VAT buckets and the totals. Invoices,
// DAS transfers, warehouse issues and voucher withdrawals share these rows and rules; every
// amount is an exact decimal rounded half away from zero.
namespace sales {

// One document row, an element of MOV_X; the members are named as the line editor's variables
// without their leading A.
struct DocumentRow {
    QString CODART;       // item code; blank on a free-text row
    QString DESART;       // description
    int CODIVA = 0;       // VAT code; 0 none
    rt::Decimal QT;       // quantity in the unit UM
    rt::Decimal PU;       // unit price
    rt::Decimal IMPORTO;  // amount (FAT_IMP)
    QString UM;           // "LT", "KG", "PZ" ...
    rt::Decimal QTKG;     // kilograms
    rt::Decimal QTLT15;   // litres at 15 °C
    rt::Decimal DENS15;   // density at 15 °C
    rt::Decimal DENSAM;   // ambient density

    friend bool operator==(const DocumentRow&, const DocumentRow&) = default;
};
using MOV_X = std::vector<DocumentRow>;

// The totals of the open document as its record buffer holds them: four VAT buckets of code,
// rate, taxable and VAT, the totals, the withholding, the kilograms and the packages.
struct DocumentTotals {
    rt::Decimal ATOTIMP, ATOTIVA, ATOTFAT;
    rt::Decimal ATOTRIT;  // withholding amount
    rt::Decimal ARITENU;  // withholding rate, per cent
    rt::Decimal ARITIMP;  // share of the taxable total subject to withholding, per cent
    int AICOD1 = 0, AICOD2 = 0, AICOD3 = 0, AICOD4 = 0;
    rt::Decimal AIALI1, AIALI2, AIALI3, AIALI4;
    rt::Decimal AIIMP1, AIIMP2, AIIMP3, AIIMP4;
    rt::Decimal AIIVA1, AIIVA2, AIIVA3, AIIVA4;
    rt::Decimal ATOTKG;   // kilograms of the rows, the levy left out
    rt::Decimal ATOTCOL;  // packages
};

// The rate in per cent of a VAT code as the VAT list gives it; 0 for a code not in the list.
using VatRate = std::function<rt::Decimal(int code)>;

// What the rows need of an item of ARTICOLI.
struct LineItem {
    QString CODART, DESART;
    QString TIPART;  // "O" lubricating oil, sold by the piece
    QString UM;
    rt::Decimal PRVEN;  // sale price; of the item "COU", the levy per kilogram
    rt::Decimal KGCF;   // kilograms per piece
    rt::Decimal LTCF;   // litres at 15 °C per piece
};
// The item whose code equals the given one, both trimmed; nullopt when there is none.
using ItemLookup = std::function<std::optional<LineItem>(const QString& code)>;

// The used-oil levy item.
inline const QString kLevyItem = QStringLiteral("COU");

// The line amount: quantity times price, or with C_PULT on and the unit "PZ" litres at 15 °C
// times price; rounded to 2 decimals.
rt::Decimal FAT_IMP(const QString& unit, rt::Decimal quantity, rt::Decimal price,
                    rt::Decimal litres15, const config::Settings& settings);

// The quantity cell's check: false for a quantity of 0. A lubricating oil (type "O") whose
// kilograms and litres at 15 °C are both still 0 gets them from its pieces: KGCF and LTCF
// times the quantity, 3 decimals.
bool FAT_QTA(const QString& itemCode, warehouse::EnergyQuantity& line, const ItemLookup& items);

// What FAT_COU did.
struct Levy {
    bool applies = false;            // the line is an oil and the levy item exists
    std::optional<std::size_t> row;  // where the levy row went; none when its amount is 0
};

// The used-oil levy row below the oil line rows[row]: "COU" with the levy item's description,
// unit and price, the oil line's kilograms as quantity and kilograms, the oil line's VAT code,
// amount kilograms times price (2 decimals). A levy of 0 places nothing. The row goes right
// below the oil line: a levy row already there is replaced, a free row there is taken,
// otherwise a row is inserted, so that editing the line again never doubles the levy and no
// row of the user's is overwritten. When the oil line was the last row a blank row follows
// the levy, so a free row is always left for the next line.
Levy FAT_COU(const QString& itemCode, rt::Decimal kilograms, MOV_X& rows, std::size_t row,
             int vatCode, const ItemLookup& items);

// The unit price of an oil line that makes the gross amount the customer wants to pay: the
// amount without VAT, less the levy on its kilograms, divided by its litres at 15 °C (4
// decimals; 0 without litres). nullopt when the line's item is not a lubricating oil.
std::optional<rt::Decimal> oilPriceForAmount(rt::Decimal gross, const QString& itemCode,
                                             int vatCode, rt::Decimal quantity,
                                             const ItemLookup& items, const VatRate& rates);

// The VAT buckets and the totals of the rows. Rows of VAT code 0 add to nothing; the first
// four distinct codes take the buckets in order of their first row. With C_IVACON on the
// amounts include VAT: each bucket's taxable is its sum less the VAT in it. The withholding
// and the document total follow. Always true.
bool CALC_IVA(const MOV_X& rows, DocumentTotals& totals, const VatRate& rates,
              const config::Settings& settings);

// CALC_IVA when there are rows, then the kilograms of the rows (the levy rows left out) and
// the packages: the quantity of a coded "PZ" row, 1 for any other coded row. Always true.
bool FAT_TOT(const MOV_X& rows, DocumentTotals& totals, const VatRate& rates,
             const config::Settings& settings);

// Empty when rows[row] may take the VAT code; otherwise the message that refuses it: a code
// that would be a fifth distinct one in the document has no bucket, so its amounts would be in
// no total.
QString vatCodeRefusal(const MOV_X& rows, std::size_t row, int code);

}  // namespace sales
