#pragma once
#include <optional>

#include "lists/Brw.h"
#include "lists/Modules.h"

// The screens of the DAS transfers: the list "DAS TRASFERIMENTO" with its print, search and
// DAS button, and the transfer dialog.
namespace sales {

inline const QString kTransferSingular = QStringLiteral("DAS Trasferimento");
inline const QString kTransferListPrefix = QStringLiteral("DTA_");

// The list window, on tag 1 from the first transfer. Always true.
bool DTA_BRW();
// The list print: date, number, goods value with its cents (totalled), customer.
void DTA_STA(const lists::BrwContext& context, bool preview);
// The search: FAT_SRC's, a number on tag 2 and a name on tag 4.
void DTA_SRC(const lists::BrwContext& context, std::optional<QChar> key);
// The DAS of the current transfer, after its question.
void DTA_GUI(const lists::BrwContext& context, bool preview);
// The transfer dialog, modes 1 to 4. false when a new transfer gets no customer or the
// current one cannot be loaded.
bool DTA_GET(const lists::GetRequest& request);

// Registers the list module "DTA_" with its print and search, DTA_BRW and DTA_GET by name
// (the menu's "Scheda DAS Trasferimento" and "DAS Trasferimento").
void registerTransferScreens();

}  // namespace sales
