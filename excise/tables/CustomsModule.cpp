#include <QStringList>

#include "data/Drivers.h"
#include "excise/tables/CustomsTables.h"
#include "excise/tables/DataFiles.h"
#include "lists/Browse.h"
#include "lists/PickList.h"
#include "lists/TableModel.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"

namespace excise {

namespace {

const CustomsMember& member(const QString& prefix) {
    const CustomsMember* m = customsMember(prefix);
    if (!m) throw std::invalid_argument("customs table without member: " + prefix.toStdString());
    return *m;
}

lists::Columns toColumns(const std::vector<CustomsColumn>& columns) {
    lists::Columns out;
    for (const CustomsColumn& c : columns)
        out.push_back({QString::fromUtf8(c.header),
                       QString::fromLatin1(c.field),
                       c.width,
                       c.right,
                       c.tag,
                       {}});
    return out;
}

bool isNumericCode(const CustomsMember& m) {
    return m.fields.front().type == 'N';
}

bool blankCode(const rt::Value& code) {
    return code.isNumber() ? code.number().isZero() : rt::isBlank(code.text());
}

// The code of the current row equals the code looked for: numbers exactly, texts without
// their outer blanks.
bool sameCode(const rt::Value& stored, const rt::Value& wanted, bool numeric) {
    if (numeric) return stored.number() == wanted.number();
    return rt::alltrim(stored.text()) == rt::alltrim(wanted.text());
}

}  // namespace

int customsDb(const QString& prefix) {
    const CustomsMember& m = member(prefix);
    data::FieldList fields;
    for (const CustomsField& f : m.fields) fields.push_back({f.name, f.type, f.width, 0});
    return data::CREA_DBF(QString::fromLatin1(m.table), fields, QString::fromUtf8(m.title));
}

int customsIdx(const QString& prefix, const data::Progress& progress) {
    const CustomsMember& m = member(prefix);
    std::vector<data::TagEntry> tags;
    int n = 0;
    for (const char* key : m.tags) tags.push_back({++n, QString::fromLatin1(key), std::nullopt});
    return data::CREA_CDX(QString::fromLatin1(m.table), tags, QString::fromUtf8(m.title), progress);
}

void customsBrw(const QString& prefix) {
    const CustomsMember& m = member(prefix);
    lists::XBRW_DB(QString::fromLatin1(m.table), toColumns(m.columns),
                   QString::fromLatin1(m.prefix), QString::fromUtf8(m.titleSpec),
                   QString::fromLatin1(m.seek), m.printColumns);
}

std::optional<CustomsChoice> customsSel(const QString& prefix, const rt::Value& field) {
    const CustomsMember& m = member(prefix);
    std::optional<QString> alias = lists::XBRW_SEL(
        field, QString::fromLatin1(m.table), toColumns(m.pickColumns),
        QString::fromLatin1(m.prefix), QString::fromUtf8(m.titleSpec), QString::fromLatin1(m.seek));
    if (!alias) return std::nullopt;
    rt::WorkArea* a = rt::area(*alias);
    CustomsChoice choice;
    choice.code = a->get(QString::fromLatin1(m.fields[0].name));
    choice.description = a->get(QString::fromLatin1(m.fields[1].name)).text();
    lists::closeTable(*alias);
    return choice;
}

bool customsCodeFree(const QString& prefix, const rt::Value& code, std::uint32_t ownRecno) {
    if (blankCode(code)) return false;
    const CustomsMember& m = member(prefix);
    ScopedTable table(QString::fromLatin1(m.table));
    if (!table) return true;  // nothing to compare with; the save will tell
    rt::WorkArea* a = table.area();
    const bool numeric = isNumericCode(m);
    const QString field = QString::fromLatin1(m.fields[0].name);
    a->selectTag(1);
    if (numeric)
        a->seek(rt::Value(code.number()));
    else
        a->seek(rt::Value(rt::alltrim(code.text())));
    // Rows of one code lie together in tag 1; several may hold it in a folder kept by hand.
    for (; !a->eof(); a->skip(1)) {
        const rt::Value stored = a->get(field);
        if (!sameCode(stored, code, numeric)) {
            if (numeric) break;
            // A longer code that begins with the typed one still lies in the seek's range.
            if (!rt::alltrim(stored.text()).startsWith(rt::alltrim(code.text()))) break;
            continue;
        }
        if (a->recno() != ownRecno) return false;
    }
    return true;
}

void registerCustomsTables() {
    for (const CustomsMember& m : customsMembers()) {
        const QString prefix = QString::fromLatin1(m.prefix);
        const QString table = QString::fromLatin1(m.table);
        data::registerCreator(prefix, [prefix] { return customsDb(prefix); }, {table});
        data::registerIndexBuilder(
            prefix, [prefix](const data::Progress& p) { return customsIdx(prefix, p); });
        lists::Module module;
        module.prefix = prefix;
        module.get = [prefix](const lists::GetRequest& r) { return customsGet(prefix, r); };
        module.repl = [prefix](const QString& alias) { customsRepl(prefix, alias); };
        lists::registerModule(module);
        rt::registerFunction(prefix + QStringLiteral("_BRW"), [prefix](const rt::Args&) {
            customsBrw(prefix);
            return rt::Value(true);
        });
    }
}

}  // namespace excise
