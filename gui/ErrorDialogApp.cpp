#include "gui/ErrorDialogApp.h"

#include "shell/ErrorSys.h"

namespace gui {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        shell::reportEscaped(std::current_exception());
        return false;
    }
}

}  // namespace gui
