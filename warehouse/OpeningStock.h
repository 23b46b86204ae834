#pragma once
#include <QString>

#include "data/TableLayout.h"
#include "lists/TableModule.h"
#include "runtime/Date.h"
#include "runtime/Decimal.h"

// The stock that enters the warehouse: the opening stock of the year (table RIMANENZ, one row
// per item and opening figure) and the loads (table CARICO, one row per line of a supplier's
// delivery document). Their rows feed the item counters and, for items linked to an excise
// register, the register's book-stock line (opening stock) or load line (loads).
namespace warehouse {

inline const QString kOpeningStockTable = QStringLiteral("RIMANENZ");
inline const QString kLoadTable = QStringLiteral("CARICO");

// The tags of RIMANENZ.CDX and CARICO.CDX by number.
inline constexpr int kOpeningItemTag = 1;            // RIMUNO1: CODART
inline constexpr int kOpeningIdregTag = 3;           // IDREGR3: IDREG
inline constexpr int kOpeningItemTagDescending = 4;  // ARTULD4: CODART, newest code first
inline constexpr int kLoadDateTag = 1;               // CARUNO1: DTOS(DATAREG)-CODART
inline constexpr int kLoadSupplierNameTag = 2;       // CARDUE2: DESFOR-DTOS(CARDEL)-CARNUM
inline constexpr int kLoadDocumentDateTag = 3;       // CARTRE3: DTOS(CARDEL)-CODART
inline constexpr int kLoadSupplierTag = 4;           // RICFOR4: CODFOR
inline constexpr int kLoadDocumentTag = 5;           // RICCAR5: Str(CODFOR,6)-DTOS(CARDEL)-CARNUM
inline constexpr int kLoadIdregTag = 6;              // IDREGC6: IDREG
inline constexpr int kLoadItemTagDescending = 7;     // CDARTD7: CODART descending

// The names of the load fields other subsystems read.
namespace loadf {
inline const QString IDREG = QStringLiteral("IDREG");
inline const QString DENSITA = QStringLiteral("DENSITA");
inline const QString DENSLA = QStringLiteral("DENSLA");
inline const QString DASKG = QStringLiteral("DASKG");
inline const QString DASLT = QStringLiteral("DASLT");
inline const QString DATAREG = QStringLiteral("DATAREG");
inline const QString CODART = QStringLiteral("CODART");
inline const QString DESART = QStringLiteral("DESART");
inline const QString CODIVA = QStringLiteral("CODIVA");
inline const QString UM = QStringLiteral("UM");
inline const QString QT = QStringLiteral("QT");
inline const QString PU = QStringLiteral("PU");
inline const QString SCO = QStringLiteral("SCO");
inline const QString IMP = QStringLiteral("IMP");
inline const QString CARNUM = QStringLiteral("CARNUM");
inline const QString CARDEL = QStringLiteral("CARDEL");
inline const QString FATNUM = QStringLiteral("FATNUM");
inline const QString FATDEL = QStringLiteral("FATDEL");
inline const QString CODFOR = QStringLiteral("CODFOR");
inline const QString DESFOR = QStringLiteral("DESFOR");
}  // namespace loadf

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

// The record buffer of a load row. ADATACAR is the row's DATAREG: the name the load context
// of the register mirror reads.
struct LoadBuffer {
    int AIDREG = 0;
    rt::Decimal ADENSITA, ADENSLA, ADASKG, ADASLT;
    rt::Date ADATACAR;
    QString ACODART = QString(15, ' ');
    QString ADESART = QString(50, ' ');
    int ACODIVA = 0;
    QString AUM = QString(2, ' ');
    rt::Decimal AQT, APU, ASCO, AIMP;
    QString ACARNUM = QString(15, ' ');
    rt::Date ACARDEL;
    QString AFATNUM = QString(15, ' ');
    rt::Date AFATDEL;
    int ACODFOR = 0;
    QString ADESFOR = QString(50, ' ');
};

// The table CARICO with its twenty fields in file order and its seven tags (see above).
const lists::TableModule<LoadBuffer>& loadModule();
inline data::TableLayout loadLayout() {
    return loadModule().layout();
}

// The net unit cost of a load row: price less its discount per cent, 4 decimals.
rt::Decimal netCost(const rt::Decimal& price, const rt::Decimal& discount);

// Creates RIMANENZ when missing: 1 for the table created plus 1 for a missing index file.
int RIM_DB();
// Rebuilds RIMANENZ.CDX with tags RIMUNO1, RIMDUE2, IDREGR3 and ARTULD4; the row count after
// the purge.
int RIM_IDX(const data::Progress& progress = {});

// Creates CARICO when missing, as RIM_DB.
int MCAR_DB();
// Rebuilds CARICO.CDX with tags CARUNO1 to CDARTD7; the row count after the purge.
int MCAR_IDX(const data::Progress& progress = {});

// Registers both tables' creators and index builders.
void registerOpeningStockTable();

}  // namespace warehouse
