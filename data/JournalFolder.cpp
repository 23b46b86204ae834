/*
 * Lists the journal files of a data folder, reads one whole and tests whether its owner still
 * holds its lock. walkFolder passes over journals that disappear during the walk and gathers the
 * other read errors as Italian messages instead of stopping. ownerGone only asks about the lock
 * and never takes it.
 */
#include "data/JournalFolder.h"

#include <fcntl.h>

#include <QString>
#include <cerrno>
#include <system_error>

#include "xbase/Error.h"
#include "xbase/File.h"

namespace data::journal {

namespace fs = std::filesystem;

namespace {

QString named(const fs::path& dataFolder, const fs::path& p) {
    // lexically_relative gives an empty path when p is not under the data folder, and then the
    // full path is shown.
    const fs::path shown = p.lexically_relative(dataFolder);
    return QString::fromStdString((shown.empty() ? p : shown).generic_string());
}

QString unreadable(const QString& what, const QString& why) {
    return QStringLiteral("Il giornale dei salvataggi ") + what +
           QString::fromUtf8(" non può essere letto: ") + why;
}

}  // namespace

Walk walkFolder(const fs::path& dataFolder, const fs::path& skip, bool withEmpty,
                const std::function<bool(const fs::path&)>& visit) {
    Walk out;
    const fs::path folder = dataFolder / kFolder;
    auto folderFault = [&](const std::error_code& ec) {
        out.unreadable << QStringLiteral("La cartella ") + named(dataFolder, folder) +
                              QString::fromUtf8(
                                  " dei giornali dei salvataggi non può essere "
                                  "letta: ") +
                              QString::fromStdString(ec.message());
    };
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec) {
        // No folder yet: no save ever ran here.
        if (ec != std::errc::no_such_file_or_directory) folderFault(ec);
        return out;
    }
    for (; it != end; it.increment(ec)) {
        // An error while iterating ends the walk, because the directory iterator cannot go on past
        // it.
        if (ec) {
            folderFault(ec);
            break;
        }
        const fs::path p = it->path();
        // The extension is compared exactly, so a differently cased suffix is not a journal. skip
        // is compared as a whole path.
        if (p.extension() != kSuffix || (!skip.empty() && p == skip)) continue;
        std::error_code sizeError;
        const std::uint64_t size = fs::file_size(p, sizeError);
        if (sizeError) {
            // A file removed between listing and sizing belongs to a save that has ended, so it is
            // not an error.
            if (sizeError != std::errc::no_such_file_or_directory)
                out.unreadable << unreadable(named(dataFolder, p),
                                             QString::fromStdString(sizeError.message()));
            continue;
        }
        if (size == 0 && !withEmpty) continue;
        try {
            if (visit(p)) break;
        } catch (const xbase::Error& e) {
            // Only xbase::Error is caught; any other exception thrown by visit leaves the walk.
            if (e.sysErrno() == ENOENT) continue;
            out.unreadable << unreadable(named(dataFolder, p), QString::fromUtf8(e.what()));
        }
    }
    return out;
}

std::optional<QByteArray> readWhole(const fs::path& journal) {
    xbase::File f = xbase::File::openIfExists(journal.string(), xbase::File::Mode::ReadOnly);
    if (!f.isOpen()) return std::nullopt;
    const std::uint64_t n = f.size();
    QByteArray bytes(static_cast<qsizetype>(n), '\0');
    const std::size_t got = f.readAt(0, bytes.data(), static_cast<std::size_t>(n));
    // The buffer is cut to what readAt returned. If the file shrank after its size was taken,
    // trailing zero bytes would otherwise reach parse.
    bytes.resize(static_cast<qsizetype>(got));
    return bytes;
}

bool ownerGone(const fs::path& journal) {
    xbase::File f = xbase::File::openIfExists(journal.string(), xbase::File::Mode::ReadOnly);
    if (!f.isOpen()) return false;
    struct flock fl {};
    // Asks whether a write lock on byte 0 would conflict with a lock someone else holds. F_UNLCK
    // means nobody holds one.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    // A failing fcntl counts as the owner still present.
    return ::fcntl(f.fd(), F_OFD_GETLK, &fl) == 0 && fl.l_type == F_UNLCK;
}

}  // namespace data::journal
