#pragma once
#include <QStringList>
#include <QTextStream>

namespace config {

// The command that sets an installation's cipher key and default access code in its program
// folder (quilmar-chiavi). The secret is read from `in`, never from the arguments, so it stays
// out of process lists and shell histories. Returns the exit status.
//   quilmar-chiavi chiave [--sostituisci] [CARTELLA]
//   quilmar-chiavi codice [CARTELLA]
int keysCommand(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err);

}  // namespace config
