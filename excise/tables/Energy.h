#pragma once
#include <QString>
#include <optional>

#include "lists/Specs.h"
#include "lists/TableModule.h"
#include "runtime/Decimal.h"

// The energy products (customs table TA13): code, descriptions, unit, tax data and the
// running totals in kilograms and litres at 15 °C that every movement save keeps in line.
namespace excise {

inline const QString kEnergyTable = QStringLiteral("ENERGIA");

// The record buffer of the product dialog. The totals are shown and never written back.
struct EnergyBuffer {
    QString ACODENE, ADESENE, APRODOTTO, AUM, ACAPERA, ACONREG, ATASSATO;
    rt::Decimal AKGINI, AKGCAR, AKGSCA, AKGESI, ALTINI, ALTCAR, ALTSCA, ALTESI;
};

// The table ENERGIA, its buffer and tags 1 CODENE … 7 PRODOTTO.
const lists::TableModule<EnergyBuffer>& energyModule();
inline data::TableLayout energyLayout() {
    return energyModule().layout();
}

int ENE_DB();
int ENE_IDX(const data::Progress& progress = {});
void ENE_BRW();
bool ENE_GET(const lists::GetRequest& request);
// The buffer into the current row of alias: everything but the totals and the nomenclature
// code, which movements and the item recomputation keep.
void ENE_REPL(const QString& alias, const EnergyBuffer& buffer);

// What the product pick list chose (the caller's ACODART, ADESART, AUM).
struct ProductChoice {
    QString code;
    QString description;
    QString unit;
};
std::optional<ProductChoice> ENE_SEL(const QString& field);

void registerEnergy();

}  // namespace excise
