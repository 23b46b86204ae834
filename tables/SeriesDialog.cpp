/*
 * Builds the record dialog and the list print for the document series table. Each series has a
 * type chosen from a drop-down, a code, a description, a next progressive number and a letter.
 * EMI_GET loads the current row into a SeriesBuffer, or starts a blank one. It then opens a frame
 * and hands saveSeries to DIALOG in all three action slots, and seriesFields binds five fields to
 * that buffer and to a TypeChoice. The drop-down works on a 1-based index, which its valid
 * callback turns into the stored type code. saveSeries repeats the field checks before BRW_REG
 * writes the row.
 */
#include "lists/Dialogs.h"
#include "lists/GridRows.h"
#include "lists/Specs.h"
#include "print/Rpt.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"
#include "tables/Series.h"

namespace tables {

namespace {

// The one label width shared by all five fields of the dialog.
constexpr int kSeriesLabelWidth = 130;

// The drop-down's entries and the document type each stands for.
const QStringList kTypeNames = {QStringLiteral("FATTURA"), QStringLiteral("NOTA DI CREDITO"),
                                QStringLiteral("D A S")};
// Parallel to kTypeNames: entry i of the drop-down stores kTypeCodes[i-1], so "NOTA DI CREDITO" at
// index 2 stores "N".
const QStringList kTypeCodes = {QStringLiteral("F"), QStringLiteral("N"), QStringLiteral("S")};

// The code field takes three digits while the stored field holds two: a code above 99 would
// not fit the row, so it is refused where it is typed.
bool codeAccepted(int code) {
    if (code > 99) {
        rt::ui().alert(QStringLiteral("Il Codice deve essere compreso tra 1 e 99 !"), rt::PRG_TIT);
        return false;
    }
    // Codes of 99 and below go on to EMI_CHK. When it refuses a code in 1..99, saveSeries reports
    // that code as already stored.
    return EMI_CHK(code);
}

// Needs a progressive above 0 that also passes the module's fits check for INIDOC. Either failure
// shows the same message.
bool nextNumberAccepted(const SeriesBuffer& b) {
    if (b.AINIDOC > 0 && seriesModule().fits(b, "INIDOC")) return true;
    rt::ui().alert(QStringLiteral("Il Progressivo deve essere maggiore di 0 !"), rt::PRG_TIT);
    return false;
}

// Keeps the drop-down's selection apart from the buffer, since the combo binds an index while the
// buffer keeps the code letter.
struct TypeChoice {
    int index = 0;  // 1-based entry of the drop-down; 0 none
};

void seriesFields(lists::DialogFrame& frame, SeriesBuffer& b, TypeChoice& type,
                  lists::RecordMode mode) {
    const bool isNew = mode == lists::RecordMode::New;
    // Type, code and description can be set only on a new series. The progressive and the letter
    // follow lists::edits for the mode.
    auto onlyNew = [isNew] { return isNew; };
    auto editable = [mode] { return lists::edits(mode); };
    rt::FormParent page = frame.parent(0);
    rt::Form& form = frame.form();

    // The valid callback copies the chosen code into ATIPDOC. An index outside 1..3, such as 0 for
    // no choice, leaves ATIPDOC as it was and is still accepted, so saveSeries must check for a
    // blank type.
    const int t = lists::SAYGET(1, QStringLiteral("TIPO DOCUMENTO"), kSeriesLabelWidth,
                                rt::bind(type.index), 220, page, {}, onlyNew, [&b, &type] {
                                    if (type.index >= 1 && type.index <= kTypeCodes.size())
                                        b.ATIPDOC = kTypeCodes[type.index - 1];
                                    return true;
                                });
    // SAYGET returns the field's position in form.fields, so its kind and items can only be set
    // after the call.
    form.fields[static_cast<std::size_t>(t)].kind = rt::FormField::Kind::Combo;
    form.fields[static_cast<std::size_t>(t)].items = kTypeNames;

    lists::SAYGET(2, QStringLiteral("CODICE"), kSeriesLabelWidth, rt::bind(b.ACODDOC), 48, page,
                  QStringLiteral("@E 999"), onlyNew, [&b] { return codeAccepted(b.ACODDOC); });
    const int d = lists::SAYGET(3, QStringLiteral("DESCRIZIONE"), kSeriesLabelWidth,
                                rt::bind(b.ADESDOC), 420, page, QStringLiteral("@"), onlyNew);
    // The typed length follows the stored DESDOC width, not the on-screen width of 420.
    form.fields[static_cast<std::size_t>(d)].length = seriesModule().length("DESDOC");
    lists::SAYGET(4, QStringLiteral("PROGRESSIVO"), kSeriesLabelWidth, rt::bind(b.AINIDOC), 80,
                  page, rt::PC_COD, editable, [&b] { return nextNumberAccepted(b); });
    const int l = lists::SAYGET(5, QStringLiteral("LETTERA"), kSeriesLabelWidth,
                                rt::bind(b.ALETDOC), 40, page, QStringLiteral("@"), editable);
    form.fields[static_cast<std::size_t>(l)].length = seriesModule().length("LETDOC");
}

// The save of the dialog's buttons. A new series needs its type, and its code is looked up
// once more as it is written: another workstation may have added it since the field took it.
bool saveSeries(lists::RecordMode mode, const lists::Context& context, const SeriesBuffer& b) {
    // Type and code are checked only for a new series, because neither can be edited afterwards.
    if (mode == lists::RecordMode::New) {
        if (rt::isBlank(b.ATIPDOC)) {
            rt::ui().alert(QStringLiteral("Selezionare il Tipo Documento !"), rt::PRG_TIT);
            return false;
        }
        if (!codeAccepted(b.ACODDOC)) {
            // A refused code in 1..99 is reported as a duplicate. Codes above 99 already got their
            // message in codeAccepted, and for any other refused code no message is added here.
            if (b.ACODDOC >= 1 && b.ACODDOC <= 99)
                rt::ui().alert(QStringLiteral("L'Emittente Documento ") +
                                   QString::number(b.ACODDOC) +
                                   QStringLiteral(" è già presente in archivio !"),
                               rt::PRG_TIT);
            return false;
        }
    }
    // Deleting skips the progressive check, so a row whose progressive is 0 can still be removed.
    if (mode != lists::RecordMode::Delete && !nextNumberAccepted(b)) return false;
    return lists::BRW_REG(mode, context, seriesModule().writer(b));
}

}  // namespace

bool EMI_GET(const lists::GetRequest& request) {
    const lists::Context& context = request.context;
    // Without a context, or without an open work area for its alias, nothing is shown and false is
    // returned.
    if (!context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    SeriesBuffer b = seriesModule().blank();
    // A new series starts with no type, so the save refuses it until one is picked.
    b.ATIPDOC = QString();
    TypeChoice type;
    // Modes above New work on the current row, so a work area at end of file has nothing to show.
    if (request.mode > lists::RecordMode::New) {
        if (area->eof()) return false;
        seriesModule().load(b, *area);
        // Maps the stored code back to its entry. "S" has indexOf 2, giving index 3. An unknown or
        // blank code gives -1 + 1 = 0, meaning no selection.
        type.index = static_cast<int>(kTypeCodes.indexOf(rt::alltrim(b.ATIPDOC))) + 1;
    }
    const lists::RecordMode mode = shell::OPE_LIVE(request.mode);
    const QString title = lists::GET_DES(request.mode) + QLatin1Char(' ') + context->singular;
    // The action holds b by reference, so the save sees what the fields wrote into it.
    auto action = [mode, context, &b] { return saveSeries(mode, context, b); };
    lists::DialogFrame frame =
        lists::DIALOG(76, 12, title, context->icon, QStringLiteral("EMI"),
                      {QStringLiteral(" Progressivi ")}, mode, context, action, action, action);
    seriesFields(frame, b, type, mode);
    rt::showForm(frame.form());
    return true;
}

void EMI_STA(const lists::BrwContext& context, bool preview) {
    // Four columns of widths 10, 40, 10 and 10 over the list window's grid.
    lists::printGridColumns(context, preview,
                            {{QStringLiteral("Codice"), 10, true},
                             {QStringLiteral("Descrizione"), 40, false},
                             {QStringLiteral("Progressivo"), 10, true},
                             {QStringLiteral("Lettera"), 10, false}});
}

}  // namespace tables
