#pragma once

namespace excise {

// Registers the excise registers, the energy products and the customs code tables: their
// creators and index builders, list modules and menu actions, and the register list loader.
void registerExciseTables();
// Registers by name the pickers and lookups that modules below the excise tables call (the
// configuration): UFF_SEL, NAZ_SEL, SELE_RIC (code and description in, the choice out) and
// ACC_TRK (a register's record layout by its code).
void registerTablePickers();

}  // namespace excise
