#pragma once
#include <QObject>

namespace gui {

// Caps Lock, Num Lock and the typing mode of the entry fields, for the status bar's
// keyboard indicator. Qt tells no lock state, so the locks are read from the window
// system's modifier bits that come with every key event (X11: Lock and Mod2); until the
// first key they show off. Insert is one mode for the whole program: Ins in any entry
// field switches it, and every field starts editing in it.
class KeyboardState : public QObject {
    Q_OBJECT
  public:
    static KeyboardState& instance();

    bool capsLock() const { return caps_; }
    bool numLock() const { return num_; }
    bool insert() const { return insert_; }
    void setInsert(bool on);

    // Reads the lock bits of an X11 key event's modifier state.
    void readNativeModifiers(quint32 state);

  signals:
    void changed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    KeyboardState();
    bool x11_ = false;  // key events carry X11 modifier bits
    bool caps_ = false;
    bool num_ = false;
    bool insert_ = false;
};

}  // namespace gui
