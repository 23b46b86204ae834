#include <algorithm>

#include "print/ReportRun.h"
#include "print/TReport.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"

namespace print {

namespace {

int deviceAlign(int pad) {
    return pad == kRight ? rt::kSayRight : pad == kCenter ? rt::kSayCenter : rt::kSayLeft;
}

}  // namespace

// ---- groups ----------------------------------------------------------------------------

void TRGroup::Reset() {
    std::fill(aTotal.begin(), aTotal.end(), rt::Decimal());
    if (oReport) aTotal.resize(oReport->aColumns.size());
    nCounter = 0;
    cValue = cOldValue = bGroup && oReport ? bGroup(*oReport) : rt::Value();
}

bool TRGroup::Changed() {
    cValue = bGroup && oReport ? bGroup(*oReport) : rt::Value();
    return !(cValue == cOldValue);
}

QString TRGroup::header() {
    return bHeader && oReport ? bHeader(*oReport) : QString();
}

QString TRGroup::footer() {
    return bFooter && oReport ? bFooter(*oReport) : QStringLiteral("Total...");
}

void TReport::resetGroups() {
    for (auto& g : aGroups) {
        g->oReport = this;
        g->Reset();
        g->lNeedStart = true;
    }
}

void TReport::checkGroups() {
    if (!lGroup) return;
    skipFiltered();
    if (!whileHolds()) return;
    std::size_t first = aGroups.size();
    for (std::size_t i = 0; i < aGroups.size(); ++i)
        if (aGroups[i]->Changed()) {
            first = i;
            break;
        }
    if (first == aGroups.size()) return;
    for (std::size_t i = aGroups.size(); i-- > first;) EndGroup(*aGroups[i]);
    for (std::size_t i = first; i < aGroups.size(); ++i)
        if (aGroups[i]->lNeedStart) StartGroup(*aGroups[i]);
}

void TReport::endCountedGroups() {
    for (std::size_t i = aGroups.size(); i-- > 0;)
        if (aGroups[i]->nCounter > 0) EndGroup(*aGroups[i]);
}

void TReport::StartGroup(TRGroup& group) {
    runGroupHook(bStartGroup, group, kHookStartGroup);
    const QString text = group.header();
    group.lHeader = !text.isEmpty();
    if (group.lHeader) {
        StartLine(group.nHeaderHeight);
        const int f = fontIndex(group.bHeadFont);
        oDevice->Say(nRow, nMargin, text, font(f), 0, aClrText[f - 1], 1, rt::kSayLeft);
        EndLine(group.nHeaderHeight);
    }
    group.lNeedStart = false;
}

void TReport::EndGroup(TRGroup& group) {
    runGroupHook(bEndGroup, group, kHookEndGroup);
    if (lTotal && !lSummary) {
        StartLine(group.nFooterHeight * 2);
        TotalLine(nGroupLine, 0);
    }
    groupFooter(group);
    runGroupHook(bPostGroup, group, kHookPostGroup);
    if (group.lEject && !lFirstRow && whileHolds()) EndPage();
    group.Reset();
    group.lNeedStart = true;
}

void TReport::groupFooter(TRGroup& group) {
    const QString text = group.footer();
    group.lFooter = !text.isEmpty();
    if (!group.lFooter) return;
    StartLine(group.nFooterHeight);
    const int f = fontIndex(group.bFootFont);
    oDevice->Say(nRow, nMargin, text, font(f), 0, aClrText[f - 1], 1, rt::kSayLeft);
    for (std::size_t i = 0; i < aColumns.size(); ++i) {
        TRColumn& c = *aColumns[i];
        if (!c.lTotal) continue;
        const rt::Decimal total = i < group.aTotal.size() ? group.aTotal[i] : rt::Decimal();
        const int tf = fontIndex(c.bTotalFont);
        oDevice->Say(nRow, aCols[i], columnText(c, rt::Value(total), c.cTotalPict, tf), font(tf),
                     c.nWidth, aClrText[tf - 1], 1, deviceAlign(c.nPad));
    }
    EndLine(group.nFooterHeight);
}

// ---- the record loop -------------------------------------------------------------------

void TReport::Play() {
    StartPage();
    runHook(bInit, kHookInit);
    if (lGroup && whileHolds()) {
        resetGroups();
        for (auto& g : aGroups) StartGroup(*g);
    }
    while (!lBreak && whileHolds()) {
        if (oRptWnd && oRptWnd->stopped()) {
            lBreak = true;
            break;
        }
        if (!forHolds()) {
            Skip(1);
            continue;
        }
        playRecord();
        Skip(1);
        checkGroups();
    }
    endCountedGroups();
    End();
}

void TReport::playRecord() {
    for (auto& g : aGroups) ++g->nCounter;
    runHook(bStartRecord, kHookStartRecord);
    std::vector<QStringList> rest(aColumns.size());
    for (int l = 0; l < nMaxData; ++l) {
        nDataLine = l + 1;
        const int height = aDataHeight[l];
        if (!lSummary) StartLine(height, lSeparator && !lFirstRow && l == 0);
        bool wrapped = false;
        for (std::size_t i = 0; i < aColumns.size(); ++i) {
            TRColumn& c = *aColumns[i];
            const rt::Value value = aData[i][l](*this);
            if (!lSummary) {
                rest[i] = drawCell(c, i, l, value);
                wrapped = wrapped || !rest[i].isEmpty();
            }
            if (c.lTotal && (!c.bTotalExpr || c.bTotalExpr(*this))) addTotals(c, i, value);
        }
        if (lSummary) continue;
        EndLine(height);
        if (wrapped) drawWrapped(rest, height);
    }
}

QStringList TReport::drawCell(TRColumn& column, std::size_t index, std::size_t line,
                              const rt::Value& value) {
    const int f = fontIndex(column.bDataFont);
    QString text = columnText(column, value, column.picture(line), f);
    QStringList rest;
    if (column.lWrap && !value.isNumber()) {
        rest = wrapText(text, f, column.nWidth);
        text = rest.takeFirst();
    }
    oDevice->Say(nRow, aCols[index], text, font(f), column.nWidth, aClrText[f - 1], 1,
                 deviceAlign(column.nPad));
    return rest;
}

void TReport::drawWrapped(const std::vector<QStringList>& rest, int height) {
    qsizetype rows = 0;
    for (const QStringList& r : rest) rows = std::max(rows, r.size());
    for (qsizetype k = 0; k < rows; ++k) {
        StartLine(height);
        for (std::size_t i = 0; i < aColumns.size(); ++i) {
            if (k >= rest[i].size()) continue;
            TRColumn& c = *aColumns[i];
            const int f = fontIndex(c.bDataFont);
            oDevice->Say(nRow, aCols[i], rest[i][k], font(f), c.nWidth, aClrText[f - 1], 1,
                         deviceAlign(c.nPad));
        }
        EndLine(height);
    }
}

void TReport::addTotals(TRColumn& column, std::size_t index, const rt::Value& value) {
    // Only numbers count; a text in a totalled column is left out.
    if (!value.isNumber()) return;
    if (column.nTotal.isNumber())
        column.nTotal = rt::Value(column.nTotal.number() + value.number());
    for (auto& g : aGroups) {
        if (g->aTotal.size() < aColumns.size()) g->aTotal.resize(aColumns.size());
        g->aTotal[index] += value.number();
    }
}

// ---- pages -----------------------------------------------------------------------------

void TReport::StartPage() {
    oDevice->StartPage();
    ++nPage;
    if (oRptWnd) oRptWnd->setPage(nPage);
    runHook(bStartPage, kHookStartPage);
    oHeader->Say(*this);
    oTitle->Say(*this);
    ColTitle();
    lFirstRow = true;
}

void TReport::EndPage() {
    runHook(bEndPage, kHookEndPage);
    PageTotal();
    oFooter->Say(*this);
    runHook(bPostPage, kHookPostPage);
    if (lFinish && !lBreak) runHook(bPostEnd, kHookPostEnd);
    oDevice->EndPage();
    if (!lFinish) StartPage();
}

void TReport::ColTitle() {
    nRow = nTitleRow;
    TotalLine(nTitleUpLine, 1);
    for (int l = 0; l < nMaxTitle; ++l) {
        int tallest = 0;
        for (std::size_t i = 0; i < aColumns.size(); ++i) {
            TRColumn& c = *aColumns[i];
            oDevice->Say(nRow, aCols[i], aText[i][l](*this), font(1), c.nWidth, aClrText[0], 1,
                         deviceAlign(c.nPad));
            tallest = std::max(tallest, c.nTitleHeight);
        }
        if (nTitleUpLine > 0) Grid(tallest, nRow);
        nRow += tallest;
    }
    TotalLine(nTitleDnLine, 0);
}

void TReport::PageTotal() {
    if (!lTotal || (!lPageTotal && !lFinish)) {
        if (lSeparator || lJoin) TotalLine(nTotalLine, 0);
        return;
    }
    const int span = std::clamp(nTotalLabelSpan, 1, std::max(1, int(aColumns.size())));
    TotalLine(nTotalLine, lBoxOnTotal ? 2 : 0, span);
    if (lBoxOnTotal) Grid(nStdLineHeight, nRow, span);
    const QString label = lFinish ? cGrandTotal : cPageTotal;
    if (!label.isEmpty() && !aCols.empty()) {
        const int width = span > 1 ? aCols[span - 1] + aColumns[span - 1]->nWidth - aCols[0] : 0;
        oDevice->Say(nRow, aCols[0], label, font(1), width, aClrText[0], 2, rt::kSayLeft);
    }
    for (std::size_t i = 0; i < aColumns.size(); ++i) {
        TRColumn& c = *aColumns[i];
        if (!c.lTotal) continue;
        const int f = fontIndex(c.bTotalFont);
        oDevice->Say(nRow, aCols[i], columnText(c, c.nTotal, c.cTotalPict, f), font(f), c.nWidth,
                     aClrText[f - 1], 1, deviceAlign(c.nPad));
    }
    nRow += nStdLineHeight;
    if (lBoxOnTotal) TotalLine(nTotalLine, 0, span);
}

// ---- lines -----------------------------------------------------------------------------

void TReport::StartLine(int height, bool separator) {
    if (height == 0) return;
    if (nRow + height >= nBottomRow)
        EndPage();
    else if (separator)
        Separator();
    if (lShadow) Shadow(height);
    if (lGrid) Grid(height, nRow);
    runHook(bStartLine, kHookStartLine);
}

void TReport::EndLine(int height) {
    runHook(bEndLine, kHookEndLine);
    nRow += height;
    lFirstRow = false;
    if (nRow >= nBottomRow) EndPage();
}

void TReport::Separator(int pen) {
    for (std::size_t i = 0; i < aColumns.size(); ++i) {
        TRColumn& c = *aColumns[i];
        if (!c.lSeparator) continue;
        const int off = c.lGrid ? nSeparator / 2 : 0;
        // Straight on the device, also while the output is diverted.
        oDevice->Line(nRow, aCols[i] - off, nRow, aCols[i] + c.nWidth + off,
                      aPen[(c.nPen >= 1 && c.nPen <= int(aPen.size())) ? c.nPen - 1 : 0]);
    }
    const rt::Pen& p = (pen > 0 && pen < int(aPen.size())) ? aPen[pen - 1] : oPenHorz;
    NewLine(4 * p.width);
}

void TReport::Shadow(int height) {
    for (std::size_t i = 0; i < aColumns.size(); ++i) {
        TRColumn& c = *aColumns[i];
        if (!c.lShadow) continue;
        oDevice->FillRect(nRow, aCols[i] - nSeparator / 2, nRow + height,
                          aCols[i] + c.nWidth + nSeparator / 2, nClrShadow);
    }
}

void TReport::Grid(int height, int row, int joined) {
    if (height <= 0) return;
    const int n = static_cast<int>(aColumns.size());
    for (int i = 0; i < n; ++i) {
        TRColumn& c = *aColumns[static_cast<std::size_t>(i)];
        if (!c.lGrid) continue;
        const int left = aCols[static_cast<std::size_t>(i)] - nSeparator / 2;
        const int right = aCols[static_cast<std::size_t>(i)] + c.nWidth + nSeparator / 2;
        if (i == 0 || i >= joined) Line(row, left, row + height, left, c.nPen);
        if (i + 1 >= joined) Line(row, right, row + height, right, c.nPen);
    }
}

void TReport::TotalLine(int kind, int position, int joined) {
    if (kind == 0) return;
    const int w = penWidth() * 10;
    const int j = lJoin ? nSeparator / 2 : 0;
    const double lo = kind == 1 ? 0.5 : 0.4;
    const double hi = kind == 1 ? 0.5 : 0.6;
    if (position == 0) {
        Grid(int(w * hi), nRow, joined);
    } else if (position == 1) {
        Grid(int(w * hi), nRow + int(w * lo), joined);
    } else if (joined > 1) {
        // Above the total row: the rows' lines reach the first rule, not the row.
        Grid(int(w * lo), nRow);
        Grid(w - int(w * lo), nRow + int(w * lo), joined);
    } else {
        Grid(w, nRow);
    }
    for (std::size_t i = 0; i < aColumns.size(); ++i) {
        const int left = aCols[i] - j, right = aCols[i] + aColumns[i]->nWidth + j;
        oDevice->Line(nRow + int(w * lo), left, nRow + int(w * lo), right, oPenHorz);
        if (kind == 2) oDevice->Line(nRow + int(w * hi), left, nRow + int(w * hi), right, oPenHorz);
    }
    nRow += w;
}

void TReport::Line(int top, int left, int bottom, int right, int pen) {
    const rt::Pen& p = aPen[(pen >= 1 && pen <= int(aPen.size())) ? pen - 1 : 0];
    oDevice->Line(top, left, bottom, right, p);
}

void TReport::Box(int top, int left, int bottom, int right, int pen) {
    const rt::Pen& p = aPen[(pen >= 1 && pen <= int(aPen.size())) ? pen - 1 : 0];
    oDevice->Box(top, left, bottom, right, p);
}

void TReport::SayBitmap(int row, int col, const QString& bitmap, int width, int height) {
    oDevice->SayBitmap(row, col, bitmap, width, height);
}

}  // namespace print
