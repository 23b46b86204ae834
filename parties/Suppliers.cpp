#include "parties/Suppliers.h"

#include "data/Table.h"
#include "lists/Browse.h"
#include "lists/PickList.h"
#include "parties/PartySave.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace parties {

namespace {

const QString kPrefix = QStringLiteral("FOR");
const QString kTitleSpec = QStringLiteral("Fornitore/i");
const QString kSeekSpec = QStringLiteral("N1/C2");

std::vector<lists::Field<SupplierBuffer>> supplierFields() {
    using B = SupplierBuffer;
    std::vector<lists::Field<B>> fields = {
        {"ACCISA", 'C', 13, 0, &B::AACCISA},
        // Drawn under the numbering lock when the row is appended; never changed afterwards.
        {"CODFOR", 'N', 6, 0, &B::ACODFOR, lists::Repl::OnAppend},
        {"DESFOR", 'C', 50, 0, &B::ADESFOR}};
    for (auto& f : partyFields<B>()) fields.push_back(f);
    return fields;
}

// The list's and the pick list's columns: the same fields and tags, the pick list's widths.
lists::Columns supplierColumns(bool pick) {
    struct Column {
        const char* header;
        const char* field;
        double list, pick;
        bool right;
        int tag;
    };
    static const Column columns[] = {
        {"Nominativo", "DESFOR", 35, 45, false, 2},
        {"Codice", "CODFOR", 6, 8, true, 1},
        {"Indirizzo", "VIA", 30, 40, false, 3},
        {"Città", "CITTA", 30, 40, false, 4},
        {"Prov.", "PROV", 5, 5, false, 5},
        {"CAP", "CAP", 5, 5, false, 6},
        {"Partita IVA", "PIVA", 12, 12, false, 7},
        {"Codice Fiscale", "CODFISC", 18, 18, false, 8},
        {"Codice Accisa", "ACCISA", 18, 18, false, 14},
        {"Telefono", "TELEFONO", 40, 40, false, 9},
        {"Fax", "FAX", 40, 40, false, 10},
        {"Cellulare", "CELL", 40, 40, false, 11},
        {"e-mail", "EMAIL", 40, 40, false, 12},
        {"Sito Web", "WEB", 40, 40, false, 13},
    };
    lists::Columns out;
    for (const Column& c : columns)
        out.push_back({QString::fromUtf8(c.header),
                       QString::fromLatin1(c.field),
                       pick ? c.pick : c.list,
                       c.right,
                       c.tag,
                       {}});
    return out;
}

DuplicateCheck supplierCheck(bool vat) {
    return {
        kSupplierTable,
        vat ? 7 : 8,
        vat ? QStringLiteral("PIVA") : QStringLiteral("CODFISC"),
        QStringLiteral("CODFOR"),
        QStringLiteral("DESFOR"),
        vat ? QStringLiteral("Partita IVA") : QStringLiteral("Codice Fiscale"),
        QStringLiteral("Codice Fornitore: "),
        vat ? QStringLiteral("Controllo Partita IVA") : QStringLiteral("Controllo Codice Fiscale")};
}

}  // namespace

const lists::TableModule<SupplierBuffer>& supplierModule() {
    static const lists::TableModule<SupplierBuffer> module{
        kPrefix,
        kSupplierTable,
        QStringLiteral("Fornitori"),
        supplierFields(),
        {"CODFOR", "DESFOR", "VIA", "CITTA", "PROV", "CAP", "PIVA", "CODFISC", "TELEFONO", "FAX",
         "CELL", "EMAIL", "WEB", "ACCISA"}};
    return module;
}

int FOR_DB() {
    return supplierLayout().create();
}

int FOR_IDX(const data::Progress& progress) {
    return supplierLayout().rebuild(progress);
}

void writeSupplier(rt::WorkArea& row, const SupplierBuffer& buffer, bool appended) {
    supplierModule().repl(row, buffer, appended);
    // The excise number of a supplier is its VAT number unless it has one of its own.
    if (rt::isBlank(buffer.AACCISA) && !rt::isBlank(buffer.APIVA))
        row.put(QStringLiteral("ACCISA"), rt::Value(buffer.APIVA));
}

void FOR_REPL(const QString& alias, const SupplierBuffer& buffer) {
    if (rt::WorkArea* a = rt::area(alias)) writeSupplier(*a, buffer, true);
}

bool FOR_PIVA(const QString& field, qint64 ownCode) {
    return checkIdentifier(supplierCheck(true), field, ownCode);
}

bool FOR_CF(const QString& field, qint64 ownCode) {
    return checkIdentifier(supplierCheck(false), field, ownCode);
}

void FOR_BRW() {
    lists::XBRW_DB(kSupplierTable, supplierColumns(false), kPrefix, kTitleSpec, kSeekSpec,
                   {1, 2, 3});
}

bool FOR_SEL(const QString& field, SupplierPick& pick) {
    data::Table chosen = lists::XBRW_SEL(rt::Value(field), kSupplierTable, supplierColumns(true),
                                         kPrefix, kTitleSpec, kSeekSpec);
    if (!chosen) return false;
    const rt::WorkArea& row = *chosen;
    pick.ACODFOR = static_cast<int>(row.get(QStringLiteral("CODFOR")).number().toInt());
    pick.ADESFOR = row.get(QStringLiteral("DESFOR")).text();
    pick.AACCISA = row.get(QStringLiteral("ACCISA")).text();
    const QString vat = row.get(QStringLiteral("PIVA")).text();
    pick.ACFPIVA = rt::isBlank(vat) ? row.get(QStringLiteral("CODFISC")).text() : vat;
    return true;
}

QString supplierTitle(lists::RecordMode mode) {
    static const char* const titles[] = {"Nuovo Fornitore", "Modifica Fornitore",
                                         "Cancella Fornitore", "Mostra Fornitore"};
    const int n = lists::modeNumber(mode);
    return n >= 1 && n <= 4 ? QString::fromLatin1(titles[n - 1]) : QString();
}

qint64 nextSupplierCode() {
    return nextPartyCode(kSupplierTable, QStringLiteral("CODFOR"));
}

bool saveNewSupplier(const lists::Context& context, SupplierBuffer& buffer, bool quiet) {
    return saveNumbered(
        context, QStringLiteral("CODFOR"), buffer.ACODFOR,
        [&buffer](rt::WorkArea& row, bool appended) { writeSupplier(row, buffer, appended); },
        quiet);
}

void registerSuppliers() {
    lists::registerTableModule(supplierModule(),
                               {.get = FOR_GET, .browse = [](const rt::Args&) { FOR_BRW(); }});
    // The older pick lists open the dialog under their own prefix, with titles of their own.
    registerForward(QStringLiteral("FRR_"), FOR_GET, supplierTitle);
}

}  // namespace parties
