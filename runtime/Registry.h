#pragma once
#include <QString>
#include <functional>
#include <vector>

#include "runtime/Value.h"

namespace rt {

// Calls by name. Menu items, bar buttons, the start chain and the calls a module builds from
// a prefix at run time ("CLI" + "_GET") reach other modules only through this registry: each
// module registers its functions once at start, and a name nobody registered yet is simply
// absent (its menu item shows disabled, its start step does nothing).
// A function may change the arguments it is handed (a picker writes its choice back into the
// fields it was given); a caller that passes them read-only gets a copy changed.
using Args = std::vector<Value>;
using Function = std::function<Value(Args&)>;

// Names compare without regard to letter case. A later registration replaces an earlier one.
void registerFunction(const QString& name, Function fn);
void unregisterFunction(const QString& name);
bool hasFunction(const QString& name);
// Calls name with args; when nobody registered it, returns fallback.
Value callFunction(const QString& name, const Args& args = {}, const Value& fallback = {});
// The same, and what the function wrote into args stays there.
Value callFunction(const QString& name, Args& args, const Value& fallback = {});

}  // namespace rt
