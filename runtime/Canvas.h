#pragma once
#include <QString>
#include <cstdint>
#include <optional>

// The drawing surface of printed pages. Every printed output (reports, registers,
// documents, labels) reaches paper, PDF, the preview's page files or a test recorder
// through this one contract: coordinates in device units (pixels of the printer), row
// (vertical) first, then column, as the page grids of the program are laid out.
//
// Subsystems draw through print::TPrinter (print/TPrinter.h), which keeps the current
// font, the default alignment and the text colour and converts centimetres, inches and
// 1/600 inch to device units; the TPrinter forwards each call to the Canvas of its device:
// a printer or PDF page (gui/), a recorder of page files (preview) or the in-memory
// recorder of the tests (runtime/CanvasRecorder.h).
namespace rt {

// A colour as the settings and layout files store it: red in the low byte, then green,
// then blue.
using ColorRef = std::uint32_t;
constexpr ColorRef rgb(int r, int g, int b) {
    return ColorRef(r & 0xFF) | (ColorRef(g & 0xFF) << 8) | (ColorRef(b & 0xFF) << 16);
}
constexpr int redOf(ColorRef c) {
    return int(c & 0xFF);
}
constexpr int greenOf(ColorRef c) {
    return int((c >> 8) & 0xFF);
}
constexpr int blueOf(ColorRef c) {
    return int((c >> 16) & 0xFF);
}
inline constexpr ColorRef kBlack = 0;
inline constexpr ColorRef kWhite = rgb(255, 255, 255);

// A font made for one device: sizes in device units.
struct Font {
    QString face = QStringLiteral("COURIER");
    // Negative: the character (em) height; positive: the cell height (ascent + descent);
    // 0: twelve points of the device.
    int height = 0;
    // Average character width; 0 keeps the face's own proportions, another value
    // stretches or condenses the glyphs.
    int width = 0;
    int weight = 400;  // 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charSet = 0;

    bool bold() const { return weight >= 600; }
    friend bool operator==(const Font&, const Font&) = default;
};

struct Pen {
    enum Style { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Null = 5 };
    int width = 1;  // device units; 0 draws the thinnest line
    ColorRef color = kBlack;
    Style style = Solid;
    friend bool operator==(const Pen&, const Pen&) = default;
};

// Say alignments, the device's numbering.
enum SayAlign { kSayLeft = 0, kSayRight = 1, kSayCenter = 2 };

// One text as TPrinter::Say hands it on; where it lands is worked out by placeText().
struct TextCall {
    int row = 0;
    int col = 0;
    QString text;
    Font font;
    int width = 0;            // 0: no clipping rectangle
    ColorRef color = kBlack;  // the text colour in force
    bool opaque = false;      // background mode 2: the text cell is filled white first
    int align = kSayLeft;     // kSayLeft, kSayRight, kSayCenter
    friend bool operator==(const TextCall&, const TextCall&) = default;
};

// Where a Say lands, from its call, the text's width and the font's height (device units).
struct TextPlacement {
    int x = 0;  // left edge of the text
    int y = 0;  // top of its cell
    bool clipped = false;
    int clipTop = 0, clipLeft = 0, clipBottom = 0, clipRight = 0;
};
// Without a width a right-aligned text ends at the column and a centred one is centred on
// it, never starting left of 0. With a width the text is clipped to the rectangle from
// (row, col) to (row + 1.5 × font height, col + width) and aligned inside it.
TextPlacement placeText(const TextCall& call, int textWidth, int fontHeight);

// The facts of a device, all in device units unless named otherwise.
struct DeviceMetrics {
    int horzRes = 0, vertRes = 0;       // printable width and height
    int horzSize = 0, vertSize = 0;     // printable width and height in millimetres
    int logPixelX = 0, logPixelY = 0;   // units per inch
    int physWidth = 0, physHeight = 0;  // the whole sheet
    int offsetX = 0, offsetY = 0;       // printable area from the sheet's top-left corner
    int orientation = 1;                // 1 portrait, 2 landscape
    friend bool operator==(const DeviceMetrics&, const DeviceMetrics&) = default;
};
// An A4 sheet at dpi units per inch with a margin of 1/6 inch that cannot be printed
// (the printable area most office printers have).
DeviceMetrics a4Metrics(int dpi, int orientation = 1);

class Canvas {
  public:
    virtual ~Canvas() = default;

    virtual DeviceMetrics metrics() const = 0;

    // A print job of pages. A surface that is not a printer (a recorder) accepts these
    // quietly. startDoc is false when the job could not be started.
    virtual bool startDoc(const QString& documentName) { return true; }
    virtual void endDoc() {}
    virtual void startPage() {}
    virtual void endPage() {}

    virtual void text(const TextCall& call) = 0;
    virtual void line(int top, int left, int bottom, int right, const Pen& pen) = 0;
    virtual void box(int top, int left, int bottom, int right, const Pen& pen) = 0;
    // Rounded rectangle with a corner ellipse of cornerWidth × cornerHeight; filled with
    // brush when one is given, hollow otherwise.
    virtual void roundBox(int top, int left, int bottom, int right, int cornerWidth,
                          int cornerHeight, const Pen& pen, std::optional<ColorRef> brush) = 0;
    virtual void fillRect(int top, int left, int bottom, int right, ColorRef brush) = 0;
    // A bitmap picture (a file path, or "#" and a resource number) scaled to width × height.
    virtual void bitmap(int row, int col, int width, int height, const QString& source,
                        int rasterOp) = 0;
    // A stored enhanced metafile stretched into the rectangle. False, with nothing drawn,
    // when the file does not exist.
    virtual bool metafile(const QString& file, int top, int left, int bottom, int right) = 0;

    // Width of text and height of the font's cell (ascent + descent), device units.
    virtual int textWidth(const QString& text, const Font& font) = 0;
    virtual int textHeight(const Font& font) = 0;
};

// Device-independent text measures for surfaces without a font engine (the recorder of the
// tests): the advance widths of the metric-compatible faces the printed output uses, so a
// layout computed headless is the layout the printer gets, within a unit or two.
// logPixelY only sizes a font of height 0.
int approxTextWidth(const QString& text, const Font& font, int logPixelY = 600);
int approxTextHeight(const Font& font, int logPixelY = 600);
// The character (em) height of a font in device units, from its height rule; logPixelY
// gives the twelve points of an unset height.
double emHeight(const Font& font, int logPixelY = 600);

}  // namespace rt
