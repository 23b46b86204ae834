#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "excise/tables/Registers.h"
#include "runtime/Decimal.h"

// The stock of every excise register on one screen: for each register of the register list
// the last book stock in the movements' stored order, plus every load and less every unload
// whatever their dates, in kg, litres at 15 °C and ambient litres; with its print.
namespace excise {

// One unit's figures of a register.
struct StockFigures {
    rt::Decimal opening, loads, unloads, stock;
};

// One register of the situation, in the order of the register list.
struct StockEntry {
    QString CODACC, TIPREG, ANNO, PROTO, DESACC, DESENE, UM;
    StockFigures kg, litres, ambient;  // QTKG, QTLT, QTLA
};

// A working entry with all figures 0 for every register.
std::vector<StockEntry> stockEntries(const std::vector<RegisterEntry>& registers);
// Adds one movement to the entry of its register (trimmed code and protocol); a row of no
// listed register changes nothing. A book stock sets the opening, a load adds to the loads,
// an unload to the unloads; the stock is then opening + loads - unloads.
void addStockMovement(std::vector<StockEntry>& entries, const QString& code,
                      const QString& protocol, const QString& kind, rt::Decimal kg,
                      rt::Decimal litres, rt::Decimal ambient);
// The situation of ACC_X from every row of MOVIME in tag 1 order.
std::vector<StockEntry> stockSituation();

// "Situazione Giacenze Registri Accise al " and today's date.
QString situationTitle();
// The rows the screen and the print show: code, protocol, register description, stock kg,
// stock litres at 15 °C, stock ambient litres (quantities in the quantity picture).
std::vector<QStringList> situationRows(const std::vector<StockEntry>& entries);

// The screen; false after the alert when there is no register.
bool SITUAZ();
// The rows as a list report in the preview.
void SIT_REPORT(const std::vector<QStringList>& rows, const QString& title);

}  // namespace excise
