#pragma once

namespace excise {

// Registers the excise registers, the energy products and the customs code tables: their
// creators and index builders, list modules and menu actions, and the register list loader.
void registerExciseTables();

}  // namespace excise
