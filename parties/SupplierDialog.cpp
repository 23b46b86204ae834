/*
 * Builds and shows the supplier record dialog for FOR_GET. A blank or loaded SupplierBuffer backs
 * every field. New records preview the next code, the frame saves them through saveNewSupplier,
 * and modified rows are written through writeSupplier from the same buffer. The shared rows come
 * from partyRows, with the VAT number and fiscal code checked by FOR_PIVA and FOR_CF against the
 * buffer's own code.
 */
#include "parties/PartyDialog.h"
#include "parties/Suppliers.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

namespace parties {

bool FOR_GET(const lists::GetRequest& request) {
    const lists::Context& context = request.context;
    if (!context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    lists::RecordMode mode = request.mode;
    SupplierBuffer b = supplierModule().blank();
    if (mode != lists::RecordMode::New) {
        // Every mode except New needs a current row; at end of file the dialog is not opened.
        if (area->eof()) return false;
        supplierModule().load(b, *area);
    } else {
        // Shown as a preview: the save draws the code again under the numbering lock.
        b.ACODFOR = static_cast<int>(nextSupplierCode());
    }
    // From here on the frame and the page's editability use the mode as OPE_LIVE returns it, not
    // the requested one.
    mode = shell::OPE_LIVE(mode);

    lists::DialogFrame frame =
        lists::DIALOG(72, 17, request.title, context->icon, QStringLiteral("FOR"),
                      {QStringLiteral(" Anagrafica Fornitore ")}, mode, context,
                      [context, &b] { return saveNewSupplier(context, b); });
    // Modify and delete go through the list's save protocol with this dialog's buffer.
    frame.writeWith([&b](rt::WorkArea& row, bool appended) { writeSupplier(row, b, appended); });
    PartyPage page{frame, frame.parent(0), lists::edits(mode),
                   [](const char* name) { return supplierModule().length(name); }};
    partyRows(
        page, b, b.ADESFOR, "DESFOR", [&b] { return FOR_PIVA(b.APIVA, b.ACODFOR); },
        [&b] { return FOR_CF(b.ACODFISC, b.ACODFOR); });
    page.field(10, "CODICE ACCISA", "ACCISA", rt::bind(b.AACCISA), 112);
    codeRow(page, 11, b.ACODFOR, kPartyLabelWidth);
    rt::showForm(frame.form());
    return true;
}

}  // namespace parties
