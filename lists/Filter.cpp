/*
 * Filters an open list by one of its columns. XBRW_FILTRO shows a dialog with a combo of the
 * column headers and a 30-character entry. Its apply button passes both to userFilter, which turns
 * the typed text into a test on that column's field, chosen by the field's type, and joins it to
 * the filter the list opened with. A refused number or date shows an alert and leaves the dialog
 * open. An accepted filter is applied to the work area, and the grid goes to its top and is
 * refreshed.
 */
#include <stdexcept>

#include "lists/Browse.h"
#include "lists/TableModel.h"
#include "runtime/Form.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"

namespace lists {

namespace {

constexpr int kValueLength = 30;

// Reads the program's own decimal notation first, then the Italian form. Before the second read,
// plain gets the rewrite the Italian form implies ("1.234,56" becomes "1234.56"), and valNumber
// reads plain when a parse overflows.
std::optional<rt::Decimal> typedNumber(const QString& text) {
    QString plain = text;  // the text as the number read it
    try {
        if (auto d = rt::Decimal::parse(text.toStdString())) return d;
        plain.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
        return rt::parseItalianNumber(text);
    } catch (const std::overflow_error&) {
        // A number wider than any numeric field: the rows that equal it are none.
        return valNumber(plain);
    }
}

}  // namespace

// column indexes context->columns. An out-of-range column, a blank value, or a field type other
// than N, F, D or C gives back the base filter unchanged. nullopt means the value was refused with
// an alert.
std::optional<RowFilter> userFilter(const Context& context, int column, const QString& value) {
    const RowFilter& base = context->baseFilter;
    const QString v = rt::alltrim(value);
    if (column < 0 || column >= static_cast<int>(context->columns.size()) || v.isEmpty())
        return base;
    const QString& field = context->columns[static_cast<std::size_t>(column)].field;
    FieldTest test;
    test.field = field;
    // The test follows the field's type: numbers must be equal, dates must be equal, and texts
    // must start with the value, so "ROS" keeps "ROSSI".
    switch (fieldType(context->alias, field)) {
        case 'N':
        case 'F': {
            auto number = typedNumber(v);
            if (!number) {
                rt::ui().alert(
                    QStringLiteral("Il valore \"") + v + QStringLiteral("\" non è un numero !"),
                    rt::PRG_TIT);
                return std::nullopt;
            }
            test.kind = FieldTest::Kind::NumberEquals;
            test.number = *number;
            break;
        }
        case 'D': {
            auto date = rt::Date::parse(v);
            // A date that parses but is empty is refused as well.
            if (!date || date->isEmpty()) {
                rt::ui().alert(QStringLiteral("Il valore \"") + v +
                                   QStringLiteral("\" non è una data (gg-mm-aaaa) !"),
                               rt::PRG_TIT);
                return std::nullopt;
            }
            test.kind = FieldTest::Kind::DateEquals;
            test.date = *date;
            break;
        }
        case 'C':
            test.kind = FieldTest::Kind::StartsWith;
            test.text = v;
            break;
        default:
            return base;
    }
    // The new test is joined to the base filter, so the filter the list opened with stays in force
    // alongside the user's.
    return base.joined(RowFilter{{}, {test}});
}

bool XBRW_FILTRO(const Context& context) {
    rt::Form form;
    form.title = QStringLiteral("Filtro ") + context->singular;
    form.icon = QStringLiteral("XBFLT_ICO");
    form.font = {QStringLiteral("Arial"), 19, false};
    form.width = 52;
    form.height = 9;

    int choice = 0;
    // The entry starts as 30 blanks, the field's length. userFilter trims them, so an untouched
    // entry gives the base filter.
    QString value(kValueLength, QLatin1Char(' '));
    QStringList headers;
    for (const XBRW_COLDEF& c : context->columns) headers << rt::alltrim(c.header);

    rt::FormImage picture;
    picture.resource = context->picturePrefix() + QStringLiteral("_GET");
    picture.row = 0.6;
    picture.col = 1;
    picture.width = picture.height = 48;
    form.addImage(picture);

    rt::FormLabel columnLabel;
    columnLabel.text = QStringLiteral("COLONNA");
    columnLabel.row = 0.8;
    columnLabel.col = 9;
    form.addLabel(columnLabel);
    rt::FormField combo;
    combo.kind = rt::FormField::Kind::Combo;
    combo.label = QStringLiteral("COLONNA");
    combo.row = 0.7;
    combo.col = 19;
    combo.width = 200;
    combo.items = headers;
    combo.value = rt::bind(choice);
    form.addField(combo);

    rt::FormLabel valueLabel;
    valueLabel.text = QStringLiteral("FILTRO");
    valueLabel.row = 2.6;
    valueLabel.col = 9;
    form.addLabel(valueLabel);
    rt::FormField entry;
    entry.label = QStringLiteral("FILTRO");
    entry.row = 2.5;
    entry.col = 19;
    entry.width = 200;
    entry.value = rt::bind(value);
    entry.picture = QStringLiteral("@!");
    entry.length = kValueLength;
    form.addField(entry);

    rt::FormButton apply;
    apply.caption = QStringLiteral("ATTIVA FILTRO");
    apply.isDefault = true;
    apply.row = 5;
    apply.col = 9;
    apply.width = 110;
    apply.action = [&] {
        // choice is shifted down by one, so a choice left at 0, its starting value, gives column
        // -1 and with it the base filter.
        std::optional<RowFilter> filter = userFilter(context, choice - 1, value);
        if (!filter) return;  // the value was refused; the dialog stays for a correction
        applyFilter(context->alias, *filter);
        if (context->grid) context->grid->goTop();
        context->refreshGrid();
        form.close(1);
    };
    form.addButton(apply);

    rt::FormButton cancel;
    cancel.caption = QStringLiteral("ANNULLA");
    cancel.cancel = true;
    cancel.row = 5;
    cancel.col = 25;
    cancel.width = 110;
    cancel.action = [&form] { form.close(0); };
    form.addButton(cancel);

    // True only when the apply button closed the dialog with 1. ANNULLA closes it with 0.
    return rt::showForm(form) == 1;
}

}  // namespace lists
