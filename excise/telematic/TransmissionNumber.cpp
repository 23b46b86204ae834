#include "excise/telematic/TransmissionNumber.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <chrono>

#include "config/Settings.h"
#include "data/TableAccess.h"
#include "excise/telematic/RegisterFile.h"
#include "runtime/Globals.h"
#include "runtime/Ui.h"
#include "xbase/Error.h"
#include "xbase/File.h"

namespace excise {

namespace {

const QString kProg = QStringLiteral("C_PROG");

// The settings file of the running year: the files of every year go to the one TRACK folder
// of the program folder, so a past year selected takes its number there too (its own counter
// would give again the name of a file already sent).
QString runningFolder() {
    return rt::PRG_DIR;
}
bool runningConfigExists() {
    return QFileInfo(config::configPath(runningFolder())).isFile();
}

int validNumber(int n) {
    return n >= 1 && n <= 99 ? n : 1;
}

std::chrono::milliseconds now() {
    const data::RetryClock& c = data::retryClock();
    if (c.now) return c.now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void pause() {
    const data::RetryClock& c = data::retryClock();
    if (c.sleep)
        c.sleep(c.pause);
    else
        QThread::msleep(static_cast<unsigned long>(c.pause.count()));
}

// The lock of the transmission number: byte 0 of the lock file beside the settings file, taken
// exclusive by whichever workstation reads and saves C_PROG. An open-file-description lock, as
// the tables' row locks: it goes with the open, so a workstation that stops never leaves it.
class TransmissionLock {
  public:
    ~TransmissionLock() {
        if (held_) file_.unlock(0, 1);
    }

    // Waits a moment for a workstation that holds it; then, when asking is allowed, offers to
    // retry. false when it was not had.
    bool acquire(bool ask) {
        const QString folder = QFileInfo(config::configPath(runningFolder())).absolutePath();
        const std::string path =
            QFile::encodeName(config::findFile(folder, kTransmissionLockFile)).toStdString();
        try {
            file_ = xbase::File::openIfExists(path, xbase::File::Mode::ReadWrite);
            if (!file_.isOpen()) file_ = xbase::File::create(path);
        } catch (const xbase::Error& e) {
            if (ask)
                rt::ui().alert(QStringLiteral("Impossibile aprire il file ") +
                               QDir::toNativeSeparators(QFile::decodeName(path.c_str())) +
                               QStringLiteral(" :\n") + QString::fromUtf8(e.what()));
            return false;
        }
        for (;;) {
            if (tryFor()) return held_ = true;
            if (!ask || !rt::ui().retryCancel(
                            QStringLiteral("Il progressivo di invio telematico è in uso da "
                                           "un'altra postazione !"),
                            QStringLiteral("Progressivo Invio Telematico")))
                return false;
        }
    }

  private:
    bool tryFor() {
        const std::chrono::milliseconds start = now();
        for (;;) {
            if (file_.tryLock(0, 1, xbase::File::LockType::Exclusive)) return true;
            if (now() - start > data::retryClock().window) return false;
            rt::ui().repaint();
            pause();
        }
    }

    xbase::File file_;
    bool held_ = false;
};

}  // namespace

int proposedTransmission() {
    if (!runningConfigExists()) return 1;
    const config::Settings s = config::Settings::readIn(runningFolder());
    return s.contains(kProg) ? validNumber(s.integer(kProg)) : 1;
}

std::optional<Transmission> takeTransmission(int proposed, int chosen) {
    if (!runningConfigExists()) return Transmission{chosen, false, 0};
    TransmissionLock lock;
    if (!lock.acquire(true)) return std::nullopt;
    // Read afresh under the lock, with no defaults: the file is saved back with the values it
    // holds now and C_PROG alone changed.
    config::Settings s = config::Settings::readIn(runningFolder());
    if (!runningConfigExists()) return Transmission{chosen, false, 0};
    const int current = s.contains(kProg) ? validNumber(s.integer(kProg)) : 1;
    const int number = chosen == proposed ? current : chosen;
    s.set(kProg, rt::Value(TRK_INCPRG(number)));
    s.save();
    return Transmission{number, true, current};
}

void giveBackTransmission(const Transmission& taken) {
    if (!taken.saved || !runningConfigExists()) return;
    TransmissionLock lock;
    if (!lock.acquire(false)) return;
    config::Settings s = config::Settings::readIn(runningFolder());
    if (!s.contains(kProg) || s.integer(kProg) != TRK_INCPRG(taken.number)) return;
    s.set(kProg, rt::Value(taken.before));
    s.save();
}

}  // namespace excise
