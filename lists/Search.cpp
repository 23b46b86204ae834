#include "lists/Browse.h"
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

}  // namespace

bool XBRW_SRC(const Context& context, std::optional<QChar> firstKey) {
    QString entry = firstKey ? rt::padRight(QString(*firstKey), kEntryLength)
                             : QString(kEntryLength, QLatin1Char(' '));
    if (context->registerVariant()) {
        if (!MSGCERCA(QStringLiteral("Ricerca Mittente/Destinatario"),
                      QStringLiteral("Mittente/Destinatario da cercare:"), entry,
                      QStringLiteral("XBSRC_BAR")))
            return false;
        toFirstRow(context);
        seekOn(context, 2, false, entry);
    } else {
        if (!MSGCERCA(QStringLiteral("Ricerca ") + context->singular,
                      context->singular + QStringLiteral(" da ricercare:"), entry,
                      QStringLiteral("XBSRC_BAR")))
            return false;
        toFirstRow(context);
        // A number searches the code, anything else (0 included) the text.
        XBRW_SEEKSPEC spec = XBRW_SEEKSPEC::parse(context->seekSpec);
        if (val(entry) != 0)
            seekOn(context, spec.tag1, spec.numeric1(), entry);
        else
            seekOn(context, spec.tag2, spec.numeric2(), entry);
    }
    rt::WorkArea* a = rt::area(context->alias);
    // Past the last key the list shows its last row.
    if (a && a->eof()) a->skip(-1);
    context->refreshGrid();
    return true;
}

void switchTag(const Context& context) {
    selectTag(context->alias, selectedTag(context->alias) != 2 ? 2 : 1);
    context->refreshGrid();
}

}  // namespace lists
