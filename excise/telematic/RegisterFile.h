#pragma once
#include <QString>
#include <string>

#include "runtime/Date.h"
#include "runtime/Decimal.h"

namespace config {
class Settings;
}

// The records of the register file sent to the customs agency: a header line, one "A" record
// and one "B" record per movement, each ending in CR LF, as the bytes written to the file (code
// page 850, no conversion of the texts stored in the tables). Only what turns rows and settings
// into bytes lives here; reading the rows, writing the file and marking the rows sent belong to
// the run.
namespace excise {

// One row of MOVIME as the register file reads it; the members are named as the table's fields.
struct MovementRow {
    bool TRACK = false;
    QString IDREG;
    int PROG = 0;
    QString TIPREG, CODACC, PROTO, ANNO;
    rt::Date DATAREG;
    QString MOV;  // "C" load, "S" unload, "G" book stock
    int CODCAU = 0;
    QString CODENE, CODENE2, UM;
    rt::Decimal QTKG, QTLT, DENSITA, QTLA, DENSLA, TEMPLA;
    QString STOCK;
    rt::Decimal QTCONF, NUCONF;
    QString TIPRIC, CODNAZ, BIOCONT;
    int CODPOS = 0;
    QString CODTDC, NUMDOC;
    rt::Date DATDOC;
    QString NUMDAA;
    int CODNOM = 0;
    QString DESTINA;
    rt::Decimal IMPTRIB, ACCREGI;
    QString NOTE;
};

// What every record of one file shares: the register of the run and the note.
struct RegisterFileRun {
    QString ACODACC;  // excise code of the register, as stored
    QString ACODTRK;  // its record layout: "OLIMOP", "OLIMDA", "OLIMDC" or "OLLUDA"
    QString AREGUM;   // its unit; exactly "KG" makes it a kilogram register
    QString ARENOTE;  // field 37 of every "B" record: blank but in a correction file
};

// The header counts the records of the file (the movements, the header and the "A" record) in
// five positions, so one file carries at most 99,997 movements.
inline constexpr qsizetype kMaxFileMovements = 99997;

// Empty when a file of that many movements can be written; otherwise the message that refuses
// the period. A count the header cannot hold is never written as asterisks: the agency would
// refuse the file, or read a wrong count.
QString fileSizeRefusal(qsizetype movements);

// The office code C_CODUFF; 8 blanks when the settings hold none.
QString TRK_UFF(const config::Settings& settings);

// The file name: the user code C_CODUTE in 4 positions with every blank written as "0", the
// month and day of the date, ".C" and the transmission number in 2 digits (1 to 99, as the
// dialog lets it be entered): "AB120315.C07".
QString TRK_FILE(const config::Settings& settings, rt::Date today, int transmission);

// The header line, 75 characters and CR LF, for a file of that many movements; fileName may
// carry its folder, which is left out. vatNumberOnly writes C_PIVA as the sender's identifier
// whatever the fiscal code (the IE818 file). Throws rt::Failure with the message of
// fileSizeRefusal when the count does not fit: check it before the file is created.
std::string TRK_TESTA(const QString& fileName, qsizetype movements,
                      const config::Settings& settings, bool vatNumberOnly = false);

// The "A" record of a file of that many movements in the run's layout.
std::string recordA(const RegisterFileRun& run, qsizetype movements,
                    const config::Settings& settings);

// The "B" record of one movement in each of the four layouts; they differ in the code of
// field 1 and in the fields they leave empty. The row's own code, protocol and year are
// written; the unit, the note and the office come from the run and the settings.
std::string TRK_OLIMOP(const MovementRow& row, const RegisterFileRun& run,
                       const config::Settings& settings);
std::string TRK_OLIMDA(const MovementRow& row, const RegisterFileRun& run,
                       const config::Settings& settings);
std::string TRK_OLIMDC(const MovementRow& row, const RegisterFileRun& run,
                       const config::Settings& settings);
std::string TRK_OLLUDA(const MovementRow& row, const RegisterFileRun& run,
                       const config::Settings& settings);

using RecordWriter = std::string (*)(const MovementRow&, const RegisterFileRun&,
                                     const config::Settings&);
// The "B" record writer of a layout (compared without trailing blanks); nullptr for any other
// layout, whose register gets no file.
RecordWriter recordWriter(const QString& layout);

// The transmission number that follows the one just used: 1 after 99 (and after a number that
// was never valid), so the register, correction and IE818 files share one run of 1 to 99.
int TRK_INCPRG(int used);

}  // namespace excise
