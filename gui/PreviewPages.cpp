#include "gui/PreviewPages.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "gui/PrinterCanvas.h"
#include "runtime/CanvasRecorder.h"

namespace gui {

QImage renderPage(const QString& pageFile, const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const std::optional<rt::PageFile> pf = rt::readPageFile(pageFile);
    if (!pf || pf->metrics.physWidth <= 0 || pf->metrics.physHeight <= 0) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(double(size.width()) / pf->metrics.physWidth,
                  double(size.height()) / pf->metrics.physHeight);
    painter.translate(pf->metrics.offsetX, pf->metrics.offsetY);
    PainterCanvas canvas(&painter, pf->metrics);
    rt::playPage(pf->page, canvas);
    return image;
}

PreviewPages::PreviewPages(const QStringList& pageFiles, print::PreviewModel& model,
                           QWidget* parent)
    : QWidget(parent), files_(pageFiles), model_(model) {
    if (!files_.isEmpty())
        if (auto m = rt::readPageFileMetrics(files_.first()); m && m->physWidth > 0)
            aspect_ = double(m->physHeight) / m->physWidth;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void PreviewPages::relayout(const QSize& viewport) {
    viewport_ = viewport;
    if (model_.lZoom) {
        const int w = std::max(100, int((viewport.width() - 20) * 0.94 * model_.nZFactor));
        resize(std::max(viewport.width(), w + 40), int(w * aspect_) + 40);
    } else {
        resize(viewport);
    }
    update();
}

QRect PreviewPages::pageRect(int slot) const {
    const int W = width(), H = viewport_.height() > 0 ? viewport_.height() : height();
    if (model_.lZoom) {
        if (slot != 1) return {};
        const int w = std::max(100, int((viewport_.width() - 20) * 0.94 * model_.nZFactor));
        return QRect((W - w) / 2, 20, w, int(w * aspect_));
    }
    const int usable = std::max(40, H - 40);
    if (!model_.lTwoPages) {
        if (slot != 1) return {};
        int h = usable, w = int(h / aspect_);
        if (w > W - 30) {
            w = W - 30;
            h = int(w * aspect_);
        }
        return QRect((W - w) / 2, 20, w, h);
    }
    int w = std::min(int(usable / aspect_), (W - 60) / 2);
    const int h = int(w * aspect_);
    const int centre = slot == 1 ? W / 4 : 3 * W / 4;
    return QRect(centre - w / 2, 20, w, h);
}

const QImage& PreviewPages::image(int page, const QSize& size) {
    for (const Cached& c : cache_)
        if (c.page == page && c.size == size) return c.image;
    if (cache_.size() >= 4) cache_.erase(cache_.begin());
    ++pagesRead_;
    cache_.push_back({page, size, renderPage(files_.value(page - 1), size)});
    return cache_.back().image;
}

void PreviewPages::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(192, 192, 192));
    const int pages[2] = {model_.nPage, model_.secondPage()};
    for (int slot = 1; slot <= 2; ++slot) {
        const int page = pages[slot - 1];
        const QRect r = pageRect(slot);
        if (page < 1 || page > files_.size() || r.isEmpty()) continue;
        p.fillRect(r.translated(4, 4), QColor(96, 96, 96));
        p.drawImage(r.topLeft(), image(page, r.size()));
        p.setPen(Qt::black);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

void PreviewPages::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !onClick) return;
    for (int slot = 1; slot <= 2; ++slot)
        if (pageRect(slot).contains(event->position().toPoint())) {
            onClick(slot);
            return;
        }
}

void PreviewPages::wheelEvent(QWheelEvent* event) {
    const bool middle = event->buttons() & Qt::MiddleButton;
    if (!onWheel || (model_.lZoom && !middle)) {
        event->ignore();  // the scroll area scrolls the zoomed page by lines
        return;
    }
    onWheel(event->angleDelta().y(), middle);
    event->accept();
}

}  // namespace gui
