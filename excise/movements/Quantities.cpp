#include "data/Table.h"
#include "excise/movements/Movements.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace excise {

namespace {

bool unitIs(const QString& unit, const char* which) {
    const QString u = rt::alltrim(unit).toUpper();
    return u.isEmpty() || u == QLatin1String(which);
}

}  // namespace

bool kgEditable(const QString& unit, lists::RecordMode mode) {
    return lists::edits(mode) && unitIs(unit, "KG");
}

bool litresEditable(const QString& unit, lists::RecordMode mode) {
    return lists::edits(mode) && unitIs(unit, "LT");
}

bool CALC_KGLT(rt::Decimal& kg, rt::Decimal& litres, rt::Decimal& density, bool bothEditable) {
    if (!bothEditable) return true;
    // The values as read decide which one is missing; at most one is completed.
    const bool k = !kg.isZero(), l = !litres.isZero(), d = !density.isZero();
    if (k && l && !d)
        density = (kg / litres).round(4);
    else if (k && d && !l)
        litres = (kg / density).round(0);
    else if (l && d && !k)
        kg = (litres * density).round(0);
    return true;
}

bool PROG_CHK(int number, const QString& exciseCode, const QString& protocol, int oldNumber) {
    if (number < 0) return false;
    if (number == 0) return true;
    registerMovementKeys();
    data::Table table(kMovementTable);
    rt::WorkArea* a = table.area();
    if (!a) return true;
    a->selectTag(3);
    const QString code = rt::alltrim(exciseCode), proto = rt::alltrim(protocol);
    const QString number8 = QString::number(number).rightJustified(8);
    const QString sought = code + proto + number8;
    // Every row whose key begins with the sought one: another register whose code and
    // protocol join to the same text ("IT00TESTA" + "1" and "IT00TEST" + "A1") may come first.
    for (a->seek(rt::Value(sought)); !a->eof(); a->skip(1)) {
        const QString rowCode = rt::alltrim(a->get(QStringLiteral("CODACC")).text());
        const QString rowProto = rt::alltrim(a->get(QStringLiteral("PROTO")).text());
        const int found = static_cast<int>(a->get(QStringLiteral("PROG")).number().toInt());
        const QString key = rowCode + rowProto + QString::number(found).rightJustified(8);
        if (!key.startsWith(sought)) break;
        if (rowCode == code && rowProto == proto && found == number && found != oldNumber)
            return false;
    }
    return true;
}

}  // namespace excise
