#pragma once
#include <QString>

#include "runtime/Decimal.h"
#include "runtime/Form.h"

namespace warehouse {

// The five figures that describe a quantity of an energy product, with the item's unit: what
// a document line or a warehouse row carries and DENS_KGLT completes.
struct EnergyQuantity {
    QString AUM;          // "LT" ambient litres, "KG", "PZ" pieces; compared in upper case
    rt::Decimal AQT;      // quantity in that unit, 3 decimals
    rt::Decimal AQTKG;    // kilograms
    rt::Decimal AQTLT15;  // litres at 15 °C
    rt::Decimal ADENS15;  // density at 15 °C, 4 decimals
    rt::Decimal ADENSAM;  // ambient density, 4 decimals
};

// Completes and reconciles the figures by the unit; the quantity itself never changes.
//  - "KG": kilograms are the quantity; litres and both densities 0.
//  - "LT": missing kilograms from quantity × ambient density and missing litres from
//    kilograms ÷ density at 15 °C, both whole; then each density is replaced by the one the
//    figures give (kilograms ÷ quantity, kilograms ÷ litres, 4 decimals) when it is 0 or more
//    than 0.0005 away from it.
//  - "PZ": missing litres from kilograms ÷ density at 15 °C, 3 decimals; then both densities
//    are kilograms ÷ litres.
//  - any other unit: nothing.
// Every rounding is half away from zero on the exact decimal value; a division by 0 gives 0.
bool DENS_KGLT(EnergyQuantity& q);

// The validation of the quantity fields of a row dialog: the six fields' current values (the
// unit as its field's text) into a fresh quantity, DENS_KGLT, and quantity, kilograms, litres
// at 15 °C and both densities back into their fields. The unit field is left as typed.
// Always true.
bool MAG_KGLT(const rt::Binding& quantity, const rt::Binding& ambientDensity,
              const rt::Binding& density15, const rt::Binding& kilograms,
              const rt::Binding& litres15, const rt::Binding& unit);

}  // namespace warehouse
