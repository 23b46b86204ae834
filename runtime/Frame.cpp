#include "runtime/Frame.h"

namespace rt {

namespace {

Frame& quietFrame() {
    static Frame quiet;
    return quiet;
}

Frame* current = nullptr;

}  // namespace

Frame& frame() {
    return current ? *current : quietFrame();
}

void setFrame(Frame* f) {
    current = f;
}

}  // namespace rt
