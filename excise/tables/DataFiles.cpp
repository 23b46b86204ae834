#include "excise/tables/DataFiles.h"

#include "data/TableAccess.h"

namespace excise {

ScopedTable::ScopedTable(const QString& table) : alias_(data::APRI_DB(table)) {}

ScopedTable::~ScopedTable() {
    try {
        if (rt::area(alias_)) rt::closeArea(alias_);
    } catch (...) {
    }
}

}  // namespace excise
