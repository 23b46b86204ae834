#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "accounts/LedgerTables.h"
#include "lists/Brw.h"
#include "lists/Period.h"

// The due-date schedules SCADEFOR and SCADECLI kept by hand: one list per side where the
// office marks instalments paid, enters and changes them, filters by period and name and
// prints; and the reminder of what falls due within a week, shown at every start.
namespace accounts {

// The list "SCADENZARIO FORNITORI" for "F", "SCADENZARIO CLIENTI" for anything else, in
// due-date order; paid rows in green.
bool SCAD_BRW(const QString& side);

// An instalment as the dialog edits it, either side.
struct ScheduleEntry : ScheduleFields {
    int ACODE = 0;
    QString ANAME;
    QString ASEARCH;  // the party's code as typed
};

// The list's record dialog and its save: modes 1 to 3 through the save protocol of the list,
// with its messages; the document total (TOTDOC) is never written here.
bool SCAD_GET(lists::RecordMode mode, const lists::Context& context);
bool SCAD_REG(lists::RecordMode mode, const lists::Context& context, ScheduleEntry& entry);
// The filter of the list: a period of due dates and a text the party's name holds.
struct ScheduleFilter {
    lists::RegisterPeriod period;
    QString name;  // blank: any name
};
// Restricts the list to the filter and titles it with what it shows; every restriction goes
// with UpToToday and a blank name.
void applyScheduleFilter(const lists::Context& context, const ScheduleFilter& filter);
// The filter dialog "Filtro Scadenzario" and, on "FILTRA", applyScheduleFilter.
bool SCAD_FIL(const lists::Context& context);
void SCAD_SRC(const lists::BrwContext& context, std::optional<QChar> key = std::nullopt);
void SCAD_STA(const lists::BrwContext& context, bool preview);

// The reminder of the start: for SCADEFOR and then SCADECLI, a window of the open
// instalments due up to today + 7 days (overdue ones included), when there is any.
void CHK_SCA();
// The rows that reminder shows for one side, as its grid shows them; today given.
std::vector<QStringList> dueInstalments(bool supplier, const rt::Date& today);

void registerSchedules();

}  // namespace accounts
