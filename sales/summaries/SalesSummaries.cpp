/*
 * Produces three sales reports: a VAT summary, a monthly turnover summary and an analysis of
 * invoice and credit-note lines. Each dialog (RIE_IVA, RIE_FAT, ANA_FAT) first checks that the
 * operator is allowed, gathers a request, and on confirmation passes it to a print routine
 * (RIE2_IVA, RIE2_FAT, ANA2_FAT). The print routines read tables through readAll into row structs,
 * with credit notes counted negative, and turn the rows into an ArraySource of values.
 * startSummary, summaryColumn and runSummary must run in that order: they open a report, add
 * columns reading fields of that source, and show it. registerSalesSummaries exposes the three
 * dialogs as runtime functions.
 */
#include "sales/summaries/SalesSummaries.h"

#include <QHash>
#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>

#include "data/Table.h"
#include "data/TableAccess.h"
#include "lists/Dialogs.h"
#include "lists/Period.h"
#include "parties/Customers.h"
#include "parties/Items.h"
#include "print/Rpt.h"
#include "runtime/Cp850.h"
#include "runtime/FormButtons.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/Invoice.h"
#include "sales/notes/CreditNote.h"
#include "shell/Operators.h"

namespace sales {

namespace {

const QString kVatSummaryName = QStringLiteral("Riepilogo I.V.A.");
const QString kTurnoverName = QStringLiteral("Riepilogo Fatturato");
const QString kAnalysisName = QStringLiteral("Analisi del Fatturato");

// Height is the point size negated, e.g. 10 gives -10; weight 700 is bold and 400 normal.
rt::Font summaryArial(int points, bool bold, bool italic = false) {
    rt::Font f;
    f.face = QStringLiteral("Arial");
    f.height = -points;
    f.weight = bold ? 700 : 400;
    f.italic = italic;
    return f;
}

QString summaryMonth(int month) {
    // A month outside 1 to the size of MESE_A gives empty text instead of an out-of-range read.
    if (month < 1 || month > rt::MESE_A.size()) return {};
    return rt::MESE_A.at(month - 1);
}

// The month range of a VAT summary: first and last month, 0 when none applies.
std::pair<int, int> vatMonths(const VatSummaryRequest& r) {
    // Quarterly maps quarter q to months 3q-2 through 3q, e.g. 2 gives 4 to 6; any period other
    // than monthly or quarterly covers the whole year.
    switch (r.NPER) {
        case VatSummaryRequest::Monthly:
            return {r.NMESE, r.NMESE};
        case VatSummaryRequest::Quarterly:
            return {r.NTRIM * 3 - 2, r.NTRIM * 3};
        default:
            return {1, 12};
    }
}

bool vatInPeriod(const rt::Date& d, const VatSummaryRequest& r) {
    const auto [first, last] = vatMonths(r);
    // A document without a date is in no period.
    return !d.isEmpty() && d.year() == r.AANNO && d.month() >= first && d.month() <= last;
}

// The field's number is cut to an int through toInt.
int summaryInt(const rt::WorkArea& row, const char* field) {
    return static_cast<int>(row.get(QString::fromLatin1(field)).number().toInt());
}
QString summaryText(const rt::WorkArea& row, const char* field) {
    return row.get(QString::fromLatin1(field)).text();
}

// Every row of a table in tag 1 order, the meter at the share of the record count read.
void readAll(const QString& table, const std::function<void(rt::WorkArea&)>& each,
             const std::function<void(double)>& percent = {}) {
    // A missing table, or one that fails to open, reads no rows and raises no message, so the
    // report just finds nothing.
    if (!data::tableExists(table)) return;
    data::Table t(table);
    if (!t) return;
    t->selectTag(1);
    // The meter shows recno * 100 / count, e.g. record 50 of 200 gives 25; with a count of 0 it is
    // never called.
    const double count = t->lastRec();
    for (t->goTop(); !t->eof(); t->skip()) {
        each(*t);
        if (percent && count > 0) percent(t->recno() * 100.0 / count);
    }
}

// The callback holds the shared source, so the source lives as long as the report's columns.
print::ValueCb summaryField(const std::shared_ptr<print::ArraySource>& source, std::size_t n) {
    return print::ValueCb([source, n] { return source->field(n); });
}

// A column of a summary: a figure (with its picture) printed whole, as wide as its heading,
// widest value and total; a text (a name, a reference) size characters wide, going on under
// itself where it is longer.
void summaryColumn(const std::vector<QString>& titles, print::ValueCb data, int size,
                   const QString& picture = {}, bool total = false) {
    print::ColumnSpec c;
    for (const QString& t : titles) c.title.push_back(print::TextCb(t));
    c.data = {std::move(data)};
    c.size = size;
    if (!picture.isEmpty()) c.pictures = {picture};
    c.total = total;
    // Figures are right-aligned and fitted whole; texts are left-aligned and wrap instead.
    c.align = picture.isEmpty() ? QStringLiteral("LEFT") : QStringLiteral("RIGHT");
    c.fit = !picture.isEmpty();
    c.wrap = !c.fit;
    print::RPTADDCOLUMN(c);
}

// A date column of a summary, printed whole.
void summaryDateColumn(print::ValueCb data, int size) {
    print::ColumnSpec c;
    c.title = {print::TextCb(QStringLiteral("Data"))};
    c.data = {std::move(data)};
    c.size = size;
    c.align = QStringLiteral("LEFT");
    c.fit = true;
    print::RPTADDCOLUMN(c);
}

// Opens the report definition that summaryColumn adds to and runSummary closes; it runs before any
// column is added.
void startSummary(const QString& title, const QString& name, std::vector<rt::Font> fonts) {
    print::TReport::Spec spec;
    spec.title = {print::TextCb(title)};
    print::dateAndPageLines(spec, 3);
    spec.fonts = std::move(fonts);
    spec.preview = true;
    spec.name = name;
    print::RPTBEGIN(spec);
}

void runSummary(const std::shared_ptr<print::ArraySource>& source, bool cells) {
    std::unique_ptr<print::TXReport> report = print::RPTEND();
    // No report, or no output device chosen, ends here without printing.
    if (!report || !report->hasDevice()) return;
    report->source = source;
    // The source is rewound before each run of the report, so the preview and a later print both
    // start at the first row.
    report->bPreInit = [source](print::TReport&) { source->goTop(); };
    for (int& font : report->oTitle->aFont) font = 2;
    // The cell view also turns off the per-page totals.
    if (cells) {
        report->lPageTotal = false;
        report->CellView();
    }
    report->Activate();
}

// The combo binds the chosen item's index to var; when decides whether the field can be entered.
// Returns the field's index in the form.
int summaryCombo(rt::Form& form, const QString& label, double row, double col, int width, int& var,
                 QStringList items, std::function<bool()> when) {
    rt::FormField f;
    f.kind = rt::FormField::Kind::Combo;
    f.label = label;
    f.row = lists::sayGetFieldRow(row);
    f.col = col;
    f.width = width;
    f.height = rt::GET_H;
    f.value = rt::bind(var);
    f.items = std::move(items);
    f.when = std::move(when);
    return form.addField(std::move(f));
}

int summaryYear(rt::Form& form, double row, int& year) {
    const int i =
        lists::SAYGET(row, QStringLiteral("ANNO"), 60, rt::bind(year), 50, form.root(),
                      QStringLiteral("@E 9999"), {}, [&year] {
                          // Years up to 2000 are rejected with a message; validEveryLeave runs
                          // this test each time the field is left.
                          if (year > 2000) return true;
                          rt::ui().alert(QStringLiteral("Anno non valido !"), rt::PRG_TIT);
                          return false;
                      });
    form.fields[static_cast<std::size_t>(i)].validEveryLeave = true;
    return i;
}

// "&CONFERMA" and "&ESCI" at the foot of a dialog; confirm runs while accept() holds.
bool summaryButtons(rt::Form& form, double height, std::function<bool()> accept) {
    // E.g. a dialog 11 high puts the buttons at row 9.2.
    const double buttonRow = height - 2.4 + 0.6;
    bool confirmed = false;
    rt::FormButton confirm;
    confirm.caption = QStringLiteral("&CONFERMA");
    confirm.isDefault = true;
    confirm.validatesFields = true;
    confirm.row = buttonRow;
    confirm.col = 1;
    // The action holds form and confirmed by reference, so it must run while showForm runs, before
    // this function returns.
    confirm.action = [&form, &confirmed, accept] {
        // A failing accept leaves the dialog open and confirmed false.
        if (accept && !accept()) return;
        confirmed = true;
        form.close(1);
    };
    form.addButton(confirm);
    form.addButton(rt::exitButton(form, buttonRow, 11));
    rt::showForm(form);
    return confirmed;
}

}  // namespace

// ---- VAT summary ---------------------------------------------------------------------

QString vatSummaryTitle(const VatSummaryRequest& r) {
    // The year is zero-filled to four digits.
    const QString year = QString::number(r.AANNO).rightJustified(4, QLatin1Char('0'));
    switch (r.NPER) {
        case VatSummaryRequest::Monthly:
            return QStringLiteral("Riepilogo I.V.A. del Mese di ") +
                   rt::alltrim(summaryMonth(r.NMESE)).toUpper() + QLatin1Char(' ') + year;
        case VatSummaryRequest::Quarterly:
            // E.g. quarter 2 gives "del 2^ Trimestre " followed by the year.
            return QStringLiteral("Riepilogo I.V.A. del %1^ Trimestre ").arg(r.NTRIM) + year;
        default:
            return QStringLiteral("Riepilogo I.V.A. Annuale ") + year;
    }
}

std::vector<VatSummaryRow> vatSummaryRows(const VatSummaryRequest& r) {
    std::vector<VatSummaryRow> rows;
    readAll(kInvoiceTable, [&](rt::WorkArea& a) {
        const rt::Date d = a.get(QStringLiteral("FATDEL")).date();
        if (!vatInPeriod(d, r)) return;
        // Invoices are read first, then credit notes, so rows of equal name keep that reading
        // order under the stable sort.
        rows.push_back({QStringLiteral("F"), summaryText(a, "DESCLI"), summaryInt(a, "FATNUM"),
                        summaryText(a, "FATLET"), d, a.get(QStringLiteral("TOTIVA")).number()});
    });
    // A credit note gives back the VAT it refers to.
    readAll(kCreditNoteTable, [&](rt::WorkArea& a) {
        const rt::Date d = a.get(QStringLiteral("NOTDEL")).date();
        if (!vatInPeriod(d, r)) return;
        rows.push_back({QStringLiteral("N"), summaryText(a, "DESCLI"), summaryInt(a, "NOTNUM"),
                        summaryText(a, "NOTLET"), d, -a.get(QStringLiteral("TOTIVA")).number()});
    });
    std::stable_sort(rows.begin(), rows.end(), [](const VatSummaryRow& a, const VatSummaryRow& b) {
        // Names compare as CP850 strings, so their order follows that encoding's byte values.
        return rt::toCp850(a.name) < rt::toCp850(b.name);
    });
    return rows;
}

QString INF_RIVA(const VatSummaryRow& row) {
    QString text;
    // Kinds other than "F" and "N" give only "Incasso", with no number or date.
    if (row.kind == QLatin1String("F"))
        text = QStringLiteral("Fatt. N. ");
    else if (row.kind == QLatin1String("N"))
        text = QStringLiteral("N.C. N. ");
    else
        return QStringLiteral("Incasso");
    text += rt::transform(rt::Value(row.number), row.number < 10 ? QStringLiteral("@E 9,999,909")
                                                                 : QStringLiteral("@E 9,999,999"));
    // A letter, when not blank, follows the number after a slash.
    if (!rt::isBlank(row.letter)) text += QLatin1Char('/') + rt::alltrim(row.letter);
    return text + QStringLiteral(" del ") + row.date.toDisplay();
}

QString INF_RIVA(const std::vector<VatSummaryRow>& rows, std::size_t index) {
    // An index past the end gives empty text.
    return index < rows.size() ? INF_RIVA(rows[index]) : QString();
}

bool RIE2_IVA(const VatSummaryRequest& r) {
    const QString title = vatSummaryTitle(r);
    const std::vector<VatSummaryRow> rows = vatSummaryRows(r);
    // No document in the period: a message and false, and no report opens.
    if (rows.empty()) {
        rt::ui().info(QStringLiteral("Nessun ") + title + QStringLiteral(" disponibile !"),
                      kVatSummaryName);
        return false;
    }
    std::vector<std::vector<rt::Value>> values;
    for (const VatSummaryRow& row : rows)
        values.push_back(
            {rt::Value(rt::alltrim(row.name)), rt::Value(INF_RIVA(row)), rt::Value(row.vat)});
    auto source = std::make_shared<print::ArraySource>(std::move(values));
    startSummary(title, kVatSummaryName, {summaryArial(10, false), summaryArial(10, true, true)});
    summaryColumn({QStringLiteral("Nominativo")}, summaryField(source, 0), 35);
    summaryColumn({QStringLiteral("Rif.Doc.")}, summaryField(source, 1), 30);
    summaryColumn({QStringLiteral("IMPOSTA ")}, summaryField(source, 2), 11,
                  QStringLiteral("@E 999,999.99"), true);
    runSummary(source, true);
    return true;
}

bool RIE_IVA() {
    if (!shell::OPE_ALLOWED()) return false;
    VatSummaryRequest r;
    // The year starts at today's; NPER, NMESE and NTRIM keep VatSummaryRequest's defaults.
    r.AANNO = rt::Date::today().year();
    const double width = 60, height = 11;
    lists::DialogFrame frame =
        lists::DIALOG(width, height, kVatSummaryName, QStringLiteral("RVA_ICO"),
                      QStringLiteral("RVA"), {}, lists::RecordMode::None);
    rt::Form& form = frame.form();
    form.addGroup({-1, QStringLiteral("Anno"), 0.3, 1, 2.6, width - 1});
    summaryYear(form, 1, r.AANNO);
    form.addGroup({-1, QStringLiteral("Periodo"), 2.9, 1, 7.6, width - 1});
    lists::OptionButtons periods(r.NPER);
    periods.add(form, VatSummaryRequest::Monthly, QStringLiteral("Mensile"), 3.6, 3, 120);
    periods.add(form, VatSummaryRequest::Quarterly, QStringLiteral("Trimestrale"), 4.9, 3, 120);
    periods.add(form, VatSummaryRequest::Yearly, QStringLiteral("Annuale"), 6.2, 3, 120);
    // Each combo can be entered only while its period is chosen.
    summaryCombo(form, QStringLiteral("Mese"), 3.6, 22, 140, r.NMESE, rt::MESE_A,
                 [&r] { return r.NPER == VatSummaryRequest::Monthly; });
    summaryCombo(form, QStringLiteral("Trimestre"), 4.9, 22, 220, r.NTRIM, rt::TRIM_A,
                 [&r] { return r.NPER == VatSummaryRequest::Quarterly; });
    const bool go = summaryButtons(form, height, [&r] {
        if (r.NPER == VatSummaryRequest::Monthly && (r.NMESE < 1 || r.NMESE > 12)) {
            rt::ui().alert(QStringLiteral("Selezionare il mese !"), kVatSummaryName);
            return false;
        }
        if (r.NPER == VatSummaryRequest::Quarterly && (r.NTRIM < 1 || r.NTRIM > 4)) {
            rt::ui().alert(QStringLiteral("Selezionare il trimestre !"), kVatSummaryName);
            return false;
        }
        // The year has no message here: its own field already alerts when left.
        return r.AANNO > 2000;
    });
    if (go) RIE2_IVA(r);
    // Returns whether the dialog was confirmed, even when RIE2_IVA found nothing to print.
    return go;
}

// ---- turnover --------------------------------------------------------------------------

std::array<TurnoverRow, 12> turnoverRows(int year) {
    std::array<TurnoverRow, 12> rows;
    // All twelve months start at zero, so a month without documents still prints a row.
    for (int m = 0; m < 12; ++m) rows[static_cast<std::size_t>(m)] = {year, m + 1, {}, {}, {}};
    auto add = [&](rt::WorkArea& a, const char* dateField, const char* totalField, int sign) {
        const rt::Date d = a.get(QString::fromLatin1(dateField)).date();
        // Documents without a date or of another year are skipped; the month picks the row, e.g.
        // March adds to rows[2].
        if (d.isEmpty() || d.year() != year) return;
        TurnoverRow& row = rows[static_cast<std::size_t>(d.month() - 1)];
        const rt::Decimal s = rt::Decimal::fromInt(sign);
        row.taxable += s * a.get(QStringLiteral("TOTIMP")).number();
        row.vat += s * a.get(QStringLiteral("TOTIVA")).number();
        row.total += s * a.get(QString::fromLatin1(totalField)).number();
    };
    readAll(kInvoiceTable, [&](rt::WorkArea& a) { add(a, "FATDEL", "TOTFAT", 1); });
    // Credit notes subtract, their total read from TOTNOT rather than TOTFAT.
    readAll(kCreditNoteTable, [&](rt::WorkArea& a) { add(a, "NOTDEL", "TOTNOT", -1); });
    return rows;
}

bool RIE2_FAT(int year) {
    const QString title = QStringLiteral("RIEPILOGO FATTURATO ") + QString::number(year);
    std::vector<std::vector<rt::Value>> values;
    for (const TurnoverRow& r : turnoverRows(year))
        values.push_back({rt::Value(r.month == 0 ? QStringLiteral(" ") : summaryMonth(r.month)),
                          rt::Value(r.taxable), rt::Value(r.vat), rt::Value(r.total)});
    auto source = std::make_shared<print::ArraySource>(std::move(values));
    startSummary(title, kTurnoverName, {summaryArial(12, false), summaryArial(14, true)});
    const QString amounts = QStringLiteral("@E 9,999,999,999.99");
    // Each month prints as an empty line and then its values, in the bold font.
    auto twoLines = [](print::ValueCb value) {
        return std::vector<print::ValueCb>{print::ValueCb(rt::Value(QString())), std::move(value)};
    };
    auto column = [&](const std::vector<QString>& titles, std::size_t field, int size,
                      bool amount) {
        print::ColumnSpec c;
        for (const QString& t : titles) c.title.push_back(print::TextCb(t));
        c.data = twoLines(summaryField(source, field));
        c.size = size;
        // The empty first line gets no picture, the values line the amounts' picture.
        if (amount) c.pictures = {QString(), amounts};
        c.total = amount;
        c.align = amount ? QStringLiteral("RIGHT") : QStringLiteral("LEFT");
        c.font = print::IntCb(2);
        // Font 2 is the bold font the comment above names.
        c.fit = true;
        print::TRColumn* added = print::RPTADDCOLUMN(c);
        // The total takes the first line's picture, the empty line's: give it the amounts'.
        if (added && amount) added->cTotalPict = amounts;
    };
    column({QString(), QStringLiteral("MESE"), QString()}, 0, 25, false);
    column({QString(), QStringLiteral("IMPONIBILE")}, 1, 10, true);
    column({QString(), QStringLiteral("IMPOSTA")}, 2, 10, true);
    column({QString(), QStringLiteral("TOTALE")}, 3, 10, true);
    // No cell view here, so page totals are left as the report sets them.
    runSummary(source, false);
    return true;
}

bool RIE_FAT() {
    if (!shell::OPE_ALLOWED()) return false;
    int year = rt::Date::today().year();
    const double width = 46, height = 6.5;
    lists::DialogFrame frame =
        lists::DIALOG(width, height, kTurnoverName, QStringLiteral("RIE_ICO"),
                      QStringLiteral("RIE"), {}, lists::RecordMode::None);
    rt::Form& form = frame.form();
    form.addGroup({-1, QStringLiteral("Anno"), 0.3, 1, 2.6, width - 1});
    summaryYear(form, 1, year);
    // The only check is the year, which its field already alerts on.
    const bool go = summaryButtons(form, height, [&year] { return year > 2000; });
    if (go) RIE2_FAT(year);
    return go;
}

// ---- sales analysis --------------------------------------------------------------------

QString analysisTitle(const AnalysisRequest& r) {
    QString t = QStringLiteral("Analisi Fatturato dal ") + r.AINIZ.toDisplay() +
                QStringLiteral(" al ") + r.AFINE.toDisplay();
    switch (r.NSEL) {
        case AnalysisRequest::ByCustomer:
            // The customer code prints as a bare number, then the name taken from the pick list.
            t += QStringLiteral(" - Cliente: ") + QString::number(r.NCODCLI) +
                 QStringLiteral(" - ") + rt::alltrim(r.NDESCLI);
            break;
        case AnalysisRequest::ByItem:
            t += QStringLiteral(" - Articolo: ") + rt::alltrim(r.NCODART) + QStringLiteral(" - ") +
                 rt::alltrim(r.NDESART);
            break;
        case AnalysisRequest::ByTown:
            t += QStringLiteral(" - Citta': ") + rt::alltrim(r.ACITTA);
            break;
        default:
            break;
    }
    return t;
}

std::vector<AnalysisRow> analysisRows(const AnalysisRequest& r,
                                      const std::function<void(double)>& percent) {
    // Customer code to name; a code missing from the table gives an empty name through value().
    QHash<int, QString> names;
    readAll(parties::kCustomerTable, [&names](rt::WorkArea& a) {
        names.insert(summaryInt(a, "CODCLI"), summaryText(a, "DESCLI"));
    });
    // Town matching is by prefix on uppercased trimmed text; a blank town matches every line,
    // since any text starts with empty text.
    const QString town = rt::alltrim(r.ACITTA).toUpper();
    const QString item = rt::alltrim(r.NCODART);
    std::vector<AnalysisRow> rows;
    auto take = [&](rt::WorkArea& a, const QString& kind, const char* dateField, int sign) {
        const rt::Date d = a.get(QString::fromLatin1(dateField)).date();
        // The period includes both its first and last day.
        if (d.isEmpty() || d < r.AINIZ || d > r.AFINE) return;
        const int customer = summaryInt(a, "CODCLI");
        if (r.NSEL == AnalysisRequest::ByCustomer && customer != r.NCODCLI) return;
        // Item codes compare trimmed on both sides.
        if (r.NSEL == AnalysisRequest::ByItem && rt::alltrim(summaryText(a, "CODART")) != item)
            return;
        if (r.NSEL == AnalysisRequest::ByTown &&
            !rt::alltrim(summaryText(a, "CITTA")).toUpper().startsWith(town))
            return;
        const rt::Decimal s = rt::Decimal::fromInt(sign);
        // Without the blanks that pad the fields: a year of lines is held until printed.
        rows.push_back({kind, d, customer, names.value(customer),
                        rt::rtrim(summaryText(a, "DESART")), rt::rtrim(summaryText(a, "CITTA")),
                        s * a.get(QStringLiteral("QT")).number(),
                        s * a.get(QStringLiteral("IMP")).number()});
    };
    const QString invoiceLine = QStringLiteral("FA"), noteLine = QStringLiteral("NC");
    readAll(
        kInvoiceLineTable, [&](rt::WorkArea& a) { take(a, invoiceLine, "FATDEL", 1); }, percent);
    readAll(
        kCreditNoteLineTable, [&](rt::WorkArea& a) { take(a, noteLine, "NOTDEL", -1); }, percent);
    // A stable sort on a key cheap to compare, keeping reading order among equals.
    auto by = [&rows](auto key) {
        std::stable_sort(
            rows.begin(), rows.end(),
            [&key](const AnalysisRow& a, const AnalysisRow& b) { return key(a) < key(b); });
    };
    // A text key is made once a row, not at every comparison.
    auto byText = [&rows](auto text) {
        std::vector<std::pair<std::string, std::size_t>> keyed;
        keyed.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) keyed.emplace_back(text(rows[i]), i);
        std::sort(keyed.begin(), keyed.end());  // the index keeps equal keys in reading order
        std::vector<AnalysisRow> sorted;
        sorted.reserve(rows.size());
        for (const auto& k : keyed) sorted.push_back(std::move(rows[k.second]));
        rows = std::move(sorted);
    };
    switch (r.NSEL) {
        case AnalysisRequest::ByCustomer:
            by([](const AnalysisRow& x) { return x.customer; });
            break;
        case AnalysisRequest::ByItem:
            // With one item chosen, the lines are ordered by customer name.
            byText([](const AnalysisRow& x) { return rt::toCp850(rt::rtrim(x.name)); });
            break;
        case AnalysisRequest::ByTown:
            // With one town chosen, the lines are ordered by item description.
            byText([](const AnalysisRow& x) { return rt::toCp850(x.description); });
            break;
        default:
            by([](const AnalysisRow& x) { return x.date; });
            break;
    }
    return rows;
}

bool ANA2_FAT(const AnalysisRequest& r) {
    const QString title = analysisTitle(r);
    std::vector<AnalysisRow> rows;
    {
        // The meter may be null; its scope ends before the report opens, so the meter box is gone
        // by then.
        std::unique_ptr<rt::MeterBox> meter = rt::ui().meterBox(title);
        if (meter) meter->setPercent(0);
        rows = analysisRows(r, [&meter](double p) {
            if (meter) meter->setPercent(p);
        });
    }
    // No line matched: a message and false, with no report.
    if (rows.empty()) {
        rt::ui().info(QStringLiteral("Nessun dato trovato !"), kAnalysisName);
        return false;
    }
    std::vector<std::vector<rt::Value>> values;
    for (const AnalysisRow& a : rows)
        values.push_back({rt::Value(a.date.toDisplay()), rt::Value(rt::alltrim(a.name)),
                          rt::Value(rt::alltrim(a.description)), rt::Value(rt::alltrim(a.town)),
                          rt::Value(a.quantity), rt::Value(a.amount)});
    auto source = std::make_shared<print::ArraySource>(std::move(values));
    startSummary(title, kAnalysisName, {summaryArial(12, false), summaryArial(14, true)});
    summaryDateColumn(summaryField(source, 0), 8);
    // The column of the chosen selection is left out, as the title already names it.
    switch (r.NSEL) {
        case AnalysisRequest::ByCustomer:
            summaryColumn({QStringLiteral("Prodotto")}, summaryField(source, 2), 34);
            summaryColumn({QStringLiteral("Città")}, summaryField(source, 3), 30);
            break;
        case AnalysisRequest::ByItem:
            summaryColumn({QStringLiteral("Cliente")}, summaryField(source, 1), 34);
            summaryColumn({QStringLiteral("Città")}, summaryField(source, 3), 30);
            break;
        case AnalysisRequest::ByTown:
            summaryColumn({QStringLiteral("Cliente")}, summaryField(source, 1), 32);
            summaryColumn({QStringLiteral("Prodotto")}, summaryField(source, 2), 32);
            break;
        default:
            summaryColumn({QStringLiteral("Cliente")}, summaryField(source, 1), 22);
            summaryColumn({QStringLiteral("Prodotto")}, summaryField(source, 2), 22);
            summaryColumn({QStringLiteral("Città")}, summaryField(source, 3), 20);
            break;
    }
    // Quantity and amount are totalled, with the runtime's pictures for them.
    summaryColumn({QStringLiteral("Quantità")}, summaryField(source, 4), 8, rt::PC_QTA, true);
    summaryColumn({QStringLiteral("Importo")}, summaryField(source, 5), 9, rt::PC_IMP, true);
    runSummary(source, true);
    return true;
}

bool ANA_FAT() {
    if (!shell::OPE_ALLOWED()) return false;
    // The pick lists: customers by name, items by description.
    QStringList customerNames, itemNames;
    std::vector<int> customerCodes;
    std::vector<std::pair<QString, QString>> items;
    {
        data::Table t(parties::kCustomerTable);
        if (t) {
            t->selectTag(2);
            t->forEach([&](rt::WorkArea& a) {
                customerCodes.push_back(summaryInt(a, "CODCLI"));
                customerNames << rt::alltrim(summaryText(a, "DESCLI"));
            });
        }
        data::Table i(parties::kItemTable);
        if (i) {
            i->selectTag(2);
            i->forEach([&](rt::WorkArea& a) {
                items.push_back({summaryText(a, "CODART"), summaryText(a, "DESART")});
                itemNames << rt::alltrim(summaryText(a, "DESART"));
            });
        }
    }
    AnalysisRequest r;
    const rt::Date today = rt::Date::today();
    // The period defaults to the current month, from its first to its last day.
    r.AINIZ = rt::Date::fromYmd(today.year(), today.month(), 1);
    r.AFINE = rt::Date::fromYmd(today.year(), today.month(),
                                rt::daysInMonth(today.year(), today.month()));
    // The town starts as 30 blanks, which the "@K!" picture edits in uppercase.
    r.ACITTA = QString(30, QLatin1Char(' '));
    int customer = 0, item = 0;

    const double width = 76, height = 14;
    lists::DialogFrame frame =
        lists::DIALOG(width, height, kAnalysisName, QStringLiteral("ANA_ICO"),
                      QStringLiteral("ANA"), {}, lists::RecordMode::None);
    rt::Form& form = frame.form();
    const rt::FormParent root = form.root();
    form.addGroup({-1, QStringLiteral("Periodo"), 0.3, 1, 2.8, width - 1});
    for (auto [row, label, lw, var] : {std::tuple{1.0, QStringLiteral("Periodo dal"), 90, &r.AINIZ},
                                       std::tuple{1.0, QStringLiteral("al"), -40, &r.AFINE}}) {
        rt::Date* d = var;
        const int f = lists::SAYGET(row, label, lw, rt::bind(*d), 90, root, {}, {}, [d] {
            if (!d->isEmpty()) return true;
            rt::ui().alert(QStringLiteral("Indicare la data !"), rt::PRG_TIT);
            return false;
        });
        // Each date field checks for emptiness each time it is left.
        form.fields[static_cast<std::size_t>(f)].validEveryLeave = true;
    }
    form.addGroup({-1, QStringLiteral("Selezione"), 3.1, 1, 9.6, width - 1});
    lists::OptionButtons selection(r.NSEL);
    selection.add(form, AnalysisRequest::All, QStringLiteral("Tutti"), 3.8, 3, 120);
    selection.add(form, AnalysisRequest::ByCustomer, QStringLiteral("x Cliente"), 5.1, 3, 120);
    selection.add(form, AnalysisRequest::ByItem, QStringLiteral("x Articolo"), 6.4, 3, 120);
    selection.add(form, AnalysisRequest::ByTown, QStringLiteral("x Citta'"), 7.7, 3, 120);
    summaryCombo(form, QStringLiteral("Cliente"), 5.1, 20, 380, customer, customerNames,
                 [&r] { return r.NSEL == AnalysisRequest::ByCustomer; });
    summaryCombo(form, QStringLiteral("Articolo"), 6.4, 20, 380, item, itemNames,
                 [&r] { return r.NSEL == AnalysisRequest::ByItem; });
    rt::FormField town;
    town.label = QStringLiteral("Citta'");
    town.row = lists::sayGetFieldRow(7.7);
    town.col = 20;
    town.width = 250;
    town.height = rt::GET_H;
    town.value = rt::bind(r.ACITTA);
    town.picture = QStringLiteral("@K!");
    town.when = [&r] { return r.NSEL == AnalysisRequest::ByTown; };
    form.addField(std::move(town));

    const bool go = summaryButtons(form, height, [&] {
        if (r.AINIZ.isEmpty() || r.AFINE.isEmpty()) {
            rt::ui().alert(QStringLiteral("Indicare la data !"), rt::PRG_TIT);
            return false;
        }
        if (r.NSEL == AnalysisRequest::ByCustomer) {
            // An index of 0, meaning nothing chosen, or one past the list fails here before
            // indexing.
            if (customer < 1 || customer > int(customerCodes.size())) {
                rt::ui().alert(QStringLiteral("Selezionare il cliente !"), kAnalysisName);
                return false;
            }
            r.NCODCLI = customerCodes[std::size_t(customer - 1)];
            r.NDESCLI = customerNames[customer - 1];
        }
        if (r.NSEL == AnalysisRequest::ByItem) {
            if (item < 1 || item > int(items.size())) {
                rt::ui().alert(QStringLiteral("Selezionare l'articolo !"), kAnalysisName);
                return false;
            }
            // The code is kept untrimmed; analysisRows trims it before comparing.
            r.NCODART = items[std::size_t(item - 1)].first;
            r.NDESART = items[std::size_t(item - 1)].second;
        }
        return true;
    });
    if (go) ANA2_FAT(r);
    // Returns whether the dialog was confirmed, not whether anything printed.
    return go;
}

void registerSalesSummaries() {
    // Each function ignores its arguments and returns whether its dialog was confirmed.
    rt::registerFunction(QStringLiteral("RIE_IVA"),
                         [](const rt::Args&) { return rt::Value(RIE_IVA()); });
    rt::registerFunction(QStringLiteral("RIE_FAT"),
                         [](const rt::Args&) { return rt::Value(RIE_FAT()); });
    rt::registerFunction(QStringLiteral("ANA_FAT"),
                         [](const rt::Args&) { return rt::Value(ANA_FAT()); });
}

}  // namespace sales
