#include "runtime/Failure.h"

namespace rt {

namespace {
FailureHandler& handler() {
    static FailureHandler h;
    return h;
}
}  // namespace

void setFailureHandler(FailureHandler h) { handler() = std::move(h); }

FailureChoice handleFailure(const ErrorInfo& info) {
    if (handler()) return handler()(info);
    return FailureChoice::Default;
}

}  // namespace rt
