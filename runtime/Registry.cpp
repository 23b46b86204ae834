#include "runtime/Registry.h"

#include <QHash>

namespace rt {

namespace {

QHash<QString, Function>& table() {
    static QHash<QString, Function> t;
    return t;
}

}  // namespace

void registerFunction(const QString& name, Function fn) { table().insert(name.toUpper(), std::move(fn)); }

void unregisterFunction(const QString& name) { table().remove(name.toUpper()); }

bool hasFunction(const QString& name) { return table().contains(name.toUpper()); }

Value callFunction(const QString& name, const Args& args, const Value& fallback) {
    Args copy = args;
    return callFunction(name, copy, fallback);
}

Value callFunction(const QString& name, Args& args, const Value& fallback) {
    auto it = table().constFind(name.toUpper());
    if (it == table().constEnd()) return fallback;
    Function fn = it.value();  // the call may register or remove functions
    return fn(args);
}

}  // namespace rt
