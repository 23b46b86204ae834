#include "gui/DesktopOpen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUrl>

#include "gui/PreviewDesktop.h"
#include "runtime/Ui.h"

namespace gui {

namespace {

std::function<bool(const QString&)>& opener() {
    static std::function<bool(const QString&)> f;
    return f;
}

bool desktopOpen(const QString& full) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(full));
    const QString type = QMimeDatabase().mimeTypeForFile(full).name();
    const QString application = desktopApplicationFor(type);
    return !application.isEmpty() && launchDesktopFile(application, full);
}

}  // namespace

void setDesktopOpener(std::function<bool(const QString&)> f) {
    opener() = std::move(f);
}

bool openWithDesktop(const QString& path) {
    const QString full = QFileInfo(path).absoluteFilePath();
    return opener() ? opener()(full) : desktopOpen(full);
}

bool openAndTell(const QString& path, const QString& savedText) {
    const QString full = QFileInfo(path).absoluteFilePath();
    if (openWithDesktop(full)) {
        rt::ui().info(savedText + QLatin1Char('\r') + full);
        return true;
    }
    rt::ui().alert(QStringLiteral("Nessun programma disponibile per aprire il file.\r") +
                   savedText + QLatin1Char('\r') + full);
    return false;
}

}  // namespace gui
