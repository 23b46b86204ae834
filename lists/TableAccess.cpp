#include "lists/TableModel.h"
#include "runtime/Globals.h"
#include "runtime/WorkArea.h"

namespace lists {

std::optional<QString> openTable(const QString& table) {
    int number = rt::freeArea();
    if (number == 0) return std::nullopt;
    QString alias = table.left(3).toUpper() + QLatin1Char('_') + QString::number(number);
    rt::WorkArea* a = rt::openArea(number, rt::PRG_ARC + table, alias, false);
    if (!a) return std::nullopt;
    return alias;
}

void closeTable(const QString& alias) {
    if (!alias.isEmpty()) rt::closeArea(alias);
}

bool lockRow(const QString& alias) {
    rt::WorkArea* a = rt::area(alias);
    return a && !a->eof() && a->lock();
}

}  // namespace lists
