#pragma once
#include <QString>
#include <vector>

// The archive folders of closed years: "Seleziona Gestione" switches the whole program to one
// of them, or back to the running year in the program folder.
namespace shell {

// One entry of the selection list: its label, its number (9999 the running year, else the
// year the folder's name reads as) and the folder's own name (empty for the running year).
struct ArchiveEntry {
    QString label;
    int number = 0;
    QString folder;
};

inline constexpr int kRunningYear = 9999;

// "GESTIONE IN CORSO" and every folder of PRG_DIR whose name reads as a number above 1900
// ("2024", "2024 vecchio"), the running year first, then the years from the latest.
std::vector<ArchiveEntry> archiveList();

// The dialog "Seleziona Gestione".
void SEL_GES();
// Switches the program to the entry: tables, settings, register list, menu, VAT list and
// status bar come from its folder from now on. false (the user told, nothing changed) when the
// folder cannot be entered.
bool SEL2_GES(const std::vector<ArchiveEntry>& list, int row);

void registerArchiveSelection();

}  // namespace shell
