#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/Table.h"
#include "lists/Dialogs.h"
#include "lists/Modules.h"
#include "lists/PickList.h"
#include "lists/TableModel.h"
#include "runtime/Globals.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "xbase/Table.h"

namespace lists {

namespace {

// The current row as it stands before the module writes into it. Releasing the row writes
// whatever was put into it, so a module that fails half-way must have its writes taken back
// first: the row then goes back to the file as it was.
class RowSnapshot {
  public:
    explicit RowSnapshot(rt::WorkArea& area) : area_(area), recno_(area.recno()) {
        const xbase::Table& t = area.table();
        const int n = static_cast<int>(t.fields().size());
        for (int i = 0; i < n; ++i) {
            const char type = t.fields()[static_cast<std::size_t>(i)].type;
            if (type == 'M')
                memos_.emplace_back(i, area.get(i));
            else if (type != 'G' && type != 'P')
                bytes_.emplace_back(i, std::string(t.fieldBytes(i)));
        }
    }
    void restore() const {
        // A module that moved to another row has had its writes stored by the move already;
        // the snapshot belongs to this row only.
        if (area_.eof() || area_.recno() != recno_) return;
        xbase::Table& t = area_.table();
        for (const auto& [i, bytes] : bytes_) t.setFieldBytes(i, bytes);
        for (const auto& [i, value] : memos_) area_.put(i, value);
    }

  private:
    rt::WorkArea& area_;
    std::uint32_t recno_;
    std::vector<std::pair<int, std::string>> bytes_;
    std::vector<std::pair<int, rt::Value>> memos_;
};

// Writes the record buffer into the current row, which the caller has locked, and releases
// it. When the module fails half-way no half-written row is left behind: the row it was
// appending is withdrawn, a stored row is put back as it was.
void writeRow(rt::WorkArea& area, const Context& context, const RowWriter& writer, bool appended) {
    std::optional<RowSnapshot> before;
    if (!appended) before.emplace(area);
    try {
        if (writer)
            writer(area, appended);
        else
            callRepl(context->prefix, context->alias);
        area.commit();
    } catch (...) {
        try {
            if (appended)
                area.deleteRow();
            else
                before->restore();
            area.commit();
        } catch (...) {
            // The module's failure is the one to report.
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

bool XBRW_REG(RecordMode mode, const Context& context, bool quiet) {
    return XBRW_REG(mode, context, RowWriter(), quiet);
}

bool XBRW_REG(RecordMode mode, const Context& context, const RowWriter& writer, bool quiet) {
    if (!context || mode < RecordMode::New || mode > RecordMode::Delete) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    const Module* m = module(context->prefix);
    if (mode != RecordMode::Delete && !writer && (!m || !m->repl))
        return false;  // nothing could fill the row

    switch (mode) {
        case RecordMode::New:
            if (!area->append()) {
                rt::ui().alert(QStringLiteral("L'Archivio è occupato da un altro utente !\n"
                                              "Il record non è stato salvato."),
                               rt::PRG_TIT);
                return false;
            }
            writeRow(*area, context, writer, true);
            context->refreshGrid();
            confirm(quiet, context->singular + QStringLiteral(" Salvato !"));
            return true;
        case RecordMode::Modify:
            if (area->eof() || !data::Table::borrowed(context->alias).lockRow()) return false;
            writeRow(*area, context, writer, false);
            context->refreshGrid();
            confirm(quiet, QStringLiteral("Modifiche Salvate !"));
            return true;
        default:
            if (area->eof() || !data::Table::borrowed(context->alias).lockRow()) return false;
            area->deleteRow();
            area->commit();
            area->unlock();
            context->refreshGrid();
            confirm(quiet, context->singular + QStringLiteral(" Cancellato !"));
            return true;
    }
}

SaveProtocol listSaveProtocol() {
    return [](RecordMode mode, const std::any& context, const RowWriter& writer) {
        const Context* c = std::any_cast<Context>(&context);
        return c && XBRW_REG(mode, *c, writer);
    };
}

void installSaveProtocol() {
    setSaveProtocol(listSaveProtocol());
}

}  // namespace lists
