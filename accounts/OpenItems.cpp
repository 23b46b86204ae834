/*
 * Groups one party's ledger rows into open items and shows them in a pick list. openItems reads
 * the rows of one party code and merges rows that share number, letter and date, adding each row's
 * TOTDOC to owed and its paid field to paid. SRC_PAP sorts the items by number and hands the
 * picked one back through the caller's reference and amount. CLI_PAPE sorts them by date, then
 * number, and only shows them. Both build their list from the same row, column and title helpers,
 * and the side decides between supplier and customer texts.
 */
#include "accounts/OpenItems.h"

#include <QHash>
#include <algorithm>

#include "data/Table.h"
#include "lists/PickList.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"

namespace accounts {

namespace {

// The key leaves the kind out, so rows of different kinds with the same number, letter and date
// fall into one item.
QString itemKey(const DocumentRef& r) {
    return QString::number(r.number) + QLatin1Char('|') + r.letter + QLatin1Char('|') +
           QString::fromLatin1(r.date.dtos().c_str());
}

QString itemAmount(const rt::Decimal& amount) {
    return rt::transformWhole(rt::Value(amount), rt::PC_IMP) + QStringLiteral("  ");
}

// One row per item, in the vector's order, so a 1-based choice in the list indexes straight back
// into the same vector.
std::vector<QStringList> itemRows(const LedgerSide& side, const std::vector<OpenItem>& items) {
    std::vector<QStringList> rows;
    rows.reserve(items.size());
    for (const OpenItem& i : items)
        rows.push_back({side.supplier ? FINF_PAP(i.ref) : INF_PAP(i.ref), itemAmount(i.owed),
                        itemAmount(i.paid), itemAmount(i.balance())});
    return rows;
}

std::vector<lists::ArrayColumn> itemColumns(const LedgerSide& side) {
    return {{QStringLiteral("Documenti"), 46, false},
            {side.itemOwed, 16, true},
            {QStringLiteral("Acconto"), 16, true},
            {QStringLiteral("SALDO"), 16, true}};
}

QString itemsTitle(const QString& name) {
    return QStringLiteral("Partite Aperte - ") + rt::alltrim(name);
}

}  // namespace

std::vector<OpenItem> openItems(const LedgerSide& side, int code) {
    std::vector<OpenItem> items;
    data::Table t(side.table);
    if (!t) return items;
    // Maps each key to its position in items, so items keep the order of their first rows while
    // lookups stay hashed.
    QHash<QString, std::size_t> index;
    t->selectTag(4);
    // The loop below stops at the first row whose code differs, so it reads only the rows that
    // follow the seek position for this code.
    t->seek(rt::Value(code), false);
    const int codeField = t->fieldIndex(side.codeField);
    const int owedField = t->fieldIndex(QStringLiteral("TOTDOC"));
    const int paidField = t->fieldIndex(side.paidField);
    for (; !t->eof() && t->get(codeField).number().toInt() == code; t->skip()) {
        const DocumentRef ref = ledgerRef(*t);
        const QString key = itemKey(ref);
        auto at = index.find(key);
        if (at == index.end()) {
            at = index.insert(key, items.size());
            // A new item takes the first row's reference, so its kind is that row's kind.
            items.push_back({ref, {}, {}});
        }
        // The reference is taken after any push_back, and the index stores positions rather than
        // pointers, so growing the vector leaves nothing dangling.
        OpenItem& item = items[*at];
        item.owed += t->get(owedField).number();
        item.paid += t->get(paidField).number();
    }
    return items;
}

bool SRC_PAP(const LedgerSide& side, int code, const QString& name, DocumentRef& ref,
             rt::Decimal& paid) {
    std::vector<OpenItem> items = openItems(side, code);
    if (items.empty()) {
        rt::ui().info(QStringLiteral("Nessuna Partita Aperte !"), QStringLiteral("Partite Aperte"));
        return false;
    }
    // Stable, so items with equal numbers, such as 12/A and 12/B, keep the order openItems gave
    // them.
    std::stable_sort(items.begin(), items.end(), [](const OpenItem& a, const OpenItem& b) {
        return a.ref.number < b.ref.number;
    });
    const int chosen =
        lists::XARR_SEL(itemRows(side, items), itemColumns(side), std::nullopt, itemsTitle(name));
    // The choice is 1-based; anything below 1 means nothing was taken.
    if (chosen < 1) return false;
    const OpenItem& item = items[static_cast<std::size_t>(chosen - 1)];
    ref = item.ref;
    // An amount the user already typed stays. With paid at 0 and an item owing 150 with 50
    // collected, paid becomes 100.
    if (paid.isZero()) paid = item.balance();
    return true;
}

void CLI_PAPE(const LedgerSide& side, int code, const QString& name) {
    std::vector<OpenItem> items = openItems(side, code);
    if (items.empty()) {
        rt::ui().info(QStringLiteral("Nessuna Partita Aperta !\n") + rt::alltrim(name),
                      QStringLiteral("Partite Aperte"));
        return;
    }
    std::stable_sort(items.begin(), items.end(), [](const OpenItem& a, const OpenItem& b) {
        if (a.ref.date != b.ref.date) return a.ref.date < b.ref.date;
        return a.ref.number < b.ref.number;
    });
    // The choice is ignored because this list is only shown.
    lists::XARR_SEL(itemRows(side, items), itemColumns(side), std::nullopt, itemsTitle(name));
}

}  // namespace accounts
