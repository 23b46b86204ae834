#include "print/RepXls.h"

#include <algorithm>
#include <cmath>

#include "print/ReportRun.h"
#include "runtime/Ui.h"

namespace print {

namespace {

// Report alignments (1 left, 2 right, 3 centre) as worksheet alignments.
int sheetAlign(int pad) {
    return pad == kRight ? kXlsAlignRight : pad == kCenter ? kXlsAlignCenter : kXlsAlignLeft;
}

}  // namespace

TRepXLS::TRepXLS(TXReport& report, const QString& file) : oRpt(report), cFile(file) {
    oRpt.Cargo = rt::Value(1);
    if (oRpt.source) oRpt.source->goTop();
    if (oRpt.bPreInit) oRpt.bPreInit(oRpt);
    for (const rt::Font& f : oRpt.aFont) {
        const int points =
            oRpt.nLogPixY > 0 ? int(std::lround(std::abs(f.height) * 72.0 / oRpt.nLogPixY)) : 10;
        aFont.push_back(XLSFONT(f.face, points, f.bold(), f.italic, f.underline, f.strikeOut));
    }
    for (auto& column : oRpt.aColumns) {
        for (int l = 0; l < column->aPicture.size(); ++l) {
            const QString& pict = column->aPicture[l];
            if (pict.isEmpty()) continue;
            char type = 'C';
            if (oRpt.source && l < int(column->aData.size()) && column->aData[l])
                type = column->aData[l](oRpt).typeLetter();
            const QString format = CHANGEPICTURE(pict, type);
            const int index = XLSFORMAT(format);
            const std::pair<int, QString> entry{index, format};
            if (std::find(aFormat.begin(), aFormat.end(), entry) == aFormat.end())
                aFormat.push_back(entry);
        }
        column->nTotal = rt::Value(0);
    }
    oXls = std::make_unique<TFileXLS>(cFile, true, 0, false, true);
}

TRepXLS::~TRepXLS() = default;

int TRepXLS::formatIndex(const QString& picture, char type) const {
    if (picture.isEmpty()) return 0;
    const QString format = CHANGEPICTURE(picture, type);
    for (const auto& [index, text] : aFormat)
        if (text == format) return index;
    return 0;
}

int TRepXLS::sheetFont(int reportFont) const {
    if (reportFont < 1 || reportFont > int(aFont.size())) return 0;
    return aFont[reportFont - 1];
}

TRepXLS& TRepXLS::Save() {
    if (!oXls->isOpen()) return *this;
    if (!oRpt.aGroups.empty()) oRpt.skipFiltered();
    {
        auto wait = rt::ui().boxMsg(QString(), QStringLiteral("Esportazione EXCEL ..."));
        Stabilize();
        for (std::size_t i = 0; i < oRpt.aColumns.size(); ++i)
            oXls->_Col(int(i) + 1, int(i) + 1, oRpt.aColumns[i]->nWidth / 18.85);
        Play();
    }
    oXls->SetDisplay(0, 0, 200, 300, false, false, true, true, false);
    oXls->End();
    return *this;
}

void TRepXLS::Stabilize() {
    oRpt.prepareColumns();
}

// ---- the run ---------------------------------------------------------------------------

void TRepXLS::Play() {
    nRow = 0;
    // The printed run that came before closed its last page: this run has its own pages.
    oRpt.lFinish = false;
    StartPage();
    if (oRpt.lGroup && oRpt.whileHolds()) {
        oRpt.resetGroups();
        for (auto& g : oRpt.aGroups) StartGroup(*g);
    }
    // The user's stop flag is not consulted: the export writes every record.
    while (oRpt.whileHolds()) {
        if (!oRpt.forHolds()) {
            oRpt.Skip(1);
            continue;
        }
        for (auto& g : oRpt.aGroups) ++g->nCounter;
        oRpt.runHook(oRpt.bStartRecord, TReport::kHookStartRecord);
        for (int l = 0; l < oRpt.nMaxData; ++l) {
            oRpt.nDataLine = l + 1;
            for (std::size_t i = 0; i < oRpt.aColumns.size(); ++i) {
                TRColumn& c = *oRpt.aColumns[i];
                const rt::Value value = oRpt.aData[i][l](oRpt);
                if (!oRpt.lSummary) {
                    const QString pict = c.picture(l);
                    oXls->Say(nRow, int(i) + 1, value, false, false,
                              sheetFont(oRpt.fontIndex(c.bDataFont)),
                              formatIndex(pict, value.typeLetter()), false, 0, sheetAlign(c.nPad));
                }
                if (c.lTotal && (!c.bTotalExpr || c.bTotalExpr(oRpt))) oRpt.addTotals(c, i, value);
            }
            if (!oRpt.lSummary) ++nRow;
        }
        oRpt.Skip(1);
        oRpt.checkGroups();
    }
    oRpt.endCountedGroups();
    oRpt.lFinish = true;
    oRpt.runHook(oRpt.bEnd, TReport::kHookEnd);
    EndPage();
}

void TRepXLS::StartPage() {
    oRpt.runHook(oRpt.bStartPage, TReport::kHookStartPage);
    // Header: each non-empty line on its own row.
    QStringList header;
    for (const TextCb& line : oRpt.oHeader->aLine) header << line(oRpt);
    int k = 0, last = nRow;
    for (const QString& text : header) {
        if (text.isEmpty()) continue;
        last = nRow + ++k;
        textLines({last}, oRpt.oHeader->aPad.front(), 1, {text});
    }
    nRow = last;
    // Title: line i at nRow + i, empty lines counted; one empty row follows.
    last = nRow;
    for (std::size_t i = 0; i < oRpt.oTitle->aLine.size(); ++i) {
        const QString text = oRpt.oTitle->aLine[i](oRpt);
        if (text.isEmpty()) continue;
        last = nRow + int(i) + 1;
        textLines({last}, oRpt.oTitle->aPad.front(), 1, {text});
    }
    nRow = std::max(last, 1) + 1;
    ColTitle();
    oRpt.lFirstRow = true;
}

void TRepXLS::textLines(const std::vector<int>& rows, int pad, int font, const QStringList& texts) {
    const int columns = std::max(1, int(oRpt.aColumns.size()));
    int col = 1;
    if (pad == kCenter)
        col = std::max(1, int(std::lround(columns / 2.0)));
    else if (pad == kRight)
        col = columns;
    for (std::size_t i = 0; i < rows.size(); ++i)
        oXls->Say(rows[i], col, rt::Value(texts[int(i)]), false, false, sheetFont(font), 0, false,
                  0, sheetAlign(pad));
}

void TRepXLS::ColTitle() {
    const int lines = oRpt.nMaxTitle;
    const int up = oRpt.nTitleUpLine > 0 ? kXlsTop : 0;
    const int down = oRpt.nTitleDnLine > 0 ? kXlsBottom : 0;
    for (int l = 0; l < lines; ++l) {
        int border = 0;
        if (lines == 1)
            border = up | down;
        else if (l == 0)
            border = up;
        else if (l == lines - 1)
            border = down;
        for (std::size_t i = 0; i < oRpt.aColumns.size(); ++i) {
            const QString text = oRpt.aText[i][l](oRpt);
            const rt::Value value = text.isEmpty() ? rt::Value() : rt::Value(text);
            oXls->Say(nRow + l + 1, int(i) + 1, value, false, false, sheetFont(1), 0, false, border,
                      sheetAlign(oRpt.aColumns[i]->nPad));
        }
    }
    nRow = nRow + lines + 2;
}

void TRepXLS::EndPage() {
    oRpt.runHook(oRpt.bEndPage, TReport::kHookEndPage);
    std::vector<rt::Value> totals;
    for (auto& c : oRpt.aColumns) totals.push_back(c->nTotal);
    if (!oRpt.lTotal || (!oRpt.lPageTotal && !oRpt.lFinish)) {
        if (oRpt.lSeparator || oRpt.lJoin)
            for (std::size_t i = 0; i < oRpt.aColumns.size(); ++i)
                oXls->Say(nRow, int(i) + 1, rt::Value(), false, false, 0, 0, false, kXlsTop);
    } else {
        writeTotals(totals, oRpt.lFinish ? oRpt.cGrandTotal : oRpt.cPageTotal,
                    oRpt.lBoxOnTotal ? kXlsLeft | kXlsRight | kXlsTop | kXlsBottom : kXlsTop);
    }
    oRpt.runHook(oRpt.bPostPage, TReport::kHookPostPage);
    if (oRpt.lFinish) oRpt.runHook(oRpt.bPostEnd, TReport::kHookPostEnd);
    oXls->AddBreak(QStringLiteral("HORIZONTAL"), {nRow});
    if (!oRpt.lFinish) StartPage();
}

void TRepXLS::writeTotals(const std::vector<rt::Value>& totals, const QString& label, int border) {
    for (std::size_t i = 0; i < oRpt.aColumns.size(); ++i) {
        TRColumn& c = *oRpt.aColumns[i];
        if (c.lTotal)
            oXls->Say(nRow, int(i) + 1, totals[i], false, false,
                      sheetFont(oRpt.fontIndex(c.bTotalFont)), formatIndex(c.cTotalPict, 'N'),
                      false, border, sheetAlign(c.nPad));
        else
            oXls->Say(nRow, int(i) + 1, rt::Value(), false, false, 0, 0, false, border);
    }
    if (!label.isEmpty())
        oXls->Say(nRow, 1, rt::Value(label), false, false, sheetFont(1), 0, false, border,
                  kXlsAlignLeft);
}

// ---- groups and lines ------------------------------------------------------------------

void TRepXLS::StartGroup(TRGroup& group) {
    oRpt.runGroupHook(oRpt.bStartGroup, group, TReport::kHookStartGroup);
    const QString text = group.header();
    group.lHeader = !text.isEmpty();
    if (group.lHeader) {
        oXls->Say(nRow + 1, 1, rt::Value(text), false, false,
                  sheetFont(oRpt.fontIndex(group.bHeadFont)), 0, false, 0, kXlsAlignLeft);
        nRow += 2;
    }
    group.lNeedStart = false;
}

void TRepXLS::EndGroup(TRGroup& group) {
    oRpt.runGroupHook(oRpt.bEndGroup, group, TReport::kHookEndGroup);
    if (!oRpt.lSummary) {
        std::vector<rt::Value> totals;
        for (std::size_t i = 0; i < oRpt.aColumns.size(); ++i)
            totals.push_back(rt::Value(i < group.aTotal.size() ? group.aTotal[i] : rt::Decimal()));
        const QString footer = group.footer();
        group.lFooter = !footer.isEmpty();
        writeTotals(totals, footer, oRpt.lTotal ? kXlsTop : 0);
        ++nRow;
    }
    oRpt.runGroupHook(oRpt.bPostGroup, group, TReport::kHookPostGroup);
    if (group.lEject && oRpt.whileHolds())
        EndPage();
    else
        ++nRow;
    group.Reset();
    group.lNeedStart = true;
}

void TRepXLS::Say(int column, const rt::Value& value, int font, int align, std::optional<int>,
                  std::optional<QString> picture) {
    const int columns = int(oRpt.aColumns.size());
    const int c = (column >= 1 && column <= columns) ? column : 1;
    const int f = font > 0 ? font : 1;
    const int sheetAlignment = align == kRight    ? kXlsAlignRight
                               : align == kCenter ? kXlsAlignCenter
                                                  : kXlsAlignLeft;
    const rt::Value v = value.isEmpty() ? rt::Value(QString()) : value;
    const int format = picture ? formatIndex(*picture, v.typeLetter()) : 0;
    oXls->Say(nRow, c, v, false, false, sheetFont(f), format, false, 0, sheetAlignment);
}

void TRepXLS::StartLine(int) {
    oRpt.runHook(oRpt.bStartLine, TReport::kHookStartLine);
}

void TRepXLS::EndLine(int) {
    oRpt.runHook(oRpt.bEndLine, TReport::kHookEndLine);
    ++nRow;
}

}  // namespace print
