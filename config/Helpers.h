#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "runtime/Registry.h"
#include "runtime/Text.h"

// Small readers of the settings for the other modules: the company heading of reports, the
// customs office picker, the defaults of a new excise movement, the printer and the copies
// of a document. Each reads the settings file afresh at every call.
namespace config {

// The printers the system knows. The printer layer sits above the settings, so it hands
// them over at start; without it nothing is known about the printers.
struct PrinterSource {
    std::function<QStringList()> printers;    // installed printers, in the system's order
    std::function<QString()> defaultPrinter;  // empty when there is none
};
void setPrinterSource(PrinterSource source);
// nullopt while no printer layer is installed.
std::optional<QStringList> installedPrinters();
QString defaultPrinter();

// The company heading line of reports: "ALFA SRL - VIA ROMA 1 - MILANO"; empty without a
// settings file.
QString CFG_RAG();

// The customs office picker behind an office code field: an exact code is taken at once,
// otherwise the office list opens near it. On a choice code and description receive the
// office's; false (the field keeps the focus) when nothing was chosen. The office list
// belongs to the customs tables and is reached by name ("UFF_SEL"); while it is absent the
// code is taken as typed.
bool CFG_UFF(QString& code, QString& description);

// The numbering series (EMIDOC) whose letter is the invoice's, first in code order: its code,
// 0 when the table or such a series is missing.
int invoiceSeries(const QString& invoiceLetter);

// The printer of a document: "DAS" or "FAT" (the invoice letter says which series printer
// serves an invoice). The default printer unless the settings route the document elsewhere.
QString PRN_NAME(const QString& kind, const QString& invoiceLetter = {});
// The copies of the invoice being printed.
int FAT_COPIE(const QString& invoiceLetter);

// What a new excise movement takes from the settings and from its register's record layout.
struct MovementDefaults {
    // Present only when the settings file exists (and, for the nation, for loads and unloads).
    std::optional<QString> ATIPRIC, ADESRIC, ACODNAZ, ADESNAZ;
    // False where the layout hides the section: equivalent product, biodiesel quota, duty
    // amount, regional excise.
    bool LENE2 = true, LBIO = true, LTRIB = true, LREGI = true;
};
// kind: "G" book stock, "C" load, "S" unload; exciseCode: the movement's register. The
// register's layout is the customs tables' to tell ("ACC_TRK" by name).
MovementDefaults movementDefaults(const QString& kind, const QString& exciseCode);

// Presets the record buffer of a new excise movement: its kind, the request type and nation
// of the settings, and the section flags its register's layout clears. Always true.
template <class Buffer>
bool DATI_DEFAULT(const QString& kind, Buffer& b) {
    b.AMOV = kind;
    const MovementDefaults d = movementDefaults(kind, b.ACODACC);
    if (d.ATIPRIC) b.ATIPRIC = *d.ATIPRIC;
    if (d.ADESRIC) b.ADESRIC = *d.ADESRIC;
    if (d.ACODNAZ) b.ACODNAZ = *d.ACODNAZ;
    if (d.ADESNAZ) b.ADESNAZ = *d.ADESNAZ;
    if (!d.LENE2) b.LENE2 = false;
    if (!d.LBIO) b.LBIO = false;
    if (!d.LTRIB) b.LTRIB = false;
    if (!d.LREGI) b.LREGI = false;
    return true;
}

// A picker or check of another module called by name for a field of the configuration:
// fields holds the code first and then what the picker fills. true when the value stands;
// a name nobody registered leaves the field as typed (true).
bool callPicker(const QString& name, std::vector<rt::Value>& fields);

}  // namespace config
