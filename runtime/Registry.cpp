#include "runtime/Registry.h"

#include <QHash>

#include "runtime/RegistryScope.h"

namespace rt {

namespace {

Functions& table() {
    static Functions t;
    return t;
}

}  // namespace

void registerFunction(const QString& name, Function fn) {
    table().insert(name.toUpper(), std::move(fn));
}

void unregisterFunction(const QString& name) {
    table().remove(name.toUpper());
}

bool hasFunction(const QString& name) {
    return table().contains(name.toUpper());
}

Value callFunction(const QString& name, const Args& args, const Value& fallback) {
    Args own = args;
    return callFunctionOn(name, own, fallback);
}

Functions registeredFunctions() {
    return table();
}

void restoreFunctions(Functions functions) {
    table() = std::move(functions);
}

Value callFunctionOn(const QString& name, Args& args, const Value& fallback) {
    auto it = table().constFind(name.toUpper());
    if (it == table().constEnd()) return fallback;
    Function fn = it.value();  // the call may register or remove functions
    return fn(args);
}

}  // namespace rt
