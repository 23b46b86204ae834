#include "lists/Period.h"

#include "lists/Dialogs.h"
#include "runtime/FormButtons.h"
#include "runtime/Globals.h"
#include "runtime/Ui.h"

namespace lists {

namespace {

QString periodDateKey(const rt::Date& d) {
    return QString::fromLatin1(d.dtos().c_str());
}

QString periodMonthName(int month) {
    if (month < 1 || month > rt::MESE_A.size()) return {};
    return rt::MESE_A.at(month - 1);
}

// A field of the period group without a label of its own: the option's caption names it.
rt::FormField periodField(const QString& name, double row, double col, int width, rt::Binding var,
                          std::function<bool()> when, const QString& picture = {}) {
    rt::FormField f;
    f.label = name;
    f.row = sayGetFieldRow(row);
    f.col = col;
    f.width = width;
    f.height = rt::GET_H;
    f.value = std::move(var);
    f.picture = picture;
    f.when = std::move(when);
    return f;
}

}  // namespace

void OptionButtons::add(rt::Form& form, int option, const QString& caption, double row, double col,
                        int width) {
    if (option < 1 || option > 4) return;
    ticks_[option - 1] = choice_ == option;
    rt::FormField f;
    f.row = sayGetFieldRow(row);
    f.kind = rt::FormField::Kind::Check;
    f.label = caption;
    f.caption = caption;
    f.option = true;
    f.col = col;
    f.width = width;
    f.value = rt::bind(ticks_[option - 1]);
    f.valid = [this, &form, option] {
        choice_ = option;
        for (int i = 0; i < 4; ++i) ticks_[i] = i + 1 == option;
        form.refresh();
        return true;
    };
    f.validEveryLeave = true;
    form.addField(std::move(f));
}

RegisterPeriod RegisterPeriod::current() {
    RegisterPeriod p;
    const rt::Date today = rt::Date::today();
    p.month = today.month();
    p.year = today.year();
    return p;
}

bool RegisterPeriod::holds(const rt::Date& date) const {
    switch (option) {
        case Month:
            return !date.isEmpty() && date.month() == month && date.year() == year;
        case Range:
            return !date.isEmpty() && from <= date && date <= to;
        default:
            return true;
    }
}

RowFilter periodRowFilter(const RegisterPeriod& p, const QString& dateField, int dateTag) {
    // Only the module's field name and numbers and dates of our own go into the condition.
    RowFilter filter;
    if (p.option == RegisterPeriod::Month) {
        filter.condition = QStringLiteral("MONTH(%1) = %2 .AND. YEAR(%1) = %3")
                               .arg(dateField)
                               .arg(p.month)
                               .arg(p.year);
        if (p.month >= 1 && p.month <= 12)
            filter.period = {dateField, dateTag, rt::Date::fromYmd(p.year, p.month, 1),
                             rt::Date::fromYmd(p.year, p.month, rt::daysInMonth(p.year, p.month))};
    } else if (p.option == RegisterPeriod::Range) {
        filter.condition = QStringLiteral("DTOS(%1) >= \"%2\" .AND. DTOS(%1) <= \"%3\"")
                               .arg(dateField, periodDateKey(p.from), periodDateKey(p.to));
        filter.period = {dateField, dateTag, p.from, p.to};
    }
    // Days that do not exist (a year 0) give no key range: the condition alone keeps them.
    if (filter.period.from.isEmpty() || filter.period.to.isEmpty()) filter.period = {};
    return filter;
}

QString periodSuffix(const RegisterPeriod& p) {
    if (p.option == RegisterPeriod::Month)
        return QStringLiteral(" - MESE DI ") + periodMonthName(p.month) + QLatin1Char(' ') +
               QString::number(p.year);
    if (p.option == RegisterPeriod::Range)
        return QStringLiteral(" - DAL ") + p.from.toDisplay() + QStringLiteral(" AL ") +
               p.to.toDisplay();
    return {};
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
    // A range that ends before it starts would list nothing and say nothing about why.
    if (p.option == RegisterPeriod::Range && p.to < p.from) {
        rt::ui().alert(QStringLiteral("La data finale precede quella iniziale !"), rt::PRG_TIT);
        return false;
    }
    return true;
}

bool registerFilterDialog(const QString& title, const QString& icon, const QString& prefix,
                          RegisterPeriod& p, const FilterGroup& group, const QString& confirm) {
    const double width = 72;
    const double groupTop = 6.4;
    const double groupBottom = groupTop + group.rows;
    const double secondBottom = groupBottom + (group.secondRows > 0 ? group.secondRows + 0.4 : 0);
    const double height = secondBottom + 2.9;
    DialogFrame frame = DIALOG(width, height, title, icon, prefix, {}, RecordMode::None);
    rt::Form& form = frame.form();
    const rt::FormParent root = form.root();
    if (p.option < RegisterPeriod::UpToToday || p.option > RegisterPeriod::Range)
        p.option = RegisterPeriod::UpToToday;
    OptionButtons options(p.option);

    form.addGroup({-1, QStringLiteral("Periodo"), 0.3, 1, 5.9, width - 1});
    options.add(form, RegisterPeriod::UpToToday, QStringLiteral("Fino ad oggi"), 1);
    options.add(form, RegisterPeriod::Month, QStringLiteral("Movimenti di"), 2.5);
    options.add(form, RegisterPeriod::Range, QStringLiteral("Movimenti dal"), 4);

    auto month = [&p] { return p.option == RegisterPeriod::Month; };
    auto range = [&p] { return p.option == RegisterPeriod::Range; };
    rt::FormField m = periodField(QStringLiteral("Mese"), 2.5, 22, 110, rt::bind(p.month), month);
    m.kind = rt::FormField::Kind::Combo;
    m.items = rt::MESE_A;
    form.addField(std::move(m));
    form.addField(periodField(QStringLiteral("Anno"), 2.5, 38, 44, rt::bind(p.year), month,
                              QStringLiteral("@E 9999")));
    form.addField(periodField(QStringLiteral("Dal"), 4, 22, 80, rt::bind(p.from), range));
    SAYGET(4, QStringLiteral("al"), -46, rt::bind(p.to), 80, root, {}, range);

    form.addGroup({-1, group.title, groupTop, 1, groupBottom, width - 1});
    if (group.secondRows > 0)
        form.addGroup({-1, group.secondTitle, groupBottom + 0.4, 1, secondBottom, width - 1});
    const int first = group.fields ? group.fields(form, groupTop + 0.6, width) : -1;
    form.firstFocusField = first;

    const double buttonRow = height - 2.4 + 0.6;
    rt::FormButton ok;
    ok.caption = confirm;
    ok.isDefault = true;
    ok.validatesFields = true;
    ok.row = buttonRow;
    ok.col = 1;
    const std::function<bool()> complete = group.complete;
    ok.action = [&form, &p, complete] {
        if (periodComplete(p) && (!complete || complete())) form.close(1);
    };
    form.addButton(ok);
    form.addButton(rt::exitButton(form, buttonRow, 11));
    return rt::showForm(form) == 1;
}

}  // namespace lists
