#include "gui/PrinterCanvas.h"

#include <emf2svg.h>

#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPrinter>
#include <QSvgRenderer>
#include <array>
#include <cmath>

#include "gui/DesktopOpen.h"
#include "gui/Pictures.h"

namespace gui {

namespace {

QColor qtColor(rt::ColorRef c) {
    return QColor(rt::redOf(c), rt::greenOf(c), rt::blueOf(c));
}

QPen qtPen(const rt::Pen& pen) {
    static const Qt::PenStyle styles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                          Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
    QPen p(qtColor(pen.color));
    p.setWidth(std::max(pen.width, 0));
    p.setStyle(styles[std::clamp(int(pen.style), 0, 5)]);
    p.setCapStyle(Qt::FlatCap);
    return p;
}

QRect rectOf(int top, int left, int bottom, int right) {
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).normalized();
}

QString fontKey(const rt::Font& f) {
    return QStringLiteral("%1|%2|%3|%4|%5%6%7")
        .arg(f.face.toUpper())
        .arg(f.height)
        .arg(f.width)
        .arg(f.weight)
        .arg(f.italic)
        .arg(f.underline)
        .arg(f.strikeOut);
}

}  // namespace

// A device font made once, with its measures. Faces without ligatures or kerning (those
// the program maps its faces to; kerning is off in every font it makes) measure a text of
// Latin-1 characters as the sum of the characters' advances, which is what shaping the
// text gives for them, at a fraction of the cost; other texts and faces are shaped.
struct FontEntry {
    explicit FontEntry(const QFont& f)
        : font(f),
          metrics(f),
          height(metrics.height()),
          ascent(metrics.ascent()),
          summable(QStringList{
              QStringLiteral("Liberation Sans"), QStringLiteral("Liberation Sans Narrow"),
              QStringLiteral("Liberation Mono"), QStringLiteral("Liberation Serif"),
              QStringLiteral("DejaVu Sans Mono")}
                       .contains(QFontInfo(f).family())) {
        advances.fill(-1);
    }

    double width(const QString& text) {
        if (!summable) return metrics.horizontalAdvance(text);
        double w = 0;
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= 256) return metrics.horizontalAdvance(text);
            double& a = advances[u];
            if (a < 0) a = metrics.horizontalAdvance(c);
            w += a;
        }
        return w;
    }

    QFont font;
    QFontMetricsF metrics;
    double height;
    double ascent;
    bool summable;
    std::array<double, 256> advances;
};

namespace {

std::shared_ptr<FontEntry> fontEntry(const rt::Font& f) {
    static QHash<QString, std::shared_ptr<FontEntry>> cache;
    const QString key = fontKey(f);
    auto it = cache.find(key);
    if (it != cache.end()) return *it;
    if (cache.size() > 256) cache.clear();
    auto entry = std::make_shared<FontEntry>(qtFont(f));
    cache.insert(key, entry);
    return entry;
}

// SVG of the metafiles already converted, by path and modification time: a background
// form is drawn on every page.
QByteArray metafileSvg(const QString& file) {
    struct Entry {
        QDateTime modified;
        QByteArray svg;
    };
    static QHash<QString, Entry> cache;
    const QFileInfo info(file);
    auto it = cache.find(file);
    if (it != cache.end() && it->modified == info.lastModified()) return it->svg;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray contents = f.readAll();
    char* out = nullptr;
    size_t outLength = 0;
    char ns[] = "";
    generatorOptions options{ns, false, true, true, 0, 0};
    QByteArray svg;
    if (emf2svg(contents.data(), size_t(contents.size()), &out, &outLength, &options) && out)
        svg = QByteArray(out, qsizetype(outLength));
    std::free(out);
    if (cache.size() > 16) cache.clear();
    cache.insert(file, {info.lastModified(), svg});
    return svg;
}

}  // namespace

QString mapFontFace(const QString& face) {
    const QString f = face.trimmed().toUpper();
    if (f == QLatin1String("ARIAL")) return QStringLiteral("Liberation Sans");
    if (f == QLatin1String("ARIAL NARROW")) return QStringLiteral("Liberation Sans Narrow");
    if (f == QLatin1String("COURIER") || f == QLatin1String("COURIER NEW"))
        return QStringLiteral("Liberation Mono");
    if (f == QLatin1String("TIMES NEW ROMAN") || f == QLatin1String("TIMES"))
        return QStringLiteral("Liberation Serif");
    if (f == QLatin1String("LUCIDA CONSOLE")) return QStringLiteral("DejaVu Sans Mono");
    return face.trimmed();
}

QFont qtFont(const rt::Font& font) {
    QFont q(mapFontFace(font.face));
    q.setStyleHint(mapFontFace(font.face).contains(QLatin1String("Mono")) ? QFont::Monospace
                                                                          : QFont::SansSerif);
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setKerning(false);
    q.setWeight(font.bold() ? QFont::Bold : QFont::Normal);
    q.setItalic(font.italic);
    q.setUnderline(font.underline);
    q.setStrikeOut(font.strikeOut);
    double em = std::abs(font.height);
    if (font.height == 0) em = 100;
    if (font.height > 0) {
        // A positive height is the cell: find the em that gives it.
        QFont probe = q;
        probe.setPixelSize(1000);
        em = font.height * 1000.0 / QFontMetricsF(probe).height();
    }
    q.setPixelSize(std::max(1, int(std::lround(em))));
    if (font.width > 0) {
        const double natural = QFontMetricsF(q).averageCharWidth();
        if (natural > 0)
            q.setStretch(std::clamp(int(std::lround(font.width * 100 / natural)), 1, 4000));
    }
    return q;
}

bool drawMetafile(QPainter& painter, const QString& file, const QRectF& target) {
    if (!QFileInfo(file).isFile()) return false;
    const QByteArray svg = metafileSvg(file);
    if (svg.isEmpty()) return false;
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return false;
    renderer.render(&painter, target);
    return true;
}

// ---- PainterCanvas ---------------------------------------------------------------------

PainterCanvas::PainterCanvas(QPainter* painter, rt::DeviceMetrics metrics)
    : painter_(painter), metrics_(metrics) {}

FontEntry& PainterCanvas::entry(const rt::Font& font) {
    // Texts come in runs of one font: the last one is kept at hand.
    if (!current_ || !(font == currentFont_)) {
        current_ = fontEntry(font);
        currentFont_ = font;
    }
    return *current_;
}

void PainterCanvas::text(const rt::TextCall& call) {
    if (!painter_ || !painter_->isActive()) return;
    FontEntry& f = entry(call.font);
    // The text is measured only when its place or its clip depends on its width: a text
    // aligned right or centred, or written in a width it may overflow.
    const bool measured = call.align == rt::kSayRight || call.align == rt::kSayCenter ||
                          call.width > 0 || call.opaque;
    const int w = measured ? int(std::lround(f.width(call.text))) : 0;
    const int h = int(std::lround(f.height));
    const rt::TextPlacement p = rt::placeText(call, w, h);
    // Clipping costs a clip path per text on a PDF page: only a text that leaves its
    // rectangle gets one.
    const bool clip =
        p.clipped && (p.x < p.clipLeft || p.x + w > p.clipRight || p.y + h > p.clipBottom);
    if (clip) {
        painter_->save();
        painter_->setClipRect(
            QRect(QPoint(p.clipLeft, p.clipTop), QPoint(p.clipRight - 1, p.clipBottom - 1)),
            Qt::IntersectClip);
    }
    if (call.opaque) painter_->fillRect(QRectF(p.x, p.y, w, h), Qt::white);
    painter_->setFont(f.font);
    painter_->setPen(qtColor(call.color));
    // Qt draws from the baseline; the program places text by the top of its cell.
    painter_->drawText(QPointF(p.x, p.y + f.ascent), call.text);
    if (clip) painter_->restore();
}

void PainterCanvas::line(int top, int left, int bottom, int right, const rt::Pen& pen) {
    if (!painter_ || !painter_->isActive()) return;
    painter_->setPen(qtPen(pen));
    painter_->drawLine(QPoint(left, top), QPoint(right, bottom));
}

void PainterCanvas::box(int top, int left, int bottom, int right, const rt::Pen& pen) {
    if (!painter_ || !painter_->isActive()) return;
    painter_->setPen(qtPen(pen));
    painter_->setBrush(Qt::NoBrush);
    painter_->drawRect(rectOf(top, left, bottom, right));
}

void PainterCanvas::roundBox(int top, int left, int bottom, int right, int cornerWidth,
                             int cornerHeight, const rt::Pen& pen,
                             std::optional<rt::ColorRef> brush) {
    if (!painter_ || !painter_->isActive()) return;
    painter_->setPen(qtPen(pen));
    painter_->setBrush(brush ? QBrush(qtColor(*brush)) : QBrush(Qt::NoBrush));
    painter_->drawRoundedRect(rectOf(top, left, bottom, right), cornerWidth / 2.0,
                              cornerHeight / 2.0);
    painter_->setBrush(Qt::NoBrush);
}

void PainterCanvas::fillRect(int top, int left, int bottom, int right, rt::ColorRef brush) {
    if (!painter_ || !painter_->isActive()) return;
    painter_->fillRect(QRect(left, top, right - left, bottom - top), qtColor(brush));
}

void PainterCanvas::bitmap(int row, int col, int width, int height, const QString& source, int) {
    if (!painter_ || !painter_->isActive()) return;
    const QRect target(col, row, width, height);
    if (QFileInfo(source).isFile()) {
        const QImage image(source);
        if (!image.isNull()) painter_->drawImage(target, image);
        return;
    }
    const QPixmap pm = gui::picture(source, target.size());
    if (!pm.isNull()) painter_->drawPixmap(target, pm);
}

bool PainterCanvas::metafile(const QString& file, int top, int left, int bottom, int right) {
    if (!QFileInfo(file).isFile()) return false;
    if (!painter_ || !painter_->isActive()) return true;
    painter_->save();
    const bool ok = drawMetafile(*painter_, file, QRectF(rectOf(top, left, bottom, right)));
    painter_->restore();
    return ok;
}

int PainterCanvas::textWidth(const QString& text, const rt::Font& font) {
    return int(std::lround(entry(font).width(text)));
}

int PainterCanvas::textHeight(const rt::Font& font) {
    return int(std::lround(entry(font).height));
}

// ---- PrinterCanvas ---------------------------------------------------------------------

rt::DeviceMetrics printerMetrics(QPrinter& printer) {
    const int res = printer.resolution();
    const QPageLayout layout = printer.pageLayout();
    const QRect full = layout.fullRectPixels(res);
    const QRect paint = layout.paintRectPixels(res);
    rt::DeviceMetrics m;
    m.logPixelX = m.logPixelY = res;
    m.physWidth = full.width();
    m.physHeight = full.height();
    m.offsetX = paint.left() - full.left();
    m.offsetY = paint.top() - full.top();
    m.horzRes = paint.width();
    m.vertRes = paint.height();
    m.horzSize = int(std::lround(paint.width() * 25.4 / res));
    m.vertSize = int(std::lround(paint.height() * 25.4 / res));
    m.orientation = layout.orientation() == QPageLayout::Landscape ? 2 : 1;
    return m;
}

PrinterCanvas::PrinterCanvas(std::unique_ptr<QPrinter> printer, bool openWhenDone)
    : PainterCanvas(nullptr, printerMetrics(*printer)),
      printer_(std::move(printer)),
      openWhenDone_(openWhenDone) {
    setPainter(&painterOnPrinter_);
}

PrinterCanvas::~PrinterCanvas() {
    if (painterOnPrinter_.isActive()) painterOnPrinter_.end();
}

bool PrinterCanvas::startDoc(const QString& documentName) {
    printer_->setDocName(documentName);
    firstPage_ = true;
    if (!painterOnPrinter_.begin(printer_.get())) return false;
    // Device units are the printer's pixels from the printable area's corner.
    painterOnPrinter_.setRenderHint(QPainter::Antialiasing, false);
    return true;
}

void PrinterCanvas::startPage() {
    if (!painterOnPrinter_.isActive()) return;
    if (!firstPage_) printer_->newPage();
    firstPage_ = false;
}

void PrinterCanvas::endDoc() {
    if (!painterOnPrinter_.isActive()) return;
    painterOnPrinter_.end();
    // A print to a file (no printer on this machine) is opened for the user, who is told
    // where it lies.
    if (openWhenDone_ && !printer_->outputFileName().isEmpty())
        openAndTell(printer_->outputFileName(), QStringLiteral("Stampa salvata in"));
}

}  // namespace gui
