#pragma once
#include <QString>
#include <functional>
#include <vector>

#include "data/DocumentSave.h"
#include "data/HeldRows.h"
#include "data/Table.h"

namespace rt {
class WorkArea;
}

namespace sales {

// The stored rows of a document, held before they are replaced (data/HeldRows.h).
using data::DocumentRows;
using data::deleteHeldRows;
using data::holdDocumentRows;

// Whether a row of the sought document, other than the held rows being replaced, is in the
// open table already: another document holds the key a save would write.
bool keyHeldElsewhere(rt::WorkArea& table, const DocumentRows& sought,
                      const DocumentRows& replaced);

// Whether the held header and line rows are still the ones a loader stamped. A stamp of no
// rows (the document was not loaded from the tables) compares as the same.
bool sameStoredVersion(const data::RowStamp& loaded, const DocumentRows& header,
                       const DocumentRows& lines);

}  // namespace sales
