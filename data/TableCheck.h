#pragma once
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace xbase {
class Table;
}

namespace data {

// What the start's look at a table's files found before anything reads them.
struct TableCheck {
    bool indexMissing = false;
    // What is damaged, naming the file ("Indice danneggiato: …", "Il file … è danneggiato: …");
    // empty when the files hold.
    QString problem;
    // The damage is of the table's own header or of its memo file, which no rebuild mends: the
    // table is left as it is (a rebuild would not even open it, or would copy the damage).
    bool beyondRebuild = false;
    bool sound() const { return !indexMissing && problem.isEmpty(); }
};

// Looks at table `name` (bare name in the data folder, or a path) through a read-only shared
// open of its own: whether its header holds (its length, its fields); whether its index file is
// there and holds, by number, the tags in `declared` (when given; key expressions compared
// without regard to case and blanks); whether the header counts the rows the file holds;
// whether the tags hold the rows where they should (indexProblem below); and whether the memo
// file holds the memos of the last rows and of a few spread over the table. A table another
// workstation holds, or one that cannot be opened for a reason that is not damage, is left to
// the open that needs it: it counts as sound.
TableCheck checkTableFiles(const QString& name, const std::vector<QString>* declared = nullptr);

// The damage of table `name`'s own header (or its memo file missing), which keeps every open
// of it out and which no rebuild mends; empty when the header holds or the table cannot be
// looked at now.
QString headerDamage(const QString& name);
// The same, for a table this look (or checkTableFiles) found so before and that is still so:
// an open of it is refused with this text instead of the error report of a failed open, which
// would end a start. Empty for any other table, without reading it.
QString knownHeaderDamage(const QString& name);

// On a table already open: the count of its header against its rows, then the keys of its last
// `lastRows` rows and of `spread` rows spread over it, and the first and last entry of every
// tag, looked up where their tags say (a descent per tag and row). Empty when all hold; else
// what is wrong, naming the file. A damaged index page met on the way is told, not thrown.
QString indexProblem(xbase::Table& table, std::uint32_t lastRows = 4, std::uint32_t spread = 8);

// Whether an engine error's file is an index file (.CDX, in any letter case).
bool isIndexFile(const std::string& file);

}  // namespace data
