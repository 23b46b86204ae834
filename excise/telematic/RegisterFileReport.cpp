/*
 * Shows the gaps of a register file check as the "errori IDOC" preview report. TRK_VERTRK runs
 * checkRegisterFile and calls showReport only when something was found. showReport turns each gap
 * into a ten-value row of an ArraySource. It then builds the title, header, footer and fonts, and
 * adds ten columns that read the same source by index, in the order reportRow fills it.
 */
#include <QDir>
#include <memory>

#include "excise/movements/Balances.h"
#include "excise/telematic/RegisterFileCheck.h"
#include "excise/telematic/RegisterRun.h"
#include "print/Rpt.h"
#include "runtime/Text.h"

// The error report of the mandatory-field check: one line per gap, in the preview.
namespace excise {

namespace {

rt::Font arial(int points, bool bold) {
    rt::Font f;
    f.face = QStringLiteral("Arial");
    f.height = -points;
    f.weight = bold ? 700 : 400;
    return f;
}

// A field of 0 (a damaged line or the whole file) leaves the Campo cell empty instead of showing
// 0.
std::vector<rt::Value> reportRow(const TrackGap& g) {
    return {rt::Value(g.layout),   rt::Value(g.line),
            rt::Value(g.date),     rt::Value(g.kind),
            rt::Value(g.document), rt::Value(g.documentDate),
            rt::Value(g.party),    rt::Value(g.field > 0 ? QString::number(g.field) : QString()),
            rt::Value(g.label),    rt::Value(g.rules)};
}

void showReport(const std::vector<TrackGap>& gaps, const TrackCheckTitles& t) {
    std::vector<std::vector<rt::Value>> rows;
    rows.reserve(gaps.size());
    for (const TrackGap& g : gaps) rows.push_back(reportRow(g));
    auto source = std::make_shared<print::ArraySource>(std::move(rows));

    print::TReport::Spec spec;
    // A title whose first line is empty is not printed at all: without a company heading
    // the register's line comes first.
    const QString company = companyName();
    if (!company.isEmpty()) spec.title.push_back(print::TextCb(company));
    spec.title.push_back(print::TextCb(QStringLiteral("Registro: ") + rt::alltrim(t.code) +
                                       QStringLiteral(" - Prot. ") + rt::alltrim(t.protocol)));
    spec.title.push_back(print::TextCb(QStringLiteral("Tracciato elaborato: ") +
                                       rt::alltrim(QDir::toNativeSeparators(t.shownPath))));
    spec.title.push_back(
        print::TextCb(QStringLiteral("Elenco errori riscontrati nella generazione del "
                                     "tracciato IDOC dal ") +
                      t.from.toDisplay() + QStringLiteral(" al ") + t.to.toDisplay()));
    spec.header = {print::TextCb(QStringLiteral("Data: ") + rt::Date::today().toDisplay())};
    spec.footer = {print::TextCb([](print::TReport& r) {
        // Right-justifying to 3 gives "Pag.   7", keeping page numbers up to 999 aligned.
        return QStringLiteral("Pag. ") + QString::number(r.nPage).rightJustified(3);
    })};
    spec.headerAlign = QStringLiteral("LEFT");
    spec.footerAlign = QStringLiteral("RIGHT");
    spec.fonts = {arial(10, false), arial(12, true)};
    spec.preview = true;
    spec.name = QStringLiteral("errori IDOC");
    print::RPTBEGIN(spec);

    const struct {
        const char* title;
        int size;
        bool wraps;
    } columns[] = {{"Track", 7, false},
                   {"Record", 5, false},
                   {"Data", 8, false},
                   {"Mov.", 3, false},
                   {"Num.Doc.", 15, false},
                   {"Data Doc.", 8, false},
                   {"Nominativo", 14, true},
                   {"Campo", 5, false},
                   {"Campi obbligatori non compilati", 28, true},
                   {"Condizioni/Regole", 13, true}};
    // Each column captures the shared source and its own index i, so column i shows value i of
    // reportRow's current row. The two lists must stay in the same order.
    for (std::size_t i = 0; i < std::size(columns); ++i) {
        print::ColumnSpec c;
        c.title = {print::TextCb(QString::fromUtf8(columns[i].title))};
        c.data = {print::ValueCb([source, i] { return source->field(i); })};
        c.size = columns[i].size;
        c.align = QStringLiteral("LEFT");
        // The name, the fields missing and the rules go on under themselves; the rest whole.
        c.wrap = columns[i].wraps;
        // A column either wraps onto further lines or is fitted whole, never both.
        c.fit = !c.wrap;
        print::RPTADDCOLUMN(c);
    }
    std::unique_ptr<print::TXReport> report = print::RPTEND();
    // Without a report or device nothing is shown, yet TRK_VERTRK still returns false because gaps
    // were found.
    if (!report || !report->hasDevice()) return;
    report->source = source;
    // The source is rewound to its first row in the pre-init hook, so the report's pass starts at
    // the first gap.
    report->bPreInit = [source](print::TReport&) { source->goTop(); };
    report->lPageTotal = false;
    report->CellView();
    report->Activate();
}

}  // namespace

// True only when the check finds nothing. An unreadable file yields one entry, so it is reported
// and gives false.
bool TRK_VERTRK(const QString& path, const TrackCheckTitles& titles) {
    const std::vector<TrackGap> gaps = checkRegisterFile(path);
    if (gaps.empty()) return true;
    showReport(gaps, titles);
    return false;
}

}  // namespace excise
