#pragma once
#include <QColor>
#include <QPixmap>
#include <QString>

namespace gui {

// The pictures of our own, drawn in code at any size.
enum class OwnPicture {
    Tile,     // a coloured tile with a few letters: any subject without a theme icon
    Neutral,  // an unknown name
    DockTop,  // a window with its bar on top (and the other sides, and floating)
    DockLeft,
    DockRight,
    DockBottom,
    DockFloat,
    TileHorizontal,  // child windows one above the other
    TileVertical,    // child windows side by side
    Cascade,
    Minimise,
    ArrangeIcons,
    TwoPages,
    ProgramIcon,
    Logo,
};

QPixmap drawOwnPicture(OwnPicture kind, const QSize& size, const QString& letters = {},
                       const QColor& colour = QColor(70, 110, 160));

}  // namespace gui
