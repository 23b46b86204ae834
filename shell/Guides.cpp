#include "shell/Guides.h"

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

// Folders copied from another system may spell these names in other cases.
QString guideFolder() {
    return config::findFile(rt::PRG_DIR, QStringLiteral("guide")) + QLatin1Char('/');
}

QString guidePath(const QString& file) {
    return config::findFile(guideFolder(), file);
}

void loadGuides() {
    PDF_X.clear();
    for (const KnownGuide& guide : knownGuides) {
        QString file = QString::fromLatin1(guide.file);
        if (!QFileInfo(guidePath(file)).isFile()) continue;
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
