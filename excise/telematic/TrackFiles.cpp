/*
 * Finds and creates the telematic folders, matching existing names without regard to case, and
 * writes the files through PendingTrackFile. The object opens a uniquely named temporary file
 * beside the final path and fills a 64 KiB buffer that is written out whenever it fills. finish
 * flushes the buffer, syncs to disk and closes, and commit then renames the temporary file over
 * the final name. A failure is kept in failed_, so every later call returns the same reason.
 * discard, also run by the destructor, removes any uncommitted temporary file.
 */
#include "excise/telematic/TrackFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "runtime/Globals.h"

namespace excise {

QString findFolder(const QString& parent, const QString& name) {
    const QDir dir(parent);
    // An exact match is taken without listing the folder; otherwise hidden folders count too, and
    // the first case-insensitive match wins.
    if (!QFileInfo(dir.filePath(name)).isDir()) {
        const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString& entry : entries)
            if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    }
    return dir.filePath(name);
}

QString trackFolder(const QString& name) {
    // The trailing separator lets callers append a file name directly, as TRK_GEN does with folder
    // + fileName.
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

// The steps must come in this order: commit refuses a file that is still open or was never opened,
// and a failure at any step skips the later ones.
QString writeTrackFile(const QString& path, const std::string& bytes) {
    PendingTrackFile file(path);
    QString error = file.open();
    if (error.isEmpty()) error = file.write(bytes);
    if (error.isEmpty()) error = file.finish();
    if (error.isEmpty()) error = file.commit();
    return error;
}

namespace {

constexpr std::size_t kWriteBuffer = 65536;

// The size of letters includes its terminating NUL, so subtracting 1 limits the draw to the 62
// letters and digits.
QString randomSuffix() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < 6; ++i)
        s += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return s;
}

}  // namespace

PendingTrackFile::PendingTrackFile(QString finalPath) : final_(std::move(finalPath)) {}

PendingTrackFile::~PendingTrackFile() {
    discard();
}

QString PendingTrackFile::reason(const QString& error) const {
    return QStringLiteral("Impossibile scrivere il tracciato ") + QDir::toNativeSeparators(final_) +
           QStringLiteral(" :\n") + error;
}

QString PendingTrackFile::open() {
    // A name of its own, created only when it is not there: two workstations writing the same
    // final name never share a temporary file.
    for (int attempt = 0; attempt < 20; ++attempt) {
        temporary_ = final_ + QLatin1Char('.') + randomSuffix();
        file_.setFileName(temporary_);
        // NewOnly fails when the name already exists, so two workstations cannot both obtain the
        // same temporary name.
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return QString();
        // Only a name that turned out to be taken is retried with a new suffix; any other open
        // error stops at once.
        if (QFileInfo::exists(temporary_)) continue;
        break;
    }
    failed_ = reason(file_.errorString());
    // A cleared temporary name makes commit refuse the file and discard remove nothing.
    temporary_.clear();
    return failed_;
}

QString PendingTrackFile::flush() {
    if (buffer_.empty()) return QString();
    // Unbuffered, so a short write (a full disk) shows in the count write() returns.
    const qint64 size = static_cast<qint64>(buffer_.size());
    const qint64 written = file_.write(buffer_.data(), size);
    // The buffer is emptied whether or not the write succeeded; after a failure failed_ stops any
    // further writes.
    buffer_.clear();
    if (written == size) return QString();
    failed_ = reason(written < 0
                         ? file_.errorString()
                         : QStringLiteral("scrittura interrotta dopo %1 byte su %2 (disco pieno ?)")
                               .arg(written)
                               .arg(size));
    return failed_;
}

QString PendingTrackFile::write(std::string_view bytes) {
    if (!failed_.isEmpty()) return failed_;
    if (!file_.isOpen()) return failed_ = reason(QStringLiteral("file non aperto"));
    if (buffer_.capacity() < kWriteBuffer) buffer_.reserve(kWriteBuffer);
    while (!bytes.empty()) {
        // A buffer of 65536 bytes with 100000 bytes to add and nothing held: 65536 go in and are
        // flushed, and the remaining 34464 stay buffered for the next write or for finish.
        const std::size_t take = std::min(bytes.size(), kWriteBuffer - buffer_.size());
        buffer_.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (buffer_.size() == kWriteBuffer && !flush().isEmpty()) return failed_;
    }
    return QString();
}

QString PendingTrackFile::finish() {
    if (!failed_.isEmpty()) return failed_;
    if (!file_.isOpen()) return failed_ = reason(QStringLiteral("file non aperto"));
    if (!flush().isEmpty()) return failed_;
    // The file is closed even when the sync fails, and the failure then blocks commit.
    if (::fsync(file_.handle()) != 0) failed_ = reason(QString::fromLocal8Bit(strerror(errno)));
    file_.close();
    return failed_;
}

QString PendingTrackFile::commit() {
    if (!failed_.isEmpty()) return failed_;
    if (file_.isOpen() || temporary_.isEmpty())
        return failed_ = reason(QStringLiteral("file non completato"));
    // rename() replaces the final name in one step: a reader sees the earlier file or the new
    // one, never a part of either.
    if (::rename(QFile::encodeName(temporary_).constData(),
                 QFile::encodeName(final_).constData()) != 0)
        return failed_ = reason(QString::fromLocal8Bit(strerror(errno)));
    committed_ = true;
    temporary_.clear();
    return QString();
}

void PendingTrackFile::discard() {
    if (file_.isOpen()) file_.close();
    // After a commit the temporary file is the final file, so committed_ keeps it from being
    // removed.
    if (!committed_ && !temporary_.isEmpty()) QFile::remove(temporary_);
    temporary_.clear();
    buffer_.clear();
}

}  // namespace excise
