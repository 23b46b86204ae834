#include <QApplication>

#include "gui/MainFrame.h"
#include "gui/QtUi.h"
#include "lists/Dialogs.h"

namespace {

// Every module registers the functions the menu, the bar and the start chain call by name,
// before the frame asks for them.
void registerModules() {
    lists::registerDialogs();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    gui::installQtDialogs();
    registerModules();
    return gui::MAIN();
}
