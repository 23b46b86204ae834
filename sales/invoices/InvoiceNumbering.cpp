#include "config/Settings.h"
#include "data/Table.h"
#include "parties/Items.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/InvoiceScreens.h"
#include "tables/Series.h"

namespace sales {

namespace {

// The first row's item as the choice of the series by item kind sees it: its kind, or none
// when the code (blank included) is not in the items table.
tables::FirstItem firstItemOf(const MOV_X& rows) {
    tables::FirstItem item;
    const QString code = rows.empty() ? QString() : rt::alltrim(rows.front().CODART);
    if (code.isEmpty() || !data::tableExists(parties::kItemTable)) return item;
    data::Table t(parties::kItemTable);
    if (!t) return item;
    t->selectTag(1);
    t->seek(rt::Value(code));
    if (!t->eof() && rt::alltrim(t->get(parties::itemf::CODART).text()) == code)
        item.kind = rt::alltrim(t->get(parties::itemf::TIPART).text());
    return item;
}

void showInvoiceNumber(InvoiceBuffer& b, const tables::SeriesNumber& n) {
    b.AFATNUM = static_cast<int>(n.number);
    b.AFATLET = rt::padRight(n.letter, 2);
}

}  // namespace

config::Settings invoiceSettings() {
    return config::Settings::read({{QStringLiteral("C_IVACON"), rt::Value(false)},
                                   {QStringLiteral("C_PULT"), rt::Value(false)},
                                   {QStringLiteral("C_RITIMP"), rt::Value(100)},
                                   {QStringLiteral("C_PRINT"), rt::Value(false)}});
}

void proposeInvoiceNumber(InvoiceBuffer& b, const MOV_X* rows) {
    std::optional<tables::FirstItem> item;
    if (rows) item = firstItemOf(*rows);
    // Only a proposal: a busy series table shows the zeros, the save takes the number anew.
    showInvoiceNumber(b, tables::EMI_PRG(QStringLiteral("F"), false, item).proposal());
}

bool FAT_CAMBIO(InvoiceBuffer& b) {
    const tables::SeriesResult picked = tables::EMI_SELE(QStringLiteral("F"));
    if (!picked.found() || picked.proposal().row <= 0) return false;
    b.AEMIREC = picked.proposal().row;
    showInvoiceNumber(b, picked.proposal());
    return true;
}

void FAT_NUM(lists::RecordMode mode, const MOV_X& rows, InvoiceBuffer& b, bool byItemKind) {
    if (mode != lists::RecordMode::New || b.AEMIREC > 0 || !byItemKind) return;
    proposeInvoiceNumber(b, &rows);
}

}  // namespace sales
