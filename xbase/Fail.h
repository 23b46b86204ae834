#pragma once
#include <string>

#include "xbase/Error.h"

namespace xbase {

// The messages the engine gives for a file that does not hold and for a request it cannot
// carry out. The detail says what was wrong, so support can tell a cut file from a bad index.
[[noreturn]] inline void damaged(const std::string& path, const std::string& detail) {
    throw Error(Error::Kind::Damaged, path, "Il file " + path + " è danneggiato: " + detail);
}

// An index that does not hold (its pages, or its entries against the rows): the caller
// rebuilds it from the rows, which are sound.
[[noreturn]] inline void indexDamaged(const std::string& path, const std::string& detail) {
    throw Error(Error::Kind::Damaged, path, "Indice danneggiato: " + path + " (" + detail + ")");
}

[[noreturn]] inline void usage(const std::string& path, const std::string& detail) {
    throw Error(Error::Kind::Usage, path, detail + " (" + path + ")");
}

}  // namespace xbase
