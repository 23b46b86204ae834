#include <algorithm>

#include "print/TReport.h"
#include "runtime/Ui.h"

namespace print {

// ---- text blocks -----------------------------------------------------------------------

TRLine::TRLine(std::vector<TextCb> lines, int pad) : aLine(std::move(lines)) {
    aFont.assign(aLine.size(), 1);
    aPad.assign(aLine.size(), pad);
    aRow.assign(aLine.size(), 0);
    aWidth.assign(aLine.size(), 0);
}

void TRLine::Stabilize(TReport& report, int row) {
    nHeight = 0;
    nWidth = 0;
    // A block whose first line is empty takes no room and is not printed.
    if (aLine.empty() || aLine.front()(report).isEmpty()) return;
    for (std::size_t i = 0; i < aLine.size(); ++i) {
        aRow[i] = row + nHeight;
        aWidth[i] = report.textWidth(aLine[i](report), aFont[i]);
        nWidth = std::max(nWidth, aWidth[i]);
        nHeight += report.fontHeight(aFont[i]);
    }
}

void TRLine::Say(TReport& report) {
    if (nHeight == 0) return;
    for (std::size_t i = 0; i < aLine.size(); ++i) {
        const QString text = aLine[i](report);
        int col = report.nMargin;
        int align = rt::kSayLeft;
        if (aPad[i] == kRight) {
            col = report.nMargin + report.nRptWidth;
            align = rt::kSayRight;
        } else if (aPad[i] == kCenter) {
            col = report.nMargin + report.nRptWidth / 2;
            align = rt::kSayCenter;
        }
        report.oDevice->Say(aRow[i], col, text, report.font(aFont[i]), 0,
                            report.aClrText[aFont[i] - 1], 1, align);
    }
}

// ---- layout ----------------------------------------------------------------------------

bool TReport::prepareColumns() {
    if (aColumns.empty()) return false;
    nMaxTitle = nMaxData = 0;
    for (auto& c : aColumns) {
        nMaxTitle = std::max(nMaxTitle, int(c->aTitle.size()));
        nMaxData = std::max(nMaxData, int(c->aData.size()));
    }
    nMaxTitle = std::max(nMaxTitle, 1);
    nMaxData = std::max(nMaxData, 1);
    aText.clear();
    aData.clear();
    lTotal = lGrid = lShadow = false;
    for (auto& c : aColumns) {
        std::vector<TextCb> titles = c->aTitle;
        titles.resize(nMaxTitle, TextCb(QString()));
        for (auto& t : titles)
            if (!t) t = TextCb(QString());
        std::vector<ValueCb> data = c->aData;
        data.resize(nMaxData, ValueCb(rt::Value(QString())));
        for (auto& d : data)
            if (!d) d = ValueCb(rt::Value(QString()));
        aText.push_back(std::move(titles));
        aData.push_back(std::move(data));
        lTotal = lTotal || c->lTotal;
        lGrid = lGrid || c->lGrid;
        lShadow = lShadow || c->lShadow;
    }
    lGroup = !aGroups.empty();
    return true;
}

void TReport::measureColumns() {
    const QString pattern = cCharPattern.isEmpty() ? QStringLiteral("B") : cCharPattern;
    for (std::size_t i = 0; i < aColumns.size(); ++i) {
        TRColumn& c = *aColumns[i];
        const int dataFont = fontIndex(c.bDataFont);
        if (c.nSize > 0) {
            c.nWidth = textWidth(pattern.repeated(c.nSize), dataFont);
        } else {
            int w = 0;
            for (std::size_t l = 0; l < aData[i].size(); ++l) {
                const QString text = cellText(aData[i][l](*this), c.picture(l));
                w = std::max(w, textWidth(pattern.repeated(text.size()), dataFont));
            }
            for (const TextCb& t : aText[i]) w = std::max(w, textWidth(t(*this), 1));
            c.nWidth = w;
        }
        c.nDataHeight = fontHeight(dataFont);
        c.nTitleHeight = fontHeight(1);
    }
    fitColumns();
}

void TReport::placeBlocks() {
    oHeader->Stabilize(*this, nTopMargin);
    oTitle->Stabilize(*this, nTopMargin + oHeader->nHeight);
    oFooter->Stabilize(*this, 0);
    // The footer ends at the bottom margin.
    oFooter->Stabilize(*this, nHeight - nDnMargin - oFooter->nHeight);
}

void TReport::Stabilize() {
    lStable = false;
    if (!prepareColumns()) {
        lCreated = false;
        return;
    }
    forgetMeasures();
    if (nSeparator == 0) nSeparator = textWidth(cCharPattern, 1);
    nStdLineHeight = fontHeight(1);
    measureColumns();
    placeBlocks();

    nRptWidth = 0;
    for (auto& c : aColumns) nRptWidth += c->nWidth;
    nRptWidth += nSeparator * int(aColumns.size() - 1);
    nRptWidth = std::max({nRptWidth, oTitle->nWidth, oHeader->nWidth, oFooter->nWidth});

    if ((lPrinter || lScreen) && (nRptWidth > nWidth || turnsToLandscape())) {
        if (lAutoLand && !lIsNarrow && oDevice->GetOrientation() == 1) {
            lIsNarrow = true;
            return;
        }
        if (smallerType()) return;
        if (!rt::ui().yesNo(QStringLiteral("Larghezza"), QString())) return;
        nRptWidth = nWidth;
    }

    // Centred between the margins; a body wider than that is centred on the page, so that it
    // never runs off the right edge while the page holds it.
    const int spare = nWidth - nLeftMargin - nRightMargin - nRptWidth;
    nMargin = spare >= 0 ? spare / 2 + nLeftMargin : std::max(0, (nWidth - nRptWidth) / 2);
    aCols.assign(aColumns.size(), 0);
    for (std::size_t i = 0; i < aColumns.size(); ++i) {
        TRColumn& c = *aColumns[i];
        if (c.nCol > 0)
            aCols[i] = c.nCol;
        else if (i == 0)
            aCols[i] = nMargin;
        else
            aCols[i] = aCols[i - 1] + aColumns[i - 1]->nWidth + nSeparator;
        c.nCalCol = aCols[i];
    }

    nTitleRow = oHeader->nHeight + oTitle->nHeight + nTopMargin;
    int tallestTitle = 0, tallestData = 0;
    for (auto& c : aColumns) {
        tallestTitle = std::max(tallestTitle, c->nTitleHeight);
        tallestData = std::max(tallestData, c->nDataHeight);
    }
    nTitleHeight = tallestTitle * nMaxTitle;
    const int rule = penWidth() * 10;
    nFirstdRow = nTitleRow + nTitleHeight + (nTitleUpLine ? rule : 0) + (nTitleDnLine ? rule : 0);
    nBottomRow = nHeight - oFooter->nHeight - nDnMargin -
                 (lTotal ? nStdLineHeight + tallestData : 0) - (lSeparator ? rule : 0) -
                 (lTotal && lBoxOnTotal ? nStdLineHeight : 0);
    aDataHeight.assign(nMaxData, tallestData);
    for (auto& g : aGroups) {
        g->nHeaderHeight = fontHeight(fontIndex(g->bHeadFont));
        g->nFooterHeight = fontHeight(fontIndex(g->bFootFont));
    }
    lStable = true;
}

}  // namespace print
