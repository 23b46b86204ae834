/*
 * Builds the pieces the warehouse register windows share: the period-and-item filter, its title
 * and dialog fields, the report columns and the print of the listed rows. The item adds a trimmed
 * CODART test and a title part only when its code is non-blank; the period part comes from the
 * lists helpers. Columns are added one call each, between the report spec and the print of the
 * rows.
 */
#include "warehouse/RegisterFilter.h"

#include "lists/Dialogs.h"
#include "lists/GridRows.h"
#include "parties/Items.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"

namespace warehouse {

RegisterPeriod RegisterPeriod::current() {
    RegisterPeriod p;
    // Only the base period part is assigned. The item code and description keep their blank
    // defaults, so no item is selected.
    static_cast<lists::RegisterPeriod&>(p) = lists::RegisterPeriod::current();
    return p;
}

lists::RowFilter registerRowFilter(const RegisterPeriod& p, int dateTag) {
    lists::RowFilter filter = lists::periodRowFilter(p, QStringLiteral("DATAREG"), dateTag);
    // A blank code adds no test, so every item passes.
    if (!rt::isBlank(p.ACODART))
        filter.tests.push_back({QStringLiteral("CODART"), lists::FieldTest::Kind::TrimmedEquals,
                                rt::alltrim(p.ACODART)});
    return filter;
}

QString registerTitle(const QString& title, const RegisterPeriod& p) {
    // For example, "Scarichi" with code " A1 " and description "GASOLIO" gives "Scarichi - (A1)
    // GASOLIO", followed by the period suffix.
    QString t = title;
    if (!rt::isBlank(p.ACODART))
        t += QStringLiteral(" - (") + rt::alltrim(p.ACODART) + QStringLiteral(") ") +
             rt::alltrim(p.ADESART);
    return t + lists::periodSuffix(p);
}

int itemFilterFields(rt::Form& form, RegisterPeriod& p) {
    const rt::FormParent root = form.root();
    const int code = lists::SAYGET(7, QStringLiteral("Codice"), 90, rt::bind(p.ACODART), 120, root,
                                   QStringLiteral("@!"), {}, [&p, &form] {
                                       // Clearing the code clears the description to its 50 blanks
                                       // and is accepted. Otherwise the pick list fills both
                                       // fields, the form is refreshed to show them, and the
                                       // pick's result decides the validation.
                                       if (rt::isBlank(p.ACODART)) {
                                           p.ADESART = QString(50, QLatin1Char(' '));
                                           return true;
                                       }
                                       const bool ok = parties::ART_SEL(&p.ACODART, &p.ADESART);
                                       form.refresh();
                                       return ok;
                                   });
    // Input lengths match the padded widths of ACODART (15) and ADESART (50).
    form.fields[static_cast<std::size_t>(code)].length = 15;
    const int description =
        lists::SAYGET(8.4, QStringLiteral("Descrizione"), 90, rt::bind(p.ADESART), 400, root,
                      QStringLiteral("@!"), [] { return false; });
    form.fields[static_cast<std::size_t>(description)].length = 50;
    return code;
}

bool registerFilterDialog(const QString& title, const QString& icon, const QString& prefix,
                          RegisterPeriod& p, bool itemFirst) {
    lists::FilterGroup item;
    item.title = QStringLiteral("Seleziona Articolo");
    item.rows = 4.2;
    item.fields = [&p, itemFirst](rt::Form& form, double, double) {
        const int code = itemFilterFields(form, p);
        // -1 leaves the starting focus on the period.
        return itemFirst ? code : -1;
    };
    return lists::registerFilterDialog(title, icon, prefix, p, item);
}

print::TReport::Spec registerReportSpec(const QString& title, const QString& name, bool preview) {
    print::TReport::Spec spec;
    spec.title = {print::TextCb(title)};
    print::dateAndPageLines(spec, 3);
    // Printer output and preview exclude each other.
    spec.toPrinter = !preview;
    spec.preview = preview;
    spec.name = name;
    return spec;
}

namespace {

print::ColumnSpec printColumn(const std::vector<QString>& headers, int size,
                              std::vector<print::ValueCb> data) {
    print::ColumnSpec col;
    for (const QString& h : headers) col.title.push_back(print::TextCb(h));
    col.data = std::move(data);
    col.size = size;
    col.align = QStringLiteral("LEFT");
    return col;
}

}  // namespace

void addPrintColumn(const std::vector<QString>& headers, int size, std::vector<print::ValueCb> data,
                    const QString& picture, bool total, bool right) {
    print::ColumnSpec col = printColumn(headers, size, std::move(data));
    if (!picture.isEmpty())
        col.pictures = QStringList(static_cast<qsizetype>(col.data.size()), picture);
    col.total = total;
    if (right) col.align = QStringLiteral("RIGHT");
    col.fit = true;
    print::RPTADDCOLUMN(col);
}

void addPrintTextColumn(const std::vector<QString>& headers, int size,
                        std::vector<print::ValueCb> data) {
    print::ColumnSpec col = printColumn(headers, size, std::move(data));
    col.wrap = true;
    print::RPTADDCOLUMN(col);
}

void printRegisterRows(const std::shared_ptr<rt::Grid>& grid) {
    std::unique_ptr<print::TXReport> report = print::RPTEND();
    if (!report) return;
    report->lPageTotal = false;
    // The grid's row is bookmarked before the print moves over the rows. It is put back, and the
    // grid refreshed, after a successful print.
    const rt::ListModel::Bookmark at = grid->model().bookmark();
    if (!lists::printGridRows(report.get(), grid)) return;
    grid->model().goTo(at);
    grid->refresh();
}

}  // namespace warehouse
