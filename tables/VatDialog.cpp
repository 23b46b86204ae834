/*
 * Builds the record dialog of the VAT code table and the print of its list window. IVA_GET fills a
 * buffer, either blank or from the current row of the context's work area. It opens the dialog
 * frame, and fields lays the four label-and-field rows into it. One save action serves all three
 * of the frame's actions: it checks a new code once more and writes through BRW_REG. IVA_STA
 * prints the four columns under the heading built by titleLines.
 */
#include "config/Helpers.h"
#include "config/Settings.h"
#include "lists/Dialogs.h"
#include "lists/GridRows.h"
#include "lists/Specs.h"
#include "print/Rpt.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"
#include "tables/Vat.h"

namespace tables {

namespace {

// The same label width goes to every SAYGET call, so the four fields start in one column.
constexpr int kLabelWidth = 130;

// A rate passes only when it is not negative and vatModule reports that the ALIQUOTA column can
// hold it. For example, -1 fails the sign test, while for 100 the answer comes from fits alone; on
// failure the alert is shown and false is returned.
bool rateAccepted(const VatBuffer& b) {
    if (b.AALIQUOTA.sign() >= 0 && vatModule().fits(b, "ALIQUOTA")) return true;
    rt::ui().alert(QStringLiteral("L'aliquota deve essere compresa tra 0 e 99 !"), rt::PRG_TIT);
    return false;
}

// The code field is enabled only for a new row; the other three follow lists::edits(mode). Each
// lambda captures mode by value because it outlives this call.
void fields(lists::DialogFrame& frame, VatBuffer& b, lists::RecordMode mode) {
    auto editable = [mode] { return lists::edits(mode); };
    rt::FormParent page = frame.parent(0);
    auto add = [&](double row, const char* label, rt::Binding var, int px, const char* picture,
                   std::function<bool()> when, std::function<bool()> valid, const char* field) {
        int i =
            lists::SAYGET(row, QString::fromLatin1(label), kLabelWidth, std::move(var), px, page,
                          QString::fromLatin1(picture), std::move(when), std::move(valid));
        // SAYGET returns the index of the new field. When a column name is given, the typed text
        // is capped at that column's stored length; code and rate rely on their pictures instead.
        if (field)
            frame.form().fields[static_cast<std::size_t>(i)].length = vatModule().length(field);
    };
    // IVA_CHK refuses 0 and any code the table already holds, so a duplicate cannot leave the
    // field.
    add(
        1, "CODICE", rt::bind(b.ACODIVA), 48, "@E 999",
        [mode] { return mode == lists::RecordMode::New; }, [&b] { return IVA_CHK(b.ACODIVA); },
        nullptr);
    add(
        2, "ALIQUOTA", rt::bind(b.AALIQUOTA), 48, "@E 99 %", editable,
        [&b] { return rateAccepted(b); }, nullptr);
    add(3, "DESCRIZIONE", rt::bind(b.ADESIVA), 420, "@", editable, {}, "DESIVA");
    add(4, "CODICE EXPORT", rt::bind(b.AIVAEXP), 60, "@K!", editable, {}, "IVAEXP");
}

// The save of the dialog's buttons. A new code is looked up once more as it is written: another
// workstation may have added it since the field accepted it.
bool save(lists::RecordMode mode, const lists::Context& context, const VatBuffer& b) {
    if (mode == lists::RecordMode::New && !IVA_CHK(b.ACODIVA)) {
        rt::ui().alert(QStringLiteral("Il Codice IVA ") + QString::number(b.ACODIVA) +
                           QStringLiteral(" è già presente in archivio !"),
                       rt::PRG_TIT);
        return false;
    }
    // The module's writer carries the buffer's four values into BRW_REG, which saves in the given
    // mode over the context.
    return lists::BRW_REG(mode, context, vatModule().writer(b));
}

// The company heading above the window's title. A report drops a title block whose first line
// is empty, so without a company name the title comes first.
std::vector<print::TextCb> titleLines(const QString& title) {
    const QString company = config::CFG_RAG();
    if (company.isEmpty()) return {print::TextCb(title)};
    return {print::TextCb(company), print::TextCb(title)};
}

}  // namespace

bool IVA_GET(const lists::GetRequest& request) {
    const lists::Context& context = request.context;
    // There is no dialog without a context and its open work area; false tells the caller nothing
    // was shown.
    if (!context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    VatBuffer b = vatModule().blank();
    // Modes beyond New show an existing row, so they need a current record; at end of file nothing
    // is shown.
    if (request.mode > lists::RecordMode::New) {
        if (area->eof()) return false;
        vatModule().load(b, *area);
    }
    // The title keeps the requested mode's name, while the dialog and save run in the mode that
    // OPE_LIVE returns.
    const lists::RecordMode mode = shell::OPE_LIVE(request.mode);
    const QString title = lists::GET_DES(request.mode) + QLatin1Char(' ') + context->singular;
    // The same save is used for all three actions; it reads b by reference, so it sees what the
    // fields have written into the buffer.
    auto action = [mode, context, &b] { return save(mode, context, b); };
    lists::DialogFrame frame =
        lists::DIALOG(76, 10, title, context->icon, QStringLiteral("IVA"),
                      {QStringLiteral(" Codice IVA ")}, mode, context, action, action, action);
    fields(frame, b, mode);
    rt::showForm(frame.form());
    return true;
}

void IVA_STA(const lists::BrwContext& context, bool preview) {
    lists::printGridColumns(context, preview,
                            {{QStringLiteral("Codice"), 8, true},
                             {QStringLiteral("Aliquota %"), 8, true},
                             {QStringLiteral("Descrizione"), 50, false},
                             {QStringLiteral("Cod.Export"), 8, true}},
                            titleLines);
}

}  // namespace tables
