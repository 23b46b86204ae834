#pragma once
#include <QRect>
#include <QSize>
#include <vector>

namespace gui {

// Where a bar sits on its window: the values are the bar's mode numbers.
enum class BarSide { Top = 1, Left = 2, Right = 3, Bottom = 4, Float = 5 };

// What the layout of a bar depends on.
struct BarLook {
    BarSide side = BarSide::Top;
    int btnWidth = 28;
    int btnHeight = 28;
    bool l3D = false;
    bool l2007 = true;  // the gradient look
};

// One button as the layout sees it.
struct BarSlot {
    bool groupStart = false;
    bool hasMenu = false;  // a drop-down menu widens the button by its arrow
};

// Extra width of a button with a drop-down menu (its arrow).
inline constexpr int kMenuArrowWidth = 13;
// Gap that opens before the first button of a group.
inline constexpr int kGroupGap = 8;

bool isHorizontal(BarSide side);

// The rectangles of the buttons, in bar coordinates, for the given side. A floating bar lays
// them out in two columns (its tool window's client coordinates).
std::vector<QRect> layoutButtons(const BarLook& look, const std::vector<BarSlot>& buttons);

// Thickness of a docked bar: its height on top or bottom, its width on the left or right.
// `atCreation` follows the sizes a bar is created with, otherwise those of a later move.
int barThickness(const BarLook& look, const std::vector<BarSlot>& buttons, bool atCreation);

// Outer size of the floating tool window holding the buttons: two columns, a caption of
// captionHeight pixels on top.
QSize floatWindowSize(const BarLook& look, const std::vector<BarSlot>& buttons, int captionHeight);

}  // namespace gui
