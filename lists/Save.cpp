#include "lists/Dialogs.h"
#include "lists/Modules.h"
#include "lists/PickList.h"
#include "lists/TableModel.h"
#include "runtime/Globals.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"

namespace lists {

namespace {

// Writes the record buffer into the current row, which the caller has locked, and releases
// it. When the module fails half-way the row it was appending is withdrawn, so no
// half-written row is left behind.
void writeRow(rt::WorkArea& area, const Context& context, bool appended) {
    try {
        callRepl(context->prefix, context->alias);
        area.commit();
    } catch (...) {
        if (appended) {
            area.deleteRow();
            area.commit();
        }
        area.unlock();
        throw;
    }
    area.unlock();
}

void confirm(bool quiet, const QString& text) {
    if (!quiet) rt::ui().info(text, rt::PRG_TIT);
}

}  // namespace

bool XBRW_REG(int mode, const Context& context, bool quiet) {
    if (!context || mode < 1 || mode > 3) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    const Module* m = module(context->prefix);
    if (mode != 3 && (!m || !m->repl)) return false;  // nothing could fill the row

    switch (mode) {
        case 1:
            if (!area->append()) {
                rt::ui().alert(QStringLiteral("L'Archivio è occupato da un altro utente !\n"
                                              "Il record non è stato salvato."),
                               rt::PRG_TIT);
                return false;
            }
            writeRow(*area, context, true);
            context->refreshGrid();
            confirm(quiet, context->singular + QStringLiteral(" Salvato !"));
            return true;
        case 2:
            if (area->eof() || !lockRow(context->alias)) return false;
            writeRow(*area, context, false);
            context->refreshGrid();
            confirm(quiet, QStringLiteral("Modifiche Salvate !"));
            return true;
        default:
            if (area->eof() || !lockRow(context->alias)) return false;
            area->deleteRow();
            area->commit();
            area->unlock();
            context->refreshGrid();
            confirm(quiet, context->singular + QStringLiteral(" Cancellato !"));
            return true;
    }
}

void installSaveProtocol() {
    setSaveProtocol([](int mode, const std::any& context) {
        const Context* c = std::any_cast<Context>(&context);
        return c && XBRW_REG(mode, *c);
    });
}

}  // namespace lists
