#pragma once

namespace data {

// Makes known to the table engine every program function that an index key of the data
// folder calls (ORDMOV of the register lines' tag 1: the kind unchanged, "G" as "Z"). The
// program and quilmar-table both call this, so a tag the program builds is one the tool can
// check and rebuild. Safe to call more than once.
void registerKeyFunctions();

}  // namespace data
