#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/DocumentSave.h"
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

// The fields of the row (memos aside) in which `a` and `b` differ.
template <class F>
void eachChangedField(const xbase::Table& t, const char* a, const char* b, F&& changed) {
    for (const xbase::FieldInfo& f : t.fields()) {
        if (f.type == 'M' || f.type == 'G' || f.type == 'P') continue;
        if (std::memcmp(a + f.offset, b + f.offset, f.width) != 0) changed(f);
    }
}

// The dialog opened on this row and another workstation changed it since.
const std::string* loadedImage(const rt::WorkArea& area, const Context& context) {
    const std::size_t size = area.table().header().recordSize;
    if (context->loadedRecno != area.recno() || context->loadedRow.size() != size) return nullptr;
    return &context->loadedRow;
}

void tellChangedElsewhere(const Context& context, RecordMode mode) {
    context->refreshGrid();
    rt::ui().alert(mode == RecordMode::Modify
                       ? QStringLiteral("Il record è stato modificato da un'altra postazione "
                                        "dopo che è stato aperto !\nLe modifiche non sono state "
                                        "salvate: riaprire il record per vederlo com'è ora.")
                       : QStringLiteral("Il record è stato modificato da un'altra postazione "
                                        "dopo che è stato aperto !\nIl record non è stato "
                                        "cancellato."),
                   rt::PRG_TIT);
}

// Writes the record buffer into the current row, which the caller has locked, and releases
// it. When the module fails half-way no half-written row is left behind: the row it was
// appending is withdrawn, a stored row is put back as it was. A change that would write over
// a field another workstation changed since the dialog opened is not written (false): that
// change would be lost unseen. Fields the dialog does not write keep what the row holds.
bool writeRow(rt::WorkArea& area, const Context& context, const RowWriter& writer, bool appended) {
    std::optional<RowSnapshot> before;
    std::string current;
    if (!appended) {
        before.emplace(area);
        const xbase::Table& t = area.table();
        current.assign(reinterpret_cast<const char*>(t.rowData()), t.header().recordSize);
    }
    try {
        if (writer)
            writer(area, appended);
        else
            callRepl(context->prefix, context->alias);
        if (const std::string* loaded = appended ? nullptr : loadedImage(area, context)) {
            const xbase::Table& t = area.table();
            const char* written = reinterpret_cast<const char*>(t.rowData());
            bool lost = false;
            eachChangedField(t, loaded->data(), current.data(), [&](const xbase::FieldInfo& f) {
                if (std::memcmp(written + f.offset, current.data() + f.offset, f.width) != 0)
                    lost = true;
            });
            if (lost) {
                before->restore();
                area.commit();
                area.unlock();
                return false;
            }
        }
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
    return true;
}

// Said once the save stands: a row written inside a document's save is not saved until the
// whole document is.
void confirm(bool quiet, const QString& text) {
    if (!quiet) data::DocumentSave::whenDone([text] { rt::ui().info(text, rt::PRG_TIT); });
}

// Locks the current row for a change or a delete and looks at it as it is now: the lock reads
// the row again, and a row another workstation deleted since the dialog loaded it is neither
// written nor deleted a second time. The user hears of it whatever the quiet flag says: the
// work was not saved. true when the row is locked and still there.
bool lockStored(rt::WorkArea& area, const Context& context, RecordMode mode) {
    if (area.eof() || !data::Table::borrowed(context->alias).lockRow()) return false;
    if (!area.deleted()) {
        // A delete would take with it what another workstation changed since the dialog
        // opened on the row; a change is checked field by field as it is written.
        const std::string* loaded = mode == RecordMode::Delete ? loadedImage(area, context) : nullptr;
        if (!loaded) return true;
        bool changed = false;
        eachChangedField(area.table(), loaded->data(),
                         reinterpret_cast<const char*>(area.table().rowData()),
                         [&changed](const xbase::FieldInfo&) { changed = true; });
        if (!changed) return true;
        area.unlock();
        tellChangedElsewhere(context, mode);
        return false;
    }
    area.unlock();
    context->refreshGrid();
    rt::ui().alert(mode == RecordMode::Modify ? QStringLiteral("Il record è stato cancellato da un'altra postazione "
                                              "!\nLe modifiche non sono state salvate.")
                             : QStringLiteral("Il record era già stato cancellato da un'altra "
                                              "postazione !"),
                   rt::PRG_TIT);
    return false;
}

}  // namespace

bool XBRW_REG(RecordMode mode, const Context& context, bool quiet) {
    return XBRW_REG(mode, context, RowWriter(), quiet);
}

bool XBRW_REG(RecordMode mode, const Context& context, const RowWriter& writer, bool quiet) {
    return XBRW_REG(mode, context, writer, quiet, RowReader());
}

bool XBRW_REG(RecordMode mode, const Context& context, const RowWriter& writer, bool quiet,
              const RowReader& stored) {
    if (!context || mode < RecordMode::New || mode > RecordMode::Delete) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    const Module* m = module(context->prefix);
    if (mode != RecordMode::Delete && !writer && (!m || !m->repl))
        return false;  // nothing could fill the row

    // Every row write is a document save of its own, or a part of the one in progress.
    data::DocumentSave save(context->singular);
    if (!save) return false;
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
            save.commit();
            return true;
        case RecordMode::Modify:
            if (!lockStored(*area, context, mode)) return false;
            if (stored) stored(*area);
            if (!writeRow(*area, context, writer, false)) {
                tellChangedElsewhere(context, mode);
                return false;
            }
            // A dialog that stays open saves again over what it wrote itself.
            if (context->loadedRecno == area->recno()) {
                const xbase::Table& t = area->table();
                context->loadedRow.assign(reinterpret_cast<const char*>(t.rowData()),
                                          t.header().recordSize);
            }
            context->refreshGrid();
            confirm(quiet, QStringLiteral("Modifiche Salvate !"));
            save.commit();
            return true;
        default:
            if (!lockStored(*area, context, mode)) return false;
            if (stored) stored(*area);
            area->deleteRow();
            area->commit();
            area->unlock();
            context->refreshGrid();
            confirm(quiet, context->singular + QStringLiteral(" Cancellato !"));
            save.commit();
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
