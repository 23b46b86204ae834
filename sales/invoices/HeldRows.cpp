/*
 * Two checks on a document's held stored rows. keyHeldElsewhere walks the sought key's range in
 * the open table, looking for a row that is not among the held ones. sameStoredVersion stamps the
 * held header and line rows afresh and compares that stamp with the one taken when the document
 * was loaded.
 */
#include "sales/invoices/HeldRows.h"

#include <algorithm>

#include "data/TableAccess.h"
#include "runtime/WorkArea.h"

namespace sales {

bool keyHeldElsewhere(rt::WorkArea& table, const DocumentRows& sought,
                      const DocumentRows& replaced) {
    table.selectTag(sought.tag);
    table.seek(rt::Value(sought.seekKey), true);
    // The walk stops at the first row whose key differs. Rows that ours rejects are skipped. A row
    // whose record number matches a held row is the one being replaced, so it does not count.
    for (; !table.eof() && sought.sameKey(table); table.skip()) {
        if (!sought.ours(table)) continue;
        const bool isReplaced =
            std::any_of(replaced.held.begin(), replaced.held.end(),
                        [&table](const data::Table& row) { return row->recno() == table.recno(); });
        if (!isReplaced) return true;
    }
    return false;
}

bool sameStoredVersion(const data::RowStamp& loaded, const DocumentRows& header,
                       const DocumentRows& lines) {
    if (loaded.rows() == 0) return true;
    data::RowStamp now;
    // The fresh stamp adds the header rows before the lines, and it is compared whole with the
    // loaded stamp.
    for (const data::Table& row : header.held) now.add(*row);
    for (const data::Table& row : lines.held) now.add(*row);
    return now == loaded;
}

}  // namespace sales
