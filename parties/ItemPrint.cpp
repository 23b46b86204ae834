#include "data/Table.h"
#include "excise/movements/Balances.h"
#include "lists/Brw.h"
#include "lists/GridRows.h"
#include "parties/Items.h"
#include "print/Rpt.h"
#include "print/WorkAreaSource.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace parties {

namespace {

// The company name above the title; a report drops a title block whose first line is empty,
// so without a company name the title comes first.
std::vector<print::TextCb> itemTitleLines(const QString& title) {
    const QString company = excise::companyName();
    if (company.isEmpty()) return {print::TextCb(title)};
    return {print::TextCb(company), print::TextCb(title)};
}

print::TReport::Spec itemReportSpec(const QString& title, bool preview) {
    print::TReport::Spec spec;
    spec.title = itemTitleLines(title);
    print::dateAndPageLines(spec, 3);
    spec.toPrinter = !preview;
    spec.preview = preview;
    spec.name = title;
    return spec;
}

// A column of the item prints: a code, a label or a figure printed whole, as wide as its
// heading and widest value; a description (text) size characters wide, going on under itself.
void itemColumn(const char* header, int size, bool right, print::ValueCb value,
                const QString& picture = {}, bool total = false, bool text = false) {
    print::ColumnSpec col;
    col.title = {print::TextCb(QString::fromUtf8(header))};
    col.data = {std::move(value)};
    col.size = size;
    if (!picture.isEmpty()) col.pictures = {picture};
    col.total = total;
    col.align = right ? QStringLiteral("RIGHT") : QStringLiteral("LEFT");
    col.fit = !text;
    col.wrap = text;
    print::RPTADDCOLUMN(col);
}

}  // namespace

void ART_STA(const lists::BrwContext& context, bool preview) {
    if (!context || !context->grid) return;
    std::shared_ptr<rt::Grid> grid = context->grid;
    QString title;
    if (auto window = context->window.lock()) title = window->windowTitle();
    print::RPTBEGIN(itemReportSpec(title, preview));
    lists::addGridColumn(grid, 0, QStringLiteral("Codice"), 12, false);
    lists::addGridColumn(grid, 1, QStringLiteral("Descrizione"), 40, false);
    // The pick list has no type column: the type comes from the row itself.
    const QString alias = context->alias;
    itemColumn(
        "Tipologia", 11, false, print::ValueCb([alias] {
            const rt::WorkArea* a = rt::area(alias);
            return rt::Value(a && !a->eof() ? ART_CATE(a->get(itemf::TIPART).text()) : QString());
        }));
    itemColumn("U.M.", 3, false, print::ValueCb([alias] {
                   const rt::WorkArea* a = rt::area(alias);
                   return rt::Value(a && !a->eof() ? a->get(itemf::UM).text() : QString());
               }));
    itemColumn("Giacenza", 11, true, print::ValueCb([alias] { return rt::Value(ESI_QT(alias)); }),
               rt::PC_QTA, true);
    std::unique_ptr<print::TXReport> report = print::RPTEND();
    if (!report) return;
    // The window's row stays where it was.
    const rt::ListModel::Bookmark at = grid->model().bookmark();
    if (!lists::printGridRows(report.get(), grid)) return;
    grid->model().goTo(at);
    grid->refresh();
}

void ART_LIST() {
    data::Table items(kItemTable);
    if (!items) return;
    items->selectTag(2);
    items->goTop();
    const QString alias = items.alias();
    print::RPTBEGIN(itemReportSpec(QStringLiteral("LISTINO PREZZI ARTICOLI"), true));
    auto text = [alias](const QString& field) {
        return print::ValueCb([alias, field] {
            const rt::WorkArea* a = rt::area(alias);
            return a && !a->eof() ? a->get(field) : rt::Value(QString());
        });
    };
    itemColumn("Codice", 15, false, text(itemf::CODART));
    itemColumn("Descrizione", 50, false, text(itemf::DESART), {}, false, true);
    itemColumn("U.M.", 3, false, text(itemf::UM));
    itemColumn("Listino", 9, true, text(itemf::PRVEN), rt::PC_PU);
    std::unique_ptr<print::TXReport> report = print::RPTEND();
    if (!report || !report->hasDevice()) return;
    report->lPageTotal = false;
    auto source = std::make_shared<print::WorkAreaSource>(items->number());
    report->source = source;
    source->goTop();
    report->CellView();
    report->Activate();
}

}  // namespace parties
