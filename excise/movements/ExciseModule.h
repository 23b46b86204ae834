#pragma once

namespace excise {

// Registers everything of the excise books at program start: the tables of registers,
// products and customs codes, the register movements with their key function, and the
// telematic files' menu actions.
void registerExcise();

}  // namespace excise
