#include "gui/PicturesDraw.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace gui {

namespace {

const QColor kFrame(60, 70, 90);
const QColor kWindow(250, 250, 252);
const QColor kBar(90, 140, 210);

void drawTile(QPainter& p, const QRectF& r, const QColor& colour, const QString& letters) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, colour.lighter(135));
    g.setColorAt(1, colour.darker(115));
    p.setPen(QPen(colour.darker(150), std::max(1.0, r.width() / 32)));
    p.setBrush(g);
    const double radius = r.width() / 6;
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    if (letters.isEmpty()) return;
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPixelSize(std::max(6, int(r.height() * (letters.size() > 2 ? 0.34 : 0.46))));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, letters);
}

// A small window: caption strip and a light client area.
QRectF drawWindow(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kFrame, std::max(1.0, r.width() / 24)));
    p.setBrush(kWindow);
    p.drawRect(r);
    const double cap = std::max(2.0, r.height() / 6);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), cap), kFrame);
    return QRectF(r.left(), r.top() + cap, r.width(), r.height() - cap);
}

void drawDock(QPainter& p, const QRectF& r, OwnPicture kind) {
    const QRectF client = drawWindow(p, r);
    const double t = std::max(2.0, client.height() / 4);
    QRectF bar;
    switch (kind) {
        case OwnPicture::DockTop:
            bar = {client.left(), client.top(), client.width(), t};
            break;
        case OwnPicture::DockBottom:
            bar = {client.left(), client.bottom() - t, client.width(), t};
            break;
        case OwnPicture::DockLeft:
            bar = {client.left(), client.top(), t, client.height()};
            break;
        case OwnPicture::DockRight:
            bar = {client.right() - t, client.top(), t, client.height()};
            break;
        default:
            bar = {client.left() + client.width() / 4, client.top() + client.height() / 4,
                   client.width() / 2, client.height() / 2};
            p.setPen(QPen(kFrame, 1));
            p.setBrush(kBar);
            p.drawRect(bar);
            return;
    }
    p.fillRect(bar, kBar);
}

void drawChildren(QPainter& p, const QRectF& r, OwnPicture kind) {
    const QRectF c = drawWindow(p, r).adjusted(2, 2, -2, -2);
    auto child = [&p](const QRectF& w) {
        p.setPen(QPen(kFrame, 1));
        p.setBrush(QColor(200, 215, 240));
        p.drawRect(w);
        p.fillRect(QRectF(w.left(), w.top(), w.width(), std::max(1.5, w.height() / 5)), kBar);
    };
    switch (kind) {
        case OwnPicture::TileHorizontal:
            child({c.left(), c.top(), c.width(), c.height() / 2 - 1});
            child({c.left(), c.top() + c.height() / 2 + 1, c.width(), c.height() / 2 - 1});
            break;
        case OwnPicture::TileVertical:
            child({c.left(), c.top(), c.width() / 2 - 1, c.height()});
            child({c.left() + c.width() / 2 + 1, c.top(), c.width() / 2 - 1, c.height()});
            break;
        case OwnPicture::Cascade:
            for (int i = 0; i < 3; ++i)
                child({c.left() + i * c.width() / 6, c.top() + i * c.height() / 6,
                       c.width() * 2 / 3, c.height() * 2 / 3});
            break;
        case OwnPicture::Minimise:
            child({c.left(), c.bottom() - c.height() / 4, c.width() / 2 - 1, c.height() / 4});
            break;
        default:
            for (int i = 0; i < 3; ++i)
                child({c.left() + i * c.width() / 3, c.bottom() - c.height() / 4, c.width() / 3 - 1,
                       c.height() / 4});
            break;
    }
}

void drawTwoPages(QPainter& p, const QRectF& r) {
    const double w = r.width() * 0.42;
    for (int i = 0; i < 2; ++i) {
        const QRectF page(r.left() + r.width() * 0.05 + i * (w + r.width() * 0.06),
                          r.top() + r.height() * 0.1, w, r.height() * 0.8);
        p.setPen(QPen(kFrame, 1));
        p.setBrush(Qt::white);
        p.drawRect(page);
        for (int line = 1; line <= 4; ++line) {
            const double y = page.top() + page.height() * line / 5.5;
            p.drawLine(QPointF(page.left() + 2, y), QPointF(page.right() - 2, y));
        }
    }
}

QPainterPath dropPath(const QRectF& r) {
    QPainterPath path;
    const QPointF tip(r.center().x(), r.top());
    path.moveTo(tip);
    path.cubicTo(QPointF(r.right(), r.top() + r.height() * 0.45), QPointF(r.right(), r.bottom()),
                 QPointF(r.center().x(), r.bottom()));
    path.cubicTo(QPointF(r.left(), r.bottom()), QPointF(r.left(), r.top() + r.height() * 0.45),
                 tip);
    return path;
}

void drawProgramIcon(QPainter& p, const QRectF& r) {
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(40, 90, 170));
    g.setColorAt(1, QColor(20, 50, 110));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    QLinearGradient d(r.topLeft(), r.bottomLeft());
    d.setColorAt(0, QColor(255, 225, 120));
    d.setColorAt(1, QColor(230, 150, 30));
    p.setBrush(d);
    const double m = r.width() * 0.25;
    p.drawPath(dropPath(r.adjusted(m, m * 0.7, -m, -m * 0.8)));
}

void drawLogo(QPainter& p, const QRectF& r) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(231, 242, 255));
    g.setColorAt(1, QColor(201, 217, 237));
    p.fillRect(r, g);
    const double side = std::min(r.width(), r.height()) * 0.55;
    drawProgramIcon(
        p, QRectF(r.left() + (r.width() - side) / 2, r.top() + r.height() * 0.08, side, side));
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPixelSize(std::max(8, int(r.height() * 0.11)));
    p.setFont(f);
    p.setPen(QColor(20, 50, 110));
    p.drawText(QRectF(r.left(), r.top() + r.height() * 0.68, r.width(), r.height() * 0.14),
               Qt::AlignCenter, QStringLiteral("Magazzino Accise"));
    f.setBold(false);
    f.setPixelSize(std::max(7, int(r.height() * 0.075)));
    p.setFont(f);
    p.drawText(QRectF(r.left(), r.top() + r.height() * 0.83, r.width(), r.height() * 0.12),
               Qt::AlignCenter, QStringLiteral("Prodotti Energetici"));
}

}  // namespace

QPixmap drawOwnPicture(OwnPicture kind, const QSize& size, const QString& letters,
                       const QColor& colour) {
    QPixmap pm(size.isValid() && !size.isEmpty() ? size : QSize(32, 32));
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(pm.rect()).adjusted(1, 1, -1, -1);
    switch (kind) {
        case OwnPicture::Tile:
            drawTile(p, r, colour, letters);
            break;
        case OwnPicture::Neutral:
            drawTile(p, r, QColor(170, 170, 170), QString());
            break;
        case OwnPicture::DockTop:
        case OwnPicture::DockLeft:
        case OwnPicture::DockRight:
        case OwnPicture::DockBottom:
        case OwnPicture::DockFloat:
            drawDock(p, r, kind);
            break;
        case OwnPicture::TileHorizontal:
        case OwnPicture::TileVertical:
        case OwnPicture::Cascade:
        case OwnPicture::Minimise:
        case OwnPicture::ArrangeIcons:
            drawChildren(p, r, kind);
            break;
        case OwnPicture::TwoPages:
            drawTwoPages(p, r);
            break;
        case OwnPicture::ProgramIcon:
            drawProgramIcon(p, r);
            break;
        case OwnPicture::Logo:
            drawLogo(p, QRectF(pm.rect()));
            break;
    }
    return pm;
}

}  // namespace gui
