#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "lists/TableModule.h"
#include "sales/invoices/Invoice.h"
#include "sales/invoices/InvoiceSave.h"
#include "warehouse/IssuesAdjustments.h"

// The DAS transfer: goods that leave the depot for a customer under a DAS without being
// invoiced. Its header table TRASFER and line table TRASFER2 have the fields of FATTURE and
// FATTURE2 in the same order, so a transfer is held in the invoice's record buffer and rows;
// its number is the DAS number of a series of type "S". A save writes its issue rows of kind
// "X", whose excise unloads are DAS documents with the transfer's unload cause; it posts no
// ledger row and no due dates.
namespace sales {

inline const QString kTransferTable = QStringLiteral("TRASFER");
inline const QString kTransferLineTable = QStringLiteral("TRASFER2");
inline const QString kTransferPrefix = QStringLiteral("DTA");
// The issue rows a transfer writes (SCARICO's DOCTIP) and the unload's document type.
inline const QString kIssueFromTransfer = QStringLiteral("X");
inline const QString kTransferDocType = QStringLiteral("DAS");

// TRASFER: FATTURE's fields under its own name, tags 1 to 5 of FATTURE (no sixth);
// TRASFER2: FATTURE2's fields and tag.
const lists::TableModule<InvoiceBuffer>& transferModule();
const lists::TableModule<InvoiceLineBuffer>& transferLineModule();
inline data::TableLayout transferLayout() {
    return transferModule().layout();
}
inline data::TableLayout transferLineLayout() {
    return transferLineModule().layout();
}

// Creates TRASFER and TRASFER2 when missing: the tables created, plus 1 when either index file
// is missing.
int DTA_DB();
// Rebuilds both index files with the tag names of the invoices; the header's row count.
int DTA_IDX(const data::Progress& progress = {});
// Registers the tables' creator and index builder under "DTA" with the list's actions, and
// DTA_RIE as the loader of the DAS print.
void registerTransferTables(lists::ModuleActions actions = {});

// DTA_RIE: as FAT_RIE on TRASFER (the open table named by alias) and TRASFER2.
bool DTA_RIE(const QString& alias, InvoiceBuffer& b, MOV_X& rows);

// DTA_REG: saves (1), updates (2) or deletes (3) the transfer of the buffer with the given
// rows, as FAT_REG does an invoice but with no ledger. A new transfer keeps the number shown:
// a typed one advances its series (AEMIREC) by one; one left on the number its dialog proposed
// (PFATNUM, PFATLET) moves the series past it, and when a transfer of its year holds it by
// the save takes the series' number (the first free one after it, when a transfer holds that
// too), and the user is told. The number is decided while no other workstation can add a
// transfer or take from the series, so none is passed over. A dialog whose look at the series
// was cancelled (AEMIREC 0, no number) takes the series' number at the save. nullopt, with
// nothing written, when the save cannot be done whole (the user was told why): number 0, the
// series busy, a stored row held elsewhere, another transfer under the key, a journal that
// cannot be read; a new transfer renumbered so then proposes the number it had taken.
std::optional<InvoiceIdentity> DTA_REG(InvoiceBuffer& b, int mode, const MOV_X& rows,
                                       bool quiet = false, bool noPrint = false);

// AGG_TRASF: replaces the transfer's issue rows of kind "X" (those of the stored key O… go
// and their stock comes back) with one row per posting row under the current key, each
// posted "S+" as a DAS unload with cause 67. false, with nothing changed, when a stored row
// stays locked or a posting is refused.
bool AGG_TRASF(std::vector<warehouse::PostingRow>& rows, InvoiceBuffer& b);

// The print question of a saved transfer ("Stampare DAS Trasferimento n. 7/D del … ?").
QString transferPrintQuestion(int mode, int number, const QString& letter, const rt::Date& date);

}  // namespace sales
