#include "sales/printing/InvoicePrint.h"

#include "config/Helpers.h"
#include "parties/PartyPickers.h"
#include "print/TPrinter.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "sales/invoices/InvoiceSave.h"
#include "sales/printing/DocumentPrint.h"
#include "sales/printing/PositionedPrint.h"

namespace sales {

namespace {

// A value passed by name counts as given unless it is empty as the xBase EMPTY() sees it:
// nothing, blanks, 0, false or an empty date.
bool givenValue(const rt::Value& v) {
    if (v.isEmpty()) return false;
    if (v.isText()) return !rt::isBlank(v.text());
    if (v.isNumber()) return !v.number().isZero();
    if (v.isLogical()) return v.logical();
    if (v.isDate()) return !v.date().isEmpty();
    return true;
}

}  // namespace

bool printInvoice(InvoiceBuffer buffer, const MOV_X& rows, bool preview,
                  std::optional<int> copies) {
    DocumentPrint state;
    // Only invoices carry the customer's company code on paper.
    buffer.ACODITTA = parties::SRC_CODITTA(buffer.ACODCLI);
    state.doc = std::move(buffer);
    setDetailLines(state, rows);
    state.settings = readDocumentPrintSettings();

    // The positioned layout is read before the job opens: a damaged layout file stops the
    // print with its message instead of leaving an empty job. A settings file that names
    // neither layout prints the fixed one.
    const bool positioned = !state.settings.C_FATSTD && state.settings.C_FATPER;
    if (positioned && !preparePositioned(state, kInvoiceKind)) return false;

    const QString letter = state.doc.AFATLET;
    std::shared_ptr<print::TPrinter> printer =
        print::PRINTBEGIN(QStringLiteral("Fattura"), false, preview,
                          rt::Value(config::PRN_NAME(QStringLiteral("FAT"), letter)));
    if (!printer || !printer->hDC()) {
        print::PRINTEND();
        return false;
    }
    printer->SetCopies(copies ? *copies : config::FAT_COPIE(letter));
    if (preview) printer->SetCopies(1);
    setPageGrid(*printer, state);
    state.NPAG = 1;
    if (positioned)
        DOC_PRS(*printer, state, kInvoiceKind);
    else
        DOC_STD(*printer, state, kInvoiceKind);
    print::PRINTEND();
    return true;
}

bool FAT_PRINT(const QString& alias, bool preview, std::optional<int> copies) {
    InvoiceBuffer buffer = invoiceModule().blank();
    MOV_X rows;
    if (!FAT_RIE(alias, buffer, rows)) return false;
    return printInvoice(std::move(buffer), rows, preview, copies);
}

void registerInvoicePrint() {
    rt::registerFunction(QStringLiteral("FAT_PRINT"), [](const rt::Args& a) {
        const QString alias = a.empty() ? QString() : a[0].text();
        const bool preview = a.size() > 1 && givenValue(a[1]);
        std::optional<int> copies;
        if (a.size() > 2 && a[2].isNumber() && !a[2].number().isZero())
            copies = int(a[2].number().toInt());
        return rt::Value(FAT_PRINT(alias, preview, copies));
    });
}

}  // namespace sales
