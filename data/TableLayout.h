#pragma once
#include <QString>
#include <functional>
#include <string_view>
#include <vector>

#include "data/TableAccess.h"
#include "runtime/Value.h"

namespace data {

// A table as its owning module declares it: the file's name, the title of its creation and
// rebuild boxes, the fields in file order and the key expressions of its numbered tags
// VORKEL001, VORKEL002 … Other subsystems that read the table use the owner's layout, never
// the name or a field width written again.
struct TableLayout {
    QString name;   // "ENERGIA"
    QString title;  // "Prodotti Energetici"
    FieldList fields;
    std::vector<QString> tags;
    // Makes the program functions its keys call known to the engine (ORDMOV); run before
    // the tags are built.
    std::function<void()> keyFunctions;

    // CREA_DBF: 1 for a created table plus 1 when its index file is missing.
    int create() const;
    // CREA_CDX with the tags in number order; the row count after the purge.
    int rebuild(const Progress& progress = {}) const;
    // nullptr for a name the table does not have.
    const xbase::FieldDef* field(std::string_view name) const;
    // Whether the value can be stored in the field as it is: a number within the field's
    // width at its decimals, a text within its width. Other kinds, and unknown fields, fit.
    bool fits(std::string_view field, const rt::Value& value) const;
};

// CREA_DBF of a document's header table and its lines, counted as one: 1 for each table made,
// plus 1 when the index file of either (of a table that exists) is missing. A table that could
// not be made (a data folder that cannot be written) counts for nothing: there is no index of
// it to build.
int createDocumentTables(const TableLayout& headers, const TableLayout& lines);

}  // namespace data
