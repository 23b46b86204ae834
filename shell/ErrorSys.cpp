#include "shell/ErrorSys.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "data/DocumentSave.h"
#include "data/Drivers.h"
#include "data/TableCheck.h"
#include "runtime/Frame.h"
#include "runtime/Ui.h"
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
    bool inRebuild = false;      // a rebuild offered for a damaged file is under way
    bool rebuildQueued = false;  // and its question waits for the event loop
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

// Writes the report to "errore.log" and gathers what the dialog shows.
ErrorDialogData reportOf(const rt::ErrorInfo& error, const std::vector<CallFrame>& calls) {
    ErrorDialogData d;
    d.errorLine = (QStringLiteral("ERRORE: ") + ERRORMESSAGE(error)).trimmed();
    for (const QString& line : calledFromLines(calls)) d.stack << line.trimmed();
    d.canRetry = error.canRetry;
    d.canDefault = error.canDefault;
    // A report that cannot be written is no reason to stop: the dialog then says why instead of
    // naming a file that is not there.
    const QString log = QDir::current().absoluteFilePath(QString::fromLatin1(kErrorLogName));
    const QString unwritten =
        writeErrorLog(errorReportText(error, calls, gatherReportFacts()), log);
    if (unwritten.isEmpty())
        d.logPath = log;
    else
        d.logUnwritten =
            QString::fromUtf8("Il rapporto dell'errore non è stato scritto: il file ") +
            QDir::toNativeSeparators(log) + QString::fromUtf8(" non può essere scritto (") +
            unwritten + QStringLiteral(").");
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

// A save the damage stopped has been put back: the box about the damage first says that the
// document was not made, or the clerk would believe it was.
QString undoneSaveLead() {
    const QString undone = data::DocumentSave::takeUndoneByFailure();
    return undone.isEmpty() ? undone : undone + QStringLiteral("\n\n");
}

// A table file of the data folder that a rebuild of its table mends (its index, or a header
// that lost count of its rows).
bool mendableDamage(const rt::ErrorInfo& e) {
    return data::damagedFileFailure(e) && data::rebuildMends(e.fileName);
}

// Offers the rebuild of the damaged table instead of the end of the program: the event that met
// the damage is lost, the program goes on. Returns false when the rebuild itself failed (its
// failure is in `failed`), true when the user was answered.
bool offerRebuild(const rt::ErrorInfo& error, std::optional<rt::ErrorInfo>& failed) {
    const QString table = data::tableOfFile(error.fileName);
    const QString title = QStringLiteral("Archivio danneggiato");
    // The table file's own damage a rebuild mends is its count of rows, mended before its index.
    const bool count = !data::isIndexFile(error.fileName.toStdString());
    const QString question =
        undoneSaveLead() + error.description +
        (count ? QStringLiteral("\n\nCorreggere ora il numero dei record dell'archivio ") + table +
                     QStringLiteral(" e ricostruirne l'indice ?")
               : QStringLiteral("\n\nRicostruire ora l'indice dell'archivio ") + table +
                     QStringLiteral(" ?")) +
        QStringLiteral("\nLe finestre aperte verranno chiuse.");
    if (!rt::ui().yesNo(question, title)) {
        rt::ui().info(QStringLiteral("L'archivio ") + table +
                          QStringLiteral(" resta danneggiato: ripararlo con Utility → Verifica "
                                         "Archivi."),
                      title);
        return true;
    }
    try {
        rt::frame().closeAllChildren();
        const QStringList said = data::rebuildTable(table);
        rt::ui().info(said.join(QLatin1Char('\n')), QStringLiteral("Verifica Archivi"));
    } catch (const rt::Failure& f) {
        failed = f.info();
        return false;
    }
    return true;
}

// The handler's answer; `escaped` when the failure unwound to the top of its event.
rt::FailureChoice answerFailure(const rt::ErrorInfo& error, bool escaped);

// The offer waits for the event loop's next turn: the failure may have come out of a window's
// own event (a list's repaint), inside which a rebuild that closes every window must not run.
// The same damage met again before the question is asked is not asked twice.
void queueRebuildOffer(const rt::ErrorInfo& error) {
    if (state().rebuildQueued) return;
    state().rebuildQueued = true;
    auto offer = [error] {
        std::optional<rt::ErrorInfo> failed;
        state().inRebuild = true;
        const bool answered = offerRebuild(error, failed);
        state().inRebuild = false;
        state().rebuildQueued = false;
        if (!answered) answerFailure(*failed, true);
    };
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), offer, Qt::QueuedConnection);
    else
        offer();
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
    return answerFailure(error, false);
}

namespace {

rt::FailureChoice answerFailure(const rt::ErrorInfo& error, bool escaped) {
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
    // A damaged file that a rebuild mends is met where it is read, deep in some operation: the
    // failure unwinds from there, so that the rebuild, which closes every table, runs where no
    // operation holds one (the top of the event, or the start step that mends it).
    const bool mendable = mendableDamage(error);
    if (mendable && !escaped) throw rt::Failure(error);
    // Damage no rebuild mends (a header that does not hold, a memo file missing or not the
    // table's), met while working, an open's too: the operation is given up, as for the
    // rebuild, and the program goes on; the table stays as it is, and every read of the damage
    // says so again.
    const bool unmendable = !mendable && data::damagedFileFailure(error) &&
                            state().startupFinished && !state().inRebuild;
    if (unmendable && !escaped) throw rt::Failure(error);
    // Damage gets its own box at once: no report is written for it, and the calls are not named
    // (naming them reads the program's debug information, which takes seconds the first time).
    if (mendable && state().startupFinished && !state().inRebuild) {
        queueRebuildOffer(error);
        return rt::FailureChoice::Default;
    }
    if (unmendable) {
        rt::ui().alert(undoneSaveLead() + error.description +
                           QString::fromUtf8("\n\nVerifica Archivi non ripara questo danno: "
                                             "ripristinare il file da una copia di sicurezza. "
                                             "L'operazione è stata interrotta."),
                       QStringLiteral("Archivio danneggiato"));
        return rt::FailureChoice::Default;
    }

    const auto answer = askUser(reportOf(error, describeCallStack(error.callStack)));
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

}  // namespace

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
    answerFailure(info, true);
}

}  // namespace shell
