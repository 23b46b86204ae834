#include "gui/TBarButton.h"
#include "gui/Guard.h"

#include <qdrawutil.h>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "gui/Gradient.h"
#include "gui/Pictures.h"
#include "gui/TBar.h"
#include "gui/TBarLayout.h"

namespace gui {

namespace {

// Captions are bold Arial; a long caption steps the size down until it fits the button.
QFont captionFont(const QString& caption, int width) {
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    for (int px = 13; px >= 9; --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).horizontalAdvance(caption) <= width - 4) break;
    }
    return f;
}

}  // namespace

TBarButton::TBarButton(const QString& bitmap, const QString& caption, const QString& tooltip,
                       std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), bitmap_(bitmap), message_(tooltip), action_(std::move(action)) {
    setText(caption);
    setToolTip(tooltip);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    connect(this, &QAbstractButton::clicked, this, gui::guard([this] {
                if (action_) action_();
            }));
}

void TBarButton::setLook(const QString& bitmap, const QString& tooltip, const QString& caption) {
    bitmap_ = bitmap;
    setToolTip(tooltip);
    message_ = tooltip;
    setText(caption);
    update();
}

void TBarButton::setCaptionLeft(bool on) {
    captionLeft_ = on;
    update();
}

QMenu* TBarButton::dropMenu() const {
    return qobject_cast<QMenu*>(menu_.data());
}

void TBarButton::setDropMenu(QMenu* menu) {
    menu_ = menu;
    if (auto* b = bar()) b->BtnAdjust();
}

TBar* TBarButton::bar() const {
    return qobject_cast<TBar*>(bar_.data());
}
void TBarButton::setBar(TBar* bar) {
    bar_ = bar;
}

QSize TBarButton::sizeHint() const {
    const TBar* b = bar();
    QSize s = b ? QSize(b->btnWidth(), b->btnHeight()) : QSize(28, 28);
    if (menu_) s.rwidth() += kMenuArrowWidth;
    return s;
}

void TBarButton::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    if (auto* b = bar()) b->showMessage(message_);
    QAbstractButton::enterEvent(event);
}

void TBarButton::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    if (auto* b = bar()) b->showMessage(QString());
    QAbstractButton::leaveEvent(event);
}

void TBarButton::mousePressEvent(QMouseEvent* event) {
    QMenu* menu = dropMenu();
    if (menu && event->button() == Qt::LeftButton &&
        event->position().x() >= width() - kMenuArrowWidth) {
        menu->popup(mapToGlobal(QPoint(0, height())));
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void TBarButton::paintBackground(QPainter& p, bool highlight) {
    const TBar* b = bar();
    const QRect r = rect().adjusted(0, 0, -1, -1);
    if (b && b->is3D() && !b->gradientLook()) {
        qDrawShadePanel(&p, rect(), palette(), isDown(), 1, &palette().brush(QPalette::Button));
        if (!highlight) return;
    }
    if (!highlight) return;
    GRADIENTFILL(p, r.top() + 1, r.left() + 1, r.bottom() - 1, r.right() - 1, barBands(true));
    p.setPen(QColor(194, 155, 72));
    p.drawRect(r);
}

void TBarButton::paintCaptionBelow(QPainter& p, const QRect& face, QIcon::Mode mode,
                                   const QColor& ink) {
    const QString caption = text();
    const QFont font = captionFont(caption, face.width());
    const int captionH = caption.isEmpty() ? 0 : QFontMetrics(font).height();
    int pic = caption.isEmpty() ? std::min(face.width(), face.height()) - 6
                                : std::min(32, face.height() - captionH - 6);
    pic = std::clamp(pic, 8, 32);
    const int blockH = pic + (captionH ? captionH + 1 : 0);
    const int top = (face.height() - blockH) / 2 + (isDown() ? 1 : 0);
    const QPixmap pm = gui::icon(bitmap_).pixmap(QSize(pic, pic), devicePixelRatioF(), mode);
    p.drawPixmap(QRect(face.left() + (face.width() - pic) / 2, top, pic, pic), pm);
    if (captionH) {
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRect(face.left(), top + pic + 1, face.width(), captionH), Qt::AlignCenter,
                   caption);
    }
}

void TBarButton::paintCaptionLeft(QPainter& p, const QRect& face, QIcon::Mode mode,
                                  const QColor& ink) {
    // Caption and picture side by side as one block in the middle of the button, so the
    // picture stands by its own caption and the gap falls between buttons.
    constexpr int kMargin = 4, kGap = 4;
    const int pic = std::clamp(std::min(32, face.height() - 8), 8, 32);
    const int down = isDown() ? 1 : 0;
    const int room = std::max(0, face.width() - 2 * kMargin - kGap - pic);
    const QFont font = captionFont(text(), room + 4);
    const int captionW = std::min(room, QFontMetrics(font).horizontalAdvance(text()));
    const int block = captionW + (captionW > 0 ? kGap : 0) + pic;
    const int left = face.left() + std::max(kMargin, (face.width() - block) / 2) + down;
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRect(left, down, captionW, face.height()), Qt::AlignLeft | Qt::AlignVCenter,
               text());
    const QPixmap pm = gui::icon(bitmap_).pixmap(QSize(pic, pic), devicePixelRatioF(), mode);
    p.drawPixmap(QRect(left + block - pic, (face.height() - pic) / 2 + down, pic, pic), pm);
}

void TBarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBackground(p, isEnabled() && (hover_ || isDown() || isChecked()));

    const int arrow = dropMenu() ? kMenuArrowWidth : 0;
    const QRect face = rect().adjusted(0, 0, -arrow, 0);
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QColor ink =
        isEnabled() ? QColor(0, 0, 0) : palette().color(QPalette::Disabled, QPalette::ButtonText);
    if (captionLeft_)
        paintCaptionLeft(p, face, mode, ink);
    else
        paintCaptionBelow(p, face, mode, ink);
    if (arrow) {
        const int cx = width() - arrow / 2 - 1;
        const int cy = height() / 2;
        QPainterPath tri;
        tri.moveTo(cx - 3, cy - 2);
        tri.lineTo(cx + 3, cy - 2);
        tri.lineTo(cx, cy + 2);
        tri.closeSubpath();
        p.fillPath(tri, isEnabled() ? QColor(0, 0, 0) : QColor(128, 128, 128));
    }
}

}  // namespace gui
