#pragma once

namespace warehouse {

// Registers the warehouse tables' creators and index builders and the functions other
// subsystems call by name.
void registerWarehouse();

}  // namespace warehouse
