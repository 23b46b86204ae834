#include "excise/tables/CustomsTables.h"
#include "excise/tables/Lookups.h"
#include "excise/tables/Registers.h"
#include "excise/tables/TablesModule.h"
#include "lists/Specs.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"

// The pickers and lookups of the excise code fields by name, for the dialogs of the
// subsystems above this one (items, warehouse documents) and for the settings.
//
// Shapes: a picker is handed the fields it validates, leaves its choice in those it was given
// and answers true when the value stands; a lookup answers the description, "" when the code
// is not found.
namespace excise {

namespace {

// A picker called by name gets (code, description) and leaves its choice in them.
using TwoFields = bool (*)(QString& code, QString& description);

// A code may come as text or as a number, whichever the caller's field holds.
QString textAt(const rt::Args& a, std::size_t i) {
    if (i >= a.size()) return {};
    return a[i].isNumber() ? a[i].toString() : a[i].text();
}

int numberAt(const rt::Args& a, std::size_t i) {
    if (i >= a.size()) return 0;
    const rt::Value& v = a[i];
    return static_cast<int>(v.isNumber() ? v.number().toInt() : lists::valNumber(v.text()).toInt());
}

bool flagAt(const rt::Args& a, std::size_t i) {
    return i < a.size() && a[i].isLogical() && a[i].logical();
}

// A field the caller did not give is skipped.
void put(rt::Args& a, std::size_t i, const rt::Value& v) {
    if (i < a.size()) a[i] = v;
}

rt::Function codePicker(TwoFields pick) {
    return [pick](rt::Args& a) {
        QString code = textAt(a, 0), description = textAt(a, 1);
        if (!pick(code, description)) return rt::Value(false);
        put(a, 0, rt::Value(code));
        put(a, 1, rt::Value(description));
        return rt::Value(true);
    };
}

using OneCode = QString (*)(const QString& code);

rt::Function codeLookup(OneCode lookup) {
    return [lookup](rt::Args& a) { return rt::Value(lookup(textAt(a, 0))); };
}

bool officePicker(QString& code, QString& description) {
    const auto c = UFF_SEL(rt::Value(code));
    if (!c) return false;
    code = c->code.text();
    description = c->description;
    return true;
}

// (movement type, code, description)
rt::Value pickReason(rt::Args& a) {
    int code = numberAt(a, 1);
    QString description = textAt(a, 2);
    if (!SELE_CAU(textAt(a, 0), code, description)) return rt::Value(false);
    put(a, 1, rt::Value(code));
    put(a, 2, rt::Value(description));
    return rt::Value(true);
}

// (code, description, unit, empty allowed)
rt::Value pickProduct(rt::Args& a) {
    QString code = textAt(a, 0), description = textAt(a, 1), unit = textAt(a, 2);
    if (!SELE_ENE(code, description, unit, flagAt(a, 3))) return rt::Value(false);
    put(a, 0, rt::Value(code));
    put(a, 1, rt::Value(description));
    put(a, 2, rt::Value(unit));
    return rt::Value(true);
}

// (code, description)
rt::Value pickPosition(rt::Args& a) {
    int code = numberAt(a, 0);
    QString description = textAt(a, 1);
    if (!SELE_POS(code, description)) return rt::Value(false);
    put(a, 0, rt::Value(code));
    put(a, 1, rt::Value(description));
    return rt::Value(true);
}

// (code, description, empty allowed)
rt::Value pickDocumentType(rt::Args& a) {
    QString code = textAt(a, 0), description = textAt(a, 1);
    if (!SELE_TDC(code, description, flagAt(a, 2))) return rt::Value(false);
    put(a, 0, rt::Value(code));
    put(a, 1, rt::Value(description));
    return rt::Value(true);
}

void registerFixedLists() {
    const struct {
        const char* picker;
        TwoFields pick;
        const char* lookup;
        OneCode describe;
    } lists[] = {{"SELE_STK", SELE_STK, "SRC_STK", SRC_STK},
                 {"SELE_RIC", SELE_RIC, "SRC_RIC", SRC_RIC},
                 {"SELE_BIO", SELE_BIO, "SRC_BIO", SRC_BIO},
                 {"SELE_REG", SELE_REG, "SRC_REG", SRC_REG},
                 {"SELE_TRK", SELE_TRK, "SRC_TRK", SRC_TRK}};
    for (const auto& l : lists) {
        rt::registerFunction(QString::fromLatin1(l.picker), codePicker(l.pick));
        rt::registerFunction(QString::fromLatin1(l.lookup), codeLookup(l.describe));
    }
}

void registerTableLookups() {
    rt::registerFunction(QStringLiteral("SELE_CAU"), pickReason);
    rt::registerFunction(QStringLiteral("SRC_CAU"), [](rt::Args& a) {
        return rt::Value(SRC_CAU(textAt(a, 0), numberAt(a, 1)));
    });
    rt::registerFunction(QStringLiteral("SELE_ENE"), pickProduct);
    rt::registerFunction(QStringLiteral("SRC_ENE"), codeLookup(SRC_ENE));
    rt::registerFunction(QStringLiteral("SELE_NAZ"), codePicker(SELE_NAZ));
    rt::registerFunction(QStringLiteral("SRC_NAZ"), codeLookup(SRC_NAZ));
    rt::registerFunction(QStringLiteral("SELE_POS"), pickPosition);
    rt::registerFunction(QStringLiteral("SRC_POS"),
                         [](rt::Args& a) { return rt::Value(SRC_POS(numberAt(a, 0))); });
    rt::registerFunction(QStringLiteral("SELE_TDC"), pickDocumentType);
    rt::registerFunction(QStringLiteral("SRC_TDC"), codeLookup(SRC_TDC));
    // The register list: (code, protocol) and, for the element, its number.
    rt::registerFunction(QStringLiteral("SRC_ACC"), [](rt::Args& a) {
        return rt::Value(SRC_ACC(textAt(a, 0), textAt(a, 1)));
    });
    rt::registerFunction(QStringLiteral("SRC_UMACC"), [](rt::Args& a) {
        return rt::Value(SRC_UMACC(textAt(a, 0), textAt(a, 1)));
    });
    rt::registerFunction(QStringLiteral("SRC_IDXACC"), [](rt::Args& a) {
        return SRC_IDXACC(textAt(a, 0), textAt(a, 1), numberAt(a, 2));
    });
}

}  // namespace

void registerTablePickers() {
    rt::registerFunction(QStringLiteral("UFF_SEL"), codePicker(officePicker));
    // The settings' nation field calls the nations' pick list itself.
    rt::registerFunction(QStringLiteral("NAZ_SEL"), codePicker(SELE_NAZ));
    registerFixedLists();
    registerTableLookups();
    // The record layout of the first register with this code (the defaults of a movement).
    rt::registerFunction(QStringLiteral("ACC_TRK"), [](rt::Args& a) {
        const RegisterEntry* e = findRegisterByCode(textAt(a, 0));
        return rt::Value(e ? rt::alltrim(e->CODTRK) : QString());
    });
}

}  // namespace excise
