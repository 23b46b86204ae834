#include "data/Table.h"
#include "parties/FiscalChecks.h"
#include "parties/PartyFields.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"

namespace parties {

namespace {

QString trimmed(const rt::WorkArea& row, const QString& field) {
    return rt::alltrim(row.get(field).text());
}

// The other row holding the value, described as the warning shows it.
QString describe(const DuplicateCheck& check, const rt::WorkArea& row, const QString& value) {
    QString text = QStringLiteral("Attenzione: ") + check.what + QLatin1Char(' ') + value +
                   QStringLiteral(" già presente in archivio !\n");
    text += check.codeLabel + QString::number(row.get(check.codeField).number().toInt()) +
            QLatin1Char('\n');
    text += rt::alltrim(trimmed(row, check.nameField) + QLatin1Char(' ') +
                        trimmed(row, QStringLiteral("DESAGG"))) +
            QLatin1Char('\n');
    const QString street = trimmed(row, QStringLiteral("VIA"));
    if (!street.isEmpty()) text += street + QLatin1Char('\n');
    const QString town = trimmed(row, QStringLiteral("CITTA"));
    if (!town.isEmpty())
        text += trimmed(row, QStringLiteral("CAP")) + QStringLiteral("  ") + town +
                QStringLiteral("  ") + trimmed(row, QStringLiteral("PROV")) + QLatin1Char('\n');
    return text + QStringLiteral("Confermi ugualmente ?");
}

}  // namespace

QString duplicateWarning(const DuplicateCheck& check, const QString& value, qint64 ownCode) {
    const QString wanted = rt::alltrim(value);
    if (wanted.isEmpty()) return {};
    // An open of its own: the list the dialog came from keeps its order and its row.
    data::Table t(check.table);
    if (!t) return {};
    t->selectTag(check.tag);
    t->seek(rt::Value(wanted), true);
    // Every row with the value is looked at, not only the first: the record's own row may
    // come first in the tag and hide a later one of another code.
    for (; !t->eof() && trimmed(*t, check.field) == wanted; t->skip(1))
        if (t->get(check.codeField).number().toInt() != ownCode) return describe(check, *t, wanted);
    return {};
}

bool checkIdentifier(const DuplicateCheck& check, const QString& value, qint64 ownCode) {
    const bool vat = check.tag == 7;
    if (!(vat ? PIVA_CHK(value) : CF_CHK(value))) return false;
    const QString warning = duplicateWarning(check, value, ownCode);
    if (warning.isEmpty()) return true;
    return rt::ui().yesNo(warning, check.title, false);
}

}  // namespace parties
