#pragma once
#include <QWidget>
#include <memory>

#include "gui/TBar.h"
#include "lists/ListScreen.h"

class QMenu;

namespace gui {

class GridView;

// A menu of list items (popup, drop-down) with their pictures; separators where an item has
// no text.
QMenu* listMenu(const std::vector<lists::MenuItem>& items, QWidget* parent);

// The child window of a list screen: its button bar on top (buttons of the size and caption
// place the list asks for, in the 2007 look) and the grid filling the rest, in the list's
// font, with the list's keys, double click and popup. The window keeps the list screen alive;
// closing it closes the list's table.
class ListWindow : public BarHost {
    Q_OBJECT
  public:
    explicit ListWindow(std::shared_ptr<lists::ListScreen> screen, QWidget* parent = nullptr);
    ~ListWindow() override;

    lists::ListScreen& screen() { return *screen_; }
    GridView* gridView() const { return grid_; }
    TBar* bar() const { return bar_; }
    // As wide as the frame's client area (the columns are percentages of it), most of its
    // height.
    QSize sizeHint() const override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void closeFrameWindow();
    // The list's title, which may change while the window is open (a count after a save, a
    // card's balance), on the window.
    void updateTitle();
    std::shared_ptr<lists::ListScreen> screen_;
    GridView* grid_ = nullptr;
    TBar* bar_ = nullptr;
};

// Lets the frame render list screens as child windows and installs the modal pick-list
// host; the program calls it once at start.
void installListViews();

}  // namespace gui
