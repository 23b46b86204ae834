#pragma once
#include <QString>

#include "runtime/Date.h"

// The inventory: the stock of every item, now or at a past date, with its kilograms, litres and
// value at cost, for all items or one group.
namespace warehouse {

struct InventoryRequest {
    enum Period { Current = 1, AtDate = 2 };
    enum Group { All = 1, Fuels = 2, Oils = 3, Others = 4 };
    int period = Current;
    rt::Date date;
    int group = All;
};

// "INVENTARIO MAGAZZINO AL " + date (today for the current stock) and the group's suffix.
QString inventoryTitle(const InventoryRequest& r);

// INV2_ART: at a date, the copy of the items (GEN_TEMP) recounted up to the date (VER_ART by
// name) and held until the list is printed; one inventory at a date at a time on all
// workstations. false when nothing was printed (told).
bool INV2_ART(const InventoryRequest& r);
// INV_ART: rights, the dialog "Inventario Magazzino", then INV2_ART.
bool INV_ART();

}  // namespace warehouse
