#pragma once
#include <QString>

#include "data/TableLayout.h"
#include "lists/TableModule.h"
#include "runtime/Decimal.h"

// The opening stock of the year (table RIMANENZ): one row per item and opening figure. Its
// rows feed the item counters and, for items linked to an excise register, the register's
// book-stock line.
namespace warehouse {

inline const QString kOpeningStockTable = QStringLiteral("RIMANENZ");

// The record buffer of an opening-stock row.
struct OpeningStockBuffer {
    int AIDREG = 0;
    rt::Decimal ADENSITA, ADENSLA, ADASKG, ADASLT;
    QString ACODART = QString(15, ' ');
    QString ADESART = QString(50, ' ');
    QString AUM = QString(2, ' ');
    rt::Decimal AQT, APU, AIMP;
};

// The table RIMANENZ with its eleven fields in file order and tags 1 CODART, 2 DESART,
// 3 IDREG and 4 CODART descending.
const lists::TableModule<OpeningStockBuffer>& openingStockModule();
inline data::TableLayout openingStockLayout() {
    return openingStockModule().layout();
}

// Creates RIMANENZ when missing: 1 for the table created plus 1 for a missing index file.
int RIM_DB();
// Rebuilds RIMANENZ.CDX with tags RIMUNO1, RIMDUE2, IDREGR3 and ARTULD4; the row count after
// the purge.
int RIM_IDX(const data::Progress& progress = {});

// Registers the table's creator and index builder.
void registerOpeningStockTable();

}  // namespace warehouse
