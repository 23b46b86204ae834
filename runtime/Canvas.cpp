#include "runtime/Canvas.h"

#include <algorithm>
#include <cmath>

namespace rt {

namespace {

// Advance widths in 1/1000 em of the sans-serif face (metric-compatible with Arial and
// Helvetica), Latin-1 code points 32 to 255; regular and bold.
constexpr short kSansRegular[224] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333,  278,  278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667,  667, 722, 722, 667,
    611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611,  722, 667, 944, 667,
    667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278,  556,  556, 222, 222, 500,
    222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500,  334, 260, 334, 584,
    365, 365, 365, 365, 365, 365, 365, 365, 365, 365, 365, 365, 365, 365,  365,  365, 365, 365, 365,
    365, 365, 365, 365, 365, 365, 365, 365, 365, 365, 365, 365, 365, 365,  278,  333, 556, 556, 556,
    556, 260, 556, 333, 737, 370, 556, 584, 333, 737, 552, 400, 549, 333,  333,  333, 576, 537, 278,
    333, 333, 365, 556, 834, 834, 834, 611, 667, 667, 667, 667, 667, 667,  1000, 722, 667, 667, 667,
    667, 278, 278, 278, 278, 722, 722, 778, 778, 778, 778, 778, 584, 778,  722,  722, 722, 722, 667,
    667, 611, 556, 556, 556, 556, 556, 556, 889, 500, 556, 556, 556, 556,  278,  278, 278, 278, 556,
    556, 556, 556, 556, 556, 556, 549, 611, 556, 556, 556, 556, 500, 556,  500};
constexpr short kSansBold[224] = {
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278,  278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722,  722, 722, 722, 667,
    611, 778, 722, 278, 556, 722, 611, 833, 722, 778, 667, 778, 722, 667, 611,  722, 667, 944, 667,
    667, 611, 333, 278, 333, 584, 556, 333, 556, 611, 556, 611, 556, 333, 611,  611, 278, 278, 556,
    278, 889, 611, 611, 611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500,  389, 280, 389, 584,
    365, 365, 365, 365, 365, 365, 365, 365, 365, 365, 365, 365, 365, 365, 365,  365, 365, 365, 365,
    365, 365, 365, 365, 365, 365, 365, 365, 365, 365, 365, 365, 365, 365, 278,  333, 556, 556, 556,
    556, 280, 556, 333, 737, 370, 556, 584, 333, 737, 552, 400, 549, 333, 333,  333, 576, 556, 278,
    333, 333, 365, 556, 834, 834, 834, 611, 722, 722, 722, 722, 722, 722, 1000, 722, 667, 667, 667,
    667, 278, 278, 278, 278, 722, 722, 778, 778, 778, 778, 778, 584, 778, 722,  722, 722, 722, 667,
    667, 611, 556, 556, 556, 556, 556, 556, 889, 556, 556, 556, 556, 556, 278,  278, 278, 278, 611,
    611, 611, 611, 611, 611, 611, 549, 611, 611, 611, 611, 611, 556, 611, 556};

// Ascent + descent of the faces in em: the sans face 1.117, the monospaced ones a little more.
constexpr double kSansCell = 1.117;
constexpr double kMonoCell = 1.133;

bool isMonospaced(const QString& face) {
    const QString f = face.trimmed().toUpper();
    return f.startsWith(QLatin1String("COURIER")) ||
           f.startsWith(QLatin1String("LUCIDA CONSOLE")) || f.contains(QLatin1String("MONO")) ||
           f == QLatin1String("FIXEDSYS") || f == QLatin1String("TERMINAL");
}

double cellFactor(const Font& font) {
    return isMonospaced(font.face) ? kMonoCell : kSansCell;
}

// Average width of the face in em, what a non-zero font width is compared with.
double averageWidth(const Font& font) {
    return isMonospaced(font.face) ? 0.6 : 0.441;
}

}  // namespace

TextPlacement placeText(const TextCall& call, int textWidth, int fontHeight) {
    TextPlacement p;
    p.y = call.row;
    if (call.width <= 0) {
        int col = call.col;
        if (call.align == kSayRight)
            col -= textWidth;
        else if (call.align == kSayCenter)
            col -= textWidth / 2;
        p.x = std::max(col, 0);
        return p;
    }
    p.clipped = true;
    p.clipTop = call.row;
    p.clipLeft = call.col;
    p.clipBottom = call.row + int(1.5 * fontHeight);
    p.clipRight = call.col + call.width;
    if (call.align == kSayRight)
        p.x = call.col + call.width - textWidth;
    else if (call.align == kSayCenter)
        p.x = call.col + call.width / 2 - textWidth / 2;
    else
        p.x = call.col;
    return p;
}

DeviceMetrics a4Metrics(int dpi, int orientation) {
    DeviceMetrics m;
    const int sheetW = int(std::lround(8.2677 * dpi));   // 210 mm
    const int sheetH = int(std::lround(11.6929 * dpi));  // 297 mm
    const int margin = dpi / 6;
    m.logPixelX = m.logPixelY = dpi;
    m.physWidth = orientation == 2 ? sheetH : sheetW;
    m.physHeight = orientation == 2 ? sheetW : sheetH;
    m.offsetX = m.offsetY = margin;
    m.horzRes = m.physWidth - 2 * margin;
    m.vertRes = m.physHeight - 2 * margin;
    m.horzSize = int(std::lround(m.horzRes * 25.4 / dpi));
    m.vertSize = int(std::lround(m.vertRes * 25.4 / dpi));
    m.orientation = orientation == 2 ? 2 : 1;
    return m;
}

double emHeight(const Font& font, int logPixelY) {
    if (font.height < 0) return -font.height;
    if (font.height > 0) return font.height / cellFactor(font);
    return 12.0 * logPixelY / 72.0;
}

int approxTextWidth(const QString& text, const Font& font, int logPixelY) {
    const double em = emHeight(font, logPixelY);
    double scale = 1.0;
    if (font.width > 0 && em > 0) scale = font.width / (averageWidth(font) * em);
    if (isMonospaced(font.face)) return int(std::lround(text.size() * 0.6 * em * scale));
    const short* table = font.bold() ? kSansBold : kSansRegular;
    long units = 0;
    for (QChar c : text) {
        const ushort u = c.unicode();
        units += (u >= 32 && u <= 255) ? table[u - 32] : 556;
    }
    return int(std::lround(units / 1000.0 * em * scale));
}

int approxTextHeight(const Font& font, int logPixelY) {
    if (font.height > 0) return font.height;
    return int(std::lround(emHeight(font, logPixelY) * cellFactor(font)));
}

}  // namespace rt
