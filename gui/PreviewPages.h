#pragma once
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "print/PreviewModel.h"
#include "runtime/Canvas.h"

namespace gui {

// Draws a recorded page file into an image of the given size (white paper, the printable
// area where the page was laid out).
QImage renderPage(const QString& pageFile, const QSize& size);

// The page views of the preview: the page of the first view and, in two-page mode, the
// next one, or the first page zoomed. Pages are read from their files only when shown.
class PreviewPages : public QWidget {
    Q_OBJECT
  public:
    PreviewPages(const QStringList& pageFiles, print::PreviewModel& model,
                 QWidget* parent = nullptr);

    // Fits the widget to the viewport (or to the zoomed page) and repaints.
    void relayout(const QSize& viewport);
    // Where page n (from 1) is drawn, or an empty rectangle.
    QRect pageRect(int slot) const;
    // The page sheet proportions (height / width) of the document.
    double aspect() const { return aspect_; }
    // Page files read so far (the preview reads only what it shows).
    int pagesRead() const { return pagesRead_; }

    std::function<void(int slot)> onClick;
    // Wheel turns: not zoomed, and zoomed with the middle button held (a page at a time).
    std::function<void(int delta, bool middle)> onWheel;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    const QImage& image(int page, const QSize& size);

    QStringList files_;
    print::PreviewModel& model_;
    double aspect_ = 297.0 / 210.0;
    QSize viewport_;
    int pagesRead_ = 0;
    struct Cached {
        int page = 0;
        QSize size;
        QImage image;
    };
    std::vector<Cached> cache_;
};

}  // namespace gui
