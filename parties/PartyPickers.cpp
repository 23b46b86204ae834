/*
 * Looks up and picks the supplier or customer that a register movement refers to, and registers
 * these operations with the runtime by name. The movement kind "C" selects the supplier table and
 * "S" the customer table. partyLookup does a single exact read by code, while pickParty and
 * findParty open a browse built by dialogSpec from one of the two static PartyDialog descriptions.
 * The by-name wrappers copy positional arguments into a Counterpart, run the picker, and write the
 * result back only into the arguments the caller passed.
 */
#include "parties/PartyPickers.h"

#include <functional>

#include "data/Table.h"
#include "data/TableAccess.h"
#include "lists/Brw.h"
#include "lists/Specs.h"
#include "parties/Customers.h"
#include "parties/Suppliers.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace parties {

namespace {

// Kinds are compared after trimming, so " C" also counts as a load. Any other text, including
// empty, is neither a load nor an unload.
bool isLoad(const QString& kind) {
    return rt::alltrim(kind) == QLatin1String("C");
}
bool isUnload(const QString& kind) {
    return rt::alltrim(kind) == QLatin1String("S");
}

QString fieldText(const rt::WorkArea& row, const char* name) {
    return row.get(QString::fromLatin1(name)).text();
}

// A customer's identifier on documents and in the customs files.
QString vatOrFiscalCode(const rt::WorkArea& row) {
    const QString vat = fieldText(row, "PIVA");
    // A blank VAT number falls back to the fiscal code, which may itself be empty.
    return rt::isBlank(vat) ? fieldText(row, "CODFISC") : vat;
}

// A supplier's: its excise number first.
QString supplierIdentifier(const rt::WorkArea& row) {
    const QString excise = fieldText(row, "ACCISA");
    return rt::isBlank(excise) ? vatOrFiscalCode(row) : excise;
}

// ---- lookups ----------------------------------------------------------------------------

using RowText = std::function<QString(const rt::WorkArea& row)>;

// The row of the supplier ("C") or customer ("S") with this code, read by what; "" when the
// kind is another or no row holds the code. The table is opened and closed on each call.
QString partyLookup(const QString& kind, qint64 code, const RowText& supplier,
                    const RowText& customer) {
    const bool load = isLoad(kind);
    if (!load && !isUnload(kind)) return {};
    const QString table = load ? kSupplierTable : kCustomerTable;
    // The existence check comes before the open, so an absent table gives an empty answer.
    if (!data::tableExists(table)) return {};
    data::Table t(table);
    if (!t) return {};
    t->selectTag(1);
    t->seek(rt::Value(code), false);
    if (t->eof()) return {};
    const char* codeField = load ? "CODFOR" : "CODCLI";
    // The code of the row the seek landed on is compared again. For example, asking for 42 when
    // only 41 and 43 exist never answers with 43's row.
    if (t->get(QString::fromLatin1(codeField)).number().toInt() != code) return {};
    // Only the getter of the matching kind runs. SRC_CODITTA passes an empty supplier getter,
    // which is never reached because it always asks with kind "S".
    return load ? supplier(*t) : customer(*t);
}

// The name pointer itself is captured, so it must point to storage that outlives the lambda; every
// caller here passes a string literal.
RowText fieldOf(const char* name) {
    return [name](const rt::WorkArea& row) { return fieldText(row, name); };
}

// ---- the pick dialogs -------------------------------------------------------------------

struct PartyDialog {
    QString table;
    const char* codeField;
    const char* nameField;
    QString title;
    QString icon;
    int width, height, fontPixels;
    bool supplier;
    QString prefix, label, search, firstLabel, secondLabel;
};

// Built once on first use and then returned by reference on every later call.
const PartyDialog& supplierDialog() {
    static const PartyDialog d{kSupplierTable,
                               "CODFOR",
                               "DESFOR",
                               QStringLiteral("Archivio Fornitori - F1=Ins - F2=Mod - F3=Can"),
                               QStringLiteral("FOR_ICO"),
                               900,
                               408,
                               22,
                               true,
                               QStringLiteral("FRR_"),
                               QStringLiteral("Fornitore"),
                               QStringLiteral("FOR_SRC"),
                               QStringLiteral("Fornitori"),
                               QStringLiteral("Fornitore")};
    return d;
}

const PartyDialog& customerDialog() {
    static const PartyDialog d{kCustomerTable,
                               "CODCLI",
                               "DESCLI",
                               QStringLiteral("Archivio Clienti - F1=Ins - F2=Mod - F3=Can"),
                               QStringLiteral("CLI_ICO"),
                               740,
                               400,
                               20,
                               false,
                               QStringLiteral("CLL_"),
                               QStringLiteral("Cliente"),
                               QStringLiteral("CLI_SRC"),
                               QStringLiteral("Nominativi"),
                               QStringLiteral("Nominativo")};
    return d;
}

// The browse's columns; a click on the name's header orders by name (tag 2), on the code's by
// code (tag 1), on any other by the tag of its own number.
lists::BrwColumns partyColumns(const PartyDialog& d) {
    const bool s = d.supplier;
    const char* nameField = d.nameField;
    const char* codeField = d.codeField;
    auto plain = [](const char* name) {
        return [name](const rt::WorkArea& row) { return fieldText(row, name); };
    };
    lists::BrwColumns c;
    // The name column's sort tag 2 is the same tag dialogSpec and pickParty select, so the list
    // opens ordered as this column.
    c.push_back({QStringLiteral("Nominativo"),
                 [nameField](const rt::WorkArea& row) {
                     return rt::alltrim(fieldText(row, nameField)) + QLatin1Char(' ') +
                            rt::alltrim(fieldText(row, "DESAGG"));
                 },
                 s ? 44.0 : 35.0, false, 2});
    c.push_back({QStringLiteral("Codice"),
                 [codeField](const rt::WorkArea& row) {
                     // The code is formatted with the PC_COD picture plus a trailing space, and
                     // the column sorts by tag 1.
                     return rt::transformWhole(row.get(QString::fromLatin1(codeField)),
                                               rt::PC_COD) +
                            QLatin1Char(' ');
                 },
                 s ? 7.0 : 8.0, true, 1, QString::fromLatin1(codeField), rt::PC_COD});
    c.push_back({QStringLiteral("Indirizzo"),
                 [s](const rt::WorkArea& row) {
                     const QString street = fieldText(row, "VIA");
                     // Suppliers show the street as stored; customers show it trimmed.
                     return s ? street : rt::alltrim(street);
                 },
                 s ? 40.0 : 28.0, false, 3});
    const struct {
        const char* header;
        const char* field;
        double supplier, customer;
    } rest[] = {{"Citta'", "CITTA", 30, 24},
                {"Prov.", "PROV", 5, 5},
                {"CAP", "CAP", 7, 5},
                {"Partita IVA", "PIVA", 18, 11},
                {"Codice Fiscale", "CODFISC", 20, 16},
                {"Telefono", "TELEFONO", 40, 40},
                {"Fax", "FAX", 40, 40},
                {"Cellulare", "CELL", 40, 40},
                {"e-mail", "EMAIL", 40, 40},
                {"Sito Web", "WEB", 40, 40}};
    // The remaining columns take tags 4 to 13 in table order: town 4, province 5, and so on up to
    // web site 13.
    int tag = 4;
    for (const auto& r : rest)
        c.push_back({QString::fromLatin1(r.header), plain(r.field), s ? r.supplier : r.customer,
                     false, tag++, QString::fromLatin1(r.field)});
    return c;
}

lists::BrwSpec dialogSpec(const PartyDialog& d) {
    lists::BrwSpec spec;
    spec.table = d.table;
    spec.tag = 2;
    spec.title = d.title;
    spec.icon = d.icon;
    spec.fontPixels = d.fontPixels;
    spec.columns = partyColumns(d);
    spec.prefix = d.prefix;
    // The print element holds a label: the pick dialog has no list print.
    spec.printFunction = d.label;
    spec.searchFunction = d.search;
    spec.firstLabel = d.firstLabel;
    spec.secondLabel = d.secondLabel;
    spec.dialogWidth = d.width;
    spec.dialogHeight = d.height;
    return spec;
}

// The start row is found by code in tag 1; the order is then switched to tag 2, so the browse
// lists by name starting from that row. With a startCode of 0 or less it starts at the top.
std::optional<Counterpart> pickParty(const PartyDialog& d, int startCode) {
    data::Table t(d.table);
    if (!t) return std::nullopt;
    if (startCode > 0) {
        t->selectTag(1);
        t->seek(rt::Value(startCode), false);
    } else {
        t->goTop();
    }
    // The dialog lists by name from the row found.
    t->selectTag(2);
    // A seek past every code leaves the table at end of file; stepping back one row gives the
    // browse a real row to start on.
    if (t->eof()) t->skip(-1);
    // The table is checked again after the browse. No choice, a table no longer open, or end of
    // file all give nullopt.
    if (!lists::pickFromBrowse(t.alias(), dialogSpec(d)) || !t || t->eof()) return std::nullopt;
    const rt::WorkArea& row = *t;
    Counterpart c;
    c.code = static_cast<int>(row.get(QString::fromLatin1(d.codeField)).number().toInt());
    c.name = fieldText(row, d.nameField);
    c.identifier = d.supplier ? supplierIdentifier(row) : vatOrFiscalCode(row);
    return c;
}

PartyRow partyRow(const PartyDialog& d, const rt::WorkArea& row) {
    PartyRow r;
    r.code = static_cast<int>(row.get(QString::fromLatin1(d.codeField)).number().toInt());
    r.name = fieldText(row, d.nameField);
    // The two arrays are parallel: the i-th field name is read into the i-th member, so they must
    // keep the same length and order.
    QString* fields[] = {&r.ADESAGG,  &r.AVIA,      &r.ACITTA, &r.APROV, &r.ACAP,   &r.APIVA,
                         &r.ACODFISC, &r.ATELEFONO, &r.AFAX,   &r.ACELL, &r.AEMAIL, &r.AWEB};
    const char* names[] = {"DESAGG",  "VIA",      "CITTA", "PROV", "CAP",   "PIVA",
                           "CODFISC", "TELEFONO", "FAX",   "CELL", "EMAIL", "WEB"};
    for (std::size_t i = 0; i < std::size(names); ++i) *fields[i] = fieldText(row, names[i]);
    return r;
}

std::optional<PartyRow> findParty(const PartyDialog& d, const QString& typed, bool chooseOnly) {
    lists::BrwSpec spec = dialogSpec(d);
    // chooseOnly changes only the title and the spec's flag; the table, columns and search stay
    // those of the full dialog.
    if (chooseOnly) {
        spec.title =
            d.supplier ? QStringLiteral("Archivio Fornitori") : QStringLiteral("Archivio Clienti");
        spec.chooseOnly = true;
    }
    // BRW_SEL works from the typed text and returns the table on the chosen row; a table not open
    // or at end of file means nothing was chosen.
    data::Table t = lists::BRW_SEL(typed, spec, d.label);
    if (!t || t->eof()) return std::nullopt;
    return partyRow(d, *t);
}

// ---- by name ----------------------------------------------------------------------------

// A code may come as a number or as the text of a code field.
int codeOf(const rt::Value& v) {
    // A numeric value is used directly; text such as that of a code field is first converted with
    // valNumber.
    return static_cast<int>(v.isNumber() ? v.number().toInt() : lists::valNumber(v.text()).toInt());
}

// Missing trailing arguments leave the defaults: code 0 and an empty name and identifier.
Counterpart fromFields(const rt::Args& a, std::size_t first) {
    Counterpart c;
    if (a.size() > first) c.code = codeOf(a[first]);
    if (a.size() > first + 1) c.name = a[first + 1].text();
    if (a.size() > first + 2) c.identifier = a[first + 2].text();
    return c;
}

// Only the fields the caller gave receive the choice.
void intoFields(const Counterpart& c, rt::Args& a, std::size_t first) {
    if (a.size() > first) a[first] = rt::Value(c.code);
    if (a.size() > first + 1) a[first + 1] = rt::Value(c.name);
    if (a.size() > first + 2) a[first + 2] = rt::Value(c.identifier);
}

using PartyPick = bool (*)(Counterpart&);

rt::Function dialogByName(PartyPick pick) {
    // The picker's answer is not consulted and the function always returns true. Without a choice,
    // the fields are written back with the values they came in with.
    return [pick](rt::Args& a) {
        Counterpart c = fromFields(a, 0);
        pick(c);
        intoFields(c, a, 0);
        return rt::Value(true);
    };
}

QString kindAt(const rt::Args& a) {
    return a.empty() ? QString() : a[0].text();
}

qint64 codeAt(const rt::Args& a, std::size_t i) {
    // A missing argument reads as code 0.
    return i < a.size() ? codeOf(a[i]) : 0;
}

}  // namespace

QString SRC_NOM(const QString& kind, qint64 code) {
    return partyLookup(kind, code, fieldOf("DESFOR"), fieldOf("DESCLI"));
}

QString SRC_DES(const QString& kind, qint64 code) {
    return partyLookup(kind, code, fieldOf("ACCISA"), vatOrFiscalCode);
}

QString SRC_CIT(const QString& kind, qint64 code) {
    return partyLookup(kind, code, fieldOf("CITTA"), fieldOf("CITTA"));
}

QString SRC_PRV(const QString& kind, qint64 code) {
    return partyLookup(kind, code, fieldOf("PROV"), fieldOf("PROV"));
}

QString SRC_CODITTA(qint64 code) {
    return partyLookup(QStringLiteral("S"), code, {}, fieldOf("CODITTA"));
}

bool SELE_NOM(const QString& kind, Counterpart& fields) {
    // A code of 0 clears every field and answers true without touching any table.
    if (fields.code == 0) {
        fields = Counterpart();
        return true;
    }
    if (isLoad(kind)) {
        SupplierPick pick;
        // The supplier selector receives the code as text, while the customer selector takes the
        // number.
        if (!FOR_SEL(QString::number(fields.code), pick)) return false;
        fields = {pick.ACODFOR, pick.ADESFOR, pick.AACCISA};
        return true;
    }
    if (isUnload(kind)) {
        CustomerBlock block;
        if (!CLI_SEL(fields.code, block)) return false;
        fields = {block.ACODCLI, block.ADESCLI, block.ACFPIVA};
        return true;
    }
    // Any other movement kind leaves the fields untouched and answers true.
    return true;
}

std::optional<Counterpart> pickSupplier(int startCode) {
    return pickParty(supplierDialog(), startCode);
}

std::optional<Counterpart> pickCustomer(int startCode) {
    return pickParty(customerDialog(), startCode);
}

std::optional<PartyRow> findCustomer(const QString& typed, bool chooseOnly) {
    return findParty(customerDialog(), typed, chooseOnly);
}

std::optional<PartyRow> findSupplier(const QString& typed, bool chooseOnly) {
    return findParty(supplierDialog(), typed, chooseOnly);
}

bool SELE_FOR(Counterpart& fields) {
    // On a dialog closed without a choice, the fields keep their incoming values.
    if (auto c = pickSupplier(fields.code)) fields = *c;
    return true;
}

bool SELE_CLI(Counterpart& fields) {
    if (auto c = pickCustomer(fields.code)) fields = *c;
    return true;
}

void registerPartyPickers() {
    // (movement type, code, name, identifier)
    rt::registerFunction(QStringLiteral("SELE_NOM"), [](rt::Args& a) {
        // Argument 0 is the movement kind, so the counterpart fields start at index 1. When the
        // picker answers false, nothing is written back.
        Counterpart c = fromFields(a, 1);
        if (!SELE_NOM(kindAt(a), c)) return rt::Value(false);
        intoFields(c, a, 1);
        return rt::Value(true);
    });
    // (code, name, identifier)
    rt::registerFunction(QStringLiteral("SELE_FOR"), dialogByName(SELE_FOR));
    rt::registerFunction(QStringLiteral("SELE_CLI"), dialogByName(SELE_CLI));

    // (movement type, code)
    const struct {
        const char* name;
        QString (*lookup)(const QString&, qint64);
    } lookups[] = {
        {"SRC_NOM", SRC_NOM}, {"SRC_DES", SRC_DES}, {"SRC_CIT", SRC_CIT}, {"SRC_PRV", SRC_PRV}};
    for (const auto& l : lookups)
        rt::registerFunction(QString::fromLatin1(l.name), [lookup = l.lookup](rt::Args& a) {
            return rt::Value(lookup(kindAt(a), codeAt(a, 1)));
        });
    // (customer code)
    rt::registerFunction(QStringLiteral("SRC_CODITTA"),
                         [](rt::Args& a) { return rt::Value(SRC_CODITTA(codeAt(a, 0))); });

    // The pick dialogs' searches: a number seeks the code, any other text the name.
    for (const QString& name : {QStringLiteral("FOR_SRC"), QStringLiteral("CLI_SRC")})
        lists::registerBrwSearch(name, [](const lists::BrwContext& c, std::optional<QChar> key) {
            // Both search names share this one handler; any difference between them comes from the
            // context each browse passes to BRW_SRC.
            lists::BRW_SRC(c, key);
        });
}

}  // namespace parties
