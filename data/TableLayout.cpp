/*
 * Turns a module's table layout into the data layer's calls: creation through CREA_DBF, an index
 * rebuild through CREA_CDX with tags numbered from 1, and width checks of values against fields.
 */
#include "data/TableLayout.h"

#include <QFile>

#include "runtime/Cp850.h"

namespace data {

int TableLayout::create() const {
    return CREA_DBF(name, fields, title);
}

int createDocumentTables(const TableLayout& headers, const TableLayout& lines) {
    int count = 0;
    bool indexMissing = false;
    for (const TableLayout* layout : {&headers, &lines}) {
        const bool had = tableExists(layout->name);
        layout->create();
        // A table still missing after create (a data folder that cannot be written) adds nothing,
        // not even for its index.
        if (!tableExists(layout->name)) continue;
        if (!had) ++count;
        if (!QFile::exists(indexFileOf(layout->name))) indexMissing = true;
    }
    // Example: headers newly made and lines already there without an index gives 1 + 1 = 2.
    return count + (indexMissing ? 1 : 0);
}

int TableLayout::rebuild(const Progress& progress) const {
    // The key functions must be known before CREA_CDX builds tags whose keys call them.
    if (keyFunctions) keyFunctions();
    std::vector<TagEntry> entries;
    int n = 0;
    for (const QString& key : tags) entries.push_back({++n, key, std::nullopt});
    return CREA_CDX(name, entries, title, progress);
}

const xbase::FieldDef* TableLayout::field(std::string_view wanted) const {
    for (const xbase::FieldDef& f : fields)
        if (f.name == wanted) return &f;
    return nullptr;
}

bool TableLayout::fits(std::string_view name, const rt::Value& value) const {
    const xbase::FieldDef* f = field(name);
    if (!f) return true;
    switch (f->type) {
        case 'N':
        case 'F':
            // A field 5 wide with 2 decimals fits 12.34 ("12.34") but not 123.45 ("123.45", 6
            // characters).
            return static_cast<int>(value.number().toFixed(f->decimals).size()) <= f->width;
        case 'C':
            // Text is measured in its CP850 bytes.
            return static_cast<int>(rt::toCp850(value.text()).size()) <= f->width;
        default:
            return true;
    }
}

}  // namespace data
