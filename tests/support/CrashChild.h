#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <functional>

#include "data/DocumentSave.h"
#include "runtime/WorkArea.h"
#include "support/ScriptedUi.h"

// The other workstation of the document-save crash tests: a child process (fork) that runs
// saves and ends with an exit status. The document save's row-write hook stops it at a chosen
// write, as a workstation switched off there, or holds it at one until the test lets it go on.
namespace test {

namespace crash {

// The exit status of a child stopped at its write.
inline constexpr int kStopped = 9;

// The write a child stops or is held at, and the row writes it made so far.
inline int stopAt = 0;
inline int writesSeen = 0;
inline int heldFd[2] = {-1, -1};  // the held child says "held" here …
inline int goFd[2] = {-1, -1};    // … and waits for "go" here

// Stops the child at its stopAt-th row write, counted across its saves.
inline void stopHook(int) {
    if (++writesSeen == stopAt) _exit(kStopped);
}
// Holds the child at row write number stopAt of a save.
inline void holdHook(int n) {
    if (n != stopAt) return;
    char c = 'H';
    if (write(heldFd[1], &c, 1) != 1 || read(goFd[0], &c, 1) != 1) _exit(1);
}

}  // namespace crash

// Runs body in a child process, as another workstation, with the areas of this one closed;
// the child's exit status: what body returned, 3 when it threw, -1 when it did not end by
// itself.
inline int inChild(const std::function<int()>& body) {
    rt::closeAllAreas();
    const pid_t pid = fork();
    if (pid == 0) {
        int status = 0;
        try {
            status = body();
        } catch (...) {
            status = 3;
        }
        _exit(status);
    }
    int status = -1;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The same child stopped at its at-th row write (exit status crash::kStopped) when it gets
// that far.
inline int inChildStoppedAt(int at, const std::function<int()>& body) {
    crash::stopAt = at;
    crash::writesSeen = 0;
    return inChild([&body] {
        data::documentWriteHook = crash::stopHook;
        return body();
    });
}

// A child held at row write number `at` of its save while the test acts as the other
// workstation: held() once it stands there; release() lets it finish and gives its exit
// status (-1 when it could not be let go or waited for).
class HeldChild {
  public:
    HeldChild(int at, const std::function<int()>& body) {
        if (pipe(crash::heldFd) != 0 || pipe(crash::goFd) != 0) return;
        crash::stopAt = at;
        rt::closeAllAreas();
        pid_ = fork();
        if (pid_ == 0) {
            data::documentWriteHook = crash::holdHook;
            _exit(body());
        }
        char c = 0;
        held_ = pid_ > 0 && read(crash::heldFd[0], &c, 1) == 1;
    }
    HeldChild(const HeldChild&) = delete;
    HeldChild& operator=(const HeldChild&) = delete;
    // Closing the "go" end lets a child still held end; it is waited for.
    ~HeldChild() {
        for (int* fd : {&crash::heldFd[0], &crash::heldFd[1], &crash::goFd[0], &crash::goFd[1]})
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
        if (pid_ > 0 && !reaped_) waitpid(pid_, nullptr, 0);
    }

    bool held() const { return held_; }
    int release() {
        if (write(crash::goFd[1], "G", 1) != 1) return -1;
        int status = -1;
        if (waitpid(pid_, &status, 0) != pid_) return -1;
        reaped_ = true;
        return WEXITSTATUS(status);
    }

  private:
    pid_t pid_ = -1;
    bool held_ = false;
    bool reaped_ = false;
};

// Whether a box the user was shown holds the text.
inline bool told(const ScriptedUi& ui, const QString& part) {
    return ui.texts().join(QLatin1Char('\n')).contains(part);
}

}  // namespace test
