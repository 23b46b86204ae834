#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "data/Table.h"
#include "data/TableAccess.h"
#include "excise/tables/Registers.h"
#include "lists/Modules.h"
#include "lists/TableModule.h"
#include "runtime/Date.h"
#include "runtime/Decimal.h"

// The lines of the excise registers (table MOVIME): book stocks "G", loads "C" and unloads
// "S" of one register each, entered by hand or posted by the warehouse through the same
// saves, which keep the product totals of ENERGIA in line with the rows.
namespace excise {

inline const QString kMovementTable = QStringLiteral("MOVIME");

struct MovementBuffer;
// The table MOVIME, the movement buffer and tags 1 (date, kind, document) … 4 IDREG.
const lists::TableModule<MovementBuffer>& movementModule();
data::TableLayout movementLayout();
// The key function of tag 1: the kind unchanged, but "G" sorts last as "Z", so that within
// one day loads come first, then unloads, then book stocks.
QString ORDMOV(const QString& kind);
// Makes ORDMOV known to the table engine's key expressions (before MOVIME is opened).
void registerMovementKeys();

int MOV_DB();
int MOV_IDX(const data::Progress& progress = {});

// The movement record buffer: one member per MOVIME field ("A" + field), the descriptions
// shown beside the codes, the values of the stored row ("O" + field) and the layout flags.
struct MovementBuffer : RegisterFields {
    bool ATRACK = false;
    QString AIDREG = QString(10, ' ');
    int APROG = 0;
    rt::Date ADATAREG;
    QString AMOV = QString(1, ' ');
    int ACODCAU = 0;
    QString ACODENE2 = QString(18, ' ');
    QString AUM = QString(2, ' ');
    rt::Decimal AQTKG, AQTLT, ADENSITA, AQTLA, ADENSLA, ATEMPLA;
    rt::Decimal AQTCONF, ANUCONF;
    QString ATIPRIC = QString(1, ' ');
    QString ACODNAZ = QString(10, ' ');
    QString ABIOCONT = QString(3, ' ');
    QString ACODTDC = QString(3, ' ');
    QString ANUMDOC = QString(21, ' ');
    rt::Date ADATDOC;
    QString ANUMDAA = QString(21, ' ');
    int ACODNOM = 0;
    QString ADESTINA = QString(30, ' ');
    rt::Decimal AIMPTRIB, AACCREGI;
    QString ANOTE = QString(50, ' ');

    QString ADESENE2 = QString(50, ' '), ADESCAU = QString(50, ' '), ADESRIC = QString(50, ' '),
            ADESNAZ = QString(50, ' '), ADESCNT = QString(50, ' '), ADESTDC = QString(50, ' '),
            ADESNOM = QString(50, ' ');

    // The stored row's values: loaded with the row, and taken again from the row as read
    // under its lock when a change or a delete is saved.
    QString OMOV, OCODENE, OCODENE2, OCODACC, OPROTO;
    int OPROG = 0;
    rt::Decimal OQTKG, OQTLT;

    bool LENE2 = true, LBIO = true, LTRIB = true, LREGI = true;
};

// ---- list and dispatch ---------------------------------------------------------------

// The movement list of one register (its "Registri" menu item).
void MOV_BRW(const QString& exciseCode, const QString& protocol, const QString& label,
             const QString& shortName);
// The list's record buttons: the entry of the movement's kind (the row's, or the kind asked
// for a new one). false when there is no current row to modify, delete or view.
bool MOV_GET(const lists::GetRequest& request);

// ---- save ----------------------------------------------------------------------------

// Saves the buffer through the save protocol (mode 1 new, 2 modify, 3 delete) and then
// moves the product totals: off the stored values, onto the new ones. The totals follow
// only a row that was written. silent: no confirmation message. false when nothing was
// written (a lock refused, a value too large for its field).
bool MOV_REG(lists::RecordMode mode, const lists::Context& context, bool silent,
             MovementBuffer& buffer);
class ProductTotals;
// The same save (CAR_REG, SCA_REG and GIA_REG are this save for their kind) posting the
// totals through the caller's ProductTotals: a run of saves opens ENERGIA once. Each posting
// still takes the product's row lock and reads the totals under it.
bool MOV_REG(lists::RecordMode mode, const lists::Context& context, bool silent,
             MovementBuffer& buffer, ProductTotals& totals);
// Every field of the buffer but TRACK into the current row.
void MOV_REPL(const QString& alias, const MovementBuffer& buffer);
void CAR_REPL(const QString& alias, const MovementBuffer& buffer);
void SCA_REPL(const QString& alias, const MovementBuffer& buffer);
void GIA_REPL(const QString& alias, const MovementBuffer& buffer);

// The saves of the three kinds, entry points of the dialogs and of the warehouse posting.
bool CAR_REG(lists::RecordMode mode, const lists::Context& context, bool silent,
             MovementBuffer& buffer);
bool SCA_REG(lists::RecordMode mode, const lists::Context& context, bool silent,
             MovementBuffer& buffer);
bool GIA_REG(lists::RecordMode mode, const lists::Context& context, bool silent,
             MovementBuffer& buffer);
// The context a save without a list needs: the open MOVIME work area, the kind's prefix
// ("CAR", "SCA", "GIA") and its title ("Carico Contabile" …). An unknown kind gives nullptr.
lists::Context movementSaveContext(const QString& kind, const QString& alias);
// The title of a kind: "Carico Contabile", "Scarico Contabile", "Giacenza Contabile Iniziale".
QString kindTitle(const QString& kind);

// Product totals: operation 1 adds a movement of that kind, 3 removes it. A book stock
// ("G"), added or removed, sets the opening totals from the product's latest book-stock row in
// tag-1 order (none: 0), so the opening stock is always the latest book stock whatever order
// they were saved or deleted in; the quantities given are not used for it. true when the
// product's row was found and written; the equivalent product is not used.
bool AGG_ENE(int operation, const QString& kind, const QString& product, const QString& equivalent,
             rt::Decimal kg, rt::Decimal litres);

// The product totals for one operation: ENERGIA is opened at the first posting and closed
// when the operation ends, however many postings it makes (a change takes the old movement
// off and puts the new one on; the register cascade moves several; a warehouse posting run
// keeps one for all its register lines). post() is AGG_ENE.
class ProductTotals {
  public:
    bool post(int operation, const QString& kind, const QString& product, rt::Decimal kg,
              rt::Decimal litres);
    // The same, telling a product that is not in ENERGIA (nothing to post) from one whose
    // totals could not be written (its lock refused, a total too large for its field, the
    // register lines unreadable): a save stops on the latter.
    enum class Outcome { Posted, NoProduct, Refused };
    Outcome apply(int operation, const QString& kind, const QString& product, rt::Decimal kg,
                  rt::Decimal litres);

  private:
    data::Table products_;
    data::Table lines_;  // MOVIME, read for the latest book stock
    bool tried_ = false;
};

// ---- validations of the entry fields ----------------------------------------------

// Completes the one missing value of kg, litres at 15 °C and density when both quantities
// may be edited: density = kg / litres (4 decimals), litres = kg / density and kg = litres
// × density (whole numbers). Always true.
bool CALC_KGLT(rt::Decimal& kg, rt::Decimal& litres, rt::Decimal& density, bool bothEditable);
// Whether the kg or litres field of a movement of this unit may be edited in this mode:
// kg when the unit is blank or "KG", litres (and the density) when blank or "LT".
bool kgEditable(const QString& unit, lists::RecordMode mode);
bool litresEditable(const QString& unit, lists::RecordMode mode);

// The line number of a row of the register: refused below 0 and when another row of the
// register holds it (a row whose number is not the edited row's own oldNumber).
bool PROG_CHK(int number, const QString& exciseCode, const QString& protocol, int oldNumber);

// ---- balance previews ------------------------------------------------------------------

void MOV_RGS(const QString& exciseCode, const QString& protocol);
void MOV_GIA(const QString& exciseCode, const QString& protocol);

// The product totals of ENERGIA for these products recomputed from the register lines: the
// opening from each product's latest book stock in the register's order, loads and unloads
// summed, the stocks from those. Each product row under its lock (a refused one is left).
void recountProducts(const QStringList& products);
// VER_ENE: the totals of every product row from the register lines (a product without lines
// gets zeros), with every document save held off for the run. false when it could not run or a
// product row stayed locked; the progress then hears of "Prodotti Energetici".
bool VER_ENE(const data::Progress& progress = {});
// Makes ENERGIA a counter table of the document saves and registers VER_ENE for the drivers.
void registerProductCounters();

void registerMovements();

}  // namespace excise
