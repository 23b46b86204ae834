#include "gui/PreviewDesktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace gui {

namespace {

std::function<OfficeApps()> gOfficeLookup;
MailSender gMailSender;

// Splits an Exec line into its arguments: blanks separate, double quotes group, a
// backslash inside quotes escapes the next character.
QStringList splitExec(const QString& line) {
    QStringList out;
    QString current;
    bool quoted = false, any = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted && c == QLatin1Char('\\') && i + 1 < line.size()) {
            current += line[++i];
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (c.isSpace() && !quoted) {
            if (any || !current.isEmpty()) out << current;
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (any || !current.isEmpty()) out << current;
    return out;
}

bool runXdgEmail(const QString& subject, const QString& body, const QString& attachment) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty()) return false;
    return QProcess::startDetached(
        program, {QStringLiteral("--subject"), subject, QStringLiteral("--body"), body,
                  QStringLiteral("--attach"), attachment});
}

// The Exec line of the [Desktop Entry] group of a desktop file.
QString execLineOf(const QString& desktopFile) {
    QFile f(desktopFile);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    bool inEntry = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(QLatin1String("Exec=")))
            return line.mid(5);
    }
    return {};
}

}  // namespace

void setOfficeAppsLookup(std::function<OfficeApps()> lookup) {
    gOfficeLookup = std::move(lookup);
}

OfficeApps officeApps() {
    if (gOfficeLookup) return gOfficeLookup();
    OfficeApps apps;
    for (const char* mime :
         {"application/vnd.ms-excel", "application/vnd.oasis.opendocument.spreadsheet"})
        if (apps.spreadsheet.isEmpty())
            apps.spreadsheet = desktopApplicationFor(QString::fromLatin1(mime));
    // The word processor opens the OpenDocument text of the page pictures.
    for (const char* mime : {"application/vnd.oasis.opendocument.text", "application/msword"})
        if (apps.wordProcessor.isEmpty())
            apps.wordProcessor = desktopApplicationFor(QString::fromLatin1(mime));
    return apps;
}

QString desktopApplicationFor(const QString& mimeType) {
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) return {};
    QProcess p;
    p.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!p.waitForFinished(5000) || p.exitCode() != 0) return {};
    const QString id = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (id.isEmpty() || id.contains(QLatin1Char('/'))) return {};
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
}

QStringList execArguments(const QString& execLine, const QString& file) {
    QStringList args;
    bool placed = false;
    for (const QString& token : splitExec(execLine)) {
        if (token == QLatin1String("%f") || token == QLatin1String("%F") ||
            token == QLatin1String("%u") || token == QLatin1String("%U")) {
            args << file;
            placed = true;
        } else if (token.size() == 2 && token.startsWith(QLatin1Char('%'))) {
            if (token == QLatin1String("%%")) args << QStringLiteral("%");
        } else {
            QString t = token;
            t.replace(QLatin1String("%%"), QLatin1String("%"));
            args << t;
        }
    }
    if (!args.isEmpty() && !placed) args << file;
    return args;
}

bool launchDesktopFile(const QString& desktopFile, const QString& file) {
    const QStringList args = execArguments(execLineOf(desktopFile), file);
    if (args.isEmpty()) return false;
    const QString program = QStandardPaths::findExecutable(args.first());
    if (program.isEmpty() && !QFileInfo(args.first()).isExecutable()) return false;
    return QProcess::startDetached(program.isEmpty() ? args.first() : program, args.mid(1));
}

bool sendMail(const QString& subject, const QString& body, const QString& attachment) {
    return gMailSender ? gMailSender(subject, body, attachment)
                       : runXdgEmail(subject, body, attachment);
}

void setMailSender(MailSender sender) {
    gMailSender = std::move(sender);
}

}  // namespace gui
