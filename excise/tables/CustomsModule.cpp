#include <QStringList>

#include "data/Table.h"
#include "excise/tables/CustomsTables.h"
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
    return member(prefix).module.layout().create();
}

int customsIdx(const QString& prefix, const data::Progress& progress) {
    return member(prefix).module.layout().rebuild(progress);
}

void customsRepl(const QString& prefix, const QString& alias, const CustomsBuffer& buffer) {
    if (rt::WorkArea* a = rt::area(alias)) member(prefix).module.repl(*a, buffer);
}

void customsBrw(const QString& prefix) {
    const CustomsMember& m = member(prefix);
    lists::XBRW_DB(QString::fromLatin1(m.table), toColumns(m.columns),
                   QString::fromLatin1(m.prefix), QString::fromUtf8(m.titleSpec),
                   QString::fromLatin1(m.seek), m.printColumns);
}

std::optional<CustomsChoice> customsSel(const QString& prefix, const rt::Value& field) {
    const CustomsMember& m = member(prefix);
    data::Table chosen = lists::XBRW_SEL(
        field, QString::fromLatin1(m.table), toColumns(m.pickColumns),
        QString::fromLatin1(m.prefix), QString::fromUtf8(m.titleSpec), QString::fromLatin1(m.seek));
    if (!chosen) return std::nullopt;
    CustomsChoice choice;
    choice.code = chosen->get(QString::fromLatin1(m.fields[0].name));
    choice.description = chosen->get(QString::fromLatin1(m.fields[1].name)).text();
    return choice;
}

bool customsCodeFree(const QString& prefix, const rt::Value& code, std::uint32_t ownRecno) {
    if (blankCode(code)) return false;
    const CustomsMember& m = member(prefix);
    data::Table table(QString::fromLatin1(m.table));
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
        const QString prefix = m.module.prefix;
        lists::registerTableModule(
            m.module,
            {.get = [prefix](const lists::GetRequest& r) { return customsGet(prefix, r); },
             .browse = [prefix](const rt::Args&) { customsBrw(prefix); }});
    }
}

}  // namespace excise
