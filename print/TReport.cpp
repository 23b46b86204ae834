/*
 * Sets up and runs a report and writes its cells. The constructor takes or makes a TPrinter and
 * derives margins, fonts and pens from the device resolution. Activate first adopts callbacks and
 * takes the selected work area as the source when the report has none. It then skips filtered
 * records, measures and stabilizes the layout, retrying in landscape or while shrunk_ is set,
 * plays the report, and opens the preview for screen reports. Hooks are guarded per slot so none
 * runs inside itself. Say places values into columns, with pictures for numbers and stars for
 * figures too wide, and wrapText breaks text at blanks.
 */
#include "print/TReport.h"

#include <algorithm>

#include "print/Preview.h"
#include "print/WorkAreaSource.h"
#include "runtime/Cp850.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"

namespace print {

namespace {

// Guarantees a line object at least one line.
std::vector<TextCb> orEmptyLine(std::vector<TextCb> lines) {
    if (lines.empty()) lines.push_back(TextCb(QString()));
    return lines;
}

}  // namespace

int reportAlign(const QString& text, int fallback) {
    // Blanks and case are ignored, so " right " gives kRight, while "justify" gives the fallback.
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("LEFT")) return kLeft;
    if (t == QLatin1String("RIGHT")) return kRight;
    if (t == QLatin1String("CENTER") || t == QLatin1String("CENTERED")) return kCenter;
    return fallback;
}

QString TRColumn::picture(std::size_t line) const {
    // Lines past the list reuse the first picture; an empty list gives empty text.
    if (line < std::size_t(aPicture.size())) return aPicture[line];
    return aPicture.isEmpty() ? QString() : aPicture.first();
}

// ---- construction ----------------------------------------------------------------------

TReport::TReport(const Spec& spec) : busy_(kHookSlots, false) {
    cName = spec.name;
    // A given device decides screen or printer from its lMeta. Otherwise toPrinter wins over
    // preview, and neither flag still means printer.
    if (spec.device) {
        oDevice = spec.device;
        lScreen = oDevice->lMeta;
        lPrinter = !lScreen;
    } else if (spec.toPrinter) {
        oDevice = TPrinter::New(spec.name);
        lPrinter = true;
    } else if (spec.preview) {
        oDevice = TPrinter::New(spec.name, false, true);
        lScreen = true;
    } else {
        oDevice = TPrinter::New(spec.name);
        lPrinter = true;
    }
    if (cName.isEmpty()) cName = oDevice->cDocument;
    if (cName.isEmpty()) cName = QStringLiteral("Printing report");

    const rt::DeviceMetrics m = oDevice->metrics();
    nLogPixX = m.logPixelX;
    nLogPixY = m.logPixelY;
    nWidth = m.horzRes;
    nHeight = m.vertRes;
    // Each margin is 0.2 inch; at 600 units per inch that is 120.
    nLeftMargin = nRightMargin = int(nLogPixX * 0.2);
    nTopMargin = nDnMargin = int(nLogPixY * 0.2);

    std::vector<rt::Font> fonts = spec.fonts;
    if (fonts.empty()) {
        rt::Font arial;
        arial.face = QStringLiteral("ARIAL");
        arial.height = -10;
        fonts.push_back(arial);
    }
    for (rt::Font f : fonts) {
        // At 300 units per inch, height -10 becomes -41. aClrText stays parallel to aFont, one
        // black entry per font.
        f.width = int(double(f.width) * nLogPixY / 72);
        f.height = int(double(f.height) * nLogPixY / 72);
        aFont.push_back(f);
        aClrText.push_back(rt::kBlack);
    }
    std::vector<rt::Pen> pens = spec.pens;
    if (pens.empty()) pens.push_back(rt::Pen{1, rt::kBlack, rt::Pen::Solid});
    // oPenHorz is the first pen, scaled by the horizontal resolution like the others.
    oPenHorz = pens.front();
    oPenHorz.width = int(double(pens.front().width) * nLogPixX / 72);
    for (rt::Pen p : pens) {
        p.width = int(double(p.width) * nLogPixX / 72);
        aPen.push_back(p);
    }

    lSummary = spec.summary;
    cRptFile = spec.reportFile;
    cResName = spec.resourceName;
    oTitle =
        std::make_unique<TRLine>(orEmptyLine(spec.title), reportAlign(spec.titleAlign, kCenter));
    oHeader =
        std::make_unique<TRLine>(orEmptyLine(spec.header), reportAlign(spec.headerAlign, kLeft));
    oFooter =
        std::make_unique<TRLine>(orEmptyLine(spec.footer), reportAlign(spec.footerAlign, kLeft));
    // Without a device context, prepareRun ends the run at once.
    lCreated = hasDevice();
    bPreview = [](TReport& r) { RPREVIEW(r.oDevice, &r); };
}

TReport::~TReport() = default;

void TReport::CellView() {
    lJoin = lSeparator = lBoxOnTotal = true;
    // Only columns already added get a grid.
    for (auto& c : aColumns) c->lGrid = true;
}

void TReport::AddColumn(std::unique_ptr<TRColumn> column) {
    aColumns.push_back(std::move(column));
}

void TReport::AddGroup(std::unique_ptr<TRGroup> group) {
    // The group is pointed at this report, whatever RPTADDGROUP set.
    group->oReport = this;
    aGroups.push_back(std::move(group));
}

// ---- callbacks -------------------------------------------------------------------------

void TReport::runHook(const ReportHook& hook, int slot) {
    // The per-slot flag stops a hook from re-entering itself, for example a change hook that calls
    // Skip.
    if (!hook || busy_[slot]) return;
    busy_[slot] = true;
    hook(*this);
    busy_[slot] = false;
}

void TReport::runGroupHook(const GroupHook& hook, TRGroup& group, int slot) {
    if (!hook || busy_[slot]) return;
    busy_[slot] = true;
    hook(group);
    busy_[slot] = false;
}

void TReport::adoptCallbacks(const ReportCallbacks& cb) {
    // Only hooks not already set are filled, so assignments made on the report win. The filter
    // defaults to always true.
    if (!bFor) bFor = cb.bFor ? cb.bFor : BoolCb(true);
    if (!bWhile) bWhile = cb.bWhile;
    if (!bInit) bInit = cb.bInit;
    if (!bEnd) bEnd = cb.bEnd;
    if (!bStartPage) bStartPage = cb.bStartPage;
    if (!bEndPage) bEndPage = cb.bEndPage;
    if (!bStartGroup) bStartGroup = cb.bStartGroup;
    if (!bEndGroup) bEndGroup = cb.bEndGroup;
    if (!bStartLine) bStartLine = cb.bStartLine;
    if (!bEndLine) bEndLine = cb.bEndLine;
    if (!bChange) bChange = cb.bChange;
    if (!bPostEnd) bPostEnd = cb.bPostEnd;
    if (!bPostPage) bPostPage = cb.bPostPage;
    if (!bPostGroup) bPostGroup = cb.bPostGroup;
}

bool TReport::whileHolds() {
    // Without a while-condition the work area runs to its end; with no work area there is
    // nothing to read.
    if (bWhile) return bWhile(*this);
    return source && !source->eof();
}

bool TReport::forHolds() {
    return !bFor || bFor(*this);
}

void TReport::skipFiltered() {
    while (whileHolds() && !forHolds()) Skip(1);
}

int TReport::Skip(int n) {
    // Every step is counted and the change hook runs before moving. bSkip replaces the source, and
    // with neither the result is 0.
    ++nCounter;
    runHook(bChange, kHookChange);
    if (bSkip) return bSkip(*this, n);
    return source ? source->skip(n) : 0;
}

// ---- run -------------------------------------------------------------------------------

void TReport::Activate(const ReportCallbacks& callbacks) {
    if (!prepareRun(callbacks)) return;
    Play();
    if (lScreen && bPreview) bPreview(*this);
}

bool TReport::prepareRun(const ReportCallbacks& callbacks) {
    adoptCallbacks(callbacks);
    // Without a source of its own the report walks the selected work area.
    if (!source && !bSkip) source = WorkAreaSource::current();
    // Filtered records are skipped ahead only when there are groups, with UI events processed
    // between skips.
    if (!aGroups.empty()) {
        while (whileHolds() && !forHolds()) {
            Skip(1);
            rt::ui().processEvents();
        }
    }
    if (!lCreated) {
        End();
        return false;
    }
    measureValues();
    Stabilize();
    // Landscape is tried once, with the page size read again from the device.
    if (lIsNarrow && !lStable && lCreated) {
        oDevice->SetLandscape();
        nWidth = oDevice->nHorzRes();
        nHeight = oDevice->nVertRes();
        Stabilize();
    }
    // In smaller type every value is measured again.
    while (shrunk_ && !lStable && lCreated) {
        shrunk_ = false;
        measureValues();
        Stabilize();
    }
    if (!lStable || !lCreated) {
        End();
        return false;
    }
    return true;
}

void TReport::End() {
    lFinish = true;
    // Without a usable layout, only the device is ended.
    if (!lCreated || !lStable) {
        releaseDevice();
        if (oDevice) oDevice->End();
        return;
    }
    // The end hook is skipped when lBreak is set.
    if (!lBreak) runHook(bEnd, kHookEnd);
    EndPage();
    // Only printer reports end the device here; screen reports keep their page files for the
    // preview that Activate opens.
    if (lPrinter) oDevice->End();
    releaseDevice();
}

void TReport::releaseDevice() {
    // Fonts and pens are plain values here: nothing to give back to the system.
}

// ---- writing ---------------------------------------------------------------------------

int TReport::fontIndex(const IntCb& cb) {
    const int i = cb ? cb(*this) : 1;
    // A missing callback or an index outside the font list gives font 1.
    return (i >= 1 && i <= int(aFont.size())) ? i : 1;
}

const rt::Font& TReport::font(int index) const {
    static const rt::Font none;
    if (aFont.empty()) return none;
    // Indexes are 1-based, and out of range gives the first font. With no fonts there is a static
    // default.
    return aFont[(index >= 1 && index <= int(aFont.size())) ? index - 1 : 0];
}

int TReport::textWidth(const QString& text, int f) {
    rt::Canvas* dc = oDevice ? oDevice->hDC() : nullptr;
    return dc ? dc->textWidth(text, font(f)) : 0;
}

int TReport::fontHeight(int f) {
    rt::Canvas* dc = oDevice ? oDevice->hDC() : nullptr;
    return dc ? dc->textHeight(font(f)) : 0;
}

QString TReport::cellText(const rt::Value& value, const QString& picture) {
    // An empty value gives empty text. Pictures apply only to numbers, and trailing blanks are
    // dropped.
    if (value.isEmpty()) return {};
    return rt::rtrim(rt::transform(value, value.isNumber() ? picture : QString()));
}

bool TReport::numberFits(const QString& text, int f, int width) {
    if (f < 1) return textWidth(text, f) <= width;
    // The bound is computed once per font index, with 0 meaning not yet measured.
    if (numberCharWidth_.size() < aFont.size()) numberCharWidth_.resize(aFont.size(), 0);
    int& widest = numberCharWidth_[f - 1];
    if (widest == 0) {
        // Ten of each character measured together, so rounding cannot hide a fraction.
        for (QChar c : QStringLiteral("0123456789-+.,* "))
            widest = std::max(widest, textWidth(QString(10, c), f) / 10 + 1);
    }
    // This is a quick bound: 8 characters × a widest of 25 = 200 fits a width of 220 without
    // measuring the text.
    if (int(text.size()) * widest <= width) return true;
    return textWidth(text, f) <= width;
}

int TReport::widestChar(int f) {
    // Results are cached per font; an index below 1 measures "W" each time.
    if (f < 1) return textWidth(QStringLiteral("W"), f);
    if (widestChar_.size() < aFont.size()) widestChar_.resize(aFont.size(), 0);
    int& widest = widestChar_[f - 1];
    if (widest == 0)
        widest = rt::widestCp850Char([this, f](const QString& text) { return textWidth(text, f); });
    return widest;
}

QStringList TReport::wrapText(const QString& text, int f, int width) {
    if (width <= 0 || text.isEmpty()) return {text};
    // The quick bound holds only when every character is in the CP850 set that widestChar
    // measured.
    if (f >= 1 && std::all_of(text.begin(), text.end(),
                              [](QChar c) { return rt::unicodeToCp850(c.unicode()) >= 0; })) {
        if (int(text.size()) * widestChar(f) <= width) return {text};
    }
    if (textWidth(text, f) <= width) return {text};
    QStringList lines;
    QString left = text;
    while (!left.isEmpty()) {
        if (textWidth(left, f) <= width) {
            lines << left;
            break;
        }
        // The longest start that fits, then back to its last blank when there is one: a word
        // is broken only when it is wider than the column by itself.
        qsizetype fits = 1;
        while (fits < left.size() && textWidth(left.left(fits + 1), f) <= width) ++fits;
        // For example, "hello world" where 9 characters fit: the last blank is at 5, the line is
        // "hello", and the rest loses its leading blank to give "world". A blank at index 0 is
        // ignored, and fits is at least 1, so every line consumes text.
        const qsizetype blank = left.lastIndexOf(QLatin1Char(' '), fits);
        const qsizetype cut = blank > 0 ? blank : fits;
        lines << rt::rtrim(left.left(cut));
        left = left.mid(cut);
        while (left.startsWith(QLatin1Char(' '))) left.remove(0, 1);
    }
    return lines;
}

QString TReport::columnText(const TRColumn& column, const rt::Value& value, const QString& picture,
                            int f) {
    // A fitting column is as wide as its widest figure in its whole form, without the blanks
    // the picture puts before a shorter one.
    if (column.lFit && value.isNumber()) return rt::alltrim(rt::transformWhole(value, picture));
    const int width = column.nWidth;
    const QString text = cellText(value, picture);
    // Non-numbers, columns without width, and figures that fit are returned as they are. Otherwise
    // the trimmed figure is tried, then stars.
    if (!value.isNumber() || width <= 0 || text.isEmpty() || numberFits(text, f, width))
        return text;
    // The picture's leading blanks are what the column may clip.
    const QString figure = rt::alltrim(text);
    if (numberFits(figure, f, width)) return figure;
    QString stars = rt::alltrim(rt::overflowText(picture));
    // Without an overflow form from the picture, there is one star per character of the text.
    if (stars.isEmpty()) stars = QString(text.size(), QLatin1Char('*'));
    // The leading positions give way first: the decimal point keeps its place.
    while (stars.size() > 1 && textWidth(stars, f) > width) stars.remove(0, 1);
    return stars;
}

void TReport::Say(int column, const rt::Value& value, int f, int align, std::optional<int> row,
                  std::optional<QString> picture) {
    if (aColumns.empty()) return;
    // An out-of-range column or font falls back to 1, and an alignment outside kLeft..kCenter uses
    // the column's own.
    const int c = (column >= 1 && column <= int(aColumns.size())) ? column : 1;
    TRColumn& col = *aColumns[c - 1];
    const int fi = (f >= 1 && f <= int(aFont.size())) ? f : 1;
    const int pad = (align >= kLeft && align <= kCenter) ? align : col.nPad;
    const QString pict = picture ? *picture : col.picture(0);
    const QString text = columnText(col, value, value.isNumber() ? pict : QString(), fi);
    // The computed positions in aCols are preferred, falling back to the column's nCalCol.
    const int left = c - 1 < int(aCols.size()) ? aCols[c - 1] : col.nCalCol;
    // The text is placed by the column but never cut to it: a caller's line ("RIMASTO
    // GASOLIO = 1.440") may run across the columns to its right.
    const int at = pad == kRight    ? left + col.nWidth
                   : pad == kCenter ? left + col.nWidth / 2
                                    : left;
    oDevice->Say(row.value_or(nRow), at, text, font(fi), 0, aClrText[fi - 1], 1,
                 pad == kRight    ? rt::kSayRight
                 : pad == kCenter ? rt::kSayCenter
                                  : rt::kSayLeft);
}

void TReport::NewLine(int height) {
    // A height of 0 or less uses the standard line height, and EndLine is skipped while lFirstRow
    // is set.
    const int h = height > 0 ? height : nStdLineHeight;
    StartLine(h);
    if (!lFirstRow) EndLine(h);
}

void TReport::BackLine(int lines) {
    // The row moves up by whole standard lines, with no limit at the top.
    nRow -= lines * nStdLineHeight;
}

}  // namespace print
