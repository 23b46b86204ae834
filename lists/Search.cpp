#include "lists/Browse.h"
#include "lists/Brw.h"
#include "lists/Dialogs.h"
#include "lists/TableModel.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace lists {

namespace {

constexpr int kEntryLength = 30;

// The search goes from the list's first row, so that the found row comes to the top of the
// window.
void toFirstRow(const Context& context) {
    if (context->grid)
        context->grid->goTop();
    else if (rt::WorkArea* a = rt::area(context->alias))
        a->goTop();
}

void seekOn(const Context& context, int tag, bool numeric, const QString& entry) {
    selectTag(context->alias, tag);
    if (numeric)
        seekValue(context->alias, valNumber(entry));
    else
        seekValue(context->alias, rt::padRight(entry, kEntryLength));
}

// The search prompt, then the seek from the list's first row; past the last key the list
// shows its last row. false when the user cancelled.
bool promptAndSeek(const Context& context, const QString& title, const QString& prompt,
                   const QString& picture, std::optional<QChar> firstKey,
                   const std::function<void(const QString& entry)>& seek) {
    QString entry = firstKey ? rt::padRight(QString(*firstKey), kEntryLength)
                             : QString(kEntryLength, QLatin1Char(' '));
    if (!MSGCERCA(title, prompt, entry, picture)) return false;
    toFirstRow(context);
    seek(entry);
    rt::WorkArea* a = rt::area(context->alias);
    if (a && a->eof()) a->skip(-1);
    context->refreshGrid();
    return true;
}

}  // namespace

bool XBRW_SRC(const Context& context, std::optional<QChar> firstKey) {
    const QString picture = QStringLiteral("XBSRC_BAR");
    if (context->registerVariant())
        return promptAndSeek(context, QStringLiteral("Ricerca Mittente/Destinatario"),
                             QStringLiteral("Mittente/Destinatario da cercare:"), picture, firstKey,
                             [&](const QString& entry) { seekOn(context, 2, false, entry); });
    // A number searches the code, anything else (0 included) the text.
    const XBRW_SEEKSPEC spec = XBRW_SEEKSPEC::parse(context->seekSpec);
    return promptAndSeek(context, QStringLiteral("Ricerca ") + context->singular,
                         context->singular + QStringLiteral(" da ricercare:"), picture, firstKey,
                         [&](const QString& entry) {
                             if (val(entry) != 0)
                                 seekOn(context, spec.tag1, spec.numeric1(), entry);
                             else
                                 seekOn(context, spec.tag2, spec.numeric2(), entry);
                         });
}

bool BRW_SRC(const BrwContext& context, std::optional<QChar> key) {
    // The older lists search the code on tag 1 and the text on tag 2, with the module's
    // picture in the prompt.
    return promptAndSeek(context, QStringLiteral("Ricerca ") + context->firstLabel(),
                         context->firstLabel() + QStringLiteral(" da ricercare:"),
                         context->prefix + QStringLiteral("GET"), key, [&](const QString& entry) {
                             if (val(entry) != 0)
                                 seekOn(context, 1, true, entry);
                             else
                                 seekOn(context, 2, false, entry.toUpper());
                         });
}

bool brwSearchOnTag(const BrwContext& context, const QString& label, const QString& picture,
                    int tag, std::optional<QChar> key) {
    return promptAndSeek(
        context, QStringLiteral("Ricerca ") + label, label + QStringLiteral(" da ricercare:"),
        picture, key, [&](const QString& entry) { seekOn(context, tag, false, entry.toUpper()); });
}

void switchTag(const Context& context) {
    selectTag(context->alias, selectedTag(context->alias) != 2 ? 2 : 1);
    context->refreshGrid();
}

}  // namespace lists
