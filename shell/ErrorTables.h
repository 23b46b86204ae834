#pragma once
#include <vector>

#include "shell/ErrorReport.h"

namespace shell {

// The open work areas as the error report lists them: alias, position, tags.
std::vector<WorkAreaFacts> openTableFacts();

}  // namespace shell
