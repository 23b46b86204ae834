#pragma once
#include <QString>
#include <type_traits>

#include "runtime/Registry.h"

namespace parties {

// Registers a picker that lower subsystems call by name (the configuration's town field calls
// "COMUNE"). It is given the fields it validates, the code or town first and then what it
// fills, and answers true when the value stands. pick works on a copy of them; its choice goes
// back into the caller's arguments wherever the registry hands them over to be changed.
template <class Pick>
void registerPicker(const QString& name, Pick pick) {
    rt::registerFunction(name, [pick](auto& args) {
        rt::Args fields(args.begin(), args.end());
        const bool ok = pick(fields);
        if constexpr (!std::is_const_v<std::remove_reference_t<decltype(args)>>) {
            if (ok) args = fields;
        }
        return rt::Value(ok);
    });
}

}  // namespace parties
