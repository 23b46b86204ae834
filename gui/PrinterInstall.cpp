#include "gui/PrinterInstall.h"

#include "gui/DesktopOpen.h"
#include "gui/Preview.h"
#include "gui/PreviewDialogs.h"
#include "gui/PrinterSystemQt.h"
#include "print/FileXls.h"
#include "print/PrinterSystem.h"
#include "print/ReportRun.h"

namespace gui {

void installPrinting() {
    static QtPrinterSystem printers;
    static QtPreviewHost previews;
    static QtReportRunHost runs;
    print::setPrinterSystem(&printers);
    print::setPreviewHost(&previews);
    print::setReportRunHost(&runs);
    print::setOpenDocumentHook([](const QString& path) { return openWithDesktop(path); });
}

}  // namespace gui
