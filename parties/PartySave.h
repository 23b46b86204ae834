#pragma once
#include <QString>
#include <functional>

#include "lists/Dialogs.h"
#include "lists/Modules.h"

// What the supplier and customer modules share beyond their fields: the code a new row gets,
// the save of a new row under the numbering lock, and the forwards the older pick lists call.
namespace parties {

// The code a new row of table would get now (highest `codeField` in tag 1 + 1), read without
// the lock: what the dialog shows when it opens.
qint64 nextPartyCode(const QString& table, const QString& codeField);

// Saves the dialog's new row into the context's table: the code is drawn again as highest + 1
// under the table's numbering lock, put into `code` and written with the row before the lock
// is let go. Then, unless quiet, the user is told that the row was saved, and under which
// code when it is not the one the dialog showed (another workstation took that one meanwhile).
// False when nothing was written.
bool saveNumbered(const lists::Context& context, const QString& codeField, int& code,
                  const lists::RowWriter& writer, bool quiet);

// Registers the module `prefix` ("FRR_", "CLL_") of the older pick lists: its record dialog is
// get with the title title(mode).
void registerForward(const QString& prefix, std::function<bool(const lists::GetRequest&)> get,
                     std::function<QString(lists::RecordMode)> title);

}  // namespace parties
