#include "excise/tables/DialogParts.h"
#include "lists/Specs.h"
#include "parties/Customers.h"
#include "parties/PartyDialog.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

namespace parties {

namespace {

// The payment code field: the payment-term pick list of the accounts fills the code and its
// description. A blank code (or 0) leaves the customer without terms; it opens no list.
bool pickPaymentTerm(CustomerBuffer& b) {
    if (lists::val(b.ASRCPAG) == 0) {
        b.ACODPAG = 0;
        b.ADESPAG = rt::padRight(QString(), 50);
        return true;
    }
    rt::Args fields{rt::Value(b.ASRCPAG), rt::Value(b.ADESPAG)};
    // Without the payment terms in this build the code is taken as typed.
    if (!rt::callFunctionOn(QStringLiteral("PAG_SEL"), fields, rt::Value(true)).logical())
        return false;
    if (fields.size() >= 1) b.ASRCPAG = fields[0].text();
    if (fields.size() >= 2) b.ADESPAG = rt::padRight(fields[1].text(), 50);
    b.ACODPAG = static_cast<int>(lists::val(b.ASRCPAG));
    return true;
}

void destinationPage(PartyPage& page, CustomerBuffer& b) {
    excise::note(page.parent, QStringLiteral("Luogo di Destinazione"), 1, 2, excise::kDarkBlue);
    page.field(2, "", "DES1", rt::bind(b.ADES1), 400, {}, {}, 16);
    page.field(3, "", "DES2", rt::bind(b.ADES2), 400, {}, {}, 16);
    page.field(4, "", "DES3", rt::bind(b.ADES3), 400, {}, {}, 16);
    excise::note(page.parent, QStringLiteral("Codice Pagamento"), 6, 2, excise::kDarkBlue);
    page.field(
        7, "", nullptr, rt::bind(b.ASRCPAG), 48, QStringLiteral("@!"),
        [&b] { return pickPaymentTerm(b); }, 16);
    page.frame.form().fields.back().length = 5;
    excise::displayField(page.parent, 7, excise::columnAfter(16, 48), 400, rt::bind(b.ADESPAG));
}

}  // namespace

bool CLI_GET(const lists::GetRequest& request) {
    const lists::Context& context = request.context;
    if (!context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    lists::RecordMode mode = request.mode;
    CustomerBuffer b = customerModule().blank();
    if (mode != lists::RecordMode::New) {
        if (area->eof()) return false;
        customerModule().load(b, *area);
    } else {
        b.ACODCLI = static_cast<int>(nextCustomerCode());
    }
    b.ASRCPAG = rt::transform(rt::Value(b.ACODPAG), QStringLiteral("99999"));
    mode = shell::OPE_LIVE(mode);

    lists::DialogFrame frame = lists::DIALOG(
        72, 17, request.title, context->icon, QStringLiteral("CLI"),
        {QStringLiteral(" Anagrafica Cliente "), QStringLiteral(" Luogo Destinazione ")}, mode,
        context, [context, &b] { return saveNewCustomer(context, b); });
    frame.writeWith(customerModule().writer(b));
    auto length = [](const char* name) { return customerModule().length(name); };
    const bool editable = lists::edits(mode);
    PartyPage first{frame, frame.parent(0), editable, length};
    partyRows(
        first, b, b.ADESCLI, "DESCLI", [&b] { return CLI_PIVA(b.APIVA, b.ACODCLI); },
        [&b] { return CLI_CF(b.ACODFISC, b.ACODCLI); });
    first.field(10, "SITO WEB", "WEB", rt::bind(b.AWEB), 400);
    first.field(11, "CODICE DITTA", "CODITTA", rt::bind(b.ACODITTA), 80, QStringLiteral("@!"));
    codeRow(first, 11, b.ACODCLI, -68);
    PartyPage second{frame, frame.parent(1), editable, length};
    destinationPage(second, b);
    rt::showForm(frame.form());
    return true;
}

}  // namespace parties
