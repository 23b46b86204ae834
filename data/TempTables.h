#pragma once

#include <QString>

namespace data {

// The temporary copy of ARTICOLI.
inline const QString kTempItemTable = QStringLiteral("T_ARTICO");

// Rebuilds the temporary item table T_ARTICO from ARTICOLI for the inventory at a date: the
// same fields, every visible item with its memo texts, tags CODART1 (CODART) and DESART2
// (DESART). Closes only T_ARTICO. Leaves everything as it was when ARTICOLI or T_ARTICO
// cannot be opened, and then returns false: the caller must not read an old copy as the new.
bool GEN_TEMP();

}  // namespace data
