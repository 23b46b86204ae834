#include "gui/TBar.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "gui/Pictures.h"
#include "gui/TBarButton.h"
#include "runtime/Globals.h"

namespace gui {

namespace {

struct DockItem {
    BarSide side;
    const char* text;
    const char* bitmap;
};

constexpr DockItem kDockItems[] = {
    {BarSide::Top, "Barra dei menù in Alto", "FW_XBBTOP"},
    {BarSide::Left, "Barra dei menù a Sinistra", "FW_XBBSIN"},
    {BarSide::Right, "Barra dei menù a Destra", "FW_XBBDES"},
    {BarSide::Bottom, "Barra dei menù in Basso", "FW_XBBDOW"},
};

// The tool window of a floating bar: its right click offers the docking items, and closing
// it puts the bar back on top, so the buttons are never lost with it.
class FloatWindow : public QWidget {
  public:
    FloatWindow(TBar* bar, QWidget* owner) : QWidget(owner, Qt::Tool), bar_(bar) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        // A window of the program's own: its title says whose it is.
        setWindowTitle(rt::PRG_TIT);
        setAutoFillBackground(true);
    }

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (bar_) bar_->floatClick(event->globalPos());
    }
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (bar_) bar_->dock(BarSide::Top);
    }

  private:
    QPointer<TBar> bar_;
};

}  // namespace

TBar::TBar(BarHost* host, QWidget* parent, const BarLook& look)
    : QWidget(parent), host_(host), look_(look) {
    // The bar paints every pixel itself: no background erase, no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

TBar::~TBar() {
    if (host_) host_->release(this);
    delete floatWnd_.data();
}

TBar* TBar::New(QWidget* window, int btnWidth, int btnHeight, bool l3D, BarSide side,
                bool gradient) {
    BarHost* host = BarHost::of(window);
    BarLook look{BarSide::Top, btnWidth, btnHeight, l3D, gradient};
    auto* bar = new TBar(host, host ? static_cast<QWidget*>(host) : window, look);
    const BarSide first = side == BarSide::Float ? BarSide::Top : side;
    bar->look_.side = first;
    bar->thickness_ = barThickness(bar->look_, {}, true);
    if (host) {
        host->take(first, bar);
        host->relayout();
    } else {
        bar->setGeometry(0, 0, window ? window->width() : 0, bar->thickness_);
    }
    bar->show();
    if (side == BarSide::Float) bar->Float();
    return bar;
}

TBar* TBar::NewAt(int top, int left, int width, int height, int btnWidth, int btnHeight,
                  QWidget* window, bool l3D) {
    BarLook look{BarSide::Top, btnWidth, btnHeight, l3D, true};
    auto* bar = new TBar(qobject_cast<BarHost*>(window), window, look);
    bar->setGeometry(left, top, width, height);
    bar->thickness_ = height;
    bar->show();
    return bar;
}

std::vector<BarSlot> TBar::barSlots() const {
    std::vector<BarSlot> out;
    out.reserve(buttons_.size());
    for (auto* b : buttons_) out.push_back({b->groupStart(), b->dropMenu() != nullptr});
    return out;
}

TBarButton* TBar::addButton(const QString& bitmap, const QString& caption, const QString& tooltip,
                            std::function<void()> action, bool groupStart) {
    auto* button = new TBarButton(bitmap, caption, tooltip, std::move(action));
    Add(button);
    if (groupStart) AddGroup(int(buttons_.size()));
    return button;
}

void TBar::Add(TBarButton* button, int position) {
    if (!button) return;
    button->setParent(floatWnd_ ? floatWnd_.data() : static_cast<QWidget*>(this));
    button->setBar(this);
    if (button->groupStart()) ++nGroups_;
    if (position >= 1 && position <= int(buttons_.size()))
        buttons_.insert(buttons_.begin() + (position - 1), button);
    else
        buttons_.push_back(button);
    BtnAdjust();
    button->show();
}

void TBar::AddGroup(int n) {
    if (look_.side == BarSide::Float) return;
    if (n < 1 || n > int(buttons_.size())) return;
    TBarButton* b = buttons_[n - 1];
    if (b->groupStart()) return;
    b->setGroupStart(true);
    ++nGroups_;
    BtnAdjust();
}

void TBar::Del(int n) {
    if (n < 1 || n > int(buttons_.size())) return;
    TBarButton* b = buttons_[n - 1];
    if (b->groupStart()) --nGroups_;
    buttons_.erase(buttons_.begin() + (n - 1));
    delete b;
    BtnAdjust();
}

void TBar::DelGroup(int n) {
    if (n < 1 || n > int(buttons_.size())) return;
    TBarButton* b = buttons_[n - 1];
    if (!b->groupStart()) return;
    b->setGroupStart(false);
    --nGroups_;
    BtnAdjust();
}

void TBar::BtnAdjust() {
    const auto rects = layoutButtons(look_, barSlots());
    for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setGeometry(rects[i]);
    update();
}

int TBar::GetBtnLeft(bool groupStart) const {
    auto s = barSlots();
    s.push_back({groupStart, false});
    return layoutButtons(look_, s).back().left();
}

int TBar::GetBtnTop(bool groupStart) const {
    auto s = barSlots();
    s.push_back({groupStart, false});
    return layoutButtons(look_, s).back().top();
}

void TBar::GoTop() {
    dock(BarSide::Top);
}
void TBar::GoLeft() {
    dock(BarSide::Left);
}
void TBar::GoRight() {
    dock(BarSide::Right);
}
void TBar::GoDown() {
    dock(BarSide::Bottom);
}

void TBar::dock(BarSide side) {
    if (side == BarSide::Float) {
        Float();
        return;
    }
    closeFloatWindow();
    moveTo(side);
}

void TBar::moveTo(BarSide side) {
    if (host_) host_->release(this);
    look_.side = side;
    thickness_ = barThickness(look_, barSlots(), false);
    if (host_) host_->take(side, this);
    show();
    BtnAdjust();
    if (host_) host_->relayout();
}

void TBar::Float() {
    if (look_.side == BarSide::Float) return;
    if (host_) host_->release(this);
    const QPoint at = mapToGlobal(QPoint(30, 30));
    look_.side = BarSide::Float;
    auto* wnd = new FloatWindow(this, window());
    floatWnd_ = wnd;
    for (auto* b : buttons_) {
        b->setParent(wnd);
        b->show();
    }
    BtnAdjust();
    wnd->resize(floatWindowSize(look_, barSlots(), 0));
    wnd->move(at);
    hide();
    if (host_) host_->relayout();
    wnd->show();
}

void TBar::closeFloatWindow() {
    if (!floatWnd_) return;
    QWidget* wnd = floatWnd_;
    wnd->hide();
    for (auto* b : buttons_) {
        b->setParent(this);
        b->show();
    }
    floatWnd_ = nullptr;
    wnd->deleteLater();
}

std::vector<BarMenuItem> TBar::floatMenuItems() const {
    std::vector<BarMenuItem> items;
    for (const auto& d : kDockItems) {
        bool free = !host_ || !host_->bar(d.side) || host_->bar(d.side) == this;
        if (d.side == BarSide::Bottom && host_ && host_->hasStatusBar()) free = false;
        items.push_back({QString::fromUtf8(d.text), QString::fromLatin1(d.bitmap), d.side,
                         host_ != nullptr && free, false});
    }
    return items;
}

std::vector<BarMenuItem> TBar::dockMenuItems() const {
    std::vector<BarMenuItem> items;
    for (auto& item : floatMenuItems())
        if (item.target != look_.side) items.push_back(item);
    items.push_back({QStringLiteral("Barra dei menù non ancorata"), QStringLiteral("FW_XBBFLT"),
                     BarSide::Float, true, true});
    return items;
}

void TBar::setRightClickAction(std::function<void(const QPoint&)> action) {
    rightClick_ = std::move(action);
}

void TBar::setRightClickEnabled(bool enabled) {
    rightClickEnabled_ = enabled;
}

void TBar::setMessageHandler(std::function<void(const QString&)> handler) {
    onMessage_ = std::move(handler);
}

void TBar::showMessage(const QString& message) {
    if (onMessage_) onMessage_(message);
}

void TBar::setPaintHook(std::function<void(QPainter&)> hook) {
    paintHook_ = std::move(hook);
}

void TBar::setGradientLook(bool on) {
    look_.l2007 = on;
    BtnAdjust();
}

QColor TBar::paneColor() const {
    return look_.l3D ? palette().color(QPalette::Button) : QColor(128, 128, 128);
}

void TBar::showMenu(const std::vector<BarMenuItem>& items, const QPoint& globalPos) {
    QMenu menu(this);
    for (const auto& item : items) {
        if (item.separatorBefore) menu.addSeparator();
        QAction* a = menu.addAction(icon(item.bitmap), item.text);
        a->setEnabled(item.enabled);
        a->setData(static_cast<int>(item.target));
    }
    QAction* chosen = menu.exec(globalPos);
    if (!chosen) return;
    const auto target = static_cast<BarSide>(chosen->data().toInt());
    // The menu may outlive nothing else: the choice rebuilds this bar's place.
    QMetaObject::invokeMethod(
        this, [this, target] { dock(target); }, Qt::QueuedConnection);
}

void TBar::floatClick(const QPoint& globalPos) {
    showMenu(floatMenuItems(), globalPos);
}

void TBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    if (!rightClickEnabled_) return;
    if (rightClick_) {
        rightClick_(event->position().toPoint());
        return;
    }
    showMenu(dockMenuItems(), event->globalPosition().toPoint());
}

void TBar::paintSeparators(QPainter& p) {
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    const bool horizontal = isHorizontal(look_.side) || look_.side == BarSide::Float;
    for (auto* b : buttons_) {
        if (!b->groupStart() || b->parentWidget() != this) continue;
        const QRect r = b->geometry();
        if (horizontal) {
            p.setPen(shadow);
            p.drawLine(r.left() - 5, 2, r.left() - 5, height() - 3);
            p.setPen(light);
            p.drawLine(r.left() - 4, 2, r.left() - 4, height() - 3);
        } else {
            p.setPen(shadow);
            p.drawLine(2, r.top() - 5, width() - 3, r.top() - 5);
            p.setPen(light);
            p.drawLine(2, r.top() - 4, width() - 3, r.top() - 4);
        }
    }
}

void TBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (look_.l2007) {
        GRADIENTFILL(p, 0, 0, height() - 1, width() - 1, barBands(false));
        paintSeparators(p);
    } else if (look_.l3D) {
        p.fillRect(rect(), paneColor());
        qDrawShadePanel(&p, rect(), palette(), false, 1);
        paintSeparators(p);
    } else {
        p.fillRect(rect(), paneColor());
    }
    if (paintHook_) paintHook_(p);
}

}  // namespace gui
