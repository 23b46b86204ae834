#pragma once
#include <stdexcept>
#include <string>

namespace xbase {

// Every failure of the engine names the file it concerns, so the user is told which table
// of the data folder is damaged or busy. Texts are Italian: they reach the user as they are.
class Error : public std::runtime_error {
  public:
    enum class Kind {
        Io,         // read or write refused by the system
        Damaged,    // a size, offset or count read from the file does not hold
        Busy,       // sharing violation: another open prevents this one (network error condition)
        Denied,     // access denied by the system (network error condition)
        Lock,       // a lock could not be taken
        Usage,      // the caller asked for something the table cannot do
        Expression  // a key or filter expression could not be compiled
    };
    Error(Kind kind, std::string file, const std::string& message, int sysErrno = 0)
        : std::runtime_error(message), kind_(kind), file_(std::move(file)), errno_(sysErrno) {}
    Kind kind() const { return kind_; }
    const std::string& file() const { return file_; }
    int sysErrno() const { return errno_; }

  private:
    Kind kind_;
    std::string file_;
    int errno_;
};

}  // namespace xbase
