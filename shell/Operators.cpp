#include "shell/Operators.h"

#include "data/Drivers.h"
#include "lists/Browse.h"
#include "lists/PickList.h"
#include "lists/TableModel.h"
#include "runtime/Cp850.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace shell {

int OPE_DB() {
    return data::CREA_DBF(kOperatorTable,
                          {{"CODOPE", 'N', 3, 0},
                           {"DESOPE", 'C', 50, 0},
                           {"LIVOPE", 'N', 1, 0},
                           {"PASSWORD", 'C', 10, 0}},
                          QStringLiteral("Operatori"));
}

int OPE_IDX(const data::Progress& progress) {
    return data::CREA_CDX(kOperatorTable,
                          {{1, QStringLiteral("CODOPE"), {}},
                           {2, QStringLiteral("DESOPE"), {}},
                           {3, QStringLiteral("LIVOPE"), {}}},
                          QStringLiteral("Operatori"), progress);
}

bool OPE_CHK(int code) {
    // Code 0 stands for "nobody logged in": no operator may have it.
    if (code <= 0) return false;
    std::optional<QString> alias = lists::openTable(kOperatorTable);
    if (!alias) return false;
    lists::selectTag(*alias, 1);
    rt::WorkArea* a = rt::area(*alias);
    bool taken = a->seek(rt::Value(code), false);
    lists::closeTable(*alias);
    return !taken;
}

std::optional<OperatorChoice> OPE_SEL(const QString& typed) {
    lists::Columns columns = {
        {QStringLiteral("Codice"), QStringLiteral("CODOPE"), 8, false, 1, {}},
        {QStringLiteral("Operatore"), QStringLiteral("DESOPE"), 35, false, 2, {}},
    };
    std::optional<QString> alias =
        lists::XBRW_SEL(rt::Value(typed), kOperatorTable, columns, QString(),
                        QStringLiteral("Operatore/i"), QStringLiteral("N1/C2"), {1, 2, 3});
    if (!alias) return std::nullopt;
    rt::WorkArea* a = rt::area(*alias);
    OperatorChoice choice;
    choice.code = static_cast<int>(a->get(QStringLiteral("CODOPE")).number().toInt());
    choice.name = a->get(QStringLiteral("DESOPE")).text();
    choice.level = static_cast<int>(a->get(QStringLiteral("LIVOPE")).number().toInt());
    choice.password = decipherPassword(a->get(QStringLiteral("PASSWORD")).text());
    lists::closeTable(*alias);
    return choice;
}

void OPE_BRW() {
    lists::Columns columns = {
        {QStringLiteral("Codice"), QStringLiteral("CODOPE"), 10, true, 1, {}},
        {QStringLiteral("Operatore"), QStringLiteral("DESOPE"), 80, false, 2, {}},
        {QStringLiteral("Livello"), QStringLiteral("LIVOPE"), 10, true, 3,
         QStringLiteral("@E 99999 ")},
    };
    lists::XBRW_DB(kOperatorTable, columns, QStringLiteral("OPE"), QStringLiteral("Operatore/i"),
                   QStringLiteral("N1/C2"), {1, 2, 3});
}

void registerOperators() {
    lists::Module m;
    m.prefix = QStringLiteral("OPE");
    m.get = [](const lists::GetRequest& r) { return OPE_GET(r); };
    m.repl = [](const QString& alias) { OPE_REPL(alias); };
    lists::registerModule(m);
    rt::registerFunction(QStringLiteral("OPE_LOGIN"),
                         [](const rt::Args&) { return rt::Value(OPE_LOGIN()); });
    rt::registerFunction(QStringLiteral("OPE_BRW"), [](const rt::Args&) {
        OPE_BRW();
        return rt::Value();
    });
    rt::registerFunction(QStringLiteral("INFO_OP"),
                         [](const rt::Args&) { return rt::Value(INFO_OP()); });
    data::registerCreator(QStringLiteral("OPE"), [] { return OPE_DB(); }, {kOperatorTable});
    data::registerIndexBuilder(QStringLiteral("OPE"),
                               [](const data::Progress& p) { return OPE_IDX(p); });
}

}  // namespace shell
