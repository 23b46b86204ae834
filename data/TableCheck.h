#pragma once
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/TableAccess.h"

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
    // The damage is of the table's own header (its fields not those its module declares) or
    // of its memos, which no rebuild mends: the table is left as it is (a rebuild would not
    // even open it, or would copy the damage), and one whose memos cannot be trusted is only
    // read until its files are put back.
    bool beyondRebuild = false;
    // Rows whose index entries differed from them while another program held them locked (a
    // write under way), and still did once the lock wait was over: not checked, no damage.
    std::uint32_t heldRows = 0;
    bool sound() const { return !indexMissing && problem.isEmpty(); }
};

// The fields a table's module declares for it (by name, type and width), against which the
// start and the rebuilds look at the table file's own list: a field missing, renamed, of
// another type or width is damage no rebuild mends. Forgotten by forgetDeclaredFields (tests).
void declareFields(const QString& table, const FieldList& fields);
void forgetDeclaredFields();

// Looks at table `name` (bare name in the data folder, or a path) through a read-only shared
// open of its own: whether its header holds (its length, its fields, and the fields declared
// for it); whether every row's deletion mark is blank or "*"; whether its index file is
// there and holds, by number, the tags in `declared` (when given; key expressions compared
// without regard to case and blanks); whether the header counts the rows the file holds;
// whether the tags hold the rows where they should (indexProblem below); and whether the memo
// file holds the memos of the last rows and of a few spread over the table. A table another
// workstation holds, or one that cannot be opened for a reason that is not damage, is left to
// the open that needs it: it counts as sound. Rows another program holds while their entries
// differ from them are looked at again once it lets them go, within the lock wait.
TableCheck checkTableFiles(const QString& name, const std::vector<QString>* declared = nullptr);

// checkTableFiles for many tables (the start's look at every table of the data folder), with one
// wait for the rows another program holds in any of them: the usual lock wait in all, not one
// per table. Whatever look passed over a held row, it is looked at again there.
class TableChecks {
  public:
    TableChecks();
    ~TableChecks();
    TableChecks(const TableChecks&) = delete;
    TableChecks& operator=(const TableChecks&) = delete;

    // Looks at table `name` as checkTableFiles does, leaving the rows another program holds for
    // lookAgainAtHeldRows(). Returns the place of its check for at().
    std::size_t look(const QString& name, const std::vector<QString>* declared = nullptr);
    // Waits once for the holds of every table's rows to end, within the lock wait, and looks at
    // them again: each check then says the damage found there or counts the rows still held.
    void lookAgainAtHeldRows();
    const TableCheck& at(std::size_t i) const;

  private:
    struct Looked;
    std::vector<std::unique_ptr<Looked>> looked_;
};

// The damage of table `name`'s own header (or its memo file missing, or its fields not those
// declared for it), which keeps every open of it out and which no rebuild mends; empty when
// the header holds or the table cannot be looked at now.
QString headerDamage(const QString& name);
// The same, for a table this look (or checkTableFiles) found so before and that is still so:
// an open of it is refused with this text instead of the error report of a failed open, which
// would end a start. Empty for any other table, without reading it.
QString knownHeaderDamage(const QString& name);

// The damage of table `name`'s memos that the start (checkTableFiles) or a rebuild found and
// that is still so: every open of the table through APRI_DB refuses its writes with it
// (xbase::Table::refuseWrites), so that nothing is written beside memos that cannot be
// trusted. Looked at again once the table's files changed (put back from a copy). Empty for
// any other table, without reading it. `file` gets the file the damage is told of.
QString knownMemoDamage(const QString& name, QString* file = nullptr);
// Notes such damage found by a rebuild of table `name`.
void noteMemoDamage(const QString& name, const QString& damage);

// On a table already open: the count of its header against its rows, then the keys of its last
// `lastRows` rows and of `spread` rows spread over it, and the first and last entry of every
// tag, looked up where their tags say (a descent per tag and row). Empty when all hold; else
// what is wrong, naming the file. A damaged index page met on the way is told, not thrown.
QString indexProblem(xbase::Table& table, std::uint32_t lastRows = 4, std::uint32_t spread = 8);

// Whether an engine error's file is an index file (.CDX, in any letter case).
bool isIndexFile(const std::string& file);

}  // namespace data
