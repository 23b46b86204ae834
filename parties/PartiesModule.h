#pragma once

namespace parties {

// Registers the parties at program start: the municipalities with their town picker, and the
// fiscal-code and VAT-number checks that lower subsystems (the configuration) call by name.
void registerParties();

}  // namespace parties
