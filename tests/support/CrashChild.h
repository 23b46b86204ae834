#pragma once
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data/DocumentSave.h"
#include "data/Journal.h"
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

// The bytes of every save journal in JOURNAL/ (this workstation's and the others'): what a save
// that must write nothing more leaves as it found.
inline qint64 journalFilesSize() {
    qint64 size = 0;
    for (const QFileInfo& f :
         QDir(QStringLiteral("JOURNAL")).entryInfoList({QStringLiteral("*.JNL")}, QDir::Files))
        size += f.size();
    return size;
}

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
    // Kills the child where it is held (SIGKILL), as a workstation switched off there:
    // crash::kStopped once it is gone, -1 when it could not be killed or waited for.
    int kill() {
        if (pid_ <= 0 || reaped_ || ::kill(pid_, SIGKILL) != 0) return -1;
        int status = -1;
        if (waitpid(pid_, &status, 0) != pid_) return -1;
        reaped_ = true;
        return WIFSIGNALED(status) ? crash::kStopped : -1;
    }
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

// Another workstation whose save runs only when run() is called: forked at once, before
// this process starts a save of its own (a process forked inside a save would carry that
// save along), and waiting. run() lets it go and gives its exit status (3 when body threw, -1
// when it could not be let go or waited for); a child never run ends without saving.
class LaterChild {
  public:
    explicit LaterChild(const std::function<int()>& body) {
        if (pipe(go_) != 0) return;
        rt::closeAllAreas();
        pid_ = fork();
        if (pid_ == 0) {
            close(go_[1]);
            char c = 0;
            int status = 0;
            if (read(go_[0], &c, 1) == 1) {
                // As inChild: a throw ends the child with 3, never runs on in the tests.
                try {
                    status = body();
                } catch (...) {
                    status = 3;
                }
            }
            _exit(status);
        }
        close(go_[0]);
    }
    LaterChild(const LaterChild&) = delete;
    LaterChild& operator=(const LaterChild&) = delete;
    ~LaterChild() {
        if (go_[1] >= 0) close(go_[1]);
        if (pid_ > 0 && !reaped_) waitpid(pid_, nullptr, 0);
    }
    int run() {
        if (pid_ <= 0 || reaped_ || write(go_[1], "G", 1) != 1) return -1;
        int status = -1;
        reaped_ = waitpid(pid_, &status, 0) == pid_;
        return reaped_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    int go_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool reaped_ = false;
};

namespace crash {

// By hand (QUILMAR_CRASH_KILL=1) the workstations of a crash round are killed (SIGKILL) at
// moments of the wall clock instead of stopped at a row write: the tests never wait on it.
inline bool byTime() {
    const char* v = std::getenv("QUILMAR_CRASH_KILL");
    return v && *v && *v != '0';
}

// The rounds of a crash loop: `inTests`, or QUILMAR_CRASH_ROUNDS by hand.
inline int rounds(int inTests) {
    const char* v = std::getenv("QUILMAR_CRASH_ROUNDS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : inTests;
}

// What the rounds of a test stopped: workstations, and those stopped inside a save (their
// journal was left holding it).
struct Tally {
    int rounds = 0, stopped = 0, insideSave = 0;
};
inline Tally tally;

// Whether the process left a journal holding a save.
inline bool leftJournal(pid_t pid) {
    const QDir folder(QStringLiteral("JOURNAL"));
    for (const QString& name : folder.entryList({QStringLiteral("*.JNL")}, QDir::Files)) {
        QFile f(folder.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const data::journal::Record& r : data::journal::parse(f.readAll()).records)
            if (r.kind == data::journal::Kind::Begin && r.pid == pid) return true;
    }
    return false;
}

// By hand: what the rounds of the test stopped, on the error output.
inline void report(const char* test) {
    if (std::getenv("QUILMAR_CRASH_ROUNDS") || byTime())
        std::fprintf(stderr, "%s: %d rounds, %d workstations stopped, %d inside a save\n", test,
                     tally.rounds, tally.stopped, tally.insideSave);
    tally = {};
}

}  // namespace crash

// One crash round: `count` workstations run `saves(seed)` from the same moment, each with a
// seed of its own, and each is stopped at a random row write below `maxWrite`, counted across
// its saves, as a workstation switched off in the middle of a save. By hand they run their
// saves over and over until killed instead, the first at a random moment and the second 100 to
// 900 ms after it. Returns when every one has ended.
inline void stopWorkstations(int count, std::mt19937& random, int maxWrite,
                             const std::function<void(unsigned seed)>& saves) {
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const int stopAt = 1 + static_cast<int>(random() % static_cast<unsigned>(maxWrite));
        const unsigned seed = random();
        rt::closeAllAreas();
        const pid_t pid = fork();
        if (pid == 0) {
            try {
                if (crash::byTime()) {
                    // Killed with the test if it ends first: the saves would never end.
                    prctl(PR_SET_PDEATHSIG, SIGKILL);
                    for (unsigned s = seed;; ++s) saves(s);
                }
                crash::stopAt = stopAt;
                crash::writesSeen = 0;
                data::documentWriteHook = crash::stopHook;
                saves(seed);
            } catch (...) {
                _exit(3);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    ++crash::tally.rounds;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const pid_t pid = children[i];
        if (crash::byTime()) {
            const int ms = i == 0 ? 200 + static_cast<int>(random() % 1300)
                                  : 100 + static_cast<int>(random() % 800);
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            kill(pid, SIGKILL);
        }
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) continue;
        const bool stopped = crash::byTime()
                                 ? WIFSIGNALED(status)
                                 : WIFEXITED(status) && WEXITSTATUS(status) == crash::kStopped;
        if (!stopped) continue;
        ++crash::tally.stopped;
        // A stop at a row write is inside a save; a kill is when it left its journal so (the
        // other workstation may have put it back already: then it goes uncounted).
        if (!crash::byTime() || crash::leftJournal(pid)) ++crash::tally.insideSave;
    }
}

// Whether a box the user was shown holds the text.
inline bool told(const ScriptedUi& ui, const QString& part) {
    return ui.texts().join(QLatin1Char('\n')).contains(part);
}

}  // namespace test
