#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace shell {

// One active call as the error report names it.
struct CallFrame {
    QString module;    // source file, or the program or library when the source is unknown
    QString function;  // demangled
    int line = 0;      // 0 when unknown
};

// Names the return addresses of a captured call stack (innermost first), at most 72 of them.
// Source files and lines come from the build's debug information when the system's
// addr2line can read it; otherwise the exported symbol names stand.
std::vector<CallFrame> describeCallStack(const std::vector<const void*>& stack);

// How long the naming waits for addr2line over one object before the exported names stand (10
// seconds): the report comes up even when the tool hangs. A negative wait waits however long the
// tool takes, for a caller that must not depend on the machine's speed (the tests).
void setNamingWait(int msecs);

// "   Called from: " + module + " => " + function + "(" + line + ")" for each frame.
QStringList calledFromLines(const std::vector<CallFrame>& frames);

}  // namespace shell
