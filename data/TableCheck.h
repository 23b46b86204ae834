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
    bool sound() const { return !indexMissing && problem.isEmpty(); }
};

// Looks at table `name` (bare name in the data folder, or a path) through a read-only shared
// open of its own: whether its index file is there and holds, by number, the tags in
// `declared` (when given; key expressions compared without regard to case and blanks); whether
// the header counts the rows the file holds; and whether the tags hold the rows where they
// should (indexProblem below). A table another workstation holds, or one that cannot be opened
// for reasons of its own table file, is left to the open that needs it: it counts as sound.
TableCheck checkTableFiles(const QString& name, const std::vector<QString>* declared = nullptr);

// On a table already open: the count of its header against its rows, then the keys of its last
// `lastRows` rows and of `spread` rows spread over it, and the first and last entry of every
// tag, looked up where their tags say (a descent per tag and row). Empty when all hold; else
// what is wrong, naming the file. A damaged index page met on the way is told, not thrown.
QString indexProblem(xbase::Table& table, std::uint32_t lastRows = 4, std::uint32_t spread = 8);

// Whether an engine error's file is an index file (.CDX, in any letter case).
bool isIndexFile(const std::string& file);

}  // namespace data
