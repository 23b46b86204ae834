#pragma once

namespace parties {

// Registers the parties at program start: the municipalities with their town picker, the
// suppliers and customers, the counterparty pickers and lookups of the register movements, and
// the fiscal-code and VAT-number checks that lower subsystems (the configuration) call by name.
void registerParties();

}  // namespace parties
