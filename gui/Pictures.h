#pragma once
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace gui {

// The bitmap resources the program names ("FOR_BAR", "XBINS_MEN", "CLI_GET"...) resolve
// through one map to pictures: the desktop icon theme where a fitting icon exists,
// otherwise a simple picture of our own. A module's pictures share its prefix, so "FOR_BAR",
// "FOR_MEN", "FOR_MENU", "FOR_ICO" and "FOR_GET" show the same subject. Unknown names give a
// neutral picture.
QPixmap picture(const QString& resourceName, const QSize& size);
QIcon icon(const QString& resourceName);

// The pointer shapes the program names ("HAND", "FW_LENTE").
QCursor cursor(const QString& resourceName);

// Whether the map knows the name (otherwise the neutral picture stands in).
bool hasPicture(const QString& resourceName);
// The theme icon a name maps to, or an empty text for a picture of our own.
QString themeIconName(const QString& resourceName);
// Every theme icon name the map uses.
QStringList themeIconNames();

// Makes the installed icon theme reachable also without a desktop session.
void setupIconTheme();

}  // namespace gui
