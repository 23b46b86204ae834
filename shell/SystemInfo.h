#pragma once
#include <QString>
#include <QStringList>

namespace shell {

// The text of a file of /proc, empty when it cannot be read.
QString readProcFile(const QString& path);
// A "Name:   value kB" line of /proc/meminfo or /proc/<pid>/status, in bytes; 0 when missing.
qint64 kbField(const QString& text, const QString& name);

// The processor's name, as /proc/cpuinfo gives it.
QString GETCPU();
// The processor's name in the text of /proc/cpuinfo; empty when it names none.
QString cpuNameFrom(const QString& cpuinfo);

// What the system information tells, gathered from the machine.
struct SystemFacts {
    QStringList identification;  // program and the components it is built with
    QString osName;
    QString cpu;
    qint64 physicalBytes = 0;
    qint64 availableBytes = 0;
    int screenWidth = 0, screenHeight = 0;
    QString systemFolder;
    QString user;
    QString host;
    QString address;  // empty when the host name does not resolve
    QString executable;
    QStringList arguments;  // without the program itself
    QString dataFolder;
    bool remoteDisk = false;  // the data folder lies on a network file system
    QString driveName;        // mount point of the data folder
    qint64 freeBytes = 0;
};

SystemFacts gatherSystemFacts();
// The lines of the system information box.
QStringList systemInfoLines(const SystemFacts& facts);
// The system information text, one line per fact.
QString INFO_SYS();
// Shows INFO_SYS in an information box.
void showSystemInfo();

// Whether a file system type (as /proc/mounts names it) lies on another machine.
bool isNetworkFileSystem(const QString& type);
// Whether path is reached through the network: a "//server/share" path or a folder on a
// network file system.
bool isNetworkPath(const QString& path);

// "999,999,999,999 KB" with dots for thousands, and the size in megabytes.
QString memoryText(qint64 bytes);
// Free space in gigabytes, or megabytes below 1 GB, with its unit.
QString freeSpaceText(qint64 bytes);

}  // namespace shell
