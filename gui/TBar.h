#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "gui/Gradient.h"
#include "gui/TBarLayout.h"

class QMenu;
class QStatusBar;

namespace gui {

class TBar;
class TBarButton;

// The client area of a window that can carry button bars on its four sides: the bars take
// their side and the client widget (an MDI area, a grid, a page view) gets what is left.
class BarHost : public QWidget {
    Q_OBJECT
  public:
    explicit BarHost(QWidget* parent = nullptr);
    ~BarHost() override;

    // The host of a window: the window itself when it is a host; for a main window its central
    // widget, which is wrapped into a new host the first time (the old central widget becomes
    // the client). Any other widget gets nullptr.
    static BarHost* of(QWidget* window);

    void setClient(QWidget* client);
    QWidget* client() const { return client_; }
    TBar* bar(BarSide side) const;
    // The window has a status bar (the bottom side then stays free for it).
    bool hasStatusBar() const;

    // Lays the docked bars and the client out again.
    void relayout();

  private:
    friend class TBar;
    void take(BarSide side, TBar* bar);
    void release(TBar* bar);
    void resizeEvent(QResizeEvent* event) override;

    QPointer<QWidget> client_;
    QPointer<TBar> sides_[4];
};

// One entry of the right-click docking menu.
struct BarMenuItem {
    QString text;
    QString bitmap;
    BarSide target = BarSide::Top;
    bool enabled = true;
    bool separatorBefore = false;
};

// The button bar of a window: bitmap buttons in a row or a column, split into groups by an
// etched line, painted with a two-band gradient, movable by the user to another side of its
// window or into a floating tool window through a right-click menu.
class TBar : public QWidget {
    Q_OBJECT
  public:
    // A bar docked on `side` of window (a BarHost, or a main window whose central widget goes
    // into one).
    static TBar* New(QWidget* window, int btnWidth = 28, int btnHeight = 28, bool l3D = false,
                     BarSide side = BarSide::Top, bool gradient = true);
    // A bar at a given place of window, not docked, always with the gradient look.
    static TBar* NewAt(int top, int left, int width, int height, int btnWidth, int btnHeight,
                       QWidget* window, bool l3D = false);
    ~TBar() override;

    // Appends a button with the picture of `bitmap`, the caption under it, the tooltip (also
    // the status-bar message) and its action; groupStart makes it the first of a group.
    TBarButton* addButton(const QString& bitmap, const QString& caption, const QString& tooltip,
                          std::function<void()> action, bool groupStart = false);
    // Appends button, or inserts it at 1-based position.
    void Add(TBarButton* button, int position = 0);
    // Makes button n (1-based) the first of a group.
    void AddGroup(int n);
    void Del(int n);
    void DelGroup(int n);
    void BtnAdjust();
    // Place of the next button to add, in bar coordinates.
    int GetBtnLeft(bool groupStart) const;
    int GetBtnTop(bool groupStart) const;

    void GoTop();
    void GoLeft();
    void GoRight();
    void GoDown();
    void Float();
    void dock(BarSide side);

    // The right-click menu for the current side; shown at the mouse by a right click unless
    // the owner replaced the action or switched it off.
    std::vector<BarMenuItem> dockMenuItems() const;
    // The four docking items of the floating tool window.
    std::vector<BarMenuItem> floatMenuItems() const;
    // Shows the docking items of the floating tool window at globalPos.
    void floatClick(const QPoint& globalPos);
    void setRightClickAction(std::function<void(const QPoint&)> action);
    void setRightClickEnabled(bool enabled);

    // The message of the control under the mouse, for the owning window's status bar.
    void setMessageHandler(std::function<void(const QString&)> handler);
    void showMessage(const QString& message);
    // Called while the bar paints, after the background and the separators.
    void setPaintHook(std::function<void(QPainter&)> hook);

    void setGradientLook(bool on);
    bool gradientLook() const { return look_.l2007; }
    bool is3D() const { return look_.l3D; }
    BarSide side() const { return look_.side; }
    int nMode() const { return static_cast<int>(look_.side); }
    int btnWidth() const { return look_.btnWidth; }
    int btnHeight() const { return look_.btnHeight; }
    int groups() const { return nGroups_; }
    const std::vector<TBarButton*>& buttons() const { return buttons_; }
    BarHost* host() const { return host_; }
    // The tool window while the bar floats.
    QWidget* floatWindow() const { return floatWnd_; }
    // The pane colour of a bar without the gradient look.
    QColor paneColor() const;

  protected:
    TBar(BarHost* host, QWidget* parent, const BarLook& look);
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    friend class BarHost;
    std::vector<BarSlot> barSlots() const;
    void moveTo(BarSide side);
    void showMenu(const std::vector<BarMenuItem>& items, const QPoint& globalPos);
    void closeFloatWindow();
    void paintSeparators(QPainter& p);

    QPointer<BarHost> host_;
    BarLook look_;
    int nGroups_ = 0;
    int thickness_ = 0;  // height (top, bottom) or width (left, right) while docked
    std::vector<TBarButton*> buttons_;
    QPointer<QWidget> floatWnd_;
    std::function<void(const QPoint&)> rightClick_;
    bool rightClickEnabled_ = true;
    std::function<void(const QString&)> onMessage_;
    std::function<void(QPainter&)> paintHook_;
};

}  // namespace gui
