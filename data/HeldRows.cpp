#include "data/HeldRows.h"

#include "data/TableAccess.h"
#include "runtime/WorkArea.h"

namespace data {

namespace {

struct RefusedDocumentRow {
    QString table;
    std::uint32_t recno = 0;
};

void releaseHeldSets(std::vector<DocumentRows>& sets) {
    for (DocumentRows& s : sets) s.held.clear();
}

// One pass over every set: true when each row found is held.
bool tryHoldSets(std::vector<DocumentRows>& sets, RefusedDocumentRow& refused, bool& failed) {
    for (DocumentRows& s : sets) {
        std::vector<std::uint32_t> found;
        {
            Table scan(s.table);
            if (!scan) {
                failed = true;
                return false;
            }
            scan->selectTag(s.tag);
            scan->seek(rt::Value(s.seekKey), true);
            for (; !scan->eof() && s.sameKey(*scan); scan->skip())
                if (s.ours(*scan)) found.push_back(scan->recno());
        }
        for (std::uint32_t recno : found) {
            Table row(s.table);
            if (!row) {
                failed = true;
                return false;
            }
            row->goTo(recno);
            if (!row->lock()) {
                refused = {s.table, recno};
                return false;
            }
            // Removed or moved to another document between the search and the lock.
            if (row->deleted() || !s.sameKey(*row) || !s.ours(*row)) continue;
            s.held.push_back(std::move(row));
        }
    }
    return true;
}

}  // namespace

bool holdDocumentRows(std::vector<DocumentRows>& sets) {
    for (;;) {
        RefusedDocumentRow refused;
        bool failed = false;
        if (tryHoldSets(sets, refused, failed)) return true;
        releaseHeldSets(sets);
        if (failed || refused.table.isEmpty()) return false;
        // R_LOCK's retry box on the refused row alone; once it is had, everything again.
        Table row(refused.table);
        if (!row) return false;
        row->goTo(refused.recno);
        if (!row.lockRow()) return false;
    }
}

void deleteHeldRows(DocumentRows& set) {
    for (Table& row : set.held) {
        row->deleteRow();
        row->commit();
        row->unlock();
    }
    set.held.clear();
}

}  // namespace data
