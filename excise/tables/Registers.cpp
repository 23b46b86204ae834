#include "excise/tables/Registers.h"

#include <algorithm>

#include "data/Drivers.h"
#include "excise/tables/DataFiles.h"
#include "lists/Browse.h"
#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"

namespace excise {

data::FieldList registerFields() {
    return {{"PROG", 'N', 8, 0},    {"CODACC", 'C', 13, 0}, {"CODTRK", 'C', 6, 0},
            {"DESACC", 'C', 50, 0}, {"TIPREG", 'C', 1, 0},  {"ANNO", 'C', 4, 0},
            {"PROTO", 'C', 10, 0},  {"CODENE", 'C', 18, 0}, {"DESENE", 'C', 200, 0},
            {"UM", 'C', 2, 0},      {"CODPOS", 'N', 6, 0},  {"STOCK", 'C', 1, 0}};
}

int ACC_DB() {
    return data::CREA_DBF(kRegisterTable, registerFields(), QStringLiteral("Codici Accise"));
}

int ACC_IDX(const data::Progress& progress) {
    const std::vector<data::TagEntry> tags = {{1, QStringLiteral("CODACC"), std::nullopt},
                                              {2, QStringLiteral("CODTRK"), std::nullopt},
                                              {3, QStringLiteral("DESACC"), std::nullopt},
                                              {4, QStringLiteral("PROG"), std::nullopt},
                                              {5, QStringLiteral("CODACC-PROTO"), std::nullopt},
                                              {6, QStringLiteral("CODENE"), std::nullopt}};
    return data::CREA_CDX(kRegisterTable, tags, QStringLiteral("Codici Accise"), progress);
}

RegisterEntry registerEntry(rt::WorkArea& a) {
    auto field = [&a](const char* name) { return a.get(QString::fromLatin1(name)); };
    const QString code = rt::alltrim(field("CODACC").text());
    const QString proto = rt::alltrim(field("PROTO").text());
    const QString label = code + QLatin1Char('/') + proto + QStringLiteral(" - ") +
                          rt::alltrim(field("DESACC").text());
    const QString shortLabel = code.right(3) + QLatin1Char('/') + proto;
    return {field("CODACC"), field("CODTRK"), rt::Value(label),      field("TIPREG"),
            field("ANNO"),   field("PROTO"),  rt::Value(shortLabel), field("CODENE"),
            field("DESENE"), field("UM"),     field("DESACC"),       field("CODPOS"),
            field("STOCK")};
}

bool LOAD_INIT() {
    rt::ACC_X.clear();
    rt::ACC_A.clear();
    if (!data::tableExists(kRegisterTable)) return true;
    {
        ScopedTable table(kRegisterTable);
        if (rt::WorkArea* a = table.area()) {
            a->selectTag(a->table().hasIndex() ? 2 : 0);
            for (a->goTop(); !a->eof(); a->skip(1)) rt::ACC_X.push_back(registerEntry(*a));
        }
    }
    std::stable_sort(
        rt::ACC_X.begin(), rt::ACC_X.end(),
        [](const RegisterEntry& x, const RegisterEntry& y) { return x[2].text() < y[2].text(); });
    for (const RegisterEntry& e : rt::ACC_X) rt::ACC_A << e[2].text();
    rt::frame().rebuildMenu();
    return true;
}

const RegisterEntry* findRegister(const QString& code, const QString& protocol) {
    const QString c = rt::alltrim(code), p = rt::alltrim(protocol);
    for (const RegisterEntry& e : rt::ACC_X)
        if (rt::alltrim(e[0].text()) == c && rt::alltrim(e[5].text()) == p) return &e;
    return nullptr;
}

const RegisterEntry* findRegisterByCode(const QString& code) {
    const QString c = rt::alltrim(code);
    for (const RegisterEntry& e : rt::ACC_X)
        if (rt::alltrim(e[0].text()) == c) return &e;
    return nullptr;
}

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
    data::registerCreator(QStringLiteral("ACC"), [] { return ACC_DB(); }, {kRegisterTable});
    data::registerIndexBuilder(QStringLiteral("ACC"),
                               [](const data::Progress& p) { return ACC_IDX(p); });
    lists::Module module;
    module.prefix = QStringLiteral("ACC");
    module.get = [](const lists::GetRequest& r) { return ACC_GET(r); };
    module.repl = [](const QString& alias) { ACC_REPL(alias); };
    lists::registerModule(module);
    rt::registerFunction(QStringLiteral("ACC_BRW"), [](const rt::Args&) {
        ACC_BRW();
        return rt::Value(true);
    });
    rt::registerFunction(QStringLiteral("LOAD_INIT"),
                         [](const rt::Args&) { return rt::Value(LOAD_INIT()); });
}

}  // namespace excise
