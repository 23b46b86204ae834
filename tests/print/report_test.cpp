#include <map>

#include "ReportFixture.h"
#include "print/ReportRun.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"

namespace {

using print::TextCb;
using print::ValueCb;
using test::ReportTest;
using rt::operator""_dec;

// The texts drawn at one left position, top to bottom.
QStringList column(const rt::RecordedPage& page, int x) {
    QStringList out;
    for (const rt::TextCall* t : page.texts())
        if (t->col == x) out << t->text.trimmed();
    return out;
}

const rt::TextCall* find(const rt::RecordedPage& page, const QString& text) {
    for (const rt::TextCall* t : page.texts())
        if (t->text.trimmed() == text) return t;
    return nullptr;
}

QString amount(long long n) {
    return rt::alltrim(rt::transform(rt::Value(n), QStringLiteral("@E 999,999.99")));
}

TEST_F(ReportTest, ZeroRowsGiveOnePageWithTitlesRuleAndZeroTotal) {
    use(0);
    auto r = declare(spec());
    r->Activate();
    const auto p = pages();
    ASSERT_EQ(p.size(), 1u);
    for (const char* text : {"Elenco Articoli", "Data: 01-03-2009", "Codice", "Descrizione",
                             "Importo", "Pag.   1", "0,00"})
        EXPECT_NE(find(p[0], text), nullptr) << text << "\n" << p[0].dump().toStdString();
    EXPECT_EQ(column(p[0], r->aCols[2]), (QStringList{"Importo", "0,00"}));
    // Title rules above and below the column titles and the closing rule: double rules.
    EXPECT_GE(p[0].count(rt::DrawOp::Line), 3 * 3 * 2);
    EXPECT_EQ(printers.last()->jobs(), QStringList{"Elenco Articoli"});
}

TEST_F(ReportTest, LayoutCentresTheBodyAndStacksTheBlocks) {
    auto r = declare(spec());
    r->Activate();
    const int b = rt::approxTextWidth("B", r->aFont[0]);
    EXPECT_EQ(r->nSeparator, b);
    EXPECT_EQ(r->aColumns[0]->nWidth, rt::approxTextWidth("BBBBBB", r->aFont[0]));
    EXPECT_EQ(r->nRptWidth,
              r->aColumns[0]->nWidth + r->aColumns[1]->nWidth + r->aColumns[2]->nWidth + 2 * b);
    EXPECT_EQ(r->nMargin, (r->nWidth - 240 - r->nRptWidth) / 2 + 120);
    EXPECT_EQ(r->aCols[1], r->aCols[0] + r->aColumns[0]->nWidth + b);
    EXPECT_EQ(r->nTitleRow, 120 + 2 * r->nStdLineHeight);
    const auto p = pages();
    EXPECT_EQ(find(p[0], "Data: 01-03-2009")->row, 120);
    EXPECT_EQ(find(p[0], "Elenco Articoli")->row, 120 + r->nStdLineHeight);
    EXPECT_EQ(find(p[0], "Elenco Articoli")->align, rt::kSayCenter);
    EXPECT_EQ(find(p[0], "Codice")->row, r->nTitleRow + 80);  // below the upper double rule
}

TEST_F(ReportTest, AlignmentFollowsTheFirstValueWhenNotGiven) {
    auto r = declare(spec());
    EXPECT_EQ(r->aColumns[0]->nPad, print::kLeft);
    EXPECT_EQ(r->aColumns[2]->nPad, print::kRight);
    r->Activate();
    const rt::TextCall* cell = find(pages()[0], amount(2));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->align, rt::kSayRight);
    EXPECT_EQ(cell->width, r->aColumns[2]->nWidth);
}

TEST_F(ReportTest, FooterRightAlignedShowsThePageBeingClosed) {
    use(150);
    auto r = declare(spec());
    r->Activate();
    const auto p = pages();
    ASSERT_GE(p.size(), 3u);
    for (std::size_t i = 0; i < p.size(); ++i) {
        const rt::TextCall* footer = find(p[i], QString("Pag. %1").arg(i + 1, 3));
        ASSERT_NE(footer, nullptr) << i;
        EXPECT_EQ(footer->align, rt::kSayRight);
        EXPECT_EQ(footer->col, r->nMargin + r->nRptWidth);
        EXPECT_EQ(footer->width, 0);
        EXPECT_LT(footer->row, r->nHeight - r->nDnMargin);
    }
}

TEST_F(ReportTest, PageTotalsAreCumulative) {
    use(150);
    auto r = declare(spec());
    r->Activate();
    const auto p = pages();
    ASSERT_GE(p.size(), 3u);
    long long sum = 0;
    for (const rt::RecordedPage& page : p) {
        QStringList cells = column(page, r->aCols[2]);
        ASSERT_GE(cells.size(), 2);
        EXPECT_EQ(cells.takeFirst(), "Importo");
        const QString total = cells.takeLast();
        for (const QString& c : cells) sum += rt::parseItalianNumber(c)->toInt();
        EXPECT_EQ(total, amount(sum));
    }
    EXPECT_EQ(sum, 150 * 151 / 2);
}

TEST_F(ReportTest, WithoutPageTotalsOnlyTheGrandTotalWithItsLabel) {
    use(150);
    auto r = declare(spec());
    r->lPageTotal = false;
    r->cGrandTotal = "Totale generale";
    r->cPageTotal = "Riporto";
    r->Activate();
    const auto p = pages();
    ASSERT_GE(p.size(), 3u);
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        EXPECT_EQ(find(p[i], "Totale generale"), nullptr);
        EXPECT_EQ(find(p[i], "Riporto"), nullptr);
        EXPECT_NE(column(p[i], r->aCols[2]).last(), amount(0));
    }
    const rt::TextCall* label = find(p.back(), "Totale generale");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->col, r->aCols[0]);
    EXPECT_TRUE(label->opaque);
    EXPECT_EQ(column(p.back(), r->aCols[2]).last(), amount(150 * 151 / 2));
}

TEST_F(ReportTest, EndCallbackReplacesTheGrandTotal) {
    auto r = declare(spec());
    r->bEnd = [](print::TReport& rep) { rep.aColumns[2]->nTotal = rt::Value(999); };
    r->Activate();
    EXPECT_EQ(column(pages()[0], r->aCols[2]).last(), amount(999));
}

TEST_F(ReportTest, TextsInATotalledColumnAreNotAdded) {
    src->rows()[1][2] = rt::Value("n/d");
    auto r = declare(spec());
    r->Activate();
    EXPECT_EQ(column(pages()[0], r->aCols[2]),
              (QStringList{"Importo", amount(1), "n/d", amount(3), amount(4)}));
}

TEST_F(ReportTest, NumbersWiderThanTheirColumnShowAsterisksNeverAClippedFigure) {
    // The stock columns of the register print: kilograms with three decimals in columns of
    // 10 and 9 characters. A figure wider than its column would lose its sign or its
    // leading digits to the clip; it shows the overflow asterisks that fit instead.
    const QString qta = QStringLiteral("@E 999999999.999");
    src = std::make_shared<print::ArraySource>(std::vector<std::vector<rt::Value>>{
        {rt::Value("-45000000.000"_dec), rt::Value("1.5"_dec)},
        {rt::Value("-450000"_dec), rt::Value("123456789.999"_dec)},
        {rt::Value("12"_dec), rt::Value("123456.5"_dec)}});
    print::RPTBEGIN(spec());
    for (int i = 0; i < 2; ++i)
        print::RPTADDCOLUMN(
            {.title = {TextCb(i ? QStringLiteral("QT.KG.") : QStringLiteral("GIA"))},
             .data = {ValueCb([this, i] { return src->field(i); })},
             .size = i ? 9 : 10,
             .pictures = {qta},
             .total = i == 1});
    auto r = print::RPTEND();
    r->source = src;
    r->Activate();
    const auto p = pages();
    ASSERT_EQ(p.size(), 1u);
    const struct {
        int column;
        QStringList texts;
    } expected[] = {
        {0, {"GIA", "*********,***", "-450000,000", "12,000"}},
        {1, {"QT.KG.", "1,500", "*********,***", "123456,500", "*********,***"}},
    };
    rt::CanvasRecorder measure(rt::a4Metrics(600));
    for (const auto& e : expected) {
        const print::TRColumn& c = *r->aColumns[e.column];
        QStringList cells;
        for (const rt::TextCall* t : p[0].texts()) {
            if (t->col != r->aCols[e.column] || t->width != c.nWidth) continue;
            cells << t->text.trimmed();
            EXPECT_LE(measure.textWidth(t->text, t->font), c.nWidth) << t->text.toStdString();
        }
        EXPECT_EQ(cells, e.texts) << e.column;
    }
}

// A list print's columns. A fitting one (a year, a code, an amount) is as wide as its heading
// and its widest value and total, measured over the rows: a code of wide capitals is never
// cut, a figure beyond its picture is printed whole in the picture's form, and so is its total.
// A wrapping one (a description) goes on under itself, broken between words; while the page
// has room it is never narrower than its longest word, so no word is broken.
TEST_F(ReportTest, FittingColumnsHoldEveryValueAndTextsWrapBetweenWords) {
    // Longer than the page is wide.
    const QString longText = QStringLiteral(
        "DEPOSITO GAS DI PETROLIO LIQUEFATTO DI ROMA NORD E DEPOSITO DI GASOLIO AGRICOLO E DI "
        "BENZINA SENZA PIOMBO DI ROMA SUD");
    const QString longWord = QStringLiteral("CARBURANTEPERAUTOTRAZIONESENZAPIOMBO");
    src = std::make_shared<print::ArraySource>(std::vector<std::vector<rt::Value>>{
        {rt::Value("2024"), rt::Value("WWWWWWWWWW"), rt::Value(longText), rt::Value("4999900"_dec)},
        {rt::Value("2025"), rt::Value("MONDOGAS01"), rt::Value("BREVE"), rt::Value("45000"_dec)},
        {rt::Value("2025"), rt::Value("C1"), rt::Value(longWord), rt::Value("1000000"_dec)}});
    print::RPTBEGIN(spec());
    const char* titles[] = {"Anno", "Codice", "Descrizione", "Importo"};
    const int sizes[] = {2, 3, 20, 6};
    for (int i = 0; i < 4; ++i)
        print::RPTADDCOLUMN({.title = {TextCb(QString::fromLatin1(titles[i]))},
                             .data = {ValueCb([this, i] { return src->field(i); })},
                             .size = sizes[i],
                             .pictures = {i == 3 ? QStringLiteral("@E 999,999.99") : QString()},
                             .total = i == 3,
                             .grid = true,
                             .wrap = i == 2,
                             .fit = i != 2});
    auto r = print::RPTEND();
    r->source = src;
    r->CellView();
    r->Activate();
    const auto p = pages();
    ASSERT_EQ(p.size(), 1u);

    rt::CanvasRecorder measure(rt::a4Metrics(600));
    const rt::Font& f = r->aFont[0];
    EXPECT_EQ(r->aColumns[0]->nWidth, measure.textWidth("Anno", f));
    EXPECT_EQ(r->aColumns[1]->nWidth, measure.textWidth("WWWWWWWWWW", f));
    // The description takes what the page has beyond the other columns.
    EXPECT_GT(r->aColumns[2]->nWidth, measure.textWidth(longWord, f));
    EXPECT_EQ(r->nRptWidth, r->nWidth);
    for (const char* whole : {"WWWWWWWWWW", "MONDOGAS01", "4.999.900,00", "1.000.000,00",
                              "6.044.900,00", "CARBURANTEPERAUTOTRAZIONESENZAPIOMBO"})
        EXPECT_TRUE(p[0].findText(QString::fromLatin1(whole))) << whole << "\n"
                                                               << p[0].dump().toStdString();
    std::map<int, QStringList> described;  // the description column's lines by row
    for (const rt::TextCall* t : p[0].texts()) {
        EXPECT_FALSE(t->text.contains('*')) << t->text.toStdString();
        if (t->width > 0)
            EXPECT_LE(measure.textWidth(t->text, t->font), t->width) << t->text.toStdString();
        if (t->col == r->aCols[2]) described[t->row] << t->text;
    }
    QStringList lines;
    for (const auto& [row, texts] : described) lines << texts;
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.takeFirst(), "Descrizione");
    const qsizetype brief = lines.indexOf("BREVE");
    ASSERT_GT(brief, 1);
    EXPECT_EQ(lines.mid(0, brief).join(' '), longText);
    // The second row starts under the first one's last line.
    const rt::TextCall* second = nullptr;
    for (const rt::TextCall* t : p[0].texts())
        if (t->text == "2025" && (!second || t->row < second->row)) second = t;
    ASSERT_TRUE(second);
    int lastOfFirst = 0;
    for (const auto& [row, texts] : described)
        if (texts.contains(lines[brief - 1])) lastOfFirst = row;
    EXPECT_EQ(second->row, lastOfFirst + r->aDataHeight[0] + 4 * r->oPenHorz.width);
}

// A list whose codes need more than the characters it gave them on a portrait page: the texts
// give up the room, the widest first and down to their longest words, so the list stays on the
// portrait page without a question and no code or word is cut.
TEST_F(ReportTest, TextsGiveWayWidestFirstWhenThePageIsTooNarrow) {
    const QString code(16, QLatin1Char('W'));
    const QString name = QStringLiteral("SOCIETA' AGRICOLA MONTEMAGGIORE DOMENICO & FIGLI");
    src = std::make_shared<print::ArraySource>(std::vector<std::vector<rt::Value>>{
        {rt::Value(code), rt::Value(code), rt::Value(name + ' ' + name),
         rt::Value(QStringLiteral("ROMA"))}});
    print::RPTBEGIN(spec());
    const int sizes[] = {4, 4, 50, 20};
    for (int i = 0; i < 4; ++i)
        print::RPTADDCOLUMN({.title = {TextCb(QStringLiteral("T%1").arg(i))},
                             .data = {ValueCb([this, i] { return src->field(i); })},
                             .size = sizes[i],
                             .grid = true,
                             .wrap = i > 1,
                             .fit = i < 2});
    auto r = print::RPTEND();
    r->source = src;
    r->CellView();
    r->Activate();
    ASSERT_EQ(pages().size(), 1u);
    EXPECT_FALSE(ui.shown("Larghezza"));
    EXPECT_EQ(r->oDevice->GetOrientation(), 1);
    rt::CanvasRecorder measure(rt::a4Metrics(600));
    const rt::Font& f = r->aFont[0];
    EXPECT_EQ(r->aColumns[0]->nWidth, measure.textWidth(code, f));
    // The short town keeps no more than it needs; the name gives up the rest.
    EXPECT_EQ(r->aColumns[3]->nWidth, measure.textWidth("ROMA", f));
    EXPECT_LT(r->aColumns[2]->nWidth, measure.textWidth(QString(50, 'B'), f));
    EXPECT_GE(r->aColumns[2]->nWidth, measure.textWidth("MONTEMAGGIORE", f));
    EXPECT_LE(r->nMargin + r->nRptWidth, r->nWidth);
    EXPECT_TRUE(pages()[0].findText(code));
}

TEST_F(ReportTest, TwoLineRowsWithTheSeparatorBeforeEachRecordOnly) {
    print::RPTBEGIN(spec());
    print::RPTADDCOLUMN(
        {.title = {TextCb(QStringLiteral("Codice")), TextCb(QStringLiteral("Art."))},
         .data = {ValueCb([this] { return src->field(0); }),
                  ValueCb([this] { return src->field(1); })},
         .size = 20});
    auto r = print::RPTEND();
    r->source = src;
    r->lSeparator = true;
    r->Activate();
    const rt::RecordedPage page = pages()[0];
    const int h = r->aDataHeight[0];
    ASSERT_EQ(r->nMaxData, 2);
    std::vector<int> rows;
    for (int i = 1; i <= 3; ++i) {
        const rt::TextCall* a = find(page, QString("C%1").arg(i, 3, 10, QChar('0')));
        const rt::TextCall* b = find(page, QString("Articolo %1").arg(i));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(b->row - a->row, h);
        rows.push_back(a->row);
    }
    const int gap = 4 * r->oPenHorz.width;
    EXPECT_EQ(rows[1] - rows[0], 2 * h + gap);
    EXPECT_EQ(rows[2] - rows[1], 2 * h + gap);
    EXPECT_EQ(find(page, "Art.")->row, find(page, "Codice")->row + r->nStdLineHeight);
}

TEST_F(ReportTest, TooWideForPortraitTurnsToLandscapeWithoutAQuestion) {
    auto r = declare(spec(), 80);
    r->Activate();
    EXPECT_TRUE(ui.texts("yesno").isEmpty());
    EXPECT_TRUE(r->lIsNarrow);
    EXPECT_EQ(r->oDevice->GetOrientation(), 1);  // put back when the job ended
    ASSERT_EQ(printers.jobs().size(), 2u);       // the context made again in landscape
    EXPECT_EQ(printers.jobs().back().setup.orientation, 2);
    EXPECT_EQ(printers.last()->pages().size(), 1u);
    EXPECT_GT(r->nWidth, r->nHeight);
}

// A report too wide for the landscape page it turned to prints in smaller type, down to 70% of
// its own; one that would need less asks "Larghezza", and so does one that does not turn by
// itself, at once.
TEST_F(ReportTest, StillTooWideAsksLarghezza) {
    {
        auto r = declare(spec(), 150);
        const int height = r->aFont[0].height;
        r->Activate();
        EXPECT_TRUE(ui.texts("yesno").isEmpty());
        EXPECT_EQ(printers.jobs().back().setup.orientation, 2);
        EXPECT_EQ(printers.printedPages().size(), 1u);
        EXPECT_LT(std::abs(r->aFont[0].height), std::abs(height));
        EXPECT_GE(std::abs(r->aFont[0].height), std::abs(height) * 7 / 10);
        EXPECT_LE(r->nMargin + r->nRptWidth, r->nWidth);
    }
    struct Case {
        int size;
        bool autoLand, answer;
        int expectedOrientation;
        bool printed;
    } cases[] = {
        {220, true, false, 2, false},  // landscape first, then the question: No
        {220, true, true, 2, true},    // Yes: the body is cut to the page
        {80, false, true, 1, true},    // asked at once, no landscape
        {80, false, false, 1, false},
    };
    for (const Case& c : cases) {
        ui.clear();
        print::RecordingPrinterSystem sys;
        sys.install();
        ui.answer(c.answer);
        auto r = declare(spec(), c.size);
        r->lAutoLand = c.autoLand;
        r->Activate();
        EXPECT_EQ(ui.texts("yesno"), QStringList{"Larghezza"}) << c.size << c.autoLand;
        EXPECT_EQ(sys.jobs().back().setup.orientation, c.expectedOrientation);
        EXPECT_EQ(sys.printedPages().size(), c.printed ? 1u : 0u) << c.size << c.autoLand;
        if (c.printed) EXPECT_EQ(r->nRptWidth, r->nWidth);
        printers.install();
    }
}

TEST_F(ReportTest, NoColumnsOrNoPrinterPrintNothing) {
    print::RPTBEGIN(spec());
    auto empty = print::RPTEND();
    empty->Activate();
    EXPECT_TRUE(printers.printedPages().empty());

    print::RecordingPrinterSystem none(QList<print::PrinterInfo>{});
    none.install();
    auto r = declare(spec());
    r->Activate();
    EXPECT_FALSE(r->lCreated);
    EXPECT_TRUE(printers.printedPages().empty());
    printers.install();
}

TEST_F(ReportTest, SummaryPrintsTotalsWithoutDataLines) {
    auto r = declare(spec());
    r->lSummary = true;
    r->Activate();
    EXPECT_EQ(column(pages()[0], r->aCols[2]), (QStringList{"Importo", amount(6)}));
}

TEST_F(ReportTest, CallbacksRunInTheirOrder) {
    use(2);
    auto r = declare(spec());
    QStringList trace;
    auto note = [&trace](const char* name) {
        return [&trace, name](print::TReport&) { trace << name; };
    };
    print::ReportCallbacks cb;
    cb.bInit = note("init");
    cb.bEnd = note("end");
    cb.bStartPage = note("startPage");
    cb.bEndPage = note("endPage");
    cb.bStartLine = note("startLine");
    cb.bEndLine = note("endLine");
    cb.bChange = note("change");
    cb.bPostEnd = note("postEnd");
    cb.bPostPage = note("postPage");
    r->bEndPage = note("ownEndPage");  // a callback set before Activate is kept
    r->Activate(cb);
    EXPECT_EQ(trace,
              (QStringList{"startPage", "init", "startLine", "endLine", "change", "startLine",
                           "endLine", "change", "end", "ownEndPage", "postPage", "postEnd"}));
}

TEST_F(ReportTest, ForAndWhileConditionsAndTheSkipCallback) {
    use(10);
    auto r = declare(spec());
    r->bFor = print::BoolCb([this] { return src->field(2).number().toInt() % 2 == 0; });
    r->bWhile =
        print::BoolCb([this] { return !src->eof() && src->field(2).number().toInt() <= 6; });
    r->Activate();
    EXPECT_EQ(column(pages()[0], r->aCols[2]),
              (QStringList{"Importo", amount(2), amount(4), amount(6), amount(12)}));
    EXPECT_EQ(r->nCounter, 6);
}

// Rows {group letter, amount}: A 1, A 2, B 3, C 4, C 5.
class GroupTest : public ReportTest {
  protected:
    std::unique_ptr<print::TXReport> grouped(bool eject) {
        src = std::make_shared<print::ArraySource>(
            std::vector<std::vector<rt::Value>>{{"A", 1}, {"A", 2}, {"B", 3}, {"C", 4}, {"C", 5}});
        print::RPTBEGIN(spec());
        print::RPTADDCOLUMN({.title = {TextCb(QStringLiteral("Gruppo"))},
                             .data = {ValueCb([this] { return src->field(0); })},
                             .size = 8});
        print::RPTADDCOLUMN({.title = {TextCb(QStringLiteral("Importo"))},
                             .data = {ValueCb([this] { return src->field(1); })},
                             .size = 10,
                             .pictures = {QStringLiteral("@E 999,999.99")},
                             .total = true});
        print::RPTADDGROUP(ValueCb([this] { return src->field(0); }),
                           TextCb([this] { return "Gruppo " + src->field(0).text(); }),
                           TextCb([this] { return "Totale " + src->field(0).text(); }), {}, eject);
        auto r = print::RPTEND();
        r->source = src;
        return r;
    }
};

TEST_F(GroupTest, HeadersFootersAndGroupTotals) {
    auto r = grouped(false);
    r->Activate();
    const auto p = pages();
    ASSERT_EQ(p.size(), 1u);
    QStringList seq;
    for (const rt::TextCall* t : p[0].texts()) seq << t->text.trimmed();
    const int from = int(seq.indexOf("Gruppo A"));
    ASSERT_GE(from, 0) << p[0].dump().toStdString();
    // The footer text is taken on the record that follows the group.
    EXPECT_EQ(seq.mid(from, 15), (QStringList{"Gruppo A", "A", amount(1), "A", amount(2),
                                              "Totale B", amount(3), "Gruppo B", "B", amount(3),
                                              "Totale C", amount(3), "Gruppo C", "C", amount(4)}));
    EXPECT_EQ(column(p[0], r->aCols[1]).last(), amount(15));
}

TEST_F(GroupTest, EjectingGroupStartsANewPageWhenMoreRecordsFollow) {
    auto r = grouped(true);
    r->Activate();
    const auto p = pages();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NE(find(p[0], "Gruppo A"), nullptr);
    EXPECT_NE(find(p[1], "Gruppo B"), nullptr);
    EXPECT_NE(find(p[2], "Gruppo C"), nullptr);
    EXPECT_EQ(column(p[1], r->aCols[1]).last(), amount(6));  // cumulative page total
    EXPECT_EQ(column(p[2], r->aCols[1]).last(), amount(15));
}

// The progress dialog of the run: records its texts and page numbers; presses its button
// when the given page starts.
class ScriptedRun : public print::ReportRunHost, public print::RunDialog {
  public:
    ScriptedRun() { print::setReportRunHost(this); }
    ~ScriptedRun() override { print::setReportRunHost(nullptr); }
    std::unique_ptr<print::RunDialog> open(const print::RunDialogSpec& s) override {
        spec = s;
        ++opened;
        struct Ref : print::RunDialog {
            ScriptedRun& run;
            explicit Ref(ScriptedRun& r) : run(r) {}
            ~Ref() override { ++run.closed; }
            void setPage(int page) override { run.setPage(page); }
            bool stopped() override { return run.stopped(); }
        };
        return std::make_unique<Ref>(*this);
    }
    void setPage(int page) override { pagesShown.push_back(page); }
    bool stopped() override {
        return stopAt > 0 && !pagesShown.empty() && pagesShown.back() >= stopAt;
    }

    print::RunDialogSpec spec;
    int opened = 0, closed = 0, stopAt = 0;
    std::vector<int> pagesShown;
};

TEST_F(ReportTest, ProgressDialogTextsForPrintAndPreview) {
    ScriptedRun run;
    auto printed = declare(spec(false));
    printed->Activate();
    EXPECT_EQ(run.spec.title, "Elenco Articoli");
    EXPECT_EQ(run.spec.text, "Stampa pagina");
    EXPECT_EQ(run.spec.button, "ANNULLA");
    EXPECT_TRUE(run.spec.enabled);
    EXPECT_EQ(run.closed, 1);

    auto previewed = declare(spec(true));
    previewed->lNoCancel = true;
    previewed->Activate();
    EXPECT_EQ(run.spec.text, "Anteprima pagina");
    EXPECT_EQ(run.spec.button, "ANTEPRIMA");
    EXPECT_FALSE(run.spec.enabled);
    EXPECT_EQ(run.pagesShown, (std::vector<int>{1, 1}));
}

TEST_F(ReportTest, StoppingAPreviewRunShowsThePagesMadeSoFar) {
    ScriptedRun run;
    run.stopAt = 2;
    use(300);
    auto r = declare(spec(true));
    bool ended = false;
    r->bEnd = [&ended](print::TReport&) { ended = true; };
    r->Activate();
    EXPECT_TRUE(r->lBreak);
    EXPECT_FALSE(ended);
    ASSERT_EQ(preview.shows, 1);
    EXPECT_EQ(preview.pages.size(), 2u);
    EXPECT_NE(find(preview.pages[1], "Pag.   2"), nullptr);
}

TEST_F(ReportTest, PreviewedReportWaitsForItsModalPreview) {
    auto r = declare(spec(true));
    bool inside = false;
    preview.onShow = [&](print::TPrinter& device, print::TReport* report) {
        inside = report == r.get();
        EXPECT_EQ(tempFiles().size(), device.aMeta.size());
    };
    r->Activate();
    EXPECT_TRUE(inside);
    EXPECT_TRUE(preview.modal);
    EXPECT_TRUE(preview.withReport);
    EXPECT_EQ(preview.pages.size(), 1u);
    EXPECT_TRUE(tempFiles().isEmpty());
    EXPECT_TRUE(printers.printedPages().empty());
}

TEST_F(ReportTest, PreInitPutsTheSourceBackBeforeTheRun) {
    auto r = declare(spec());
    src->skip(2);
    r->bPreInit = [this](print::TReport&) { src->goTop(); };
    r->Activate();
    EXPECT_EQ(column(pages()[0], r->aCols[2]).last(), amount(6));
}

TEST(SaveXlsName, FromTheReportName) {
    const std::pair<QString, QString> cases[] = {
        {"Registro Carichi - Anno 2009", "REGISTRO_CARICHI.XLS"},
        {"Clienti: A/Z", "CLIENTI_AZ.XLS"},
        {"  elenco \"iva\"  ", "ELENCO_IVA.XLS"},
        {"../../etc/passwd", "ETCPASSWD.XLS"},
        {"..\\..\\win", "WIN.XLS"},
        {"a..b", "A.B.XLS"},
        {"Città", "CITTÀ.XLS"},
        {"///", "REPORT.XLS"},
    };
    for (const auto& [name, file] : cases)
        EXPECT_EQ(print::saveXlsName(name), file) << name.toStdString();
}

}  // namespace
