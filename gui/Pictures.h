#pragma once
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace gui {

// The bitmap resources the program names ("FOR_BAR", "XBINS_MEN", "CLI_GET"...) resolve
// through one map to pictures: the desktop icon theme where a fitting icon exists,
// otherwise a simple picture of our own.
QPixmap picture(const QString& resourceName, const QSize& size);
QIcon icon(const QString& resourceName);

}  // namespace gui
