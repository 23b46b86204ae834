/*
 * Numbers and saves new supplier and customer rows, and registers the record-dialog forwards of
 * the older pick lists. nextPartyCode only peeks at the next code for display. saveNumbered draws
 * the code for real under data::NextCode's lock, writes the row through lists::XBRW_REG while that
 * lock is held, and then reports the outcome. registerForward wraps a record-dialog getter so that
 * each request carries a title chosen by its mode.
 */
#include "parties/PartySave.h"

#include "data/Numbering.h"
#include "data/Table.h"
#include "lists/PickList.h"
#include "runtime/Globals.h"
#include "runtime/Ui.h"

namespace parties {

qint64 nextPartyCode(const QString& table, const QString& codeField) {
    data::Table t(table);
    // With the table not open, the preview falls back to 1.
    if (!t) return 1;
    return data::peekNextCode(t, codeField, 1);
}

bool saveNumbered(const lists::Context& context, const QString& codeField, int& code,
                  const lists::RowWriter& writer, bool quiet) {
    if (!context) return false;
    data::Table t = data::Table::borrowed(context->alias);
    if (!t) return false;
    // The shown code is kept so it can be restored if the write fails, and so the user can be told
    // when another workstation took it.
    const int shown = code;
    {
        data::NextCode next(t, codeField, 1);
        if (!next) {
            rt::ui().alert(QStringLiteral("L'Archivio è occupato da un altro utente !\n"
                                          "Il record non è stato salvato."),
                           rt::PRG_TIT);
            return false;
        }
        // Example: the dialog showed 17, but another station saved 17 meanwhile. next.code() then
        // gives 18, which goes into code before the writer runs, so the row is saved as 18 and the
        // user is told so.
        code = static_cast<int>(next.code());
        // Quiet: no box may wait for the user while every workstation's draw waits on the lock.
        if (!lists::XBRW_REG(lists::RecordMode::New, context, writer, true)) {
            code = shown;
            return false;
        }
        // The lock is released here only after a successful write; on the failure return, the
        // NextCode object leaves scope without this call.
        next.release();
    }
    if (quiet) return true;
    if (code != shown)
        rt::ui().info(context->singular + QStringLiteral(" Salvato con il Codice ") +
                          QString::number(code) + QStringLiteral(" !\nIl Codice ") +
                          QString::number(shown) +
                          QStringLiteral(" è stato assegnato nel frattempo da un'altra "
                                         "postazione."),
                      rt::PRG_TIT);
    else
        rt::ui().info(context->singular + QStringLiteral(" Salvato !"), rt::PRG_TIT);
    return true;
}

void registerForward(const QString& prefix, std::function<bool(const lists::GetRequest&)> get,
                     std::function<QString(lists::RecordMode)> title) {
    lists::Module m;
    m.prefix = prefix;
    m.get = [get = std::move(get), title = std::move(title)](const lists::GetRequest& request) {
        // The request is copied so its title can be replaced without altering the caller's
        // request.
        lists::GetRequest r = request;
        r.title = title(r.mode);
        return get(r);
    };
    lists::registerModule(m);
}

}  // namespace parties
