/*
 * Fills in the figures an energy quantity lacks, following its unit, and reconciles its two
 * densities. MAG_KGLT copies a dialog's six bound fields into a fresh EnergyQuantity. DENS_KGLT
 * picks the completion for "KG", "LT" or "PZ", and MAG_KGLT writes five numbers back to their
 * fields. Only the litre and piece paths reach the helpers in the anonymous namespace, and those
 * helpers change the struct in place.
 */
#include "warehouse/EnergyQuantity.h"

#include "runtime/Quotient.h"
#include "runtime/Text.h"

namespace warehouse {

namespace {

using rt::Decimal;

// An entered density stands unless the figures give one more than half a unit of its fourth
// decimal away (exactly 0.0005 keeps it), or it is 0 at four decimals.
void reconcile(Decimal& density, Decimal fromFigures) {
    // Worked example: entered 0.8350 and figures giving 0.8356 differ by 0.0006, so the figures
    // win. Figures giving 0.8355 differ by exactly 0.0005, so the entry stays.
    static const Decimal kTolerance = Decimal::parseOrZero("0.0005");
    const Decimal entered = density.round(4);
    const Decimal difference = fromFigures - entered;
    if (difference > kTolerance || difference < -kTolerance || entered.isZero())
        density = fromFigures;
}

void completeLitres(EnergyQuantity& q) {
    if (!q.AQT.isZero() && !q.ADENSAM.isZero() && q.AQTKG.isZero())
        q.AQTKG = (q.AQT * q.ADENSAM).round(0);
    if (!q.AQTKG.isZero() && !q.ADENS15.isZero() && q.AQTLT15.isZero())
        q.AQTLT15 = rt::divideRounded(q.AQTKG, q.ADENS15, 0);
    // Reconciliation runs after both completions, so it can use kilograms and litres that were
    // just derived.
    if (!q.AQTKG.isZero() && !q.AQT.isZero())
        reconcile(q.ADENSAM, rt::divideRounded(q.AQTKG, q.AQT, 4));
    if (!q.AQTKG.isZero() && !q.AQTLT15.isZero())
        reconcile(q.ADENS15, rt::divideRounded(q.AQTKG, q.AQTLT15, 4));
}

void completePieces(EnergyQuantity& q) {
    if (!q.AQTKG.isZero() && !q.ADENS15.isZero() && q.AQTLT15.isZero())
        q.AQTLT15 = rt::divideRounded(q.AQTKG, q.ADENS15, 3);
    if (!q.AQTKG.isZero() && !q.AQTLT15.isZero()) {
        // For pieces, the densities are always overwritten rather than reconciled, and the ambient
        // density simply copies the one at 15 °C.
        q.ADENS15 = rt::divideRounded(q.AQTKG, q.AQTLT15, 4);
        q.ADENSAM = q.ADENS15;
    }
}

}  // namespace

bool DENS_KGLT(EnergyQuantity& q) {
    const QString unit = rt::rtrim(q.AUM).toUpper();
    if (unit == QLatin1String("KG")) {
        q.AQTKG = q.AQT;
        q.AQTLT15 = Decimal();
        q.ADENSAM = Decimal();
        q.ADENS15 = Decimal();
    } else if (unit == QLatin1String("LT")) {
        completeLitres(q);
    } else if (unit == QLatin1String("PZ")) {
        completePieces(q);
    }
    return true;
}

bool MAG_KGLT(const rt::Binding& quantity, const rt::Binding& ambientDensity,
              const rt::Binding& density15, const rt::Binding& kilograms,
              const rt::Binding& litres15, const rt::Binding& unit) {
    EnergyQuantity q;
    q.AUM = unit.get().text();
    q.AQT = quantity.get().number();
    q.AQTKG = kilograms.get().number();
    q.AQTLT15 = litres15.get().number();
    q.ADENS15 = density15.get().number();
    q.ADENSAM = ambientDensity.get().number();
    DENS_KGLT(q);
    quantity.set(rt::Value(q.AQT));
    kilograms.set(rt::Value(q.AQTKG));
    litres15.set(rt::Value(q.AQTLT15));
    density15.set(rt::Value(q.ADENS15));
    ambientDensity.set(rt::Value(q.ADENSAM));
    return true;
}

}  // namespace warehouse
