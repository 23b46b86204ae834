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
    enum class Kind { Generic, DivisionByZero, OpenError, AppendLock, ReadError, WriteError,
                      Argument, Memory };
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
};

// What the failed operation does next.
enum class FailureChoice { Retry, Default, Substitute };

// Thrown where the failure cannot be answered in place (the operation unwinds); the handler
// at the top of the event that started the operation reports it.
class Failure : public std::exception {
public:
    explicit Failure(ErrorInfo info) : info_(std::move(info)), what_(info_.description.toStdString()) {}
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

}  // namespace rt
