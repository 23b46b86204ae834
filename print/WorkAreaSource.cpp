#include "print/WorkAreaSource.h"

#include "runtime/WorkArea.h"

namespace print {

std::shared_ptr<WorkAreaSource> WorkAreaSource::current() {
    rt::WorkArea* a = rt::currentArea();
    return a ? std::make_shared<WorkAreaSource>(a->number()) : nullptr;
}

void WorkAreaSource::goTop() {
    if (rt::WorkArea* a = rt::area(number_)) a->goTop();
}

bool WorkAreaSource::eof() const {
    const rt::WorkArea* a = rt::area(number_);
    return !a || a->eof();
}

int WorkAreaSource::skip(int n) {
    rt::WorkArea* a = rt::area(number_);
    if (!a || n == 0) return 0;
    a->skip(n);
    // Skipping past either end leaves the area at eof or bof: that move did not happen.
    return (a->eof() || a->bof()) ? n - (n > 0 ? 1 : -1) : n;
}

}  // namespace print
