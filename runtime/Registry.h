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
//
// A function may change its arguments: a picker called by name is given the fields it
// validates (the code first, then what it fills: a description, a province and a postcode)
// and leaves the chosen values in them; it answers true when the value stands (an exact
// code, or a row the user chose) and false when the field must keep the focus.
using Args = std::vector<Value>;
using Function = std::function<Value(Args&)>;

// Names compare without regard to letter case. A later registration replaces an earlier one.
void registerFunction(const QString& name, Function fn);
void unregisterFunction(const QString& name);
bool hasFunction(const QString& name);
// Calls name with args; when nobody registered it, returns fallback.
Value callFunction(const QString& name, const Args& args = {}, const Value& fallback = {});
// The same call with the arguments handed over: afterwards args holds what the function left
// in them (a picker's choice).
Value callFunctionOn(const QString& name, Args& args, const Value& fallback = {});

}  // namespace rt
