#pragma once
#include <QString>
#include <functional>
#include <type_traits>
#include <vector>

#include "data/TableLayout.h"
#include "lists/Dialogs.h"
#include "lists/Modules.h"
#include "runtime/Form.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

// How a table module is written. Read this before writing one.
//
// A module declares its table once, in a TableModule over its record buffer (the struct
// whose members hold "A" + field name): the table's name and title, every field with its
// type, width and decimals and the buffer member it is edited in, and its tags. Everything
// that used to repeat the field list comes from that one declaration:
//
//     const lists::TableModule<EnergyBuffer> kEnergy{
//         "ENE", "ENERGIA", "Prodotti Energetici",
//         {{"CODNC", 'C', 18},                              // no member: never edited
//          {"CODENE", 'C', 18, 0, &EnergyBuffer::ACODENE},
//          {"KGINI", 'N', 20, 3, &EnergyBuffer::AKGINI, lists::Repl::Never}, ...},
//         {"CODENE", "DESENE", ...}};                        // tags 1, 2, … (VORKEL001 …)
//
//     kEnergy.layout()      the table's layout: creation (prefix_DB) and rebuild (prefix_IDX),
//                           and what other subsystems read of the table
//     kEnergy.blank()       a new record's buffer: texts blank at their width, numbers 0
//     kEnergy.load(b, row)  the buffer from the current row (prefix_GET in modes 2 to 4)
//     kEnergy.repl(row, b)  the buffer into the row (prefix_REPL)
//     kEnergy.writer(b)     the same, handed to the dialog frame: frame.writeWith(...), so the
//                           save protocol writes this dialog's buffer and no other
//     kEnergy.length("DESENE")    the entry length of a field's edit
//     kEnergy.fits(b, "QTKG")     whether the buffer's value fits its field
//
// and one call registers the module: lists::registerTableModule(kEnergy, {get, browse}) —
// the creator and index builder the start and "Verifica Archivi" run, the list module the
// list screens and the save protocol call by prefix, and the menu action prefix_BRW.
// A new table is a descriptor, a dialog and its rules; nothing is copied from a neighbour.
namespace lists {

// How prefix_REPL treats a field.
enum class Repl {
    Always,    // written on every save
    OnAppend,  // written only into a new row (a number that another process keeps)
    Never,     // shown, never written (totals kept by other saves)
};

// The buffer member a field is edited in: a data member (QString, int, rt::Decimal, rt::Date,
// bool, rt::Value), or a binding of the module's own when the row and the buffer hold the
// value differently (a password enciphered on file).
template <class B>
class Member {
  public:
    Member() {}
    // A member of the buffer or of a base it shares with other buffers (RegisterFields).
    template <class T, class C>
    Member(T C::*member) : bind_(bindTo<T, C>(member)) {}
    explicit Member(std::function<rt::Binding(B&)> bind) : bind_(std::move(bind)) {}
    explicit operator bool() const { return static_cast<bool>(bind_); }
    rt::Binding operator()(B& b) const { return bind_(b); }

  private:
    template <class T, class C>
    static std::function<rt::Binding(B&)> bindTo(T C::*member) {
        static_assert(std::is_base_of_v<C, B>, "a member of the buffer or of one of its bases");
        return [member](B& b) { return rt::bind(static_cast<C&>(b).*member); };
    }
    std::function<rt::Binding(B&)> bind_;
};

template <class B>
struct Field {
    const char* name;
    char type;  // C, N, D, L, M
    int width;
    int decimals = 0;
    Member<B> member{};
    Repl repl = Repl::Always;
    // A text field edited in a narrower buffer (a 254-character description edited in 50);
    // 0: its width. A longer stored text is still loaded whole.
    int editWidth = 0;

    int bufferWidth() const { return editWidth > 0 ? editWidth : width; }
};

template <class B>
struct TableModule {
    QString prefix;  // "ENE"
    QString table;   // "ENERGIA"
    QString title;   // the table's title in the creation and rebuild boxes
    std::vector<Field<B>> fields;
    std::vector<QString> tags;  // key expressions of tags 1, 2, …
    std::function<void()> keyFunctions{};

    data::TableLayout layout() const {
        data::TableLayout l{table, title, {}, tags, keyFunctions};
        for (const Field<B>& f : fields) l.fields.push_back({f.name, f.type, f.width, f.decimals});
        return l;
    }

    const Field<B>* field(const char* name) const {
        for (const Field<B>& f : fields)
            if (qstrcmp(f.name, name) == 0) return &f;
        return nullptr;
    }

    B blank() const {
        B b{};
        for (const Field<B>& f : fields) {
            if (!f.member) continue;
            rt::Binding v = f.member(b);
            if (f.type == 'C')
                v.set(rt::Value(rt::padRight(v.get().text(), f.bufferWidth())));
            else if (f.type == 'N' && v.get().isEmpty())
                v.set(rt::Value(0));
        }
        return b;
    }

    void load(B& b, const rt::WorkArea& row) const {
        for (const Field<B>& f : fields) {
            if (!f.member) continue;
            rt::Value stored = row.get(QString::fromLatin1(f.name));
            if (f.type == 'C') {
                const QString text = rt::rtrim(stored.text());
                stored = rt::Value(rt::padRight(text, std::max<int>(f.bufferWidth(), text.size())));
            }
            f.member(b).set(stored);
        }
    }

    // appended: the row is new (the fields written only on append go in too).
    void repl(rt::WorkArea& row, const B& b, bool appended = true) const {
        B& buffer = const_cast<B&>(b);  // bindings read only
        for (const Field<B>& f : fields) {
            if (!f.member || f.repl == Repl::Never) continue;
            if (f.repl == Repl::OnAppend && !appended) continue;
            row.put(QString::fromLatin1(f.name), f.member(buffer).get());
        }
    }

    RowWriter writer(const B& b) const {
        return [this, &b](rt::WorkArea& row, bool appended) { repl(row, b, appended); };
    }

    int length(const char* name) const {
        const Field<B>* f = field(name);
        return f ? f->bufferWidth() : 0;
    }

    bool fits(const B& b, const char* name) const {
        const Field<B>* f = field(name);
        if (!f || !f->member) return true;
        return layout().fits(f->name, f->member(const_cast<B&>(b)).get());
    }
};

// What a module adds to its table: its record dialog and the other functions the lists call
// by prefix, and its menu action prefix + "_BRW" (the list window; the menu passes its
// arguments).
struct ModuleActions {
    std::function<bool(const GetRequest&)> get;
    std::function<void(const rt::Args&)> browse;
    std::function<void(const QString&exciseCode, const QString&protocol)> rgs, gia;
    QString icon;
};

// Registers under the prefix: creator (prefix_DB) and index builder (prefix_IDX) of the
// layout's table, the list module (prefix_GET, prefix_RGS …) and the menu action prefix_BRW.
void registerTableModule(const QString& prefix, const data::TableLayout& layout,
                         ModuleActions actions);

template <class B>
void registerTableModule(const TableModule<B>& module, ModuleActions actions) {
    registerTableModule(module.prefix, module.layout(), std::move(actions));
}

}  // namespace lists
