#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "runtime/Failure.h"
#include "shell/ErrorStack.h"

namespace shell {

// An open table as the report lists it.
struct TagFacts {
    QString expression;
    QString name;
    bool selected = false;
};
struct RelationFacts {
    QString expression;
    QString alias;
};
struct WorkAreaFacts {
    int area = 0;
    bool current = false;
    QString alias;
    QString driver = QStringLiteral("DBFCDX");
    long long recNo = 0;
    long long recCount = 0;
    bool bof = false;
    bool eof = false;
    std::vector<TagFacts> tags;  // tags 1 to 15, in order
    std::vector<RelationFacts> relations;
};

// The work areas with an open table, filled by the table layer once it installs its lister.
void setWorkAreaLister(std::function<std::vector<WorkAreaFacts>()> lister);
// The classes in use, filled by the user interface once it installs its lister.
void setClassLister(std::function<QStringList()> lister);

// What the report tells about the program and the machine.
struct ReportFacts {
    QDateTime now;
    QString executable;
    qint64 executableSize = 0;
    int bits = 64;
    qint64 msecsFromStart = 0;
    QString cpuName;
    int cpuMhz = 0;
    qint64 physicalBytes = 0;
    qint64 availableBytes = 0;
    QString compiler;
    QString osRelease;  // kernel release, e.g. "6.1.0-18-amd64"
    QString osVersion;  // kernel build text
    QStringList tasks;
    QStringList drivers;
    std::vector<WorkAreaFacts> areas;
    QStringList classes;
    qint64 memoryNow = 0;
    qint64 memoryPeak = 0;
};

ReportFacts gatherReportFacts();

// The report text, lines ending CR LF.
QString errorReportText(const rt::ErrorInfo& error, const std::vector<CallFrame>& calls,
                        const ReportFacts& facts);

// Writes text to path, replacing an earlier file; empty when written, else why it could not be.
QString writeErrorLog(const QString& text, const QString& path);

// "9,999,999": thousands with commas, at least nine characters wide.
QString sizeText(qint64 bytes);
// Time from start as hours, minutes and seconds "hh:mm:ss".
QString elapsedText(qint64 msecs);

}  // namespace shell
