#pragma once

namespace excise {

// Registers everything of the excise books at program start: the tables of registers,
// products and customs codes, and the register movements with their key function.
void registerExcise();

}  // namespace excise
