/*
 * Prints the movements of one excise register from the movement table, in date order, with the
 * running stock in kilograms, litres at 15° and ambient litres. BalanceRows is the report's row
 * source: goTop zeroes the balances and looks up the column indexes, readLine builds the current
 * line, and skip moves on line by line. runBalanceReport filters the table to the register, adds
 * columns that read rows->line() when printed, and hands the rows to the report. MOV_RGS prints
 * one line per movement and MOV_GIA one line per date. goTop must run before skip or line, because
 * fields_ is filled only there.
 */
#include "excise/movements/Balances.h"

#include <memory>

#include "config/Settings.h"
#include "data/Table.h"
#include "excise/movements/Movements.h"
#include "excise/tables/Registers.h"
#include "lists/RowFilter.h"
#include "lists/TableModel.h"
#include "print/Rpt.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"

namespace excise {

namespace {

// The columns read for every row, in the order of fields_.
enum Field { kDate, kKind, kReason, kProduct, kCounterpart, kKg, kLitres, kDensity, kAmbient };
// Indexed by Field through fields_, so these names must stay in the enum's order.
const char* const kFieldNames[] = {"DATAREG", "MOV",  "CODCAU",  "CODENE", "DESTINA",
                                   "QTKG",    "QTLT", "DENSITA", "QTLA"};

}  // namespace

// A "G" row sets the stock outright, a "C" row adds to it and an "S" row subtracts from it; any
// other kind leaves the balances as they are. For example G 100 kg, then C 20, then S 30 gives 90
// kg. A daily line keeps only the density and the balances, so it shows the density of the last
// row of its date.
void BalanceRows::applyRow() {
    rt::WorkArea* a = rt::area(alias_);
    auto get = [this, a](Field f) { return a->get(fields_[f]); };
    const QString kind = get(kKind).text();
    const rt::Decimal kg = get(kKg).number(), lt = get(kLitres).number(),
                      la = get(kAmbient).number();
    if (kind == QLatin1String("G")) {
        kg_ = kg;
        litres_ = lt;
        ambient_ = la;
    } else if (kind == QLatin1String("C")) {
        kg_ += kg;
        litres_ += lt;
        ambient_ += la;
    } else if (kind == QLatin1String("S")) {
        kg_ -= kg;
        litres_ -= lt;
        ambient_ -= la;
    }
    line_.density = get(kDensity).number();
    line_.balanceKg = kg_;
    line_.balanceLitres = litres_;
    line_.balanceAmbient = ambient_;
    // The movement's own fields are left unset for a daily line; readLine set its date and product
    // from the first row of that date.
    if (daily_) return;
    line_.date = get(kDate).date();
    line_.kind = kind;
    line_.reason = static_cast<int>(get(kReason).number().toInt());
    line_.product = get(kProduct).text();
    line_.counterpart = get(kCounterpart).text();
    line_.kg = kg;
    line_.litres = lt;
    line_.ambient = la;
}

// Reads the next line from the row the table stands on; a daily line takes every row of its
// date and leaves the table on the first row of the next date.
void BalanceRows::readLine() {
    rt::WorkArea* a = rt::area(alias_);
    // A closed area or the end of the table makes the source invalid, which stops skip.
    valid_ = a && !a->eof();
    if (!valid_) return;
    if (!daily_) {
        applyRow();
        return;
    }
    const rt::Date day = a->get(fields_[kDate]).date();
    line_ = BalanceLine();
    line_.date = day;
    line_.product = a->get(fields_[kProduct]).text();
    // The running balances carry on from the previous date, because only line_ is reset here,
    // never kg_, litres_ or ambient_.
    do {
        applyRow();
        a->skip(1);
    } while (!a->eof() && a->get(fields_[kDate]).date() == day);
}

// The balances add up from the first row, so any pass over the rows must start here; otherwise
// each line would be off by whatever an earlier pass added.
void BalanceRows::goTop() {
    kg_ = litres_ = ambient_ = rt::Decimal();
    line_ = BalanceLine();
    rt::WorkArea* a = rt::area(alias_);
    valid_ = false;
    if (!a) return;
    fields_.clear();
    for (const char* name : kFieldNames)
        fields_.push_back(a->fieldIndex(QString::fromLatin1(name)));
    a->goTop();
    readLine();
    atTop_ = true;
}

// Returns the number of lines reached, which is 0 for n <= 0 or at the end. A step that runs off
// the end is not counted, because the loop breaks before the increment.
int BalanceRows::skip(int n) {
    atTop_ = false;
    int moved = 0;
    rt::WorkArea* a = rt::area(alias_);
    for (; moved < n && valid_; ++moved) {
        // A daily readLine has already left the table on the next date, so only per-movement lines
        // move the table here.
        if (!daily_) a->skip(1);
        readLine();
        if (!valid_) break;
    }
    return moved;
}

QString companyName() {
    if (!config::configExists()) return {};
    const config::Settings s = config::Settings::read(
        {{QStringLiteral("C_RAG1"), QString()}, {QStringLiteral("C_RAG2"), QString()}});
    // The outer trim drops the joining space when one part is empty: "ROSSI SPA" and "" give
    // "ROSSI SPA".
    return rt::alltrim(rt::alltrim(s.text(QStringLiteral("C_RAG1"))) + QLatin1Char(' ') +
                       rt::alltrim(s.text(QStringLiteral("C_RAG2"))));
}

namespace {

QString kindName(const QString& kind) {
    if (kind == QLatin1String("G")) return QStringLiteral("Gia");
    if (kind == QLatin1String("C")) return QStringLiteral("Car");
    if (kind == QLatin1String("S")) return QStringLiteral("Sca");
    return kind;
}

print::TReport::Spec reportSpec(const QString& exciseCode, const QString& protocol,
                                const QString& defaultName) {
    // When the register is not found, the label is empty and the report takes the default name.
    const RegisterEntry* entry = findRegister(exciseCode, protocol);
    const QString label = entry ? entry->label : QString();
    const QString company = companyName();
    print::TReport::Spec spec;
    // Without a company name the register label moves to the first title line and the second stays
    // blank.
    if (company.isEmpty())
        spec.title = {print::TextCb(label), print::TextCb(QString())};
    else
        spec.title = {print::TextCb(company), print::TextCb(label)};
    print::dateAndPageLines(spec);
    spec.preview = true;
    spec.name = entry ? label : defaultName;
    return spec;
}

using LineValue = std::function<rt::Value(const BalanceLine&)>;

// A column of the movement lists: dates, codes and figures whole, as wide as they need; a
// name (wraps) size characters wide, going on under itself where it is longer.
void column(const std::shared_ptr<BalanceRows>& rows, const QString& title, int size,
            LineValue value, const QString& picture = {}, bool wraps = false) {
    print::ColumnSpec c;
    c.title = {print::TextCb(title)};
    // The value is read when the cell is printed, from the line the shared rows stand on at that
    // moment.
    c.data = {print::ValueCb([rows, value] { return value(rows->line()); })};
    c.size = size;
    if (!picture.isEmpty()) c.pictures = {picture};
    // A picture marks a figure, which is right-aligned; text without one is left-aligned.
    c.align = picture.isEmpty() ? QStringLiteral("LEFT") : QStringLiteral("RIGHT");
    c.fit = !wraps;
    c.wrap = wraps;
    print::RPTADDCOLUMN(c);
}

// Shows the register's rows of the open table in date order, from the first.
void selectRegisterRows(const QString& alias, const QString& exciseCode, const QString& protocol) {
    lists::selectTag(alias, 1);
    lists::RowFilter filter;
    // Both tests compare trimmed field values, so padding in CODACC or PROTO does not hide a row.
    filter.tests = {
        {QStringLiteral("CODACC"), lists::FieldTest::Kind::TrimmedEquals, exciseCode, {}, {}},
        {QStringLiteral("PROTO"), lists::FieldTest::Kind::TrimmedEquals, protocol, {}, {}}};
    lists::applyFilter(alias, filter);
    rt::area(alias)->goTop();
}

void runBalanceReport(const QString& exciseCode, const QString& protocol, bool daily) {
    registerMovementKeys();
    // Closed when the report is done; a failure on closing cannot escape a destructor.
    data::Table table(kMovementTable);
    if (!table) return;
    const QString alias = table.alias();
    selectRegisterRows(alias, exciseCode, protocol);
    // Checked after the filter, so this message means no rows for this register. The table closes
    // when it goes out of scope.
    if (table->eof()) {
        rt::ui().alert(QStringLiteral("Nessun movimento trovato !"), rt::PRG_TIT);
        return;
    }
    auto rows = std::make_shared<BalanceRows>(alias, daily);
    print::RPTBEGIN(reportSpec(exciseCode, protocol,
                               daily ? QStringLiteral("Anteprima Giacenze Giornaliere")
                                     : QStringLiteral("Anteprima Registro Movimenti")));
    const QString den = rt::PC_DEN, qta = rt::PC_QTA;
    column(rows, QStringLiteral("Data"), 8, [](const BalanceLine& l) { return rt::Value(l.date); });
    if (daily) {
        column(rows, QStringLiteral("Prodotto"), 19,
               [](const BalanceLine& l) { return rt::Value(l.product); });
        column(
            rows, QString::fromUtf8("Densità 15°"), 8,
            [](const BalanceLine& l) { return rt::Value(l.density); }, den);
        column(
            rows, QStringLiteral("GIA KG."), 12,
            [](const BalanceLine& l) { return rt::Value(l.balanceKg); }, qta);
        column(
            rows, QString::fromUtf8("GIA LT.15°"), 12,
            [](const BalanceLine& l) { return rt::Value(l.balanceLitres); }, qta);
        column(
            rows, QStringLiteral("GIA LT.Amb."), 12,
            [](const BalanceLine& l) { return rt::Value(l.balanceAmbient); }, qta);
    } else {
        column(rows, QStringLiteral("Mov"), 3,
               [](const BalanceLine& l) { return rt::Value(kindName(l.kind)); });
        column(rows, QStringLiteral("Cau"), 4,
               [](const BalanceLine& l) { return rt::Value(QString::number(l.reason)); });
        column(rows, QStringLiteral("Prodotto"), 15,
               [](const BalanceLine& l) { return rt::Value(l.product); });
        column(
            rows, QStringLiteral("Mitt./Dest."), 12,
            [](const BalanceLine& l) { return rt::Value(l.counterpart); }, {}, true);
        column(
            rows, QString::fromUtf8("Densità 15°"), 8,
            [](const BalanceLine& l) { return rt::Value(l.density); }, den);
        column(
            rows, QStringLiteral("QT.KG."), 9, [](const BalanceLine& l) { return rt::Value(l.kg); },
            qta);
        column(
            rows, QString::fromUtf8("QT.LT.15°"), 9,
            [](const BalanceLine& l) { return rt::Value(l.litres); }, qta);
        column(
            rows, QStringLiteral("QT.LT.Amb."), 9,
            [](const BalanceLine& l) { return rt::Value(l.ambient); }, qta);
        column(
            rows, QStringLiteral("GIA KG."), 10,
            [](const BalanceLine& l) { return rt::Value(l.balanceKg); }, qta);
        column(
            rows, QString::fromUtf8("GIA LT.15°"), 10,
            [](const BalanceLine& l) { return rt::Value(l.balanceLitres); }, qta);
        column(
            rows, QStringLiteral("GIA LT.Amb."), 10,
            [](const BalanceLine& l) { return rt::Value(l.balanceAmbient); }, qta);
    }
    std::unique_ptr<print::TXReport> report = print::RPTEND();
    // With no report or no output device nothing is shown, and the table still closes on return.
    if (!report || !report->hasDevice()) return;
    report->source = rows;
    // Calling goTop also zeroes the balances, so whenever the report calls this hook the lines
    // start again from the first row with zero stock.
    report->bPreInit = [rows](print::TReport&) { rows->goTop(); };
    // The first line must be ready before the view is built.
    rows->goTop();
    report->CellView();
    report->Activate();
}

}  // namespace

// One line per movement, with the stock after it.
void MOV_RGS(const QString& exciseCode, const QString& protocol) {
    runBalanceReport(exciseCode, protocol, false);
}

// One line per date, with the stock at the end of that date.
void MOV_GIA(const QString& exciseCode, const QString& protocol) {
    runBalanceReport(exciseCode, protocol, true);
}

}  // namespace excise
