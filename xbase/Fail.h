#pragma once
#include <string>
#include <string_view>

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

// Bytes of a file quoted in a message: the messages are UTF-8 and the files code page 850, so
// what is not plain ASCII text shows as "?".
inline std::string printable(std::string_view bytes) {
    std::string out(bytes);
    for (char& c : out)
        if (c < ' ' || c > '~') c = '?';
    return out;
}

[[noreturn]] inline void usage(const std::string& path, const std::string& detail) {
    throw Error(Error::Kind::Usage, path, detail + " (" + path + ")");
}

}  // namespace xbase
