/*
 * Builds the record dialog and list print for any transport member. transportGet loads the current
 * row into a TransportBuffer, or starts from a blank one. It then opens a frame with transportSave
 * in every action slot, and transportFields binds a code field and one or two line fields to that
 * buffer. transportSave checks a new code again before BRW_REG writes the row.
 */
#include "lists/Dialogs.h"
#include "lists/GridRows.h"
#include "print/Rpt.h"
#include "runtime/Globals.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"
#include "tables/Transport.h"

namespace tables {

namespace {

constexpr int kTransportLabelWidth = 110;
constexpr int kTransportLineWidth = 280;

void transportFields(const TransportMember& m, lists::DialogFrame& frame, TransportBuffer& b,
                     lists::RecordMode mode) {
    const QString prefix = QString::fromLatin1(m.prefix);
    auto editable = [mode] { return lists::edits(mode); };
    rt::FormParent parent = frame.parent(0);
    // A new row with code 0 or a code already present cannot leave the field; no message.
    lists::SAYGET(
        1, QStringLiteral("CODICE"), kTransportLabelWidth, rt::bind(b.code), 40, parent,
        QStringLiteral("@E 999"), [mode] { return mode == lists::RecordMode::New; },
        [prefix, &b] { return transportChk(prefix, b.code); });
    int i =
        lists::SAYGET(2, QString::fromUtf8(m.dialogLabel), kTransportLabelWidth, rt::bind(b.line1),
                      kTransportLineWidth, parent, QStringLiteral("@!"), editable);
    // The typed length comes from the table's field width, which declareTransportTable sets to 50
    // for each line.
    frame.form().fields[static_cast<std::size_t>(i)].length = m.module.length(m.line1Field);
    // One-line members stop after the first line.
    if (!m.twoLines()) return;
    // The second line has an empty label.
    i = lists::SAYGET(3, QString(), kTransportLabelWidth, rt::bind(b.line2), kTransportLineWidth,
                      parent, QStringLiteral("@!"), editable);
    frame.form().fields[static_cast<std::size_t>(i)].length = m.module.length(m.line2Field);
}

// The save of the dialog's buttons. A new code is looked up once more as it is written: another
// workstation may have added it since the field accepted it.
bool transportSave(const TransportMember& m, lists::RecordMode mode, const lists::Context& context,
                   const TransportBuffer& b) {
    if (mode == lists::RecordMode::New && !transportChk(QString::fromLatin1(m.prefix), b.code)) {
        rt::ui().alert(QStringLiteral("Il Codice ") + QString::number(b.code) +
                           QStringLiteral(" è già presente in archivio !"),
                       rt::PRG_TIT);
        return false;
    }
    return lists::BRW_REG(mode, context, m.module.writer(b));
}

}  // namespace

bool transportGet(const QString& prefix, const lists::GetRequest& request) {
    const TransportMember* m = transportMember(prefix);
    const lists::Context& context = request.context;
    // An unknown prefix or a missing context returns false before anything is shown.
    if (!m || !context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    TransportBuffer b = m->module.blank();
    // Modes above New need a current row; an area at end of file returns false.
    if (request.mode > lists::RecordMode::New) {
        if (area->eof()) return false;
        m->module.load(b, *area);
    }
    const lists::RecordMode mode = shell::OPE_LIVE(request.mode);
    const QString title = lists::GET_DES(request.mode) + QLatin1Char(' ') + context->singular;
    // m points into the constant member list, which never changes. b is held by reference, so the
    // save sees what the fields typed.
    auto action = [m, mode, context, &b] { return transportSave(*m, mode, context, b); };
    // Adds one unit of height for the second line.
    const double height = m->twoLines() ? 9 : 8;
    lists::DialogFrame frame =
        lists::DIALOG(60, height, title, context->icon, QString::fromLatin1(m->prefix), {}, mode,
                      context, action, action, action);
    transportFields(*m, frame, b, mode);
    rt::showForm(frame.form());
    return true;
}

void transportSta(const QString& prefix, const lists::BrwContext& context, bool preview) {
    const TransportMember* m = transportMember(prefix);
    // An unknown prefix prints nothing.
    if (!m) return;
    lists::printGridColumns(context, preview,
                            {{QStringLiteral("Codice"), 10, true},
                             {QString::fromUtf8(m->printHeader), m->printWidth, false}});
}

}  // namespace tables
