/*
 * Builds reports declaratively by keeping reports under construction on a module-wide stack.
 * RPTBEGIN pushes a new report, RPTADDCOLUMN and RPTADDGROUP attach parts to the report on top,
 * and RPTEND pops it and hands over the columns and then the groups, each in the order declared.
 * Because it is a stack, one declaration can be nested inside another, and each RPTEND closes the
 * latest RPTBEGIN. Callers get raw pointers for configuring the parts, while the stack entry owns
 * them until RPTEND.
 */
#include "print/Rpt.h"

#include "runtime/Date.h"

namespace print {

namespace {

// A report being declared, with its parts held apart until RPTEND adds them to it.
struct Building {
    std::unique_ptr<TXReport> report;
    std::vector<std::unique_ptr<TRColumn>> columns;
    std::vector<std::unique_ptr<TRGroup>> groups;
};

// The function-local static makes the stack on first use.
std::vector<Building>& stack() {
    static std::vector<Building> s;
    return s;
}

}  // namespace

std::unique_ptr<TRColumn> makeColumn(const ColumnSpec& spec, TReport& report) {
    auto c = std::make_unique<TRColumn>();
    // Empty lists become one-element lists, so the front() calls for alignment and the total
    // picture below always have an element.
    c->aTitle = spec.title.empty() ? std::vector<TextCb>{TextCb(QString())} : spec.title;
    c->nCol = spec.col;
    c->aData = spec.data.empty() ? std::vector<ValueCb>{ValueCb(rt::Value(QString()))} : spec.data;
    c->nSize = spec.size;
    c->aPicture = spec.pictures.isEmpty() ? QStringList{QString()} : spec.pictures;
    c->bDataFont = spec.font ? spec.font : IntCb(1);
    // The title always uses font 1, and totals follow the data font.
    c->bTitleFont = IntCb(1);
    c->bTotalFont = c->bDataFont;
    c->lTotal = spec.total;
    c->bTotalExpr = spec.totalIf;
    // A blank alignment evaluates the first data callback once, at declaration time, and a number
    // pads right.
    if (spec.align.trimmed().isEmpty())
        c->nPad = c->aData.front()(report).isNumber() ? kRight : kLeft;
    else
        c->nPad = reportAlign(spec.align, kLeft);
    c->lShadow = spec.shadow;
    c->lGrid = spec.grid;
    c->nPen = spec.pen;
    c->cTotalPict = c->aPicture.front();
    c->cSample = spec.sample;
    c->lWrap = spec.wrap;
    c->lFit = spec.fit;
    return c;
}

void dateAndPageLines(TReport::Spec& spec, int pagePlaces) {
    // The date is fixed when this is called. The footer callback reads the page number at print
    // time; for example, page 7 with 4 places gives "Pag.    7".
    spec.header = {TextCb(QStringLiteral("Data: ") + rt::Date::today().toDisplay())};
    spec.footer = {TextCb([pagePlaces](TReport& r) {
        return QStringLiteral("Pag. ") + QString::number(r.nPage).rightJustified(pagePlaces);
    })};
    spec.headerAlign = QStringLiteral("LEFT");
    spec.footerAlign = QStringLiteral("RIGHT");
}

TXReport* RPTBEGIN(const TReport::Spec& spec) {
    Building b;
    b.report = std::make_unique<TXReport>(spec);
    TXReport* r = b.report.get();
    stack().push_back(std::move(b));
    return r;
}

TRColumn* RPTADDCOLUMN(const ColumnSpec& spec) {
    // Without an open RPTBEGIN there is no report to add to, so the result is nullptr.
    if (stack().empty()) return nullptr;
    Building& b = stack().back();
    b.columns.push_back(makeColumn(spec, *b.report));
    return b.columns.back().get();
}

TRGroup* RPTADDGROUP(ValueCb group, TextCb header, TextCb footer, IntCb font, bool eject) {
    if (stack().empty()) return nullptr;
    Building& b = stack().back();
    auto g = std::make_unique<TRGroup>();
    g->bGroup = std::move(group);
    // The header defaults to empty text, the footer to "Total...", and both fonts to font 1.
    g->bHeader = header ? std::move(header) : TextCb(QString());
    g->bFooter = footer ? std::move(footer) : TextCb(QStringLiteral("Total..."));
    g->bHeadFont = font ? font : IntCb(1);
    g->bFootFont = g->bHeadFont;
    g->lEject = eject;
    g->oReport = b.report.get();
    b.groups.push_back(std::move(g));
    return b.groups.back().get();
}

std::unique_ptr<TXReport> RPTEND() {
    if (stack().empty()) return nullptr;
    // The entry is moved out before pop_back. The parts are heap objects, so pointers handed out
    // earlier stay valid.
    Building b = std::move(stack().back());
    stack().pop_back();
    for (auto& c : b.columns) b.report->AddColumn(std::move(c));
    for (auto& g : b.groups) b.report->AddGroup(std::move(g));
    return std::move(b.report);
}

}  // namespace print
