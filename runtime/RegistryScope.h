#pragma once
#include <QHash>
#include <QString>

#include "runtime/Registry.h"

namespace rt {

// Every function registered now, by name, and the registry put back to such a set: a run that
// registers modules for a while (a test) leaves the registry as it found it.
using Functions = QHash<QString, Function>;
Functions registeredFunctions();
void restoreFunctions(Functions functions);

}  // namespace rt
