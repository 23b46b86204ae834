/*
 * Describes the table ACCISE to the list framework and keeps the program-wide register list
 * ACC_X/ACC_A in step with it. registersModule holds the field and tag layout that the create,
 * index, replace and browse functions share. LOAD_INIT reads every row into RegisterEntry values
 * through registerEntry, sorts them by the code page 850 bytes of their labels and rebuilds the
 * main menu. The menu draws its register items from ACC_X through the provider set in
 * registerRegisters. findRegister and findRegisterByCode search the same list, so they see only
 * what the last LOAD_INIT loaded.
 */
#include "excise/tables/Registers.h"

#include <algorithm>

#include "data/Drivers.h"
#include "data/Table.h"
#include "lists/Browse.h"
#include "runtime/Cp850.h"
#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "shell/MainMenu.h"

namespace excise {

const lists::TableModule<RegisterBuffer>& registersModule() {
    using B = RegisterBuffer;
    // Built once, on the first call. Each field gives name, type, length, decimals and buffer
    // member; only PROG is Repl::OnAppend, so rewriting an existing row keeps its number. The last
    // list names the tags in order, 1 CODACC to 6 CODENE, with tag 5 the compound CODACC-PROTO.
    static const lists::TableModule<B> module{
        QStringLiteral("ACC"),
        kRegisterTable,
        QStringLiteral("Codici Accise"),
        {{"PROG", 'N', 8, 0, &B::APROG, lists::Repl::OnAppend},
         {"CODACC", 'C', 13, 0, &B::ACODACC},
         {"CODTRK", 'C', 6, 0, &B::ACODTRK},
         {"DESACC", 'C', 50, 0, &B::ADESACC},
         {"TIPREG", 'C', 1, 0, &B::ATIPREG},
         {"ANNO", 'C', 4, 0, &B::AANNO},
         {"PROTO", 'C', 10, 0, &B::APROTO},
         {"CODENE", 'C', 18, 0, &B::ACODENE},
         {"DESENE", 'C', 200, 0, &B::ADESENE},
         {"UM", 'C', 2, 0, &B::AUM},
         {"CODPOS", 'N', 6, 0, &B::ACODPOS},
         {"STOCK", 'C', 1, 0, &B::ASTOCK}},
        {"CODACC", "CODTRK", "DESACC", "PROG", "CODACC-PROTO", "CODENE"}};
    return module;
}

int ACC_DB() {
    return registerLayout().create();
}

int ACC_IDX(const data::Progress& progress) {
    return registerLayout().rebuild(progress);
}

void ACC_REPL(const QString& alias, const RegisterBuffer& buffer, bool appended) {
    // Does nothing when no work area is open under alias.
    if (rt::WorkArea* a = rt::area(alias)) registersModule().repl(*a, buffer, appended);
}

RegisterEntry registerEntry(rt::WorkArea& a) {
    auto text = [&a](const char* name) { return a.get(QString::fromLatin1(name)).text(); };
    RegisterEntry e;
    e.CODACC = text("CODACC");
    e.CODTRK = text("CODTRK");
    e.TIPREG = text("TIPREG");
    e.ANNO = text("ANNO");
    e.PROTO = text("PROTO");
    e.CODENE = text("CODENE");
    e.DESENE = text("DESENE");
    e.UM = text("UM");
    e.DESACC = text("DESACC");
    e.CODPOS = static_cast<int>(a.get(QStringLiteral("CODPOS")).number().toInt());
    e.STOCK = text("STOCK");
    const QString code = rt::alltrim(e.CODACC);
    const QString proto = rt::alltrim(e.PROTO);
    // Both labels use the trimmed code and protocol: code "AB1234", protocol "7" and description
    // "DESC" give label "AB1234/7 - DESC" and short label "234/7".
    e.label = code + QLatin1Char('/') + proto + QStringLiteral(" - ") + rt::alltrim(e.DESACC);
    e.shortLabel = code.right(3) + QLatin1Char('/') + proto;
    return e;
}

// Numbers follow the field comments of RegisterEntry; 3 and 7 are the derived labels, and any
// other n gives an empty Value.
rt::Value RegisterEntry::element(int n) const {
    switch (n) {
        case 1:
            return CODACC;
        case 2:
            return CODTRK;
        case 3:
            return label;
        case 4:
            return TIPREG;
        case 5:
            return ANNO;
        case 6:
            return PROTO;
        case 7:
            return shortLabel;
        case 8:
            return CODENE;
        case 9:
            return DESENE;
        case 10:
            return UM;
        case 11:
            return DESACC;
        case 12:
            return CODPOS;
        case 13:
            return STOCK;
        default:
            return {};
    }
}

bool LOAD_INIT() {
    // Both lists are emptied first, so without the table the program runs with no registers; that
    // early return also skips the menu rebuild.
    ACC_X.clear();
    ACC_A.clear();
    if (!data::tableExists(kRegisterTable)) return true;
    {
        // At start this runs before the index files are checked and rebuilt: an index file
        // that cannot be used (damaged, or without its tags) is left closed and the rows are
        // read in physical order, instead of a failed open that would end the program.
        const bool indexed = data::indexTrusted(kRegisterTable);
        data::Table table =
            indexed ? data::Table(kRegisterTable) : data::Table::withoutIndex(kRegisterTable);
        if (rt::WorkArea* a = table.area()) {
            // Tag 2 orders by CODTRK, and tag 0 reads in physical order when the index is
            // untrusted or absent. Either order only settles ties, because the stable sort below
            // keeps it for equal labels.
            a->selectTag(indexed && a->table().hasIndex() ? 2 : 0);
            for (a->goTop(); !a->eof(); a->skip(1)) ACC_X.push_back(registerEntry(*a));
        }
    }
    // Labels sort as their stored code page 850 bytes, as every list of the program sorts
    // texts: accented letters after the plain ones, whatever their Unicode order.
    std::vector<std::pair<std::string, RegisterEntry>> sorted;
    // Entries are moved into the pairs, so ACC_X holds moved-from values until it is cleared and
    // refilled below.
    for (RegisterEntry& e : ACC_X) sorted.emplace_back(rt::toCp850(e.label), std::move(e));
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    ACC_X.clear();
    for (auto& [key, e] : sorted) ACC_X.push_back(std::move(e));
    for (const RegisterEntry& e : ACC_X) ACC_A << e.label;
    // Runs after both lists are filled, because the "Registri" menu provider reads ACC_X while the
    // menu is rebuilt.
    rt::frame().rebuildMenu();
    return true;
}

// Linear scan of ACC_X in label order, both sides trimmed, so "AB1 " matches "AB1". The pointer
// points into ACC_X, which the next LOAD_INIT clears.
const RegisterEntry* findRegister(const QString& code, const QString& protocol) {
    const QString c = rt::alltrim(code), p = rt::alltrim(protocol);
    for (const RegisterEntry& e : ACC_X)
        if (rt::alltrim(e.CODACC) == c && rt::alltrim(e.PROTO) == p) return &e;
    return nullptr;
}

// The protocol is ignored: when one code has several protocols, the entry returned is the first in
// label order.
const RegisterEntry* findRegisterByCode(const QString& code) {
    const QString c = rt::alltrim(code);
    for (const RegisterEntry& e : ACC_X)
        if (rt::alltrim(e.CODACC) == c) return &e;
    return nullptr;
}

// Each column gives header, field, width, right alignment and tag. Code, progressive and product
// use tags 1, 4 and 6; register, year and protocol have no tag of their own and share tag 3, the
// description's.
lists::Columns registerColumns() {
    return {
        {QStringLiteral("Codice Accisa"), QStringLiteral("CODACC"), 18, false, 1, {}},
        {QStringLiteral("Registro"), QStringLiteral("TIPREG"), 5.5, false, 3, {}},
        {QStringLiteral("Anno"), QStringLiteral("ANNO"), 4, false, 3, {}},
        {QStringLiteral("Protocollo"), QStringLiteral("PROTO"), 8, false, 3, {}},
        {QStringLiteral("Progressivo"), QStringLiteral("PROG"), 7.5, true, 4, {}},
        {QStringLiteral("Prodotto"), QStringLiteral("CODENE"), 18, false, 6, {}},
        {QStringLiteral("Descrizione"), QStringLiteral("DESACC"), 40, false, 3, {}},
    };
}

void ACC_BRW() {
    lists::XBRW_DB(kRegisterTable, registerColumns(), QStringLiteral("ACC"),
                   QStringLiteral("Codici Accisa/e"), QStringLiteral("C1/C2"),
                   {1, 2, 3, 4, 5, 6, 7});
}

void registerRegisters() {
    lists::registerTableModule(registersModule(),
                               {.get = ACC_GET, .browse = [](const rt::Args&) { ACC_BRW(); }});
    rt::registerFunction(QStringLiteral("LOAD_INIT"),
                         [](const rt::Args&) { return rt::Value(LOAD_INIT()); });
    // The "Registri" menu: one item per register, opening its movement list.
    shell::setRegisterMenuSource([] {
        // The provider runs each time the menu is built, so the items follow the ACC_X of the last
        // LOAD_INIT. Each item carries label, layout code, excise code and protocol.
        std::vector<shell::RegisterMenuItem> items;
        for (const RegisterEntry& e : ACC_X)
            items.push_back({e.label, e.CODTRK, e.CODACC, e.PROTO});
        return items;
    });
}

}  // namespace excise
