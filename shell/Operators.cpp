#include "shell/Operators.h"

#include "data/Table.h"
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

namespace {

// The row holds the password enciphered, the buffer as typed; the one on file is kept to
// check the old password typed.
lists::Member<OperatorBuffer> passwordMember() {
    return lists::Member<OperatorBuffer>([](OperatorBuffer& b) {
        return rt::Binding{[&b] { return rt::Value(encipherPassword(b.password)); },
                           [&b](const rt::Value& v) {
                               b.password = decipherPassword(v.text());
                               b.stored = b.password;
                           }};
    });
}

}  // namespace

const lists::TableModule<OperatorBuffer>& operatorsModule() {
    using B = OperatorBuffer;
    static const lists::TableModule<B> module{QStringLiteral("OPE"),
                                              kOperatorTable,
                                              QStringLiteral("Operatori"),
                                              {{"CODOPE", 'N', 3, 0, &B::code},
                                               {"DESOPE", 'C', 50, 0, &B::name},
                                               {"LIVOPE", 'N', 1, 0, &B::level},
                                               {"PASSWORD", 'C', 10, 0, passwordMember()}},
                                              {"CODOPE", "DESOPE", "LIVOPE"}};
    return module;
}

int OPE_DB() {
    return operatorsModule().layout().create();
}

int OPE_IDX(const data::Progress& progress) {
    return operatorsModule().layout().rebuild(progress);
}

void OPE_REPL(const QString& alias, const OperatorBuffer& buffer) {
    if (rt::WorkArea* a = rt::area(alias)) operatorsModule().repl(*a, buffer);
}

bool OPE_CHK(int code) {
    // Code 0 stands for "nobody logged in": no operator may have it.
    if (code <= 0) return false;
    data::Table t(kOperatorTable);
    if (!t) return false;
    t->selectTag(1);
    return !t->seek(rt::Value(code), false);
}

std::optional<OperatorChoice> OPE_SEL(const QString& typed) {
    lists::Columns columns = {
        {QStringLiteral("Codice"), QStringLiteral("CODOPE"), 8, false, 1, {}},
        {QStringLiteral("Operatore"), QStringLiteral("DESOPE"), 35, false, 2, {}},
    };
    data::Table chosen =
        lists::XBRW_SEL(rt::Value(typed), kOperatorTable, columns, QString(),
                        QStringLiteral("Operatore/i"), QStringLiteral("N1/C2"), {1, 2, 3});
    if (!chosen) return std::nullopt;
    rt::WorkArea* a = chosen.area();
    OperatorChoice choice;
    choice.code = static_cast<int>(a->get(QStringLiteral("CODOPE")).number().toInt());
    choice.name = a->get(QStringLiteral("DESOPE")).text();
    choice.level = static_cast<int>(a->get(QStringLiteral("LIVOPE")).number().toInt());
    choice.password = decipherPassword(a->get(QStringLiteral("PASSWORD")).text());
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
    lists::registerTableModule(operatorsModule(),
                               {.get = OPE_GET, .browse = [](const rt::Args&) { OPE_BRW(); }});
    rt::registerFunction(QStringLiteral("OPE_LOGIN"),
                         [](const rt::Args&) { return rt::Value(OPE_LOGIN()); });
    rt::registerFunction(QStringLiteral("INFO_OP"),
                         [](const rt::Args&) { return rt::Value(INFO_OP()); });
    // The modules below the shell (the configuration) lower their mode by name.
    rt::registerFunction(QStringLiteral("OPE_LIVE"), [](const rt::Args& a) {
        const int mode = a.empty() ? 1 : static_cast<int>(a[0].number().toInt());
        return rt::Value(lists::modeNumber(OPE_LIVE(lists::recordMode(mode))));
    });
}

}  // namespace shell
