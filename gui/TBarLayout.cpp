#include "gui/TBarLayout.h"

#include <algorithm>

namespace gui {

namespace {

bool anyMenu(const std::vector<BarSlot>& buttons) {
    return std::any_of(buttons.begin(), buttons.end(), [](const BarSlot& s) { return s.hasMenu; });
}

int slotWidth(const BarLook& look, const BarSlot& slot) {
    return look.btnWidth + (slot.hasMenu ? kMenuArrowWidth : 0);
}

// A 3D bar without the gradient look sets its buttons in a 2-pixel inset, each overlapping
// the previous one by 3 pixels so their raised frames share an edge.
bool insetLook(const BarLook& look) {
    return look.l3D && !look.l2007;
}

std::vector<QRect> layoutFloating(const BarLook& look, const std::vector<BarSlot>& buttons) {
    std::vector<QRect> out;
    for (size_t i = 0; i < buttons.size(); ++i) {
        const int row = int(i / 2);
        int left = 0;
        if (i % 2 == 1) left = look.btnWidth + (buttons[i - 1].hasMenu ? kMenuArrowWidth : 0);
        out.emplace_back(left, row * (look.btnHeight + 1), slotWidth(look, buttons[i]),
                         look.btnHeight);
    }
    return out;
}

}  // namespace

bool isHorizontal(BarSide side) {
    return side == BarSide::Top || side == BarSide::Bottom;
}

std::vector<QRect> layoutButtons(const BarLook& look, const std::vector<BarSlot>& buttons) {
    if (look.side == BarSide::Float) return layoutFloating(look, buttons);
    std::vector<QRect> out;
    int groups = 0;
    int menus = 0;
    const bool inset = insetLook(look);
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i].groupStart) ++groups;
        const int n = int(i);
        QPoint at;
        if (isHorizontal(look.side)) {
            if (inset)
                at = {2 + n * (look.btnWidth - 3) + kGroupGap * groups + kMenuArrowWidth * menus,
                      2};
            else
                at = {n * look.btnWidth + kGroupGap * groups + kMenuArrowWidth * menus +
                          (look.l2007 ? 0 : 8),
                      -1};
        } else {
            if (inset)
                at = {2, 2 + n * (look.btnHeight - 3) + kGroupGap * groups};
            else
                at = {-1, n * (look.btnHeight + 1) + kGroupGap * groups + 7};
        }
        out.emplace_back(at, QSize(slotWidth(look, buttons[i]), look.btnHeight));
        if (buttons[i].hasMenu) ++menus;
    }
    return out;
}

int barThickness(const BarLook& look, const std::vector<BarSlot>& buttons, bool atCreation) {
    const bool inset = insetLook(look);
    if (isHorizontal(look.side)) return look.btnHeight + (inset && !atCreation ? 2 : 1);
    if (atCreation) return look.btnWidth + (look.l3D ? 3 : 0);
    return look.btnWidth + (inset ? 5 : 3) + (anyMenu(buttons) ? 12 : 0);
}

QSize floatWindowSize(const BarLook& look, const std::vector<BarSlot>& buttons, int captionHeight) {
    const int menus = int(
        std::count_if(buttons.begin(), buttons.end(), [](const BarSlot& s) { return s.hasMenu; }));
    const int width = 2 * look.btnWidth + 2 + 14 * std::min(menus, 2);
    const int rows = int((buttons.size() + 1) / 2);
    const int height = captionHeight + 1 + (look.btnHeight + 1) * rows + 10;
    return {width, height};
}

}  // namespace gui
