/*
 * Opens selection lists over tables and over arrays of text rows. XBRW_SEL first gets a value,
 * either from the caller's field or from a search prompt, unless a row filter is given. It opens
 * the table and tries an exact match on the tags the seek specification names. A match returns the
 * table with no list shown; otherwise the cursor is left near the value and XBRW_DLG shows a pick
 * list. That list is built on a shared context that holds the grid model, and the window is linked
 * back into the context. XARR_SEL does the same over string rows and returns a 1-based row number,
 * or 0.
 */
#include "lists/Browse.h"
#include "lists/Dialogs.h"
#include "lists/Modules.h"
#include "lists/PickList.h"
#include "lists/TableModel.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace lists {

namespace {

constexpr int kEntryLength = 30;

QString pickTitle(const QString& plural) {
    return plural + QStringLiteral(
                        " - F1=Nuovo - F2=Modifica - F3=Cancella - F4=Mostra - F8=Cerca - "
                        "F9=Filtro");
}

// The value the lookup looks for: the field's own, or what the search prompt asks (nullopt
// when the user cancels it).
std::optional<rt::Value> lookupValue(const std::optional<rt::Value>& field, const QString& singular,
                                     const QString& prefix) {
    // A given field is used as it is, even when blank, and no prompt appears. The prompt's entry
    // starts as 30 blanks, and the text comes back still padded.
    if (field) return *field;
    QString entry(kEntryLength, QLatin1Char(' '));
    if (!MSGCERCA(QStringLiteral("Seleziona ") + singular,
                  singular + QStringLiteral(" da ricercare:"), entry,
                  prefix + QStringLiteral("_GET")))
        return std::nullopt;
    return rt::Value(entry);
}

// A Number is empty when it is zero and a Logical when it is false. The final return also treats
// as empty any type the switch does not list.
bool isEmptyValue(const rt::Value& v) {
    switch (v.type()) {
        case rt::Value::Type::Empty:
            return true;
        case rt::Value::Type::Text:
            return rt::isBlank(v.text());
        case rt::Value::Type::Number:
            return v.number().isZero();
        case rt::Value::Type::Date:
            return v.date().isEmpty();
        case rt::Value::Type::Logical:
            return !v.logical();
    }
    return true;
}

// A text key is trimmed and parsed before the comparison, so a key "  42 " equals 42. A key that
// is neither a number nor text never equals.
bool keyEqualsNumber(const QString& alias, int tag, rt::Decimal number) {
    rt::Value key = tagKey(alias, tag);
    if (key.isNumber()) return key.number() == number;
    return key.isText() && rt::Decimal::parse(rt::alltrim(key.text()).toStdString()) == number;
}

// Looks for a row whose key is exactly the value, on the tags the seek specification names.
// The cursor stays where the last seek left it.
bool exactMatch(const QString& alias, const rt::Value& value, const XBRW_SEEKSPEC& spec) {
    rt::WorkArea* a = rt::area(alias);
    bool matched = false;
    // On a text tag1 a text value is trimmed before the seek (" ROSSI " seeks "ROSSI"), and it
    // matches only when the trimmed key equals it.
    if (!spec.numeric1()) {
        selectTag(alias, spec.tag1);
        if (value.isText()) {
            const QString wanted = rt::alltrim(value.text());
            seekValue(alias, wanted);
            matched = !a->eof() && rt::alltrim(tagKey(alias, spec.tag1).text()) == wanted;
        } else if (value.isNumber()) {
            // A numeric code on a text tag (the customers' "C14/C2": the company name
            // first, while code fields hold the code of tag 1) is looked up on tag 1.
            if (!characterTag(alias, spec.tag1)) seekValue(alias, value);
            // This falls back to tag 1 when tag1 holds characters or the numeric seek on tag1 ran
            // past the last key. The else branch is reached only when that seek stopped on a row,
            // so it needs no eof check.
            if (characterTag(alias, spec.tag1) || a->eof()) {
                selectTag(alias, 1);
                seekValue(alias, value);
                matched = !a->eof() && keyEqualsNumber(alias, 1, value.number());
            } else {
                matched = keyEqualsNumber(alias, spec.tag1, value.number());
            }
        }
    } else {
        // On a numeric tag1, text goes through valNumber, so "123abc" seeks 123.
        rt::Decimal number = value.isNumber() ? value.number() : valNumber(value.text());
        selectTag(alias, spec.tag1);
        seekValue(alias, number);
        matched = !a->eof() && keyEqualsNumber(alias, spec.tag1, number);
    }
    if (matched) return true;
    // With no exact match the raw value is sought on tag2, and that tag stays selected, so the
    // list opens on the nearest text key.
    selectTag(alias, spec.tag2);
    seekValue(alias, value);
    return false;
}

}  // namespace

bool XBRW_DLG(const QString& alias, const Columns& columns, const QString& prefix,
              const QString& titleSpec, const QString& seekSpec,
              const std::vector<int>& printColumns, const RowFilter& baseFilter) {
    (void)printColumns;
    const XBRW_TITLESPEC names = XBRW_TITLESPEC::parse(titleSpec);
    auto context = std::make_shared<XBRW_CTX>();
    context->alias = alias;
    context->icon = moduleIcon(prefix);
    context->prefix = prefix;
    context->singular = names.singular;
    context->plural = names.plural;
    context->seekSpec = seekSpec;
    context->columns = columns;
    context->baseFilter = baseFilter;
    // The grid reads the table through a TableListModel built over the same alias, columns and
    // prefix as the context.
    context->grid =
        std::make_shared<rt::Grid>(std::make_shared<TableListModel>(alias, columns, prefix));

    PickList::Setup setup;
    setup.title = pickTitle(names.plural);
    setup.icon = context->icon;
    // Record keys are enabled only when a module prefix is given.
    setup.recordKeys = !prefix.isEmpty();
    auto list = std::make_shared<PickList>(context, setup);
    // The list needs the context to be built, so the context can only point back to its window
    // afterwards.
    context->window = list;
    return showPickList(*list);
}

data::Table XBRW_SEL(const std::optional<rt::Value>& field, const QString& table,
                     const Columns& columns, const QString& prefix, const QString& titleSpec,
                     const QString& seekSpec, const std::vector<int>& printColumns,
                     const RowFilter& filter) {
    const XBRW_TITLESPEC names = XBRW_TITLESPEC::parse(titleSpec);
    rt::Value value;
    // With a filter the value stays Empty, so there is no prompt and no exact-match attempt, and
    // the list opens over the filtered rows from the first one.
    if (filter.empty()) {
        std::optional<rt::Value> asked = lookupValue(field, names.singular, prefix);
        if (!asked) return {};
        value = *asked;
    }
    const XBRW_SEEKSPEC spec = XBRW_SEEKSPEC::parse(seekSpec);
    data::Table t(table);
    if (!t) return {};
    const QString alias = t.alias();
    if (!filter.empty()) applyFilter(alias, filter);
    t->goTop();

    // An empty seek specification skips the exact match even though parse would read it as
    // "N1/C2".
    if (!isEmptyValue(value) && !seekSpec.isEmpty()) {
        if (exactMatch(alias, value, spec)) return t;
        // A seek past the last key steps back one row so that the list opens on the last row.
        if (t->eof()) t->skip(-1);
    }
    // The list lets the display run: a table closed meanwhile is no choice.
    if (XBRW_DLG(alias, columns, prefix, titleSpec, seekSpec, printColumns, filter) && t) return t;
    return {};
}

int XARR_SEL(const std::vector<QStringList>& rows, const std::vector<ArrayColumn>& columns,
             const std::optional<QString>& field, const QString& title) {
    // The field is compared exactly, with no trimming, against the first cell of each row. The
    // first match returns its 1-based index without showing a list, and an empty field always
    // opens the list.
    if (field && !field->isEmpty()) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!rows[i].isEmpty() && rows[i].front() == *field) return static_cast<int>(i) + 1;
    }
    // The column count is the larger of the widest row and the number of column definitions;
    // columns with no definition keep the ListColumn defaults.
    std::size_t width = 0;
    for (const QStringList& r : rows) width = std::max<std::size_t>(width, r.size());
    std::vector<rt::ListColumn> cols;
    for (std::size_t c = 0; c < std::max(width, columns.size()); ++c) {
        rt::ListColumn col;
        if (c < columns.size()) {
            col.header = columns[c].header;
            col.width = columns[c].width;
            col.align = columns[c].right ? rt::CellAlign::Right : rt::CellAlign::Left;
        }
        cols.push_back(col);
    }
    auto model = std::make_shared<rt::ArrayListModel>(rows, cols);
    auto context = std::make_shared<XBRW_CTX>();
    context->grid = std::make_shared<rt::Grid>(model);

    PickList::Setup setup;
    setup.title = title.isEmpty() ? QStringLiteral("Seleziona la scelta") : title;
    setup.heightPercent = 50;
    auto list = std::make_shared<PickList>(context, setup);
    context->window = list;
    // A cancelled list gives 0. Otherwise the model's current row is made 1-based, so that 0 stays
    // free for the cancel.
    if (!showPickList(*list)) return 0;
    return static_cast<int>(model->row()) + 1;
}

}  // namespace lists
