#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "lists/Context.h"
#include "lists/RecordMode.h"

// The table modules as the lists reach them. A list knows its module only by the short
// prefix ("CLI", "OPE", "MOV") and builds the names of what it needs from it at run time:
// prefix + "_GET" (the record dialog), "_REPL" (record buffer into the row), "_ICO" (window
// icon), "_RGS" and "_GIA" (the register reports). Each module registers them once at start;
// lists, pick lists, the save protocol and menu actions find them here and nowhere else.
namespace lists {

// What a record dialog is opened with.
struct GetRequest {
    RecordMode mode = RecordMode::View;
    QString title;  // "Nuovo " / "Modifica " / "Cancella " / "Mostra " + singular
    Context context;
    bool fromButton = false;  // opened from a list screen's button, key or popup
    QString kind;             // register variant: the movement kind ("C", "S", "G")
};

struct Module {
    QString prefix;
    // prefix + "_GET": the modal record dialog; it saves through XBRW_REG and refreshes the
    // grid. Its result is the dialog's own (most give true).
    std::function<bool(const GetRequest&)> get;
    // prefix + "_REPL": copies the record buffer into the current row of the work area.
    std::function<void(const QString& alias)> repl;
    // prefix + "_RGS", "_GIA": the register reports (excise code, protocol).
    std::function<void(const QString& exciseCode, const QString& protocol)> rgs;
    std::function<void(const QString& exciseCode, const QString& protocol)> gia;
    // prefix + "_ICO": the icon resource of the module's windows; empty gives the default.
    QString icon;
};

// Registers (or replaces) a module under its prefix; the prefix compares without regard to
// letter case.
void registerModule(const Module& module);
void unregisterModule(const QString& prefix);
// nullptr for a prefix nobody registered.
const Module* module(const QString& prefix);

// Calls a module's functions; false (or nothing) when the module or the function is
// missing.
bool callGet(const QString& prefix, const GetRequest& request);
bool callRepl(const QString& prefix, const QString& alias);
bool callRgs(const QString& prefix, const QString& exciseCode, const QString& protocol);
bool callGia(const QString& prefix, const QString& exciseCode, const QString& protocol);
bool hasGet(const QString& prefix);
// prefix + "_ICO" unless the module named another; empty for an empty prefix.
QString moduleIcon(const QString& prefix);

// Functions a list calls by name with its context (the voucher assignment form "BUO_MDL",
// the receipt file "TRK_818"). Calling one nobody registered does nothing and gives false.
using ContextFunction = std::function<void(const Context&)>;
void registerContextFunction(const QString& name, ContextFunction fn);
bool callContextFunction(const QString& name, const Context& context);
bool hasContextFunction(const QString& name);

}  // namespace lists
