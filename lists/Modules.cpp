/*
 * Keeps two process-wide registries: modules by prefix and context functions by name, both stored
 * and looked up upper-cased, so letter case never matters. Each call function looks up its entry,
 * returns false when the entry or its function is missing, and calls a copy of the function.
 * Calling a copy keeps the callable alive if the call registers or removes entries. callGet also
 * records the row the dialog opens on before the call and clears the record number after it.
 */
#include "lists/Modules.h"

#include "runtime/WorkArea.h"

#include <QHash>

namespace lists {

namespace {

// A function-local static is built on first use, so a registration made from another static
// initialiser still finds it constructed.
QHash<QString, Module>& table() {
    static QHash<QString, Module> t;
    return t;
}

QHash<QString, ContextFunction>& contextFunctions() {
    static QHash<QString, ContextFunction> t;
    return t;
}

}  // namespace

void registerModule(const Module& m) {
    table().insert(m.prefix.toUpper(), m);
}

void unregisterModule(const QString& prefix) {
    table().remove(prefix.toUpper());
}

// The pointer refers into the hash and can be invalidated by any later register or unregister.
const Module* module(const QString& prefix) {
    auto it = table().constFind(prefix.toUpper());
    return it == table().constEnd() ? nullptr : &it.value();
}

bool callGet(const QString& prefix, const GetRequest& request) {
    const Module* m = module(prefix);
    if (!m || !m->get) return false;
    auto get = m->get;  // the dialog may register modules meanwhile
    // The row the dialog opens on, as it is now, for its save to compare with.
    const Context context = request.context;
    const rt::WorkArea* area = context ? rt::area(context->alias) : nullptr;
    // The row is recorded only for an existing row: not for a new record, not without a work area
    // for the alias, and not at end of file.
    const bool onRow = area && request.mode != RecordMode::New && !area->eof();
    if (onRow) {
        const xbase::Table& t = area->table();
        // The record number and the record's raw bytes, recordSize long, are copied so the save
        // can compare against them.
        context->loadedRecno = area->recno();
        context->loadedRow.assign(reinterpret_cast<const char*>(t.rowData()),
                                  t.header().recordSize);
    }
    // Resets loadedRecno to 0 whether get returns or throws; loadedRow is left as it was.
    struct Forget {
        Context c;
        bool on;
        ~Forget() {
            if (on) c->loadedRecno = 0;
        }
    } forget{context, onRow};
    return get(request);
}

bool callRepl(const QString& prefix, const QString& alias) {
    const Module* m = module(prefix);
    if (!m || !m->repl) return false;
    auto repl = m->repl;
    repl(alias);
    return true;
}

bool callRgs(const QString& prefix, const QString& exciseCode, const QString& protocol) {
    const Module* m = module(prefix);
    if (!m || !m->rgs) return false;
    auto rgs = m->rgs;
    rgs(exciseCode, protocol);
    return true;
}

bool callGia(const QString& prefix, const QString& exciseCode, const QString& protocol) {
    const Module* m = module(prefix);
    if (!m || !m->gia) return false;
    auto gia = m->gia;
    gia(exciseCode, protocol);
    return true;
}

bool hasGet(const QString& prefix) {
    const Module* m = module(prefix);
    return m && m->get;
}

QString moduleIcon(const QString& prefix) {
    if (prefix.isEmpty()) return {};
    const Module* m = module(prefix);
    if (m && !m->icon.isEmpty()) return m->icon;
    // Example: prefix "cli" with no icon of its own gives "CLI_ICO".
    return prefix.toUpper() + QStringLiteral("_ICO");
}

void registerContextFunction(const QString& name, ContextFunction fn) {
    contextFunctions().insert(name.toUpper(), std::move(fn));
}

bool hasContextFunction(const QString& name) {
    auto it = contextFunctions().constFind(name.toUpper());
    // A name registered with an empty function counts as absent.
    return it != contextFunctions().constEnd() && it.value();
}

bool callContextFunction(const QString& name, const Context& context) {
    auto it = contextFunctions().constFind(name.toUpper());
    if (it == contextFunctions().constEnd() || !it.value()) return false;
    ContextFunction fn = it.value();
    fn(context);
    return true;
}

}  // namespace lists
