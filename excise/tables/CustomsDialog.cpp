/*
 * Builds and shows the edit dialog for one record of a customs table chosen by its prefix.
 * customsGet finds the member description, loads the current record into a buffer unless a new one
 * is asked for, and opens a dialog whose height follows the entry count. addEntries then adds one
 * labelled field per entry, bound to the buffer's values, and checks that keep the code filled and
 * not held by another row.
 */
#include <QHash>
#include <algorithm>

#include "excise/tables/CustomsTables.h"
#include "lists/Dialogs.h"
#include "lists/PickList.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

namespace excise {

namespace {

// Gives the position of the named field in the member's field list, or -1 when no field has that
// name.
int fieldNumber(const CustomsMember& m, const char* name) {
    for (std::size_t i = 0; i < m.fields.size(); ++i)
        if (qstrcmp(m.fields[i].name, name) == 0) return static_cast<int>(i);
    return -1;
}

bool filled(const rt::Value& v) {
    // A number counts as filled only when it is not zero, so a numeric code 0 is refused like a
    // blank one.
    return v.isNumber() ? !v.number().isZero() : !rt::isBlank(v.text());
}

constexpr int kLabelWidth = 150;
constexpr double kDialogWidth = 76;

void addEntries(const CustomsMember& m, lists::DialogFrame& frame, CustomsBuffer& b,
                lists::RecordMode mode, std::uint32_t ownRecno) {
    auto editable = [mode] { return lists::edits(mode); };
    // The code as loaded, copied before any editing, so a record being modified may keep its own
    // code.
    const rt::Value storedCode = b.values.front();
    double row = 1;
    for (const CustomsEntry& e : m.entries) {
        const int i = fieldNumber(m, e.field);
        if (i < 0) continue;
        const CustomsField& f = m.fields[static_cast<std::size_t>(i)];
        rt::Value& var = b.values[static_cast<std::size_t>(i)];
        const bool code = i == 0;
        const QString picture =
            f.type == 'N' ? rt::PC_COD : (e.upper ? QStringLiteral("@!") : QString());
        // The pixel width follows the characters: a 52-character text gets 52 × 8 + 8 = 424, a
        // number 72.
        const int chars = f.type == 'N' ? 8 : std::min(m.module.length(f.name), 52);
        std::function<bool()> valid;
        if (code) {
            // A code is not saved empty, nor when another row already holds it; the field
            // keeps the focus without a message.
            const QString prefix = QString::fromLatin1(m.prefix);
            valid = [&var, prefix, storedCode, ownRecno, mode] {
                if (!filled(var)) return false;
                // In Modify an unchanged code passes without the lookup.
                if (mode == lists::RecordMode::Modify && var == storedCode) return true;
                return customsCodeFree(prefix, var, ownRecno);
            };
        } else if (e.required) {
            valid = [&var] { return filled(var); };
        }
        lists::SAYGET(row, QString::fromUtf8(e.label), kLabelWidth, rt::bind(var), chars * 8 + 8,
                      frame.parent(0), picture, editable, valid);
        // Entries that name no field take no row, so the rows stay consecutive.
        row += 1;
    }
}

}  // namespace

bool customsGet(const QString& prefix, const lists::GetRequest& request) {
    const CustomsMember* m = customsMember(prefix);
    const lists::Context& context = request.context;
    if (!m || !context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    lists::RecordMode mode = request.mode;

    CustomsBuffer b = m->module.blank();
    std::uint32_t ownRecno = 0;
    // Any mode past New needs a current record; its number lets the code check ignore the row
    // itself.
    if (mode > lists::RecordMode::New) {
        if (area->eof()) return false;
        m->module.load(b, *area);
        ownRecno = area->recno();
    }
    // The allowed mode is applied after the load, so the buffer follows the requested mode and the
    // dialog the allowed one.
    mode = shell::OPE_LIVE(mode);

    // One line per entry plus 6: five entries make a dialog 11 high.
    const double height = static_cast<double>(m->entries.size()) + 6;
    lists::DialogFrame frame = lists::DIALOG(kDialogWidth, height, request.title, context->icon,
                                             prefix, {QString::fromUtf8(m->page)}, mode, context);
    frame.writeWith(m->module.writer(b));
    addEntries(*m, frame, b, mode, ownRecno);
    rt::showForm(frame.form());
    return true;
}

}  // namespace excise
