#include "excise/telematic/TrackFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "runtime/Globals.h"

namespace excise {

QString findFolder(const QString& parent, const QString& name) {
    const QDir dir(parent);
    if (!QFileInfo(dir.filePath(name)).isDir()) {
        const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString& entry : entries)
            if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    }
    return dir.filePath(name);
}

QString trackFolder(const QString& name) {
    return findFolder(rt::PRG_DIR.isEmpty() ? QDir::currentPath() : rt::PRG_DIR, name) +
           QLatin1Char('/');
}

QString makeTrackFolder(const QString& name) {
    const QString folder = trackFolder(name);
    return QDir().mkpath(folder) ? folder : QString();
}

QString singleLine(QString text) {
    std::replace_if(
        text.begin(), text.end(),
        [](QChar c) {
            return c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
        },
        QLatin1Char(' '));
    return text;
}

QString writeTrackFile(const QString& path, const std::string& bytes) {
    // QSaveFile writes a temporary file in the same folder and renames it over path on commit;
    // a failed write or an uncommitted file leaves path untouched. Unbuffered, so a short write
    // (a full disk) shows in the count write() returns: a buffered flush at commit would not
    // report it, and a cut file would be renamed over the earlier one.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    const auto reason = [&](const QString& error) {
        return QStringLiteral("Impossibile scrivere il tracciato ") +
               QDir::toNativeSeparators(path) + QStringLiteral(" :\n") + error;
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return reason(file.errorString());
    const qint64 size = static_cast<qint64>(bytes.size());
    const qint64 written = file.write(bytes.data(), size);
    if (written != size) {
        const QString error =
            written < 0 ? file.errorString()
                        : QStringLiteral("scrittura interrotta dopo %1 byte su %2 (disco pieno ?)")
                              .arg(written)
                              .arg(size);
        file.cancelWriting();
        return reason(error);
    }
    if (!file.commit()) return reason(file.errorString());
    return QString();
}

}  // namespace excise
