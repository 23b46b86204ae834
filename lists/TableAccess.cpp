#include "data/TableAccess.h"
#include "lists/TableModel.h"
#include "runtime/WorkArea.h"

namespace lists {

std::optional<QString> openTable(const QString& table) {
    QString alias = data::APRI_DB(table);
    if (!rt::area(alias)) return std::nullopt;
    return alias;
}

void closeTable(const QString& alias) {
    if (!alias.isEmpty()) rt::closeArea(alias);
}

bool lockRow(const QString& alias) {
    rt::WorkArea* a = rt::area(alias);
    return a && !a->eof() && data::R_LOCK(alias);
}

}  // namespace lists
