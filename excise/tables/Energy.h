#pragma once
#include <QString>
#include <optional>

#include "data/TableAccess.h"
#include "lists/Modules.h"
#include "lists/Specs.h"
#include "runtime/Decimal.h"

// The energy products (customs table TA13): code, descriptions, unit, tax data and the
// running totals in kilograms and litres at 15 °C that every movement save keeps in line.
namespace excise {

inline const QString kEnergyTable = QStringLiteral("ENERGIA");

// Table layout and tags 1 CODENE … 7 PRODOTTO.
data::FieldList energyFields();

int ENE_DB();
int ENE_IDX(const data::Progress& progress = {});
void ENE_BRW();
bool ENE_GET(const lists::GetRequest& request);
bool ENE_REG(int mode, const lists::Context& context);
void ENE_REPL(const QString& alias);

// What the product pick list chose (the caller's ACODART, ADESART, AUM).
struct ProductChoice {
    QString code;
    QString description;
    QString unit;
};
std::optional<ProductChoice> ENE_SEL(const QString& field);

void registerEnergy();

}  // namespace excise
