#include "shell/Guides.h"

#include <QDir>
#include <QFileInfo>

#include "config/Settings.h"
#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/Ui.h"

namespace shell {

namespace {

struct KnownGuide {
    const char* file;
    const char* label;
    bool separatorBefore;
};

constexpr KnownGuide knownGuides[] = {
    {"OLIMDA.pdf", "OLIMDA - Depositari Autorizzati", false},
    {"OLIMDC.pdf", "OLIMDC - Depositi Commerciali", false},
    {"OLIMOP.pdf", "OLIMOP - Operatori Professionali", false},
    {"OLLUDA.pdf", "OLLUDA - Oli Lubrificanti e Bitumi di Petrolio", false},
    {"GuidaRapidaDogane.pdf", "Guida Rapida Servizio Telematico Doganale", true},
    {"InvioTelematico.pdf", "Procedura di Trasmissione Telematica", true},
};

}  // namespace

// Folders copied from another system may spell these names in other cases: the folder is
// looked for among the folders, its files among the files.
QString guideFolder() {
    const QString name = QStringLiteral("guide");
    const QDir dir(rt::PRG_DIR.isEmpty() ? QDir::currentPath() : rt::PRG_DIR);
    QString folder = name;
    if (!QFileInfo(dir.filePath(name)).isDir()) {
        const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString& entry : entries)
            if (entry.compare(name, Qt::CaseInsensitive) == 0) folder = entry;
    }
    return dir.filePath(folder) + QLatin1Char('/');
}

QString guidePath(const QString& file) {
    return config::findFile(guideFolder(), file);
}

void loadGuides() {
    PDF_X.clear();
    const QString folder = guideFolder();
    for (const KnownGuide& guide : knownGuides) {
        QString file = QString::fromLatin1(guide.file);
        if (!QFileInfo(config::findFile(folder, file)).isFile()) continue;
        if (guide.separatorBefore) PDF_X.emplace_back(QString(), QString());
        PDF_X.emplace_back(QString::fromUtf8(guide.label), file);
    }
}

void MOSTRA_PDF(int n) {
    if (n < 1 || n > static_cast<int>(PDF_X.size())) return;
    const QString& file = PDF_X[n - 1].second;
    if (file.isEmpty()) return;
    QString path = guidePath(file);
    if (!QFileInfo(path).isFile()) {
        rt::ui().alert(QStringLiteral("La guida ") + path +
                       QStringLiteral(" non è stata trovata !"));
        return;
    }
    if (!rt::frame().openDocument(path))
        rt::ui().alert(QStringLiteral("Nessun programma disponibile per aprire la guida ") + path +
                       QStringLiteral(" !"));
}

QString helpFile() {
    QString path = config::findFile(rt::PRG_DIR, QStringLiteral("GUIDA.CHM"));
    return QFileInfo(path).isFile() ? path : QString();
}

void showHelp() {
    QString path = helpFile();
    if (path.isEmpty()) return;
    if (!rt::frame().openDocument(path))
        rt::ui().alert(QStringLiteral("Nessun programma disponibile per aprire la guida ") + path +
                       QStringLiteral(" !"));
}

}  // namespace shell
