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

std::optional<std::uint64_t> WorkAreaSource::mark() const {
    const rt::WorkArea* a = rt::area(number_);
    if (!a) return std::nullopt;
    // Past the last row there is nothing to come back to but the end.
    return a->eof() ? std::uint64_t(0) : std::uint64_t(a->recno());
}

void WorkAreaSource::restore(std::uint64_t mark) {
    rt::WorkArea* a = rt::area(number_);
    if (!a) return;
    if (mark == 0) {
        a->goBottom();
        a->skip(1);
    } else {
        a->goTo(static_cast<std::uint32_t>(mark));
    }
}

}  // namespace print
