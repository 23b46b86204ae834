#include "excise/tables/CustomsTables.h"
#include "excise/tables/Lookups.h"
#include "excise/tables/Registers.h"
#include "excise/tables/TablesModule.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"

namespace excise {

namespace {

// A picker called by name gets (code, description) and leaves its choice in them.
using TwoFields = bool (*)(QString& code, QString& description);

rt::Function codePicker(TwoFields pick) {
    return [pick](rt::Args& a) {
        a.resize(std::max<std::size_t>(a.size(), 2));
        QString code = a[0].text(), description = a[1].text();
        if (!pick(code, description)) return rt::Value(false);
        a[0] = rt::Value(code);
        a[1] = rt::Value(description);
        return rt::Value(true);
    };
}

bool officePicker(QString& code, QString& description) {
    const auto c = UFF_SEL(rt::Value(code));
    if (!c) return false;
    code = c->code.text();
    description = c->description;
    return true;
}

}  // namespace

void registerTablePickers() {
    rt::registerFunction(QStringLiteral("UFF_SEL"), codePicker(officePicker));
    rt::registerFunction(QStringLiteral("NAZ_SEL"), codePicker(SELE_NAZ));
    rt::registerFunction(QStringLiteral("SELE_RIC"), codePicker(SELE_RIC));
    // The record layout of the first register with this code (the defaults of a movement).
    rt::registerFunction(QStringLiteral("ACC_TRK"), [](rt::Args& a) {
        const RegisterEntry* e = findRegisterByCode(a.empty() ? QString() : a[0].text());
        return rt::Value(e ? rt::alltrim(e->CODTRK) : QString());
    });
}

}  // namespace excise
