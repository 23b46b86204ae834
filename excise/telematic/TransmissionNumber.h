#pragma once
#include <QString>
#include <optional>

// The transmission number C_PROG, 1 to 99, shared by the register, correction and IE818 files
// of every workstation on the data folder: it names the file of the day, so two workstations
// must never take the same one. A number is taken and the next one saved in one step under a
// lock of the settings file's folder that every workstation takes for it; the settings file is
// read afresh under that lock and only C_PROG is changed, so what another workstation saved
// meanwhile stays. A run that writes no file gives its number back.
namespace excise {

// The lock file beside the settings file.
inline const QString kTransmissionLockFile = QStringLiteral("CONFIG.LCK");

// The number a dialog proposes: C_PROG of the settings file, 1 without one (or outside 1 to 99).
int proposedTransmission();

struct Transmission {
    int number = 1;      // the number of this file
    bool saved = false;  // C_PROG was advanced past it in the settings file
    int before = 0;      // C_PROG as it was read under the lock
};

// Takes the number of a new file. chosen is the number the dialog holds, proposed what it showed
// when it opened: when the user left it as shown, the number is the settings file's C_PROG read
// now (another workstation may have used the shown one meanwhile); otherwise the user's. Then
// C_PROG := TRK_INCPRG(number) is saved. Without a settings file the chosen number is used and
// nothing is saved. nullopt, after telling the user, when the lock could not be had (the user
// cancelled its retry) or the settings file could not be saved.
std::optional<Transmission> takeTransmission(int proposed, int chosen);

// A run that took a number and wrote no file: C_PROG goes back to its value before, unless
// another workstation took a number since (the settings file no longer holds the one this run
// saved). Never tells the user anything: a number not given back only leaves a gap.
void giveBackTransmission(const Transmission& taken);

}  // namespace excise
