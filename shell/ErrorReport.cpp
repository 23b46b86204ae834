/*
 * Builds the plain-text error report and saves it. gatherReportFacts fills a ReportFacts from the
 * clock, /proc files, uname and two lister callbacks. errorReportText then runs the section
 * writers in a fixed order over one Lines buffer, and writeErrorLog saves the result. The
 * callbacks stay empty until setWorkAreaLister or setClassLister installs them; until then the
 * databases and classes sections hold only their titles.
 */
#include "shell/ErrorReport.h"

#include <sys/utsname.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>
#include <QtGlobal>
#include <algorithm>

#include "runtime/Globals.h"
#include "shell/ErrorMessage.h"
#include "shell/SystemInfo.h"

namespace shell {

namespace {

// Each holder is a function-local static, so it exists on first use whatever order the files'
// statics are built in. An empty std::function means nothing is installed, and gatherReportFacts
// tests for that before calling.
std::function<std::vector<WorkAreaFacts>()>& areaLister() {
    static std::function<std::vector<WorkAreaFacts>()> f;
    return f;
}
std::function<QStringList()>& classLister() {
    static std::function<QStringList()> f;
    return f;
}

// Started with the program: the report tells how long it ran.
const QElapsedTimer& startClock() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}
// Calls startClock during this file's static initialisation so the timer starts at program load.
// Without this it would start at the first report, and the report would show a running time near
// zero.
[[maybe_unused]] const bool kClockStarted = (startClock(), true);

// Only the first "cpu MHz" line (the first core) is read, and its value is truncated: "cpu MHz :
// 2394.562" gives 2394. It returns 0 when no line starts that way.
int cpuMhz(const QString& cpuinfo) {
    for (const QString& line : cpuinfo.split(u'\n'))
        if (line.startsWith(QLatin1String("cpu MHz")))
            return int(line.section(u':', 1).trimmed().toDouble());
    return 0;
}

// The programs this user runs, by name, in the order they started (kernel threads, which
// have no command line, are left out).
QStringList userTasks() {
    // The uid is kept as text because it is compared with the text of the status file's Uid field.
    const QString uid = QString::number(getuid());
    std::vector<std::pair<long long, QString>> found;
    const auto pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool numeric = false;
        const long long number = pid.toLongLong(&numeric);
        if (!numeric) continue;
        if (readProcFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).isEmpty()) continue;
        const QString status = readProcFile(QStringLiteral("/proc/%1/status").arg(pid));
        QString name, owner;
        for (const QString& line : status.split(u'\n')) {
            if (line.startsWith(QLatin1String("Name:"))) name = line.mid(5).trimmed();
            // The Uid line lists the real, effective, saved and filesystem uids separated by tabs.
            // Only the first, the real uid, is kept as the owner.
            if (line.startsWith(QLatin1String("Uid:")))
                owner = line.mid(4).trimmed().section(u'\t', 0, 0).trimmed();
        }
        if (!name.isEmpty() && owner == uid) found.emplace_back(number, name);
    }
    // Pairs sort by pid first, and pids are unique, so the order is ascending pid. That order is
    // taken as the order in which the programs started.
    std::sort(found.begin(), found.end());
    QStringList out;
    for (const auto& f : found) out << f.second;
    return out;
}

QString logical(bool b) {
    return b ? QStringLiteral(".T.") : QStringLiteral(".F.");
}

QString rightAligned(long long n, int width) {
    return QString::number(n).rightJustified(width, u' ');
}

// Collects report lines; every line ends with CR LF.
class Lines {
  public:
    void add(const QString& line) { text_ += line + QStringLiteral("\r\n"); }
    void blank() { add(QString()); }
    // The blank line goes before every title except the first, so the report does not open with an
    // empty line. The underline is as long as the title: "System" gets "======".
    void section(const QString& title) {
        if (!text_.isEmpty()) blank();
        add(title);
        add(QString(title.size(), u'='));
    }
    QString text() const { return text_; }

  private:
    QString text_;
};

void applicationSection(Lines& out, const rt::ErrorInfo& error, const ReportFacts& f) {
    out.section(QStringLiteral("Application"));
    out.add(QStringLiteral("   Errore verificatosi il %1, %2")
                .arg(f.now.toString(QStringLiteral("dd-MM-yyyy")),
                     f.now.toString(QStringLiteral("hh:mm:ss"))));
    out.add(QStringLiteral("   Path and name: %1 (%2 bits)").arg(f.executable).arg(f.bits));
    out.add(QStringLiteral("   Size: %1 bytes").arg(sizeText(f.executableSize)));
    out.add(QStringLiteral("   Time from start: ") + elapsedText(f.msecsFromStart));
    out.add(QStringLiteral("   ERRORE: ") + ERRORMESSAGE(error));
    if (error.args.empty()) return;
    out.add(QStringLiteral("   Args:"));
    // Arguments are numbered from 1 and right-aligned in four columns, so the second one shows as
    // "[   2]", followed by its type letter and its text.
    for (size_t i = 0; i < error.args.size(); ++i) {
        const rt::Value& v = error.args[i];
        out.add(QStringLiteral("     [%1] = %2   %3")
                    .arg(rightAligned(static_cast<long long>(i + 1), 4),
                         QString(QChar(v.typeLetter())), v.toString()));
    }
}

void systemSection(Lines& out, const ReportFacts& f) {
    out.section(QStringLiteral("System"));
    out.add(QStringLiteral("   CPU type: %1 %2 Mhz").arg(f.cpuName).arg(f.cpuMhz));
    // Integer megabytes plus one, even on an exact multiple: 8589934592 bytes gives 8193. A total
    // that was not read gives 1.
    out.add(QStringLiteral("   Hardware memory: %1 megs").arg(f.physicalBytes / (1024 * 1024) + 1));
    out.blank();
    // Linux has no GDI or User heaps: only the share of free memory is told.
    const QString free = f.physicalBytes > 0
                             ? QString::number(f.availableBytes * 100 / f.physicalBytes)
                             : QStringLiteral("n/d");
    // The percentage is truncated: 3 GB available out of 8 GB gives 37. The check on physicalBytes
    // avoids dividing by zero when MemTotal was not read, and prints "n/d" instead.
    out.add(QStringLiteral("   Free System resources: %1 %").arg(free));
    out.add(QStringLiteral("        GDI    resources: n/d %"));
    out.add(QStringLiteral("        User   resources: n/d %"));
    out.blank();
    out.add(QStringLiteral("   Compiler version: ") + f.compiler);
    // A kernel release "6.1.0-18-amd64" gives major 6, minor 1 and build "0-18-amd64". Missing
    // parts come back empty from value(), so the line still prints.
    const QStringList parts = f.osRelease.split(u'.');
    const QString major = parts.value(0), minor = parts.value(1);
    const QString build = parts.size() > 2 ? parts.mid(2).join(u'.') : QString();
    out.add(QStringLiteral("   Windows version: %1.%2, Build %3 %4")
                .arg(major, minor, build, f.osVersion));
    out.blank();
    out.add(QStringLiteral("   Windows total applications running: %1").arg(f.tasks.size()));
    // Tasks are numbered from 1, right-aligned in three columns.
    for (int i = 0; i < f.tasks.size(); ++i)
        out.add(QStringLiteral("    %1 %2").arg(rightAligned(i + 1, 3), f.tasks[i]));
}

void variablesSection(Lines& out, const std::vector<CallFrame>& calls) {
    out.section(QStringLiteral("Variables in use"));
    out.add(QStringLiteral("   Procedure     Type   Value"));
    out.add(QStringLiteral("   =========================="));
    // Compiled code keeps no names of parameters and locals: the procedures stand alone.
    for (const auto& c : calls) out.add(QStringLiteral("   ") + c.function);
}

void areaLines(Lines& out, const WorkAreaFacts& a) {
    out.blank();
    // The area number takes three columns and "=> " marks the current area. The alias is padded to
    // 15 characters but never cut, so a longer alias pushes the driver name to the right.
    out.add(QStringLiteral("%1: %2%3%4RddName: %5")
                .arg(rightAligned(a.area, 3),
                     a.current ? QStringLiteral("=> ") : QStringLiteral("   "),
                     a.alias.leftJustified(15, u' '), QString(20, u' '), a.driver));
    out.add(QStringLiteral("     =============================="));
    out.add(QStringLiteral("     RecNo    RecCount    BOF   EOF"));
    out.add(QStringLiteral("    %1      %2      %3   %4")
                .arg(rightAligned(a.recNo, 7), rightAligned(a.recCount, 7), logical(a.bof),
                     logical(a.eof)));
    out.blank();
    out.add(QStringLiteral("     Indexes in use ") + QString(23, u' ') + QStringLiteral("TagName"));
    // At most 15 tags are listed here, and at most 8 relations below. Any beyond those are left
    // out of the report without notice.
    for (size_t i = 0; i < a.tags.size() && i < 15; ++i) {
        const TagFacts& t = a.tags[i];
        out.add(QString(8, u' ') + (t.selected ? QStringLiteral("=> ") : QStringLiteral("   ")) +
                t.expression.leftJustified(35, u' ') + t.name);
    }
    out.blank();
    out.add(QStringLiteral("     Relations in use"));
    for (size_t i = 0; i < a.relations.size() && i < 8; ++i)
        out.add(QStringLiteral("        %1: TO %2 INTO %3")
                    .arg(int(i + 1))
                    .arg(a.relations[i].expression, a.relations[i].alias));
}

void tablesSection(Lines& out, const ReportFacts& f) {
    out.section(QStringLiteral("Linked RDDs"));
    for (const QString& d : f.drivers) out.add(QStringLiteral("   ") + d);
    out.section(QStringLiteral("DataBases in use"));
    // Only areas numbered 1 to 255 are listed; the lister's other entries are skipped.
    for (const auto& a : f.areas)
        if (a.area >= 1 && a.area <= 255) areaLines(out, a);
}

void classesAndMemory(Lines& out, const ReportFacts& f) {
    out.section(QStringLiteral("Classes in use:"));
    for (int i = 0; i < f.classes.size(); ++i)
        out.add(QStringLiteral("   %1 %2").arg(rightAligned(i + 1, 3), f.classes[i]));
    out.section(QStringLiteral("Memory Analysis"));
    // Compiled code has no table of static variables to count.
    out.add(QStringLiteral("      n/d Static variables"));
    out.blank();
    out.add(QStringLiteral("   Dynamic memory consume:"));
    out.add(QStringLiteral("      Actual  Value: %1 bytes").arg(f.memoryNow));
    out.add(QStringLiteral("      Highest Value: %1 bytes").arg(f.memoryPeak));
}

QString compilerText() {
    // __cplusplus / 100 % 100 gives the two-digit standard year: 201703 becomes 17, so the text
    // reads "C++17".
    QString text = QStringLiteral("QUILMAR %1").arg(rt::PRG_VER);
#if defined(__clang__)
    text += QStringLiteral(" - clang ") + QStringLiteral(__clang_version__);
#elif defined(__GNUC__)
    text += QStringLiteral(" - g++ ") + QStringLiteral(__VERSION__);
#endif
    text += QStringLiteral(" (C++%1), Qt %2").arg(__cplusplus / 100 % 100).arg(QT_VERSION_STR);
    return text;
}

}  // namespace

void setWorkAreaLister(std::function<std::vector<WorkAreaFacts>()> lister) {
    areaLister() = std::move(lister);
}

void setClassLister(std::function<QStringList()> lister) {
    classLister() = std::move(lister);
}

// Commas go in from the right every three digits. For "1234567" (size 7), i=4 gives "1234,567" and
// i=1 gives "1,234,567". A negative size prints as 0. Padding is to nine characters, and longer
// text is not cut.
QString sizeText(qint64 bytes) {
    QString digits = QString::number(bytes < 0 ? 0 : bytes);
    for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u',');
    return digits.rightJustified(9, u' ');
}

// Hours do not wrap at 24: 90061000 ms is 90061 s, which prints as "25:01:01". From 100 hours on,
// the hours field simply grows wider.
QString elapsedText(qint64 msecs) {
    const qint64 secs = msecs / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(secs / 3600, 2, 10, QChar(u'0'))
        .arg(secs / 60 % 60, 2, 10, QChar(u'0'))
        .arg(secs % 60, 2, 10, QChar(u'0'));
}

ReportFacts gatherReportFacts() {
    ReportFacts f;
    f.now = QDateTime::currentDateTime();
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    // /proc/self/exe gives the resolved path of the running binary. When that link cannot be read,
    // Qt's application path stands instead.
    f.executable = exe.symLinkTarget().isEmpty() ? QCoreApplication::applicationFilePath()
                                                 : exe.symLinkTarget();
    f.executableSize = QFileInfo(f.executable).size();
    f.bits = int(sizeof(void*) * 8);
    f.msecsFromStart = startClock().elapsed();
    f.cpuName = GETCPU();
    f.cpuMhz = cpuMhz(readProcFile(QStringLiteral("/proc/cpuinfo")));
    const QString meminfo = readProcFile(QStringLiteral("/proc/meminfo"));
    f.physicalBytes = kbField(meminfo, QStringLiteral("MemTotal"));
    f.availableBytes = kbField(meminfo, QStringLiteral("MemAvailable"));
    f.compiler = compilerText();
    // The structure is zeroed and the fields are assigned only on success, so if uname fails
    // osRelease and osVersion stay empty.
    utsname u{};
    if (uname(&u) == 0) {
        f.osRelease = QString::fromLocal8Bit(u.release);
        f.osVersion = QString::fromLocal8Bit(u.version);
    }
    f.tasks = userTasks();
    f.drivers = {QStringLiteral("DBFCDX")};
    // Each lister is called only when installed, and its result is taken as it is.
    if (areaLister()) f.areas = areaLister()();
    if (classLister()) f.classes = classLister()();
    const QString status = readProcFile(QStringLiteral("/proc/self/status"));
    f.memoryNow = kbField(status, QStringLiteral("VmRSS"));
    f.memoryPeak = kbField(status, QStringLiteral("VmHWM"));
    return f;
}

// The section order is fixed: application, stack calls, system, variables, tables, then classes
// and memory. The stack section is written here from calledFromLines rather than by its own
// helper.
QString errorReportText(const rt::ErrorInfo& error, const std::vector<CallFrame>& calls,
                        const ReportFacts& facts) {
    Lines out;
    applicationSection(out, error, facts);
    out.section(QStringLiteral("Stack Calls"));
    for (const QString& line : calledFromLines(calls)) out.add(line);
    systemSection(out, facts);
    variablesSection(out, calls);
    tablesSection(out, facts);
    classesAndMemory(out, facts);
    return out.text();
}

// QSaveFile writes to a temporary file and replaces path only on commit, so a failed write leaves
// the earlier log unchanged. The text is stored in the local 8-bit encoding. When Qt gives no
// reason for a failure, the fixed Italian text is returned instead, so the result is never empty
// on failure.
QString writeErrorLog(const QString& text, const QString& path) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toLocal8Bit());
        if (file.commit()) return {};
    }
    return file.errorString().isEmpty() ? QStringLiteral("errore di scrittura")
                                        : file.errorString();
}

}  // namespace shell
