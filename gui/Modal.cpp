#include "gui/Modal.h"

#include <QApplication>

#include "gui/MainFrame.h"

namespace gui {

namespace {

QWidget* visibleFrame() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<MainFrame*>(w) && w->isVisible()) return w;
    return nullptr;
}

// A window the keys can go back to: shown, and a frame or a dialog (not a progress box, a
// tooltip or a menu).
bool takesKeys(const QWidget* w) {
    if (!w || !w->isVisible()) return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

QWidget* focusOf(QWidget* window) {
    QWidget* f = QApplication::focusWidget();
    return f && f->window() == window ? f : window->focusWidget();
}

}  // namespace

QWidget* modalOwner() {
    if (QWidget* m = QApplication::activeModalWidget(); takesKeys(m)) return m;
    if (QWidget* a = QApplication::activeWindow(); takesKeys(a)) return a;
    return visibleFrame();
}

void giveKeysBack(QWidget* window, QWidget* focus) {
    if (window) window = window->window();
    if (!takesKeys(window)) {
        focus = nullptr;
        window = QApplication::activeModalWidget();
        if (!takesKeys(window)) window = visibleFrame();
    }
    if (!window) return;
    if (!focus || focus->window() != window || !focus->isVisible() || !focus->isEnabled())
        focus = window->focusWidget();
    window->activateWindow();
    // Set also while the window system has not yet made the window active: it is the widget
    // the window gives the focus to once it is.
    if (focus) focus->setFocus(Qt::ActiveWindowFocusReason);
}

void giveKeysBackWhenClosed(QWidget* window) {
    QPointer<QWidget> owner = modalOwner();
    QPointer<QWidget> focus = owner ? focusOf(owner) : nullptr;
    QObject::connect(window, &QObject::destroyed, qApp,
                     [owner, focus] { giveKeysBack(owner, focus); });
}

Modal::Modal() : owner_(modalOwner()) {
    if (owner_) focus_ = focusOf(owner_);
}

Modal::~Modal() {
    giveKeysBack(owner_, focus_);
}

}  // namespace gui
