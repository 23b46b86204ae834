#pragma once
#include <QString>
#include <functional>
#include <optional>

#include "sales/printing/DocumentPrint.h"

// The DAS, the simplified accompanying document of a delivery of excise goods, on the
// kind X positioned layout: for a stored invoice or a stored DAS transfer, either on a
// printer through the printer layer (C_DASWIN) or as plain text to a printer port (DasText.h,
// DasPort.h).
namespace sales {

// Loads the DAS transfer on which the open transfer header table named by alias stands into
// the print's buffer and rows; false at its end. The transfers set it; until then no transfer
// prints.
using TransferLoader = std::function<bool(const QString& alias, InvoiceBuffer& b, MOV_X& rows)>;
void setTransferLoader(TransferLoader loader);

// The DAS settings, taken afresh at every print.
struct DasSettings {
    bool C_DASWIN = false;
    QString C_STADAS = QStringLiteral("LPT1");
    int C_DASCOP = 1;
};
DasSettings readDasSettings();

// The DAS of the document on which the table named by alias stands: an invoice when kind is
// empty, a transfer for any other kind. preview and copies count on the printer path only.
// False when the document cannot be loaded or nothing was printed.
bool DAS_PRINT(const QString& alias, bool preview, std::optional<int> copies = std::nullopt,
               const QString& kind = {});
// The DAS of a loaded document (a transfer's number is no invoice number: pass it as 0).
bool printDas(InvoiceBuffer buffer, const MOV_X& rows, bool preview,
              std::optional<int> copies = std::nullopt);

// The printer path: the job on the DAS printer, the configured copies unless given (one for
// the preview). False without a printer context.
bool STADAS_WIN(DocumentPrint& state, bool preview, std::optional<int> copies, int dasCopies);
// The DAS on its layout: header and footer of the positioned layouts around a body whose
// columns each go down by their own rows. True.
bool DAS_PRS(print::TPrinter& printer, DocumentPrint& state, const QString& kind);
// The text path to the port the setting names. False when nothing was printed.
bool STADAS_DOS(DocumentPrint& state, const QString& port);

// Registers DAS_PRINT by name: (alias, preview, copies, kind).
void registerDasPrint();

}  // namespace sales
