#include "shell/SystemInfo.h"

#include <netdb.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QSysInfo>

#include "runtime/Decimal.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Ui.h"

namespace shell {

namespace {

QString userName() {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QString hostAddress(const QString& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.toLocal8Bit().constData(), nullptr, &hints, &found) != 0 || !found)
        return {};
    char text[NI_MAXHOST] = {};
    int rc = getnameinfo(found->ai_addr, found->ai_addrlen, text, sizeof text, nullptr, 0,
                         NI_NUMERICHOST);
    freeaddrinfo(found);
    return rc == 0 ? QString::fromLatin1(text) : QString();
}

QString compilerName() {
#if defined(__clang__)
    return QStringLiteral("Clang ") + QStringLiteral(__clang_version__);
#elif defined(__GNUC__)
    return QStringLiteral("GCC ") + QStringLiteral(__VERSION__);
#else
    return QStringLiteral("C++");
#endif
}

}  // namespace

QString readProcFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

qint64 kbField(const QString& text, const QString& name) {
    for (const QString& line : text.split(u'\n')) {
        if (!line.startsWith(name + u':')) continue;
        return line.mid(name.size() + 1).trimmed().section(u' ', 0, 0).toLongLong() * 1024;
    }
    return 0;
}

QString cpuNameFrom(const QString& cpuinfo) {
    // x86 names the model; ARM boards name the model or the hardware instead.
    for (const char* key : {"model name", "Model", "Hardware", "cpu model", "cpu"}) {
        QRegularExpression line(QStringLiteral("^%1\\s*:\\s*(.+)$").arg(QLatin1String(key)),
                                QRegularExpression::MultilineOption);
        auto match = line.match(cpuinfo);
        if (match.hasMatch()) return match.captured(1).trimmed();
    }
    return {};
}

QString GETCPU() {
    QString name = cpuNameFrom(readProcFile(QStringLiteral("/proc/cpuinfo")));
    return name.isEmpty() ? QSysInfo::currentCpuArchitecture() : name;
}

bool isNetworkFileSystem(const QString& type) {
    static const QStringList network = {
        QStringLiteral("nfs"),         QStringLiteral("nfs4"),
        QStringLiteral("cifs"),        QStringLiteral("smb3"),
        QStringLiteral("smbfs"),       QStringLiteral("ncpfs"),
        QStringLiteral("afs"),         QStringLiteral("9p"),
        QStringLiteral("ceph"),        QStringLiteral("glusterfs"),
        QStringLiteral("lustre"),      QStringLiteral("davfs"),
        QStringLiteral("fuse.sshfs"),  QStringLiteral("fuse.glusterfs"),
        QStringLiteral("fuse.davfs2"), QStringLiteral("fuse.rclone"),
        QStringLiteral("fuse.cephfs")};
    return network.contains(type.toLower());
}

bool isNetworkPath(const QString& path) {
    if (path.startsWith(QLatin1String("//")) || path.startsWith(QLatin1String("\\\\"))) return true;
    QStorageInfo storage(path);
    return storage.isValid() && isNetworkFileSystem(QString::fromLatin1(storage.fileSystemType()));
}

QString memoryText(qint64 bytes) {
    QString kb = rt::transform(rt::Value(rt::Decimal::fromInt(bytes / 1024)),
                               QStringLiteral("999,999,999,999"));
    kb.replace(QLatin1Char(','), QLatin1Char('.'));
    qint64 mb = (bytes + 655360) / 1048576;
    return kb + QStringLiteral(" KB  [") + QString::number(mb) + QStringLiteral(" MB]");
}

QString freeSpaceText(qint64 bytes) {
    constexpr qint64 gb = 1024LL * 1024 * 1024;
    bool inGb = bytes >= gb;
    rt::Decimal size = rt::Decimal::fromInt(bytes) / rt::Decimal::fromInt(inGb ? gb : 1024 * 1024);
    return rt::transform(rt::Value(size), QStringLiteral("@E 999,999,999,999,999,999.99")) +
           (inGb ? QStringLiteral(" GB") : QStringLiteral(" MB"));
}

SystemFacts gatherSystemFacts() {
    SystemFacts facts;
    facts.identification = {rt::PRG_NAM,
                            QStringLiteral("Interfaccia: Qt ") + QLatin1String(qVersion()),
                            QStringLiteral("Compilatore: ") + compilerName()};
    facts.osName =
        QSysInfo::prettyProductName() + QStringLiteral(" - kernel ") + QSysInfo::kernelVersion();
    facts.cpu = GETCPU();
    QString meminfo = readProcFile(QStringLiteral("/proc/meminfo"));
    facts.physicalBytes = kbField(meminfo, QStringLiteral("MemTotal"));
    facts.availableBytes = kbField(meminfo, QStringLiteral("MemAvailable"));
    facts.screenWidth = rt::PRG_WDT;
    facts.screenHeight = rt::PRG_HGH;
    facts.systemFolder = QDir::rootPath();
    facts.user = userName();
    facts.host = QSysInfo::machineHostName();
    facts.address = hostAddress(facts.host);
    facts.executable = QCoreApplication::applicationFilePath();
    facts.arguments = QCoreApplication::arguments().mid(1);
    facts.dataFolder = rt::PRG_ARC;
    facts.remoteDisk = isNetworkPath(rt::PRG_ARC);
    QStorageInfo storage(rt::PRG_ARC.isEmpty() ? QDir::currentPath() : rt::PRG_ARC);
    facts.driveName = storage.rootPath();
    facts.freeBytes = storage.bytesAvailable();
    return facts;
}

QStringList systemInfoLines(const SystemFacts& facts) {
    QStringList lines = facts.identification;
    lines << QStringLiteral("Database Engine: DBFCDX  .dbf/.cdx") << QString();
    lines << QStringLiteral("Sistema Operativo: ") + facts.osName;
    lines << QStringLiteral("Computer: ") + facts.cpu;
    lines << QStringLiteral("Memoria Fisica: ") + memoryText(facts.physicalBytes);
    lines << QStringLiteral("Risoluzione Schermo: %1 x %2 pixel")
                 .arg(facts.screenWidth)
                 .arg(facts.screenHeight);
    lines << QStringLiteral("Percorso Windows: ") + facts.systemFolder;
    lines << QStringLiteral("Nome Utente: ") + facts.user;
    lines << QStringLiteral("Nome Computer: ") + facts.host;
    lines << QStringLiteral("Indirizzo IP: ") + facts.address << QString();
    lines << QStringLiteral("Percorso programma: ") + facts.executable;
    if (!facts.arguments.isEmpty()) {
        QString args = QStringLiteral("Parametri programma: ");
        for (const QString& arg : facts.arguments) args += QLatin1Char(' ') + arg;
        lines << args;
    }
    lines << QStringLiteral("Percorso degli archivi:  ") + facts.dataFolder;
    lines << QStringLiteral("Memoria disponibile: ") + memoryText(facts.availableBytes);
    if (facts.remoteDisk)
        lines << QStringLiteral("Spazio libero su disco: Disco Remoto non calcolabile");
    else
        lines << QStringLiteral("Spazio libero su disco ") + facts.driveName +
                     QStringLiteral(":  ") + freeSpaceText(facts.freeBytes);
    return lines;
}

QString INFO_SYS() {
    return systemInfoLines(gatherSystemFacts()).join(QLatin1Char('\n'));
}

void showSystemInfo() {
    rt::ui().info(INFO_SYS(), rt::PRG_TIT);
}

}  // namespace shell
