#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "data/TableLayout.h"
#include "excise/tables/Registers.h"
#include "lists/Brw.h"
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

// ---- stock values ---------------------------------------------------------------------

// The stock values of the current row of an open ARTICOLI (or T_ARTICO) area, the unit
// compared in capitals: the quantity INIQT + CARQT - SCAQT; kilograms (KG items the quantity,
// PZ items the quantity × KGCF to 3 decimals); litres (LT items the quantity, PZ items the
// quantity × LTCF to 3 decimals); the value at cost on litres, to 2 decimals (LT items the
// quantity × PRCOS, PZ items their litres × PRCOS). Any other unit has no kilograms, litres or
// value: 0.
rt::Decimal ESI_QT(const rt::WorkArea& row);
rt::Decimal ESI_KG(const rt::WorkArea& row);
rt::Decimal ESI_LT(const rt::WorkArea& row);
rt::Decimal ESI_IMP(const rt::WorkArea& row);
// The same over the area of an alias; 0 when it is not open or at its end.
rt::Decimal ESI_QT(const QString& alias);
rt::Decimal ESI_KG(const QString& alias);
rt::Decimal ESI_LT(const QString& alias);
rt::Decimal ESI_IMP(const QString& alias);

// ---- item types -----------------------------------------------------------------------

struct ItemTypes {
    std::vector<std::pair<QString, QString>> pairs;  // code, label
    QStringList labels;
};
// The type table: "A" "Carb. Agricolo", "C" "Carb. Autotrazione", "O" "Oli Lubrificanti",
// "Z" "Altro", and their labels in that order.
const ItemTypes& ART_TIPO();
// The label of a type; the type code itself when it is not in the table.
QString ART_CATE(const QString& type);

// The note of the item with this code, trimmed; "" when the item is missing or has none.
QString SRC_NOTEART(const QString& code);

// ---- list, dialog, save ---------------------------------------------------------------

// The list window "ARCHIVIO PRODOTTI" in description order.
void ART_BRW();
// The list's search: the text asked, sought in capitals on the item codes.
void ART_SRC(const lists::BrwContext& context, std::optional<QChar> key);
// The record dialog (modes 1 to 4) over the context's work area; it saves through BRW_REG.
bool ART_GET(const lists::GetRequest& request);
// The buffer into the current row of alias; writeItem is the same for a row at hand. A blank
// excise code first blanks the rest of the register link (protocol, year, register type,
// product, nomenclature code, document types and causals). Counters and costs are never
// written.
void ART_REPL(const QString& alias, const ItemBuffer& buffer);
void writeItem(rt::WorkArea& row, const ItemBuffer& buffer, bool appended = true);

// The list print of the window's rows in its current order, with the stock total.
void ART_STA(const lists::BrwContext& context, bool preview);
// The price list "LISTINO PREZZI ARTICOLI" of every item in description order, in the
// preview.
void ART_LIST();

// ---- pick list ------------------------------------------------------------------------

// What the item pick list gives a document.
struct ItemPick {
    QString ACODART, ADESART, AUM;
    int ACODIVA = 0;
    rt::Decimal APRCOS, APRVEN;
    QString ADASENE;  // the nomenclature code CODNC
    rt::Decimal ALTCF, AKGCF;
};
// The item picker of a code field. optional with an empty code accepts at once. An item whose
// code equals the trimmed text is taken at once; otherwise the pick list "Archivio Prodotti -
// F1=Ins - F2=Mod - F3=Can" opens on the first description not lower than the text in
// capitals. On a pick, code and description (each when given) and pick receive the item.
// false when nothing was picked.
bool ART_SEL(QString* code, QString* description, bool optional = false, ItemPick* pick = nullptr);

// Registers the table, the list window ART_BRW, the dialog under "ART_", the print and search
// of the list, and ART_SEL, SRC_NOTEART, ART_CATE and the stock values by name.
void registerItems();

}  // namespace parties
