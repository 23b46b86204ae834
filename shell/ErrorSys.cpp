#include "shell/ErrorSys.h"

#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "runtime/WorkArea.h"
#include "shell/ErrorMessage.h"
#include "shell/ErrorReport.h"
#include "shell/ErrorStack.h"
#include "shell/ErrorTables.h"

namespace shell {

namespace {

struct HandlerState {
    ErrorView view;
    std::function<void()> release;
    std::function<void(int)> terminate;
    bool startupFinished = false;
    bool inDialog = false;
};

HandlerState& state() {
    static HandlerState s;
    return s;
}

// Releases what the program holds and ends it with exit code 1.
void endProgram() {
    auto& s = state();
    if (s.release) {
        auto release = std::move(s.release);  // never twice, even if releasing fails
        try {
            release();
        } catch (...) {
        }
    }
    if (s.terminate) {
        s.terminate(1);
        return;
    }
    std::fflush(nullptr);
    std::_Exit(1);
}

bool isRefusedOpen(const rt::ErrorInfo& e) {
    return e.kind == rt::ErrorInfo::Kind::OpenError &&
           (e.osCode == rt::OS_SHARING_VIOLATION || e.osCode == rt::OS_ACCESS_DENIED);
}

ErrorDialogData dialogData(const rt::ErrorInfo& error, const std::vector<CallFrame>& calls) {
    ErrorDialogData d;
    d.errorLine = (QStringLiteral("ERRORE: ") + ERRORMESSAGE(error)).trimmed();
    for (const QString& line : calledFromLines(calls)) d.stack << line.trimmed();
    d.canRetry = error.canRetry;
    d.canDefault = error.canDefault;
    d.logPath = QDir::current().absoluteFilePath(QString::fromLatin1(kErrorLogName));
    return d;
}

// Builds and shows the dialog. An error while doing so ends the program at once: nothing is
// returned then.
std::optional<ErrorChoice> askUser(const ErrorDialogData& data) {
    auto& s = state();
    if (!s.view) return ErrorChoice::Terminate;
    s.inDialog = true;
    ErrorChoice choice = ErrorChoice::Terminate;
    try {
        choice = s.view(data);
    } catch (...) {
        s.inDialog = false;
        endProgram();
        return std::nullopt;
    }
    s.inDialog = false;
    return choice;
}

}  // namespace

void setErrorView(ErrorView view) {
    state().view = std::move(view);
}
void setStartupFinished(bool finished) {
    state().startupFinished = finished;
}
bool startupFinished() {
    return state().startupFinished;
}
void setReleaseHook(std::function<void()> hook) {
    state().release = std::move(hook);
}
void setTerminateHook(std::function<void(int)> hook) {
    state().terminate = std::move(hook);
}

void ERRORSYS() {
    rt::setFailureHandler(&ERRORDIALOG);
    rt::setNetworkErrorHook([] { rt::setNetErr(true); });
    if (!state().release) state().release = [] { rt::closeAllAreas(); };
    setWorkAreaLister(&openTableFacts);
}

rt::FailureChoice ERRORDIALOG(const rt::ErrorInfo& error) {
    using Kind = rt::ErrorInfo::Kind;
    if (error.kind == Kind::DivisionByZero) return rt::FailureChoice::Substitute;
    if ((isRefusedOpen(error) || error.kind == Kind::AppendLock) && error.canDefault) {
        rt::raiseNetworkError();
        return rt::FailureChoice::Default;
    }
    if (state().inDialog) {
        // The dialog itself failed: asking again would loop.
        endProgram();
        return rt::FailureChoice::Default;
    }
    const auto calls = describeCallStack(error.callStack);
    const QString text = errorReportText(error, calls, gatherReportFacts());
    writeErrorLog(text,
                  QString::fromLatin1(kErrorLogName));  // a report that fails is no reason to stop

    const auto answer = askUser(dialogData(error, calls));
    if (!answer) return rt::FailureChoice::Default;
    ErrorChoice choice = *answer;
    if (choice == ErrorChoice::Retry && !error.canRetry) choice = ErrorChoice::Terminate;
    if (choice == ErrorChoice::Continue && !error.canDefault) choice = ErrorChoice::Terminate;
    if (choice == ErrorChoice::Terminate || !state().startupFinished) {
        endProgram();
        return rt::FailureChoice::Default;
    }
    return choice == ErrorChoice::Retry ? rt::FailureChoice::Retry : rt::FailureChoice::Default;
}

void reportEscaped(std::exception_ptr escaped) {
    if (!escaped) return;
    rt::ErrorInfo info;
    try {
        std::rethrow_exception(escaped);
    } catch (const rt::Failure& f) {
        info = f.info();
        info.canRetry = false;
    } catch (const std::exception& e) {
        info.subsystem = QStringLiteral("BASE");
        info.description = QString::fromLocal8Bit(e.what());
        info.callStack = rt::captureCallStack();
    } catch (...) {
        info.subsystem = QStringLiteral("BASE");
        info.description = QStringLiteral("Errore sconosciuto");
        info.callStack = rt::captureCallStack();
    }
    info.canSubstitute = false;
    ERRORDIALOG(info);
}

}  // namespace shell
