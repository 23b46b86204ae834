#include <QApplication>

#include "gui/MainFrame.h"
#include "gui/PrinterInstall.h"
#include "gui/QtUi.h"
#include "lists/Dialogs.h"
#include "lists/PickList.h"
#include "shell/Operators.h"

namespace {

// Every module registers the functions the menu, the bar and the start chain call by name,
// before the frame asks for them.
void registerModules() {
    lists::registerDialogs();
    lists::installSaveProtocol();
    shell::registerOperators();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    gui::installQtDialogs();
    gui::installPrinting();
    registerModules();
    return gui::MAIN();
}
