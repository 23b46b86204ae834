/*
 * Helpers for the movement entry fields. They decide whether kg or litres may be edited, based on
 * the unit and the mode. They complete the missing one of kg, litres and density. They check that
 * a line number is not already used in the register, using tag 3.
 */
#include "data/Table.h"
#include "excise/movements/Movements.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace excise {

namespace {

// The unit is trimmed and upper-cased, so "lt " matches "LT". A blank unit matches either unit.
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

// If kg is 850, litres 1000 and density 0, density becomes 0.85. If kg is 850 and density 0.85,
// litres becomes 1000. When all three values are set, or two are zero, nothing changes.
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
    // Zero is always accepted, with no lookup.
    if (number == 0) return true;
    registerMovementKeys();
    data::Table table(kMovementTable);
    rt::WorkArea* a = table.area();
    // If MOVIME cannot be opened, the number is accepted.
    if (!a) return true;
    a->selectTag(3);
    const QString code = rt::alltrim(exciseCode), proto = rt::alltrim(protocol);
    // The number is right-justified to 8 to match Str(PROG,8) in tag 3. seek may land on the next
    // key, so the register and number are checked again below.
    a->seek(rt::Value(code + proto + QString::number(number).rightJustified(8)));
    if (a->eof()) return true;
    const bool sameRegister = rt::alltrim(a->get(QStringLiteral("CODACC")).text()) == code &&
                              rt::alltrim(a->get(QStringLiteral("PROTO")).text()) == proto;
    const int found = static_cast<int>(a->get(QStringLiteral("PROG")).number().toInt());
    return !(sameRegister && found == number && found != oldNumber);
}

}  // namespace excise
