#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "lists/Brw.h"
#include "lists/TableModule.h"
#include "runtime/Decimal.h"

// The VAT codes (CODIVA) used on items, invoice, credit-note and load lines: a small code
// typed by the user, the rate in percent, the description printed on documents and the code
// of the accounting export. The program-wide VAT list IVA_PUB, loaded at start, after a change
// of archive and when the menu item opens the list window, gives documents their rates and
// descriptions without opening the table.
namespace tables {

inline const QString kVatTable = QStringLiteral("CODIVA");

// The record buffer of the VAT dialog.
struct VatBuffer {
    int ACODIVA = 0;
    rt::Decimal AALIQUOTA;
    QString ADESIVA, AIVAEXP;
};

// The table CODIVA, its buffer and its tags CODIVA1 (code), DESIVA2 (description), ALIQUO3
// (rate), IVAEXP4 (export code).
const lists::TableModule<VatBuffer>& vatModule();

// One entry of the VAT list.
struct VatEntry {
    int code = 0;
    rt::Decimal rate;  // percent; 0 for exempt codes
    QString description;
    QString exportCode;
    friend bool operator==(const VatEntry&, const VatEntry&) = default;
};
// The VAT list: one entry per row of CODIVA in description order (tag 2), replaced as a whole
// by LOAD_IVA. Changes made in the list window reach it at the next load.
inline std::vector<VatEntry> IVA_PUB;

// The entry of IVA_PUB whose code is exactly this one; nullptr when there is none.
const VatEntry* findVat(int code);

int IVA_DB();
int IVA_IDX(const data::Progress& progress = {});
// The list window "CODICI IVA" (non-modal).
void IVA_BRW();
// The record dialog (modes 1 to 4) over the context's work area; it saves through BRW_REG.
bool IVA_GET(const lists::GetRequest& request);
void IVA_REPL(const QString& alias, const VatBuffer& buffer);
// The list's search: BRW_SRC.
void IVA_SRC(const lists::BrwContext& context, std::optional<QChar> key);
// The list print of the window: company heading, the window title and the four columns.
void IVA_STA(const lists::BrwContext& context, bool preview);

// Whether a code may be used for a new row: not 0 and not in the table. It shows nothing.
bool IVA_CHK(int code);
// The code's row of the table, read now; nullopt when the table does not hold it. For a code
// that IVA_PUB, read earlier, does not know yet.
std::optional<VatEntry> storedVat(int code);

// The picker behind a VAT code field: a typed code that exists is taken at once; anything
// else opens the pick list ("Archivio Codici IVA - F1=Ins - F2=Mod - F3=Can") near it, a word
// on the first description at or after it. typed: the field's text; nullopt asks for it.
// nullopt when nothing was taken.
std::optional<VatEntry> IVA_SEL(const std::optional<QString>& typed);
// The same over a code field and an optional description field, which receive the code and
// the description taken; false (the field keeps the focus) when nothing was.
bool IVA_SEL(rt::Value& code, rt::Value* description = nullptr);

// Rebuilds IVA_PUB from CODIVA in tag 2 order. Always true; without the table the list is
// empty.
bool LOAD_IVA();
// The description of a code from IVA_PUB; empty when the code is not there.
QString SRC_IVA(int code);

// The list window's columns: code, rate, description, export code.
lists::BrwColumns vatColumns(bool forPick = false);

// Registers the table (IVA_DB, IVA_IDX, IVA_BRW), the record dialog under "IVA_", the print
// and search of the list, and LOAD_IVA, IVA_SEL and SRC_IVA by name.
void registerVat();

}  // namespace tables
