#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// The hand-over of a finished telematic file to the customs agency's signing program, and the
// agency's web pages. The system sends nothing itself: the signing program, installed on the
// workstation at the path of the setting C_FIVER, takes the files to sign from "dafirmare" in
// its own folder and writes the signed ones into "firmati"; the user uploads the signed file
// on the agency's telematic service in the browser, signing in on the service's own page.
namespace excise {

// The signing folder's layout, below the folder of the signing program.
inline const QString kToSignFolder = QStringLiteral("dafirmare");
inline const QString kSignedFolder = QStringLiteral("firmati");
inline const QString kDoneFolder = QStringLiteral("fatto");

// Starts a program by its path with an argument list in a working folder, never through a
// shell, and returns at once without waiting for it; false when it could not be started.
using ProgramStarter = std::function<bool(const QString& program, const QStringList& arguments,
                                          const QString& workingFolder)>;
// Installs the starter OPEN_FIRMA uses; an empty function restores the real one.
void setProgramStarter(ProgramStarter starter);

// Hands the file at path to the signing program and starts it; with no path it only starts it.
// Earlier files in "dafirmare" and "firmati" are moved into their "fatto" folders first, so the
// new file is the only one to sign; the program's "ACTION.LOG" and "OUT.TXT" are deleted. A
// missing or non-executable program is told to the user, and then no folder is touched and
// nothing is started. Always true: the caller's file is written whatever the hand-over does.
bool OPEN_FIRMA(const QString& path = {});

// The upload page of the telematic service: 1 the test environment, 2 the real one, any other
// value the agency's public web site. No address carries a user name or a password.
QString ediAddress(int environment);
// The root page of the telematic site: 1 test, 2 real, any other value the public web site.
QString emcsAddress(int environment);

// Open those pages in the desktop's browser; the user is told when none could open them.
void OPEN_EDI(int environment);
void OPEN_EMCS(int environment);

}  // namespace excise
