#pragma once
#include <QString>
#include <functional>

#include "lists/RowFilter.h"
#include "runtime/Date.h"

namespace rt {
class Form;
}

// The period of the movement windows (the warehouse registers, the ledger cards, the due-date
// schedules): every row up to today, the rows of one month, or the rows between two dates,
// over whichever date field the window lists by. The filter dialog shows the period group and,
// below it, the group of the module's own choice (an item, a customer, a name).
namespace lists {

struct RegisterPeriod {
    enum Option { UpToToday = 1, Month = 2, Range = 3 };
    int option = UpToToday;
    int month = 1;  // 1 to 12
    int year = 0;
    rt::Date from, to;

    // "Fino ad oggi" over this month and year (the month option's defaults).
    static RegisterPeriod current();
    // Whether a date lies in the period: every date up to today counts in UpToToday, so no
    // date is left out there.
    bool holds(const rt::Date& date) const;
};

// The rows of the period over a date field: month and year of the field, or the field between
// the two dates inclusive; no condition for UpToToday. dateTag: the list's tag whose key begins
// with the date (PeriodKeys), 0 for none.
RowFilter periodRowFilter(const RegisterPeriod& p, const QString& dateField, int dateTag);

// " - MESE DI " month name and year, " - DAL " date " AL " date, or nothing.
QString periodSuffix(const RegisterPeriod& p);

// false, after telling the user, when the chosen option lacks its month and year or its
// dates, or its range ends before it starts.
bool periodComplete(const RegisterPeriod& p);

// A group's option buttons: ticking one clears the others and sets the choice; the ticked one
// cannot be cleared. It must live as long as the form it adds to.
class OptionButtons {
  public:
    explicit OptionButtons(int& choice) : choice_(choice) {}
    OptionButtons(const OptionButtons&) = delete;
    OptionButtons& operator=(const OptionButtons&) = delete;
    // Option `option` (1 to 4) with its caption at text row `row`, column `col`.
    void add(rt::Form& form, int option, const QString& caption, double row, double col = 3,
             int width = 130);

  private:
    int& choice_;
    bool ticks_[4] = {};
};

// The module's group under the period group: its title, how many text rows it takes, and the
// fields it adds from its first row on (the dialog's width given); fields answers the field
// the dialog opens on (the party to choose), or -1 for the first. complete: checked with the
// period when the dialog is confirmed; false keeps it open (the check told the user why).
struct FilterGroup {
    QString title;
    double rows = 4.2;
    // A second group right below the first (the loads' supplier under their item), drawn
    // when it has rows; fields adds the fields of both.
    QString secondTitle;
    double secondRows = 0;
    std::function<int(rt::Form& form, double firstRow, double width)> fields;
    std::function<bool()> complete;
};

// The filter dialog: group "Periodo" with "Fino ad oggi", "Movimenti di" (month and year) and
// "Movimenti dal" ... "al", the module's group, then the confirm button (confirm, "&CONFERMA"
// by default) and "&ESCI". prefix: the module whose picture the dialog shows. true when
// confirmed; p then holds the choice.
bool registerFilterDialog(const QString& title, const QString& icon, const QString& prefix,
                          RegisterPeriod& p, const FilterGroup& group,
                          const QString& confirm = QStringLiteral("&CONFERMA"));

}  // namespace lists
