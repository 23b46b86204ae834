#pragma once
#include <QPointer>
#include <QWidget>

namespace gui {

// Every modal window of the program (message boxes and questions, record dialogs, pick
// lists, the file and printer choices, the modal preview, the about and error boxes) opens
// through a Modal: over the window that has the keys (the modal window on top, else the
// active window, else the main frame), and once it is closed that window is active again
// with the focus back on the field, cell or list row it left. The program activates the
// window itself rather than leaving it to a window manager, so the keys keep reaching it on
// a display without one, where the closed window's focus would fall to the root window.
class Modal {
  public:
    // Remembers the window that has the keys and the widget with the focus.
    Modal();
    // Gives the keys back.
    ~Modal();
    Modal(const Modal&) = delete;
    Modal& operator=(const Modal&) = delete;

    // The window the modal one opens over (its parent); nullptr before the frame is up.
    QWidget* owner() const { return owner_; }

  private:
    QPointer<QWidget> owner_;
    QPointer<QWidget> focus_;
};

// The window a modal one opens over, as Modal chooses it.
QWidget* modalOwner();
// Makes window the active one and focus the widget with the focus (the one window last
// focused when focus is none or elsewhere). A window that is gone or hidden meanwhile (a
// dialog closed while its message was up) leaves the keys to the modal window below, else
// to the main frame.
void giveKeysBack(QWidget* window, QWidget* focus);
// For a window that is not modal (a preview over the frame): when it is gone, the keys go
// back where they were when it opened.
void giveKeysBackWhenClosed(QWidget* window);

}  // namespace gui
