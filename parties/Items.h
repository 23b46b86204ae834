#pragma once
#include <QString>

#include "data/TableLayout.h"
#include "excise/tables/Registers.h"
#include "lists/TableModule.h"
#include "runtime/Date.h"
#include "runtime/Decimal.h"

// The item file ARTICOLI: every product the depot buys and sells, with its unit, VAT code,
// prices, the stock counters kept by the stock postings, the package contents of goods
// counted in pieces and an optional link to one excise register.
namespace parties {

inline const QString kItemTable = QStringLiteral("ARTICOLI");

// The names of the fields other subsystems read and write. The table has two fields named
// UM (the 7th and the 24th, as stored files have them): every access by name reaches the
// 7th, the other is never addressed.
namespace itemf {
inline const QString CODNC = QStringLiteral("CODNC");
inline const QString TIPART = QStringLiteral("TIPART");
inline const QString CODART = QStringLiteral("CODART");
inline const QString DESART = QStringLiteral("DESART");
inline const QString LTCF = QStringLiteral("LTCF");
inline const QString KGCF = QStringLiteral("KGCF");
inline const QString UM = QStringLiteral("UM");
inline const QString CODIVA = QStringLiteral("CODIVA");
inline const QString INIQT = QStringLiteral("INIQT");
inline const QString CARQT = QStringLiteral("CARQT");
inline const QString SCAQT = QStringLiteral("SCAQT");
inline const QString PRVEN = QStringLiteral("PRVEN");
inline const QString PRCOS = QStringLiteral("PRCOS");
inline const QString MEDCOS = QStringLiteral("MEDCOS");
inline const QString IMPCOS = QStringLiteral("IMPCOS");
inline const QString ULTCAR = QStringLiteral("ULTCAR");
inline const QString ULTSCA = QStringLiteral("ULTSCA");
inline const QString NOTE = QStringLiteral("NOTE");
inline const QString CODACC = QStringLiteral("CODACC");
inline const QString PROTO = QStringLiteral("PROTO");
inline const QString TIPREG = QStringLiteral("TIPREG");
inline const QString ANNO = QStringLiteral("ANNO");
inline const QString CODENE = QStringLiteral("CODENE");
inline const QString CAUCAR = QStringLiteral("CAUCAR");
inline const QString TDCCAR = QStringLiteral("TDCCAR");
inline const QString CAUSCA = QStringLiteral("CAUSCA");
inline const QString TDCSCA = QStringLiteral("TDCSCA");
}  // namespace itemf

// The tags of ARTICOLI.CDX, named by word and number as existing index files have them.
inline const QString kItemCodeTag = QStringLiteral("CODART1");         // tag 1, CODART
inline const QString kItemDescriptionTag = QStringLiteral("DESART2");  // tag 2, DESART

// The record buffer of the item dialog. The register link (ACODACC, APROTO, ATIPREG, AANNO,
// ACODENE and their descriptions) is the part it shares with the register picker.
struct ItemBuffer : excise::RegisterFields {
    QString ACODNC, ATIPART, ACODART, ADESART, AUM;
    rt::Decimal ALTCF, AKGCF;
    int ACODIVA = 0;
    rt::Decimal AINIQT, ACARQT, ASCAQT, APRVEN, APRCOS, AMEDCOS, AIMPCOS;
    rt::Date AULTCAR, AULTSCA;
    QString ANOTE;
    int ACAUCAR = 0, ACAUSCA = 0;
    QString ATDCCAR, ATDCSCA;
};

// The table ARTICOLI with its 28 fields in file order and its two tags.
const lists::TableModule<ItemBuffer>& itemModule();
inline data::TableLayout itemLayout() {
    return itemModule().layout();
}

// Creates ARTICOLI when missing: 1 for the table created plus 1 for a missing index file.
int ART_DB();
// Rebuilds ARTICOLI.CDX with tags CODART1 and DESART2; the row count after the purge.
int ART_IDX(const data::Progress& progress = {});

// Registers the table's creator and index builder.
void registerItemTable();

}  // namespace parties
