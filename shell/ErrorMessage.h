#pragma once
#include <QString>

#include "runtime/Failure.h"

namespace shell {

// The one-line text of an error: "Error BASE/1004  Divisione per zero: ARCHIVIO.DBF".
QString ERRORMESSAGE(const rt::ErrorInfo& error);

}  // namespace shell
