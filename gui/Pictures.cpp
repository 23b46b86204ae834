#include "gui/Pictures.h"

#include <QPainter>

namespace gui {

QPixmap picture(const QString& resourceName, const QSize& size) {
    // Placeholder until the picture map lands: a plain tile with the resource's initial.
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::darkGray);
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    p.drawText(pm.rect(), Qt::AlignCenter, resourceName.left(1));
    return pm;
}

QIcon icon(const QString& resourceName) { return QIcon(picture(resourceName, QSize(32, 32))); }

}  // namespace gui
