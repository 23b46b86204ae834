#include "gui/KeyboardState.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

namespace gui {

namespace {
// X11 modifier bits: Lock is Caps Lock; Num Lock is bound to Mod2 on every usual keymap.
constexpr quint32 kX11Lock = 1u << 1;
constexpr quint32 kX11Mod2 = 1u << 4;
}  // namespace

KeyboardState& KeyboardState::instance() {
    static KeyboardState* state = new KeyboardState;  // lives as long as the application
    return *state;
}

KeyboardState::KeyboardState() : x11_(QGuiApplication::platformName() == QLatin1String("xcb")) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        setParent(app);
        app->installEventFilter(this);
    }
}

void KeyboardState::setInsert(bool on) {
    if (insert_ == on) return;
    insert_ = on;
    emit changed();
}

void KeyboardState::readNativeModifiers(quint32 state) {
    const bool caps = state & kX11Lock;
    const bool num = state & kX11Mod2;
    if (caps == caps_ && num == num_) return;
    caps_ = caps;
    num_ = num;
    emit changed();
}

bool KeyboardState::eventFilter(QObject* watched, QEvent* event) {
    if (x11_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        quint32 state = key->nativeModifiers();
        // The bits are the state before this key. Every press of a lock key switches its
        // lock; its release tells nothing sure, so the next key confirms it.
        if (key->key() == Qt::Key_CapsLock || key->key() == Qt::Key_NumLock) {
            if (event->type() == QEvent::KeyRelease) return QObject::eventFilter(watched, event);
            state ^= key->key() == Qt::Key_CapsLock ? kX11Lock : kX11Mod2;
        }
        readNativeModifiers(state);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace gui
