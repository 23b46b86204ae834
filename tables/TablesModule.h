#pragma once

namespace tables {

// Registers the commercial code tables: their creators and index builders, list windows,
// record dialogs, menu actions and the functions other subsystems call by name.
void registerTables();

}  // namespace tables
