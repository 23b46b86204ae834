#pragma once
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/Date.h"

namespace rt {
class Form;
}

// The run that writes the register telematic file of one register and one period: the choice
// dialog, the renumbering of the register's lines, the walk over its movements of the period,
// the file written under a temporary name and checked there, and, once the file is accepted,
// the final name, the movements marked sent and the hand-over to the signing program. A run
// that finds no movement, is declined or fails leaves an earlier file of that name, the sent
// flags and the transmission number as they were.
namespace excise {

struct RegisterEntry;

// The run's state, chosen in the dialog.
struct TrackRun {
    QString ACODACC;  // the register: excise code and protocol as stored
    QString ACODPRT;
    QString ACODTRK;  // its record layout
    QString ADESACC;  // its label
    QString AREGUM;   // its unit
    rt::Date ADINI, ADFIN;
    int T_PROG = 1;    // the transmission number of this file
    int proposed = 1;  // the number the dialog showed when it opened
    QString ARENOTE;   // field 37 of every "B" record: blank
    QString folder;    // the output folder, with its trailing separator
    rt::Date today;    // the date in the file name
};

// The dialog's opening values: the first register of the list, the whole previous month, the
// transmission number of the settings file and the TRACK folder.
TrackRun trackRunDefaults(rt::Date today);
// Copies a register of the list into the run.
void takeRegister(TrackRun& run, const RegisterEntry& entry);

// The choice dialog over run; "&CONFERMA" closes it with 1, after checking the dates and the
// number.
std::unique_ptr<rt::Form> trackDialog(TrackRun& run);

// The menu item "Tracciato Telematico IDOC": rights and registers checked, child windows
// closed, the dialog, then TRK_GEN. false when nothing was written.
bool TRK_ACC();

// The run once confirmed: true when the file was written, accepted and handed over.
bool TRK_GEN(TrackRun& run);

// Numbers every row of the register 1, 2, ... in tag 1 order (a row that stays locked by another
// workstation keeps its number but is counted) and stores the count in the register's row of
// ACCISE. The count; -1 when MOVIME could not be opened.
long renumberRegister(const QString& code, const QString& protocol);

// The mandatory-field check of a file just written (path), its report titled with the register,
// the file's name as the user will find it (shownPath) and the period. true when nothing is
// missing; otherwise the report "errori IDOC" is shown in the preview and the result is false.
struct TrackCheckTitles {
    QString code, protocol;
    QString shownPath;
    rt::Date from, to;
};
bool TRK_VERTRK(const QString& path, const TrackCheckTitles& titles);

class PendingTrackFile;
struct Transmission;
// The end of a telematic file written and finished under its temporary name: the check above,
// then, when it found data missing, `missing` + "PROSEGUIRE UGUALMENTE NELLA GENERAZIONE DEL
// TRACCIATO ?" (No preselected), then the rename over the final name. A No or a failed rename
// gives the transmission number back and leaves an earlier file of the name as it was. true
// when the file took its final name.
bool acceptTrackFile(PendingTrackFile& file, const TrackCheckTitles& titles, const QString& missing,
                     const QString& title, const Transmission& number);

// Registers the telematic functions the menu calls by name: TRK_ACC, OPEN_FIRMA, DBSTO_TRACK,
// OPEN_EDI and OPEN_EMCS; the consignees (DNS) and the reports of receipt (RAP) with TRK_818.
void registerTelematic();

}  // namespace excise
