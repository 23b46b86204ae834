/*
 * Builds and prints the journal of a period. Each ledger's rows whose registration date falls in
 * the period become lines, supplier rows carrying debts and payments and customer rows credits and
 * collections. The lines are then ordered by date and handed to a previewed report of seven
 * columns. STA_PNT asks for the period and calls STA2_PNT, which gathers the lines under a
 * progress meter and prints them; journalLines gives the same lines without a meter.
 */
#include "accounts/Journal.h"

#include <algorithm>
#include <functional>
#include <tuple>

#include "accounts/LedgerTables.h"
#include "accounts/LedgerTexts.h"
#include "data/Table.h"
#include "excise/movements/RegisterRun.h"
#include "lists/Dialogs.h"
#include "lists/Period.h"
#include "print/Rpt.h"
#include "runtime/FormButtons.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"

namespace accounts {

namespace {

using JournalProgress = std::function<void(double share)>;

// A row whose DOCNUM is zero shows only the party's name; otherwise the document reference and its
// formatted total come before the name.
QString journalFirst(const rt::WorkArea& row, const QString& name) {
    if (row.get(QStringLiteral("DOCNUM")).number().isZero()) return name;
    return MOV_INF(row) + QStringLiteral(" - Tot.Doc. ") +
           rt::alltrim(rt::transformWhole(row.get(QStringLiteral("TOTDOC")), rt::PC_IMP)) +
           QStringLiteral(" - ") + name;
}

// The ledger's rows registered in the period, read in tag 1 from the first date on.
void readLedger(bool supplier, const rt::Date& from, const rt::Date& to,
                std::vector<JournalLine>& lines, const JournalProgress& progress) {
    data::Table t(supplier ? kSupplierLedgerTable : kCustomerLedgerTable);
    // A ledger that cannot be opened adds no lines and leaves those already gathered.
    if (!t) return;
    const int date = t->fieldIndex(QStringLiteral("DATAREG"));
    const int name = t->fieldIndex(supplier ? QStringLiteral("DESFOR") : QStringLiteral("DESCLI"));
    const int owed = t->fieldIndex(QStringLiteral("TOTDOC"));
    const int paid = t->fieldIndex(supplier ? QStringLiteral("PAGATO") : QStringLiteral("INCASSO"));
    const int des1 = t->fieldIndex(QStringLiteral("DES1"));
    const int des2 = t->fieldIndex(QStringLiteral("DES2"));
    // The period's length in days, counted inclusively and at least 1 so the share below never
    // divides by zero: 1 to 31 March gives 31.
    const double days = std::max<long>(1, to - from + 1);
    long read = 0;
    t->selectTag(1);
    t->seek(rt::Value(from), true);
    for (; !t->eof(); t->skip()) {
        const rt::Date d = t->get(date).date();
        // Tag 1 runs by date, so the first row past the end closes the reading.
        if (d > to) break;
        if (d < from) continue;
        JournalLine l;
        l.supplier = supplier;
        l.date = d;
        l.first = journalFirst(*t, rt::alltrim(t->get(name).text()));
        l.second =
            rt::alltrim(t->get(des1).text()) + QLatin1Char(' ') + rt::alltrim(t->get(des2).text());
        const rt::Decimal amount = t->get(owed).number(), settled = t->get(paid).number();
        // Each side fills only its own two amount columns; the other two stay zero.
        if (supplier) {
            l.debts = amount;
            l.payments = settled;
        } else {
            l.credits = amount;
            l.collections = settled;
        }
        lines.push_back(std::move(l));
        // The meter follows the dates read: the rows of a period lie between its two ends.
        if (progress && (++read & 0xff) == 0) progress((d - from + 1) / days);
    }
}

std::vector<JournalLine> gatherJournal(const rt::Date& from, const rt::Date& to,
                                       const JournalProgress& progress) {
    std::vector<JournalLine> lines;
    // The supplier ledger is read first; the customer rows then restart the meter's share from the
    // period's start.
    readLedger(true, from, to, lines, progress);
    readLedger(false, from, to, lines, progress);
    // By date, the supplier lines first on each date.
    std::stable_sort(lines.begin(), lines.end(), [](const JournalLine& a, const JournalLine& b) {
        if (a.date != b.date) return a.date < b.date;
        return a.supplier && !b.supplier;
    });
    return lines;
}

rt::Font journalFont(int points, bool title) {
    rt::Font f;
    f.face = QStringLiteral("Arial");
    f.height = -points;
    f.weight = title ? 700 : 400;
    f.italic = title;
    return f;
}

void printJournal(const QString& title, std::vector<JournalLine> lines) {
    // Each source row holds, by index, 0 the date, 1 "FOR" or "CLI", 2 and 3 the description
    // lines, and 4 to 7 credits, collections, debts and payments; the columns below read these
    // indexes.
    auto source = std::make_shared<print::ArraySource>();
    for (const JournalLine& l : lines)
        source->rows().push_back(
            {rt::Value(l.date),
             rt::Value(l.supplier ? QStringLiteral("FOR") : QStringLiteral("CLI")),
             rt::Value(l.first), rt::Value(l.second), rt::Value(l.credits),
             rt::Value(l.collections), rt::Value(l.debts), rt::Value(l.payments)});
    print::TReport::Spec spec;
    spec.title = {print::TextCb(title)};
    print::dateAndPageLines(spec, 3);
    spec.fonts = {journalFont(10, false), journalFont(14, true)};
    spec.preview = true;
    spec.name = QStringLiteral("Prima Nota");
    print::RPTBEGIN(spec);
    // Each cell callback holds the shared source, so the rows stay alive as long as the report
    // uses them.
    auto field = [source](std::size_t i) {
        return print::ValueCb([source, i] { return source->field(i); });
    };
    // The date and the side whole; the description goes on under itself where it is longer.
    auto text = [&field](const QString& header, std::vector<std::size_t> fields, int size,
                         bool wraps) {
        print::ColumnSpec c;
        c.title = {print::TextCb(header)};
        for (std::size_t f : fields) c.data.push_back(field(f));
        c.size = size;
        c.align = QStringLiteral("LEFT");
        c.fit = !wraps;
        c.wrap = wraps;
        print::RPTADDCOLUMN(c);
    };
    text(QStringLiteral("Data Reg."), {0}, 8, false);
    text(QStringLiteral("C/F"), {1}, 3, false);
    // The description column prints both lines of a journal line and wraps at 55.
    text(QStringLiteral("Descrizione"), {2, 3}, 55, true);
    const char* amounts[] = {"Crediti ", "Riscossioni ", "Debiti ", "Pagamenti "};
    for (std::size_t i = 0; i < 4; ++i) {
        print::ColumnSpec c;
        c.title = {print::TextCb(QString::fromLatin1(amounts[i]))};
        c.data = {field(4 + i)};
        c.size = 11;
        c.pictures = {rt::PZ_IMP};
        // Each amount column is totalled, and the total is printed with PC_IMP.
        c.total = true;
        c.fit = true;
        c.align = QStringLiteral("RIGHT");
        if (print::TRColumn* col = print::RPTADDCOLUMN(c)) col->cTotalPict = rt::PC_IMP;
    }
    std::unique_ptr<print::TXReport> report = print::RPTEND();
    // Without a report or an output device nothing is shown.
    if (!report || !report->hasDevice()) return;
    report->source = source;
    // Before each run the source goes back to its first row.
    report->bPreInit = [source](print::TReport&) { source->goTop(); };
    report->lPageTotal = false;
    // The title in the second font, the lines in the first.
    for (int& font : report->oTitle->aFont) font = 2;
    report->CellView();
    report->Activate();
}

}  // namespace

std::vector<JournalLine> journalLines(const rt::Date& from, const rt::Date& to) {
    // The same gathering as the printed journal, without a progress meter.
    return gatherJournal(from, to, {});
}

void STA2_PNT(const rt::Date& from, const rt::Date& to) {
    const QString title = QStringLiteral("PRIMA NOTA DAL ") + from.toDisplay() +
                          QStringLiteral(" AL ") + to.toDisplay();
    std::vector<JournalLine> lines;
    {
        // The meter lives only in this block, so it is gone before the info message or the preview
        // appears.
        std::unique_ptr<rt::MeterBox> meter =
            rt::ui().meterBox(QStringLiteral("Prima Nota dal ") + from.toDisplay() +
                              QStringLiteral(" AL ") + to.toDisplay());
        if (meter) meter->setText(title);
        lines = gatherJournal(from, to, [&meter](double share) {
            // The share is capped at 100 percent.
            if (meter) meter->setPercent(std::min(100.0, share * 100));
        });
    }
    if (lines.empty()) {
        rt::ui().info(QStringLiteral("Nessun Movimento Trovato !"), title);
        return;
    }
    printJournal(title, std::move(lines));
}

std::pair<rt::Date, rt::Date> journalPeriod(const rt::Date& today) {
    const excise::Period month = excise::previousMonth(today);
    return {month.from, month.to};
}

bool STA_PNT() {
    lists::RegisterPeriod p;
    p.option = lists::RegisterPeriod::Range;
    // The dialog opens on the previous calendar month as a range.
    std::tie(p.from, p.to) = journalPeriod(rt::Date::today());
    const double width = 48, height = 8.4;
    lists::DialogFrame frame = lists::DIALOG(width, height, QStringLiteral("Stampa Prima Nota"),
                                             QStringLiteral("ELEPN_ICO"), QStringLiteral("ELEPN"),
                                             {}, lists::RecordMode::None);
    rt::Form& form = frame.form();
    const rt::FormParent root = form.root();
    form.addGroup({-1, QStringLiteral("Periodo"), 0.3, 1, 4.4, width - 1});
    lists::SAYGET(1, QStringLiteral("DALLA DATA"), 110, rt::bind(p.from), 80, root);
    lists::SAYGET(2.5, QStringLiteral("ALLA DATA"), 110, rt::bind(p.to), 80, root);
    // With a height of 8.4, the buttons sit on row 6.6.
    const double buttonRow = height - 2.4 + 0.6;
    rt::FormButton ok;
    ok.caption = QStringLiteral("&CONFERMA");
    ok.isDefault = true;
    ok.validatesFields = true;
    ok.row = buttonRow;
    ok.col = 1;
    ok.action = [&form, &p] {
        // The dialog closes with 1 only when the period is complete; otherwise it stays open.
        if (lists::periodComplete(p)) form.close(1);
    };
    form.addButton(ok);
    form.addButton(rt::exitButton(form, buttonRow, 11));
    // Any other result, such as leaving through the exit button, returns false without printing.
    if (rt::showForm(form) != 1) return false;
    STA2_PNT(p.from, p.to);
    return true;
}

void registerJournal() {
    // Exposed by name, with its bool result wrapped as a value.
    rt::registerFunction(QStringLiteral("STA_PNT"),
                         [](const rt::Args&) { return rt::Value(STA_PNT()); });
}

}  // namespace accounts
