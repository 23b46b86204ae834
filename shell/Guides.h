#pragma once
#include <QString>
#include <utility>
#include <vector>

namespace shell {

// The guide documents found in the guide folder: {menu label, file name}; an empty file name
// stands for a separator. Rebuilt by every build of the main menu.
inline std::vector<std::pair<QString, QString>> PDF_X;

// The guide folder: PRG_DIR + "guide/".
QString guideFolder();
// A guide's file in the guide folder.
QString guidePath(const QString& file);
// Rebuilds PDF_X from the guide folder, in the fixed order of the known guides.
void loadGuides();
// Opens guide n (1-based) of PDF_X with the desktop's program for its type; a missing file
// gives the alert "La guida <path> non è stata trovata !".
void MOSTRA_PDF(int n);

// The help file "GUIDA.CHM" of the program folder, empty when it is missing.
QString helpFile();
// Opens the help file with the desktop's program.
void showHelp();

}  // namespace shell
