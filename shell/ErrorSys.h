#pragma once
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

#include "runtime/Failure.h"

namespace shell {

// What the user chose in the error dialog.
enum class ErrorChoice { Terminate, Retry, Continue };

// What the error dialog shows.
struct ErrorDialogData {
    QString errorLine;  // "ERRORE: " + the error text, trimmed
    QStringList stack;  // the "Called from" lines, trimmed
    bool canRetry = false;
    bool canDefault = false;
    QString logPath;       // absolute path of the report just written; empty when it could not be
    QString logUnwritten;  // then why not, naming the file
};

// The dialog itself, installed by the user interface; closing it counts as Terminate.
// Without one every reported error ends the program.
using ErrorView = std::function<ErrorChoice(const ErrorDialogData&)>;
void setErrorView(ErrorView view);

// The start chain has run and the frame's message loop serves the user: until then any
// reported error ends the program whatever the user chooses.
void setStartupFinished(bool finished);
bool startupFinished();

// Releases the program's resources before it ends; ERRORSYS sets it to close every table
// unless one was set before.
void setReleaseHook(std::function<void()> hook);
// Ends the program with the given exit code; tests replace it. The default never returns.
void setTerminateHook(std::function<void(int)> hook);

// Installs ERRORDIALOG as the handler of every unexpected failure, before the program's own
// code starts; the refused opens it settles raise the tables' network error condition.
void ERRORSYS();

// The handler: settles division by zero and the refused opens and append locks silently,
// otherwise writes "errore.log" in the current folder, shows the dialog and returns the
// user's choice to the failed operation (Retry, or Default to give up) or ends the program.
rt::FailureChoice ERRORDIALOG(const rt::ErrorInfo& error);

// Reports an exception that escaped an event handler: the event's work is lost, so retrying
// is not offered; an rt::Failure keeps its other permissions, anything else may only end the
// program.
void reportEscaped(std::exception_ptr escaped);

// The name of the report file.
inline const char* const kErrorLogName = "errore.log";

}  // namespace shell
