#pragma once
#include <QString>
#include <functional>
#include <vector>

#include "data/Table.h"

namespace rt {
class WorkArea;
}

namespace data {

// The rows of one stored document in one table: found by a seek on a tag, read while they
// carry the sought key, taken when they belong to the document. Each row found is held by an
// open of its own under its row lock, so a save removes all of them or none.
struct DocumentRows {
    QString table;
    int tag = 0;
    QString seekKey;
    std::function<bool(const rt::WorkArea&)> sameKey;
    std::function<bool(const rt::WorkArea&)> ours;
    std::vector<Table> held;  // one open per row, positioned on it and locked
};

// Finds and locks every row of every set. A row another workstation keeps locked is asked
// for as every row lock asks (retry or cancel) with nothing held meanwhile, and once had the
// whole search starts again, since the rows may have changed. false, with nothing held, when
// a table could not be opened or the user cancelled.
bool holdDocumentRows(std::vector<DocumentRows>& sets);

// Deletes every held row and lets it go.
void deleteHeldRows(DocumentRows& set);

}  // namespace data
