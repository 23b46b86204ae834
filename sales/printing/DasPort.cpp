/*
 * Turns the DAS port setting into a target and hands the finished DAS bytes to it. dasPort checks
 * the name: a printer port name becomes an `lp` queue of the same upper-case name, and any other
 * name becomes a file in the program folder. sendToDasPort repeats toQueue or toFile for as long
 * as a try ends NotCreated and the user picks retry in the error handler. A try that ends
 * BrokenOff shows a message and is not repeated. Targets should come from dasPort, since
 * sendToDasPort checks no name.
 */
#include "sales/printing/DasPort.h"

#include <QDir>
#include <QProcess>
#include <QSaveFile>

#include "runtime/Failure.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"

namespace sales {

namespace {

const QString kDasTitle = QStringLiteral("DAS");
// lp hands the job to the print system and returns: a minute is far more than it needs.
constexpr int kLpWaitMs = 60000;

// NotCreated means the queue or file never took the job and may be retried; BrokenOff means it
// took the job but not all the bytes.
enum class Sent { Done, NotCreated, BrokenOff };

struct Outcome {
    Sent sent = Sent::Done;
    QString detail;
};

// Called with the upper-cased name: PRN, or exactly LPT or COM followed by one digit 1 to 9, so
// LPT0 and LPT10 are files, not queues.
bool isPortName(const QString& name) {
    if (name == QLatin1String("PRN")) return true;
    if (name.size() != 4) return false;
    const QString head = name.left(3);
    return (head == QLatin1String("LPT") || head == QLatin1String("COM")) && name[3] >= u'1' &&
           name[3] <= u'9';
}

// Only ASCII letters and digits pass, so a name with a dot, slash or blank is refused and a file
// target always lies directly in the program folder.
bool lettersAndDigits(const QString& name) {
    for (QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128)) return false;
    return true;
}

Outcome toQueue(const QString& queue, const std::string& bytes) {
    QProcess lp;
    lp.setProgram(QStringLiteral("lp"));
    lp.setArguments({QStringLiteral("-d"), queue, QStringLiteral("-o"), QStringLiteral("raw")});
    lp.start();
    if (!lp.waitForStarted()) return {Sent::NotCreated, lp.errorString()};
    const qint64 size = static_cast<qint64>(bytes.size());
    const bool handed = lp.write(bytes.data(), size) == size;
    // Closing the write channel gives `lp` the end of its input; without it lp would keep waiting
    // for more and run into the timeout.
    lp.closeWriteChannel();
    if (!lp.waitForFinished(kLpWaitMs)) {
        lp.kill();
        lp.waitForFinished();
        return {Sent::NotCreated, QStringLiteral("lp non risponde")};
    }
    const QString said = rt::alltrim(QString::fromLocal8Bit(lp.readAllStandardError()));
    // The exit is checked before the write result, so an `lp` that refused the queue is offered a
    // retry even if the write also failed; its stderr text, when there is any, becomes the detail.
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0)
        return {Sent::NotCreated, said.isEmpty() ? lp.errorString() : said};
    if (!handed || lp.error() == QProcess::WriteError || lp.bytesToWrite() > 0)
        return {Sent::BrokenOff, said.isEmpty() ? lp.errorString() : said};
    return {};
}

Outcome toFile(const QString& path, const std::string& bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {Sent::NotCreated, f.errorString()};
    const qint64 size = static_cast<qint64>(bytes.size());
    if (f.write(bytes.data(), size) != size) {
        const QString why = f.errorString();
        // cancelWriting discards the temporary file, so an earlier DAS file of that name stays as
        // it was.
        f.cancelWriting();
        return {Sent::BrokenOff, why};
    }
    if (!f.commit()) return {Sent::BrokenOff, f.errorString()};
    return {};
}

// The error handler's create error, which the user may retry.
bool retryCreate(const DasPort& port, const QString& detail) {
    rt::ErrorInfo info;
    info.kind = rt::ErrorInfo::Kind::CreateError;
    info.subsystem = QStringLiteral("BASE");
    info.description = QStringLiteral("Impossibile aprire la porta di stampa del DAS") +
                       (detail.isEmpty() ? QString() : QStringLiteral(" (") + detail + ')');
    info.fileName = port.name;
    info.operation = QStringLiteral("DAS");
    info.canRetry = true;
    info.canDefault = true;
    // Only Retry returns true; Default or any other choice ends the send as not done.
    return rt::handleFailure(info) == rt::FailureChoice::Retry;
}

}  // namespace

std::optional<DasPort> dasPort(const QString& setting) {
    const QString name = rt::alltrim(setting);
    if (name.isEmpty()) {
        rt::ui().stop(QString::fromUtf8("Nella configurazione manca la porta di stampa del DAS: "
                                        "il DAS non è stato stampato."),
                      kDasTitle);
        return std::nullopt;
    }
    if (!lettersAndDigits(name)) {
        rt::ui().stop(QStringLiteral("La porta di stampa del DAS \"") + name +
                          QString::fromUtf8("\" non è valida: sono ammesse solo lettere e cifre.\n"
                                            "Il DAS non è stato stampato."),
                      kDasTitle);
        return std::nullopt;
    }
    // Port names match in any case (lpt1 becomes the queue LPT1), while a file keeps the name as
    // written.
    const QString upper = name.toUpper();
    if (isPortName(upper)) return DasPort{DasPort::Kind::Queue, upper};
    const QString folder = rt::PRG_DIR.isEmpty() ? QDir::currentPath() : rt::PRG_DIR;
    return DasPort{DasPort::Kind::File, QDir(folder).filePath(name)};
}

bool sendToDasPort(const DasPort& port, const std::string& bytes) {
    const bool queue = port.kind == DasPort::Kind::Queue;
    for (;;) {
        const Outcome o = queue ? toQueue(port.name, bytes) : toFile(port.name, bytes);
        if (o.sent == Sent::NotCreated) {
            if (retryCreate(port, o.detail)) continue;
            return false;
        }
        if (o.sent == Sent::BrokenOff) {
            rt::ui().stop(
                QString::fromUtf8("Il DAS non è stato stampato: ") +
                    (queue ? QStringLiteral("l'invio alla stampante ") + port.name +
                                 QString::fromUtf8(" si è interrotto")
                           : QStringLiteral("la scrittura del file ") +
                                 QDir::toNativeSeparators(port.name) +
                                 QString::fromUtf8(" non è riuscita")) +
                    (o.detail.isEmpty() ? QString() : QStringLiteral(" (") + o.detail + ')') + '.',
                kDasTitle);
            return false;
        }
        // Only a file gets a success message, with its full path; a queue returns quietly once lp
        // has accepted the job.
        if (!queue)
            rt::ui().info(QString::fromUtf8("Il DAS è stato scritto nel file ") +
                              QDir::toNativeSeparators(port.name) + '.',
                          kDasTitle);
        return true;
    }
}

}  // namespace sales
