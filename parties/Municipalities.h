#pragma once
#include <QString>

#include "lists/Specs.h"
#include "lists/TableModule.h"

// The Italian municipalities: name, province, postcode and the statistical codes. The table
// is kept through the town pick list (insert and edit from its keys); every address entry of
// the program fills town, province and postcode from it in one go.
namespace parties {

inline const QString kMunicipalityTable = QStringLiteral("COMUNI");

// The record buffer of the municipality dialog.
struct MunicipalityBuffer {
    QString ACODICE, ACOMUNE, APROV, ACAP, APROVINCIA, AREGIONE, ACODCOM, ACODPRV, ACODREG;
};

// The table COMUNI: nine character fields, tag n on field n.
const lists::TableModule<MunicipalityBuffer>& municipalityModule();
inline data::TableLayout municipalityLayout() {
    return municipalityModule().layout();
}

int XCOMU_DB();
int XCOMU_IDX(const data::Progress& progress = {});
// The record dialog of a municipality, opened from the town pick list.
bool XCOMU_GET(const lists::GetRequest& request);
void XCOMU_REPL(const QString& alias, const MunicipalityBuffer& buffer);

// The columns of the town pick list.
lists::Columns municipalityColumns();

// The municipality picker behind a town field: an exact name is taken at once, otherwise
// the pick list opens near the typed text. When a municipality is found or picked the town
// gets its name, the province and the postcode (each when given) its abbreviation and
// postcode, each padded to the width it had (never cut), and the
// result is true; otherwise nothing changes and the result is false.
bool COMUNE(QString& town, QString* province = nullptr, QString* postcode = nullptr);

void registerMunicipalities();

}  // namespace parties
