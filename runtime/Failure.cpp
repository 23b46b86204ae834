#include "runtime/Failure.h"

#include <execinfo.h>
#include <cerrno>

namespace rt {

namespace {
FailureHandler& handler() {
    static FailureHandler h;
    return h;
}
std::function<void()>& networkHook() {
    static std::function<void()> h;
    return h;
}
}  // namespace

int dosErrorCode(int errnoValue) {
    switch (errnoValue) {
        case EAGAIN:
        case EBUSY:
        case ETXTBSY:
        case EDEADLK:
            return OS_SHARING_VIOLATION;
        case EACCES:
        case EPERM:
        case EROFS:
            return OS_ACCESS_DENIED;
        default:
            return errnoValue;
    }
}

std::vector<const void*> captureCallStack(int skip, int maxDepth) {
    if (maxDepth <= 0) return {};
    std::vector<void*> raw(size_t(maxDepth + skip + 1));
    const int n = backtrace(raw.data(), int(raw.size()));
    std::vector<const void*> out;
    for (int i = 1 + skip; i < n && int(out.size()) < maxDepth; ++i) out.push_back(raw[size_t(i)]);
    return out;
}

Failure::Failure(ErrorInfo info) : info_(std::move(info)), what_(info_.description.toStdString()) {
    if (info_.callStack.empty()) info_.callStack = captureCallStack(1);
}

void setFailureHandler(FailureHandler h) {
    handler() = std::move(h);
}

FailureChoice handleFailure(const ErrorInfo& info) {
    if (!handler()) return FailureChoice::Default;
    if (!info.callStack.empty()) return handler()(info);
    ErrorInfo withStack = info;
    withStack.callStack = captureCallStack(1);
    return handler()(withStack);
}

void setNetworkErrorHook(std::function<void()> hook) {
    networkHook() = std::move(hook);
}

void raiseNetworkError() {
    if (networkHook()) networkHook()();
}

}  // namespace rt
