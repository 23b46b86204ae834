#include "excise/movements/ExciseModule.h"
#include "gui/ErrorDialog.h"
#include "gui/ErrorDialogApp.h"
#include "gui/ListWindow.h"
#include "gui/MainFrame.h"
#include "gui/PrinterInstall.h"
#include "gui/QtUi.h"
#include "lists/Dialogs.h"
#include "lists/PickList.h"
#include "runtime/WorkArea.h"
#include "shell/ErrorSys.h"
#include "shell/Operators.h"
#include "shell/Start.h"

namespace {

// Every module registers the functions the menu, the bar and the start chain call by name,
// before the frame asks for them.
void registerModules() {
    lists::registerDialogs();
    lists::installSaveProtocol();
    shell::registerShellActions();
    shell::registerOperators();
    excise::registerExcise();
}

}  // namespace

int main(int argc, char** argv) {
    gui::GuardedApplication app(argc, argv);
    shell::ERRORSYS();
    shell::setReleaseHook([] { rt::closeAllAreas(); });
    gui::installErrorDialog();
    gui::installQtDialogs();
    gui::installPrinting();
    gui::installListViews();
    registerModules();
    int code = 0;
    try {
        code = gui::MAIN();
    } catch (...) {
        // Outside the event loop (the start sequence, the last clean-up): reported, and the
        // run ends.
        shell::reportEscaped(std::current_exception());
        code = 1;
    }
    rt::closeAllAreas();
    return code;
}
