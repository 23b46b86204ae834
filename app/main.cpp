#include <QLibraryInfo>
#include <QTranslator>

#include "accounts/AccountsModule.h"
#include "config/ConfigDialog.h"
#include "config/Helpers.h"
#include "excise/movements/ExciseModule.h"
#include "gui/ErrorDialog.h"
#include "gui/ErrorDialogApp.h"
#include "gui/ListWindow.h"
#include "gui/MainFrame.h"
#include "gui/PrinterInstall.h"
#include "gui/QtUi.h"
#include "lists/Dialogs.h"
#include "lists/PickList.h"
#include "parties/PartiesModule.h"
#include "print/PageHeap.h"
#include "print/PrinterSystem.h"
#include "runtime/WorkArea.h"
#include "sales/SalesModule.h"
#include "shell/ErrorSys.h"
#include "shell/Operators.h"
#include "shell/Start.h"
#include "tables/TablesModule.h"
#include "warehouse/WarehouseModule.h"

namespace {

// Every module registers the functions the menu, the bar and the start chain call by name,
// before the frame asks for them.
void registerModules() {
    lists::registerDialogs();
    lists::installSaveProtocol();
    shell::registerShellActions();
    shell::registerOperators();
    config::registerConfig();
    excise::registerExcise();
    parties::registerParties();
    tables::registerTables();
    warehouse::registerWarehouse();
    sales::registerSales();
    accounts::registerAccounts();
}

// The configuration lists and routes the printers the printer layer knows.
void sharePrinters() {
    config::setPrinterSource({[] {
                                  QStringList names;
                                  for (const print::PrinterInfo& p :
                                       print::printerSystem().printers())
                                      names << p.name;
                                  return names;
                              },
                              [] { return print::printerSystem().defaultPrinter(); }});
}

// Qt's own texts (the entry fields' context menu, the child windows' system menu, the
// standard buttons and the printer dialogs) in Italian, as the rest of the program. Without
// the translation files they stay in English and nothing else changes.
void installQtTranslation(QCoreApplication& app) {
    static QTranslator translator;
    if (translator.load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&translator);
}

}  // namespace

int main(int argc, char** argv) {
    print::keepPageMemory();
    gui::GuardedApplication app(argc, argv);
    installQtTranslation(app);
    shell::ERRORSYS();
    shell::setReleaseHook([] { rt::closeAllAreas(); });
    gui::installErrorDialog();
    gui::installQtDialogs();
    gui::installPrinting();
    sharePrinters();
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
