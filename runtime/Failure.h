#pragma once
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "runtime/Value.h"

namespace rt {

// An unexpected run-time error as the error handler receives it. The failing operation
// builds one, hands it to handleFailure() and acts on the answer: retry, give up with its
// default result, or take the substituted value.
struct ErrorInfo {
    // CreateError: a file or device that could not be made or opened for writing.
    enum class Kind { Generic, DivisionByZero, OpenError, AppendLock, ReadError, WriteError,
                      Argument, Memory, CreateError };
    Kind kind = Kind::Generic;
    QString subsystem;        // e.g. "BASE", "DBFCDX", "MEM"
    int subCode = 0;          // 0 = unknown
    int osCode = 0;           // operating-system error code, 0 when none
    int severity = 2;         // above 1 is an error, otherwise a warning
    QString description;      // Italian
    QString fileName;
    QString operation;
    std::vector<Value> args;  // arguments of the failed operation; may be empty
    bool canRetry = false;
    bool canDefault = false;
    bool canSubstitute = false;
    // Return addresses of the calls active where the failure arose, innermost first; filled
    // by handleFailure() and by Failure when left empty.
    std::vector<const void*> callStack;
};

// Operating-system codes the handler tells apart, in the numbering the error text shows
// ("(DOS Error 32)"): the table layer reports a refused open with these.
inline constexpr int OS_ACCESS_DENIED = 5;
inline constexpr int OS_SHARING_VIOLATION = 32;
// The code of a Linux errno in that numbering: a file another open holds or locks is a
// sharing violation, a refused permission is access denied, anything else keeps its number.
int dosErrorCode(int errnoValue);

// Up to maxDepth return addresses of the active calls, innermost first, without this one.
std::vector<const void*> captureCallStack(int skip = 0, int maxDepth = 72);

// What the failed operation does next.
enum class FailureChoice { Retry, Default, Substitute };

// Thrown where the failure cannot be answered in place (the operation unwinds); the handler
// at the top of the event that started the operation reports it.
class Failure : public std::exception {
public:
    explicit Failure(ErrorInfo info);
    const ErrorInfo& info() const { return info_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    ErrorInfo info_;
    std::string what_;
};

// The one handler of unexpected errors. Until the program installs its own (error log and
// dialog), failures are answered with Default.
using FailureHandler = std::function<FailureChoice(const ErrorInfo&)>;
void setFailureHandler(FailureHandler handler);
FailureChoice handleFailure(const ErrorInfo& info);

// The network error condition belongs to the table layer, which installs the hook that sets
// it; the handler raises it for a refused open or append lock that may be defaulted.
void setNetworkErrorHook(std::function<void()> hook);
void raiseNetworkError();

}  // namespace rt
