#include "data/GuardedRun.h"

#include <QFile>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "data/DocumentSave.h"
#include "data/Table.h"
#include "data/TableAccess.h"
#include "runtime/Failure.h"
#include "runtime/Globals.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "xbase/Error.h"
#include "xbase/File.h"

namespace data {

namespace {

namespace fs = std::filesystem;

const char* const kMarkerName = "ELENCO.TXT";

fs::path pathOf(const QString& text) {
    return fs::path(QFile::encodeName(text).toStdString());
}

fs::path dataFolder() {
    return pathOf(rt::PRG_ARC.isEmpty() ? QStringLiteral(".") : rt::PRG_ARC);
}
fs::path restoreFolder() {
    return dataFolder() / pathOf(kRestoreFolder);
}
fs::path markerPath() {
    return restoreFolder() / kMarkerName;
}

// The presence file of this process, held shared from the start.
struct Presence {
    xbase::File file;
    std::string path;
    bool shared = false;
};
Presence& presence() {
    static Presence p;
    return p;
}

// The presence file of the program folder; another folder's (a test, the keys command) is let
// go first.
bool openPresence() {
    Presence& p = presence();
    std::error_code ec;
    const fs::path path = fs::absolute(
        pathOf(rt::PRG_DIR.isEmpty() ? QStringLiteral(".") : rt::PRG_DIR) / pathOf(kPresenceFile),
        ec);
    if (p.file.isOpen() && p.path == path.string()) return true;
    if (p.file.isOpen()) p.file.close();
    p.shared = false;
    p.path = path.string();
    try {
        if (!xbase::File::exists(path.string())) xbase::File::create(path.string()).close();
        p.file = xbase::File::open(path.string(), xbase::File::Mode::ReadWrite);
        return true;
    } catch (const xbase::Error&) {
        return false;
    }
}

// Writes a file whole and to the disk before it takes its name.
void writeDurably(const fs::path& path, const std::string& text) {
    const fs::path temp = path.string() + ".TMP";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) throw std::runtime_error("scrittura non riuscita");
    }
    xbase::File f = xbase::File::open(temp.string(), xbase::File::Mode::ReadWrite);
    f.sync();
    f.close();
    fs::rename(temp, path);
}

void syncFile(const fs::path& path) {
    xbase::File f = xbase::File::open(path.string(), xbase::File::Mode::ReadWrite);
    f.sync();
}

// The files of a table in the data folder, as they are named there.
QStringList filesOfTable(const QString& table) {
    const fs::path dbf = fs::path(tablePath(table));
    const fs::path folder = dataFolder();
    std::string stem = dbf.stem().string();
    QStringList out;
    std::error_code ec;
    for (const char* ext : {".DBF", ".FPT", ".CDX", ".dbf", ".fpt", ".cdx"}) {
        const fs::path candidate = folder / (stem + ext);
        if (fs::exists(candidate, ec)) out << QString::fromStdString(candidate.filename().string());
    }
    if (out.isEmpty()) out << QString::fromStdString(stem + ".DBF");
    return out;
}

void closeTables() {
    try {
        rt::closeAllAreas();
    } catch (const std::exception&) {
        // A table whose buffers cannot be written is put back from its copy anyway.
    }
}

// The work files a pack or an index rebuild of the run left beside a file it stopped in
// (NAME.DBF.pack, NAME.DBF.packed, NAME.FPT.pack, NAME.CDX.pack): left there, the next open
// would put the run's packed table in place of the copy put back.
bool removePackWork(const fs::path& file) {
    bool removed = true;
    for (const char* suffix : {".pack", ".packed"}) {
        std::error_code ec;
        fs::remove(file.string() + suffix, ec);
        removed = removed && !ec;
    }
    return removed;
}

void removeRestoreFolder() {
    std::error_code ec;
    fs::remove_all(restoreFolder(), ec);
}

// The journals of document saves the stopped run left: the tables they would mend are put
// back to before the run, and their rows as the run saw them must not be written over the
// copies. A journal still locked is a live save's (this process's own) and stays.
void dropStoppedJournals() {
    std::error_code ec;
    const fs::path folder = dataFolder() / "JOURNAL";
    if (!fs::is_directory(folder, ec)) return;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() < 4 || name.substr(name.size() - 4) != ".JNL") continue;
        try {
            xbase::File f = xbase::File::open(e.path().string(), xbase::File::Mode::ReadWrite);
            if (!f.tryLock(0, 1, xbase::File::LockType::Exclusive)) continue;
            f.close();
        } catch (const xbase::Error&) {
            continue;
        }
        std::error_code removed;
        fs::remove(e.path(), removed);
    }
}

}  // namespace

bool putBackStoppedRun() {
    std::ifstream in(markerPath(), std::ios::binary);
    if (!in) {
        // Copies without their marker: the run had not changed anything yet.
        removeRestoreFolder();
        return false;
    }
    closeTables();
    std::string line;
    std::getline(in, line);  // the run's title
    bool whole = true;
    while (std::getline(in, line)) {
        if (line.size() < 3) continue;
        const fs::path target = dataFolder() / line.substr(2);
        std::error_code ec;
        if ((line[0] == 'C' || line[0] == 'N') && !removePackWork(target)) whole = false;
        if (line[0] == 'C') {
            fs::copy_file(restoreFolder() / line.substr(2), target,
                          fs::copy_options::overwrite_existing, ec);
            if (!ec) syncFile(target);
        } else if (line[0] == 'N') {
            fs::remove(target, ec);
        } else if (line[0] == 'D') {
            fs::remove_all(target, ec);
        }
        if (ec) whole = false;
    }
    in.close();
    dropStoppedJournals();
    // Kept for the next start when a file could not be put back.
    if (whole) removeRestoreFolder();
    return true;
}

bool startPresence() {
    if (!openPresence()) return true;
    Presence& p = presence();
    std::error_code ec;
    if (fs::exists(markerPath(), ec)) {
        std::ifstream in(markerPath(), std::ios::binary);
        std::string title;
        std::getline(in, title);
        in.close();
        if (!p.file.tryLock(0, 1, xbase::File::LockType::Exclusive)) {
            rt::ui().stop(QString::fromUtf8("La procedura \"") + QString::fromStdString(title) +
                              QString::fromUtf8("\" si è interrotta e gli archivi vanno "
                                                "riportati com'erano prima.\n") +
                              kOthersInText,
                          rt::PRG_TIT);
            return false;
        }
        putBackStoppedRun();
        rt::ui().alert(QString::fromUtf8("La procedura \"") + QString::fromStdString(title) +
                           QString::fromUtf8("\" si era interrotta: gli archivi sono stati "
                                             "riportati com'erano prima di iniziarla."),
                       rt::PRG_TIT);
    }
    if (!p.file.tryLock(0, 1, xbase::File::LockType::Shared)) {
        rt::ui().stop(QString::fromUtf8("Su un'altra postazione è in corso una procedura che "
                                        "richiede l'uso esclusivo degli archivi.\nRiprovare "
                                        "al suo termine."),
                      rt::PRG_TIT);
        return false;
    }
    p.shared = true;
    return true;
}

void endPresence() {
    Presence& p = presence();
    if (p.file.isOpen()) p.file.close();
    p.shared = false;
}

GuardedRun::GuardedRun(const QString& title) : title_(title) {
    if (openPresence() && presence().file.tryLock(0, 1, xbase::File::LockType::Exclusive)) {
        held_ = true;
        return;
    }
    rt::ui().alert(kOthersInText, title_);
}

GuardedRun::~GuardedRun() {
    try {
        if (protected_) {
            closeTables();
            putBackStoppedRun();
        }
    } catch (const xbase::Error& e) {
        // A copy put back that could not be written to the disk: its marker stays, so the next
        // start puts the copies back again; the error handler hears of it now.
        reportFromDestructor(
            engineError(e, rt::ErrorInfo::Kind::WriteError, QStringLiteral("RIPRISTINO")));
    } catch (const rt::Failure& f) {
        reportFromDestructor(f.info());
    } catch (...) {
        // Nothing may leave a destructor.
    }
    if (!held_) return;
    Presence& p = presence();
    try {
        if (p.shared)
            p.file.tryLock(0, 1, xbase::File::LockType::Shared);
        else
            p.file.unlock(0, 1);
    } catch (...) {
        // The presence lock goes with the process at the latest.
    }
}

bool GuardedRun::protect(const QStringList& tables, const QStringList& files,
                         const QStringList& folders) {
    if (!held_) return false;
    // A save another workstation left half-done is mended first: the copies must hold the
    // tables whole. Nobody else is in: an index the stop damaged is rebuilt here.
    if (!recoverStoppedSaves(DamagedIndex::Rebuild)) return false;
    closeTables();
    removeRestoreFolder();
    QStringList names;
    for (const QString& t : tables) names << filesOfTable(t);
    names << files;
    std::string marker = title_.toStdString() + "\n";
    try {
        fs::create_directories(restoreFolder());
        for (const QString& name : names) {
            const fs::path source = dataFolder() / pathOf(name);
            if (!fs::exists(source)) {
                marker += "N " + pathOf(name).string() + "\n";
                continue;
            }
            const fs::path copy = restoreFolder() / pathOf(name);
            fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
            syncFile(copy);
            marker += "C " + pathOf(name).string() + "\n";
        }
        for (const QString& folder : folders) marker += "D " + pathOf(folder).string() + "\n";
        writeDurably(markerPath(), marker);
    } catch (const std::exception& e) {
        removeRestoreFolder();
        rt::ui().stop(QString::fromUtf8("Impossibile fare la copia di sicurezza degli archivi "
                                        "(") +
                          QString::fromLocal8Bit(e.what()) +
                          QString::fromUtf8(").\nNon è stato modificato nulla."),
                      title_);
        return false;
    }
    protected_ = true;
    return true;
}

void GuardedRun::finish() {
    if (!protected_) return;
    closeTables();
    // The marker goes first: from then on the run stands.
    std::error_code ec;
    fs::remove(markerPath(), ec);
    removeRestoreFolder();
    protected_ = false;
}

bool GuardedRun::run(const std::function<bool()>& work) {
    QString why;
    try {
        const bool done = work();
        finish();
        return done;
    } catch (const rt::Failure& f) {
        why = f.info().description;
    } catch (const xbase::Error& e) {
        why = QString::fromLocal8Bit(e.what());
    } catch (const std::exception& e) {
        why = QString::fromLocal8Bit(e.what());
    }
    closeTables();
    putBackStoppedRun();
    protected_ = false;
    rt::ui().stop(QString::fromUtf8("La procedura si è interrotta per un errore") +
                      (why.isEmpty() ? QString() : QStringLiteral(": ") + why) +
                      QString::fromUtf8(".\nGli archivi sono stati riportati com'erano prima "
                                        "di iniziarla."),
                  title_);
    return false;
}

}  // namespace data
