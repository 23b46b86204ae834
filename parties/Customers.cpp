/*
 * Defines the customer table CLIENTI, including its field list, its list and pick-list columns,
 * its duplicate checks on VAT number and fiscal code, and the CLI_ functions the rest of the
 * program calls. customerModule builds one static TableModule on first use, and layout creation,
 * index rebuild, row replacement and saving all go through it. Picking a customer runs XBRW_SEL,
 * loads the chosen row into a CustomerBlock, then derives the VAT-or-fiscal text, the payment-code
 * text and the address lines from the loaded buffer. CLI_CHG reuses that path to give an open
 * document another customer.
 */
#include "parties/Customers.h"

#include "data/Table.h"
#include "lists/Browse.h"
#include "lists/PickList.h"
#include "parties/PartySave.h"
#include "parties/Suppliers.h"
#include "runtime/Form.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace parties {

namespace {

const QString kPrefix = QStringLiteral("CLI");
const QString kTitleSpec = QStringLiteral("Cliente/i");
const QString kSeekSpec = QStringLiteral("C14/C2");

// Field order is CODITTA, CODCLI and DESCLI, then the shared party fields, then DES1 to DES3,
// CODPAG and DESPAG. Only CODCLI carries lists::Repl::OnAppend here.
std::vector<lists::Field<CustomerBuffer>> customerFields() {
    using B = CustomerBuffer;
    std::vector<lists::Field<B>> fields = {
        {"CODITTA", 'C', 10, 0, &B::ACODITTA},
        {"CODCLI", 'N', 6, 0, &B::ACODCLI, lists::Repl::OnAppend},
        {"DESCLI", 'C', 50, 0, &B::ADESCLI}};
    for (auto& f : partyFields<B>()) fields.push_back(f);
    fields.push_back({"DES1", 'C', 50, 0, &B::ADES1});
    fields.push_back({"DES2", 'C', 50, 0, &B::ADES2});
    fields.push_back({"DES3", 'C', 50, 0, &B::ADES3});
    fields.push_back({"CODPAG", 'N', 3, 0, &B::ACODPAG});
    fields.push_back({"DESPAG", 'C', 50, 0, &B::ADESPAG});
    return fields;
}

// One column as written in the tables below. tag is the column's index tag, in customerModule's
// index order (1 CODCLI, 2 DESCLI … 14 CODITTA).
struct Column {
    const char* header;
    const char* field;
    double width;
    bool right;
    int tag;
};

// Headers are read as UTF-8 because some hold accented letters such as "Città". Field names are
// Latin-1, and the last member of each column is left empty.
lists::Columns columnsOf(std::initializer_list<Column> columns) {
    lists::Columns out;
    for (const Column& c : columns)
        out.push_back({QString::fromUtf8(c.header),
                       QString::fromLatin1(c.field),
                       c.width,
                       c.right,
                       c.tag,
                       {}});
    return out;
}

// The browse list puts the name first and right-aligns the numeric customer code in a column 7
// wide.
lists::Columns listColumns() {
    return columnsOf({{"Nominativo", "DESCLI", 34, false, 2},
                      {"Cod.Ditta", "CODITTA", 10, false, 14},
                      {"Indirizzo", "VIA", 27, false, 3},
                      {"Cod.Int.", "CODCLI", 7, true, 1},
                      {"Città", "CITTA", 30, false, 4},
                      {"Prov.", "PROV", 5, false, 5},
                      {"CAP", "CAP", 5, false, 6},
                      {"Partita IVA", "PIVA", 12, false, 7},
                      {"Codice Fiscale", "CODFISC", 18, false, 8},
                      {"Telefono", "TELEFONO", 40, false, 9},
                      {"Fax", "FAX", 40, false, 10},
                      {"Cellulare", "CELL", 40, false, 11},
                      {"e-mail", "EMAIL", 40, false, 12},
                      {"Sito Web", "WEB", 40, false, 13},
                      {"Ditta", "CODITTA", 10, false, 14}});
}

// The pick list widens the name and address columns, labels the code "Cod.Cliente" and has no
// trailing "Ditta" column.
lists::Columns pickColumns() {
    return columnsOf({{"Nominativo", "DESCLI", 44, false, 2},
                      {"Cod.Ditta", "CODITTA", 10, false, 14},
                      {"Cod.Cliente", "CODCLI", 9, true, 1},
                      {"Indirizzo", "VIA", 40, false, 3},
                      {"Città", "CITTA", 40, false, 4},
                      {"Prov.", "PROV", 5, false, 5},
                      {"CAP", "CAP", 5, false, 6},
                      {"Partita IVA", "PIVA", 12, false, 7},
                      {"Codice Fiscale", "CODFISC", 18, false, 8},
                      {"Telefono", "TELEFONO", 40, false, 9},
                      {"Fax", "FAX", 40, false, 10},
                      {"Cellulare", "CELL", 40, false, 11},
                      {"e-mail", "EMAIL", 40, false, 12},
                      {"Sito Web", "WEB", 40, false, 13}});
}

// vat chooses between two cases, each with the tag that matches the index order. true gives 7 with
// PIVA and the VAT labels, and false gives 8 with CODFISC and the fiscal-code labels.
DuplicateCheck customerCheck(bool vat) {
    return {
        kCustomerTable,
        vat ? 7 : 8,
        vat ? QStringLiteral("PIVA") : QStringLiteral("CODFISC"),
        QStringLiteral("CODCLI"),
        QStringLiteral("DESCLI"),
        vat ? QStringLiteral("Partita IVA") : QStringLiteral("Codice Fiscale"),
        QStringLiteral("Codice Cliente: "),
        vat ? QStringLiteral("Controllo Partita IVA") : QStringLiteral("Controllo Codice Fiscale")};
}

// "Partita IVA: " and the number, else "Codice Fiscale: " and the code, else empty.
QString fiscalLine(const QString& vat, const QString& fiscalCode) {
    if (!vat.isEmpty()) return QStringLiteral("Partita IVA: ") + vat;
    if (!fiscalCode.isEmpty()) return QStringLiteral("Codice Fiscale: ") + fiscalCode;
    return {};
}

}  // namespace

// A function-local static, built once on the first call. Its index list fixes the tag numbers used
// by the columns and by CLI_BRW.
const lists::TableModule<CustomerBuffer>& customerModule() {
    static const lists::TableModule<CustomerBuffer> module{
        kPrefix,
        kCustomerTable,
        QStringLiteral("Clienti"),
        customerFields(),
        {"CODCLI", "DESCLI", "VIA", "CITTA", "PROV", "CAP", "PIVA", "CODFISC", "TELEFONO", "FAX",
         "CELL", "EMAIL", "WEB", "CODITTA"}};
    return module;
}

int CLI_DB() {
    return customerLayout().create();
}

int CLI_IDX(const data::Progress& progress) {
    return customerLayout().rebuild(progress);
}

// Nothing is written when alias names no open work area.
void CLI_REPL(const QString& alias, const CustomerBuffer& buffer) {
    if (rt::WorkArea* a = rt::area(alias)) customerModule().repl(*a, buffer);
}

bool CLI_PIVA(const QString& field, qint64 ownCode) {
    return checkIdentifier(customerCheck(true), field, ownCode);
}

bool CLI_CF(const QString& field, qint64 ownCode) {
    return checkIdentifier(customerCheck(false), field, ownCode);
}

void CLI_BRW() {
    // Tags 1, 2 and 3 are CODCLI, DESCLI and VIA in the module's index order.
    lists::XBRW_DB(kCustomerTable, listColumns(), kPrefix, kTitleSpec, kSeekSpec, {1, 2, 3});
}

// Each line is trimmed before joining. An empty CAP with town ROMA and province RM still gives the
// town line "  ROMA  RM".
AddressLines CLI_DATI(const CustomerBuffer& c) {
    const QString name = rt::alltrim(c.ADESCLI);
    const QString second = rt::alltrim(c.ADESAGG);
    const QString street = rt::alltrim(c.AVIA);
    const QString town = rt::alltrim(c.ACAP) + QStringLiteral("  ") + rt::alltrim(c.ACITTA) +
                         QStringLiteral("  ") + rt::alltrim(c.APROV);
    const QString fiscal = fiscalLine(rt::alltrim(c.APIVA), rt::alltrim(c.ACODFISC));
    // With a second name line the five slots are name, second line, street, town and fiscal line,
    // and the telephone is left out.
    if (!second.isEmpty()) return {name, second, street, town, fiscal};
    const QString phone = rt::alltrim(c.ATELEFONO);
    // Without a second name line the telephone fills the fifth slot as "Tel. " plus the number, or
    // stays empty when there is no number.
    return {name, street, town, fiscal,
            phone.isEmpty() ? QString() : QStringLiteral("Tel. ") + phone};
}

namespace {

// Returns before touching block when nothing was chosen. The block is loaded through its
// CustomerBuffer part, and the derived members are filled afterwards.
bool pickCustomerBlock(const rt::Value& field, CustomerBlock& block) {
    data::Table chosen =
        lists::XBRW_SEL(field, kCustomerTable, pickColumns(), kPrefix, kTitleSpec, kSeekSpec);
    if (!chosen) return false;
    CustomerBuffer& b = block;
    customerModule().load(b, *chosen);
    // The VAT number wins whenever it is not blank, and the fiscal code is used otherwise.
    block.ACFPIVA = rt::isBlank(b.APIVA) ? b.ACODFISC : b.APIVA;
    // The payment code is rendered as text through the picture "99999".
    block.ASRCPAG = rt::transform(rt::Value(b.ACODPAG), QStringLiteral("99999"));
    block.NCL = CLI_DATI(b);
    return true;
}

}  // namespace

bool CLI_SEL(const QString& field, CustomerBlock& block) {
    return pickCustomerBlock(rt::Value(field), block);
}

bool CLI_SEL(int code, CustomerBlock& block) {
    return pickCustomerBlock(rt::Value(code), block);
}

// An empty text opens the pick list without a preselected match.
bool CLI_CHG(CustomerBlock& block, rt::Form* dialog) {
    if (!CLI_SEL(QString(), block)) return false;
    // Only the street is trimmed after the pick. The address lines were already built from trimmed
    // values.
    block.AVIA = rt::alltrim(block.AVIA);
    if (dialog) dialog->refresh();
    return true;
}

// modeNumber 1 to 4 maps to the titles in order, so 2 gives "Modifica Cliente". Any other number
// gives an empty string.
QString customerTitle(lists::RecordMode mode) {
    static const char* const titles[] = {"Nuovo Cliente", "Modifica Cliente", "Cancella Cliente",
                                         "Mostra Cliente"};
    const int n = lists::modeNumber(mode);
    return n >= 1 && n <= 4 ? QString::fromLatin1(titles[n - 1]) : QString();
}

qint64 nextCustomerCode() {
    return nextPartyCode(kCustomerTable, QStringLiteral("CODCLI"));
}

// The new code is assigned into buffer.ACODCLI, and the row is written through the module's writer
// for this buffer.
bool saveNewCustomer(const lists::Context& context, CustomerBuffer& buffer, bool quiet) {
    return saveNumbered(context, QStringLiteral("CODCLI"), buffer.ACODCLI,
                        customerModule().writer(buffer), quiet);
}

void registerCustomers() {
    lists::registerTableModule(customerModule(),
                               {.get = CLI_GET, .browse = [](const rt::Args&) { CLI_BRW(); }});
    registerForward(QStringLiteral("CLL_"), CLI_GET, customerTitle);
}

// Suppliers are registered first, then customers.
void registerSuppliersAndCustomers() {
    registerSuppliers();
    registerCustomers();
}

}  // namespace parties
