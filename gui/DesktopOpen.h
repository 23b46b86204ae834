#pragma once
#include <QString>
#include <functional>

namespace gui {

// Opens a file the program wrote with the desktop's program for its type. Where the
// desktop keeps a list of those programs (xdg-mime), a file type with none counts as not
// opened, instead of handing the file to a launcher that fails where nobody sees it.
// false when no program could be started.
bool openWithDesktop(const QString& path);
// Tests replace the opener; nullptr restores the desktop's.
void setDesktopOpener(std::function<bool(const QString&)> opener);

// Opens a file the user asked for and tells where it lies: savedText ("Stampa salvata in")
// and the full path when it opened, and when no program could be started an alert saying
// so, with the full path, so the file can be found and opened by hand.
bool openAndTell(const QString& path, const QString& savedText);

}  // namespace gui
