// The key range of a tag: movements in its order go straight to the range and stop at its ends.
#include <algorithm>

#include "xbase/TableInternal.h"

namespace xbase {

namespace {

// The first bound.size() bytes of a stored key (filled with blanks where the key, stored
// without its trailing fill, is shorter) against the bound, as unsigned bytes.
int comparePrefix(std::string_view key, std::string_view bound) {
    for (std::size_t i = 0; i < bound.size(); ++i) {
        const auto k = static_cast<unsigned char>(i < key.size() ? key[i] : ' ');
        const auto b = static_cast<unsigned char>(bound[i]);
        if (k != b) return k < b ? -1 : 1;
    }
    return 0;
}

// The smallest value above every key that begins with `prefix` or with anything before it;
// empty when there is none (the prefix is all 0xFF).
std::string prefixSuccessor(std::string prefix) {
    while (!prefix.empty() && static_cast<unsigned char>(prefix.back()) == 0xFF) prefix.pop_back();
    if (!prefix.empty()) prefix.back() = static_cast<char>(prefix.back() + 1);
    return prefix;
}

}  // namespace

void Table::setScope(int tag, std::string low, std::string high) {
    if (!cdx_ || tag < 1 || tag > cdx_->tagCount())
        usage(path(), "Tag " + std::to_string(tag) + " inesistente");
    if (cdx_->tagInfo(tag).descending) usage(path(), "Intervallo di chiavi su un tag discendente");
    dropEntries();
    scope_ = {tag, std::move(low), std::move(high)};
}

void Table::clearScope() {
    dropEntries();
    scope_ = {};
}

int Table::scopeSide(std::string_view key) const {
    if (scope_.tag == 0 || scope_.tag != tag_) return 0;
    if (comparePrefix(key, scope_.low) < 0) return -1;
    return comparePrefix(key, scope_.high) > 0 ? 1 : 0;
}

bool Table::cursorToEnd(bool first) {
    if (scope_.tag == 0 || scope_.tag != tag_) return first ? cursor_.first() : cursor_.last();
    if (first) {
        cursor_.seek(scope_.low, true);
        return cursor_.onEntry();
    }
    // The entry before the first one past the range; the last of all when none is past it.
    const std::string past = prefixSuccessor(scope_.high);
    if (!past.empty()) {
        cursor_.seek(past, true);
        if (cursor_.onEntry()) return cursor_.prev();
    }
    return cursor_.last();
}

}  // namespace xbase
