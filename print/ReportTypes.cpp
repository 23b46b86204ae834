#include "print/ReportTypes.h"

#include <algorithm>

namespace print {

int ArraySource::skip(int n) {
    const long long target = static_cast<long long>(pos_) + n;
    const long long clamped =
        std::clamp<long long>(target, 0, static_cast<long long>(rows_.size()));
    const int moved = static_cast<int>(clamped - static_cast<long long>(pos_));
    pos_ = static_cast<std::size_t>(clamped);
    return moved;
}

rt::Value ArraySource::field(std::size_t column) const {
    if (pos_ >= rows_.size() || column >= rows_[pos_].size()) return {};
    return rows_[pos_][column];
}

}  // namespace print
