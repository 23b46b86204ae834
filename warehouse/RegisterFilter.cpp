#include "warehouse/RegisterFilter.h"

#include <array>

#include "lists/Dialogs.h"
#include "lists/GridRows.h"
#include "parties/Items.h"
#include "runtime/FormButtons.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"

namespace warehouse {

namespace {

QString dateKey(const rt::Date& d) {
    return QString::fromLatin1(d.dtos().c_str());
}

QString monthName(int month) {
    if (month < 1 || month > rt::MESE_A.size()) return {};
    return rt::MESE_A.at(month - 1);
}

// One of the period options, shown as a check box that behaves as an option button: ticking
// it clears the others, and the ticked one cannot be cleared.
void addOption(rt::Form& form, RegisterPeriod& p, std::array<bool, 3>& ticks, int option,
               const QString& caption, double row) {
    rt::FormField f;
    f.row = lists::sayGetFieldRow(row);
    f.kind = rt::FormField::Kind::Check;
    f.label = caption;
    f.caption = caption;
    f.col = 3;
    f.width = 130;
    f.value = rt::bind(ticks[static_cast<std::size_t>(option - 1)]);
    f.valid = [&form, &p, &ticks, option] {
        p.option = option;
        for (int i = 0; i < 3; ++i) ticks[static_cast<std::size_t>(i)] = i + 1 == option;
        form.refresh();
        return true;
    };
    f.validEveryLeave = true;
    form.addField(std::move(f));
}

// A field of the period group without a label of its own: the option's caption names it.
rt::FormField bareField(const QString& name, double row, double col, int width, rt::Binding var,
                        std::function<bool()> when, const QString& picture = {}) {
    rt::FormField f;
    f.label = name;
    f.row = lists::sayGetFieldRow(row);
    f.col = col;
    f.width = width;
    f.height = rt::GET_H;
    f.value = std::move(var);
    f.picture = picture;
    f.when = std::move(when);
    return f;
}

bool periodComplete(const RegisterPeriod& p) {
    if (p.option == RegisterPeriod::Month && (p.year < 1 || p.month < 1 || p.month > 12)) {
        rt::ui().alert(QStringLiteral("Indicare il mese e l'anno !"), rt::PRG_TIT);
        return false;
    }
    if (p.option == RegisterPeriod::Range && (p.from.isEmpty() || p.to.isEmpty())) {
        rt::ui().alert(QStringLiteral("Indicare le date del periodo !"), rt::PRG_TIT);
        return false;
    }
    return true;
}

}  // namespace

RegisterPeriod RegisterPeriod::current() {
    RegisterPeriod p;
    const rt::Date today = rt::Date::today();
    p.month = today.month();
    p.year = today.year();
    return p;
}

lists::RowFilter registerRowFilter(const RegisterPeriod& p) {
    lists::RowFilter filter;
    if (!rt::isBlank(p.ACODART))
        filter.tests.push_back({QStringLiteral("CODART"), lists::FieldTest::Kind::TrimmedEquals,
                                rt::alltrim(p.ACODART)});
    // Only numbers and dates of our own go into the condition text.
    if (p.option == RegisterPeriod::Month)
        filter.condition =
            QStringLiteral("MONTH(DATAREG) = %1 .AND. YEAR(DATAREG) = %2").arg(p.month).arg(p.year);
    else if (p.option == RegisterPeriod::Range)
        filter.condition = QStringLiteral("DTOS(DATAREG) >= \"%1\" .AND. DTOS(DATAREG) <= \"%2\"")
                               .arg(dateKey(p.from), dateKey(p.to));
    return filter;
}

QString registerTitle(const QString& title, const RegisterPeriod& p) {
    QString t = title;
    if (!rt::isBlank(p.ACODART))
        t += QStringLiteral(" - (") + rt::alltrim(p.ACODART) + QStringLiteral(") ") +
             rt::alltrim(p.ADESART);
    if (p.option == RegisterPeriod::Month)
        t += QStringLiteral(" - MESE DI ") + monthName(p.month) + QLatin1Char(' ') +
             QString::number(p.year);
    else if (p.option == RegisterPeriod::Range)
        t += QStringLiteral(" - DAL ") + p.from.toDisplay() + QStringLiteral(" AL ") +
             p.to.toDisplay();
    return t;
}

bool registerFilterDialog(const QString& title, const QString& icon, const QString& prefix,
                          RegisterPeriod& p) {
    const double width = 72, height = 13.5;
    lists::DialogFrame frame =
        lists::DIALOG(width, height, title, icon, prefix, {}, lists::RecordMode::None);
    rt::Form& form = frame.form();
    const rt::FormParent root = form.root();
    std::array<bool, 3> ticks{};
    ticks[static_cast<std::size_t>(p.option - 1)] = true;

    form.addGroup({-1, QStringLiteral("Periodo"), 0.3, 1, 5.9, width - 1});
    addOption(form, p, ticks, RegisterPeriod::UpToToday, QStringLiteral("Fino ad oggi"), 1);
    addOption(form, p, ticks, RegisterPeriod::Month, QStringLiteral("Movimenti di"), 2.5);
    addOption(form, p, ticks, RegisterPeriod::Range, QStringLiteral("Movimenti dal"), 4);

    auto month = [&p] { return p.option == RegisterPeriod::Month; };
    auto range = [&p] { return p.option == RegisterPeriod::Range; };
    rt::FormField m = bareField(QStringLiteral("Mese"), 2.5, 22, 110, rt::bind(p.month), month);
    m.kind = rt::FormField::Kind::Combo;
    m.items = rt::MESE_A;
    form.addField(std::move(m));
    form.addField(bareField(QStringLiteral("Anno"), 2.5, 38, 44, rt::bind(p.year), month,
                            QStringLiteral("@E 9999")));
    form.addField(bareField(QStringLiteral("Dal"), 4, 22, 80, rt::bind(p.from), range));
    lists::SAYGET(4, QStringLiteral("al"), -46, rt::bind(p.to), 80, root, {}, range);

    form.addGroup({-1, QStringLiteral("Seleziona Articolo"), 6.4, 1, 10.6, width - 1});
    const int code = lists::SAYGET(7, QStringLiteral("Codice"), 90, rt::bind(p.ACODART), 120, root,
                                   QStringLiteral("@!"), {}, [&p, &form] {
                                       if (rt::isBlank(p.ACODART)) {
                                           p.ADESART = QString(50, QLatin1Char(' '));
                                           return true;
                                       }
                                       const bool ok = parties::ART_SEL(&p.ACODART, &p.ADESART);
                                       form.refresh();
                                       return ok;
                                   });
    form.fields[static_cast<std::size_t>(code)].length = 15;
    const int description =
        lists::SAYGET(8.4, QStringLiteral("Descrizione"), 90, rt::bind(p.ADESART), 400, root,
                      QStringLiteral("@!"), [] { return false; });
    form.fields[static_cast<std::size_t>(description)].length = 50;

    const double buttonRow = height - 2.4 + 0.6;
    rt::FormButton confirm;
    confirm.caption = QStringLiteral("&CONFERMA");
    confirm.isDefault = true;
    confirm.validatesFields = true;
    confirm.row = buttonRow;
    confirm.col = 1;
    confirm.action = [&form, &p] {
        if (periodComplete(p)) form.close(1);
    };
    form.addButton(confirm);
    form.addButton(rt::exitButton(form, buttonRow, 11));
    return rt::showForm(form) == 1;
}

print::TReport::Spec registerReportSpec(const QString& title, const QString& name, bool preview) {
    print::TReport::Spec spec;
    spec.title = {print::TextCb(title)};
    print::dateAndPageLines(spec, 3);
    spec.toPrinter = !preview;
    spec.preview = preview;
    spec.name = name;
    return spec;
}

void addPrintColumn(const std::vector<QString>& headers, int size, std::vector<print::ValueCb> data,
                    const QString& picture, bool total, bool right) {
    print::ColumnSpec col;
    for (const QString& h : headers) col.title.push_back(print::TextCb(h));
    col.data = std::move(data);
    col.size = size;
    if (!picture.isEmpty())
        col.pictures = QStringList(static_cast<qsizetype>(col.data.size()), picture);
    col.total = total;
    col.align = right ? QStringLiteral("RIGHT") : QStringLiteral("LEFT");
    print::RPTADDCOLUMN(col);
}

void printRegisterRows(const std::shared_ptr<rt::Grid>& grid) {
    std::unique_ptr<print::TXReport> report = print::RPTEND();
    if (!report) return;
    report->lPageTotal = false;
    const rt::ListModel::Bookmark at = grid->model().bookmark();
    if (!lists::printGridRows(report.get(), grid)) return;
    grid->model().goTo(at);
    grid->refresh();
}

}  // namespace warehouse
