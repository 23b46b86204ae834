#include <gtest/gtest.h>
#include <QFile>
#include <QRegularExpression>

#include "runtime/Failure.h"
#include "shell/ErrorReport.h"
#include "shell/ErrorStack.h"

namespace {

shell::ReportFacts fixedFacts() {
    shell::ReportFacts f;
    f.now = QDateTime(QDate(2024, 3, 5), QTime(14, 2, 9));
    f.executable = "/opt/quilmar/quilmar";
    f.executableSize = 12345678;
    f.bits = 64;
    f.msecsFromStart = (2 * 3600 + 3 * 60 + 4) * 1000 + 999;
    f.cpuName = "Test CPU";
    f.cpuMhz = 2400;
    f.physicalBytes = 2048LL * 1024 * 1024 + 5;
    f.availableBytes = 512LL * 1024 * 1024;
    f.compiler = "QUILMAR 2.1";
    f.osRelease = "6.1.0-18-amd64";
    f.osVersion = "#1 SMP";
    f.tasks = {"bash", "quilmar"};
    f.drivers = {"DBFCDX"};
    shell::WorkAreaFacts a;
    a.area = 3;
    a.current = true;
    a.alias = "CLIENTI";
    a.recNo = 12;
    a.recCount = 345;
    a.eof = true;
    a.tags = {{"CODCLI", "CODCLI1", false}, {"UPPER(RAGSOC)", "RAGSOC2", true}};
    a.relations = {{"CODCLI", "FATTURE"}};
    f.areas = {a};
    f.classes = {"QMainWindow", "gui::TBar"};
    f.memoryNow = 1000;
    f.memoryPeak = 2000;
    return f;
}

rt::ErrorInfo sampleError() {
    rt::ErrorInfo e;
    e.subsystem = "DBFCDX";
    e.subCode = 1010;
    e.description = "Errore di lettura";
    e.fileName = "CLIENTI.DBF";
    e.args = {rt::Value("ABC"), rt::Value(12), rt::Value(true), rt::Value()};
    return e;
}

QStringList reportLines(const QString& text) {
    QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.last(), QString());  // the last line ends with CR LF too
    lines.removeLast();
    return lines;
}

}  // namespace

TEST(ErrorReport, SectionsInOrderWithTheirUnderlines) {
    const QString text =
        shell::errorReportText(sampleError(), {{"Main.cpp", "main", 12}}, fixedFacts());
    EXPECT_FALSE(text.contains(QRegularExpression("[^\r]\n"))) << "a line without CR";
    const QStringList lines = reportLines(text);
    const QStringList titles = {"Application",      "Stack Calls",    "System",
                                "Variables in use", "Linked RDDs",    "DataBases in use",
                                "Classes in use:",  "Memory Analysis"};
    int from = 0;
    for (const QString& title : titles) {
        const int at = lines.indexOf(title, from);
        ASSERT_GE(at, 0) << title.toStdString();
        EXPECT_EQ(lines[at + 1], QString(title.size(), u'=')) << title.toStdString();
        if (at > 0) {
            EXPECT_EQ(lines[at - 1], QString()) << title.toStdString();
        }
        from = at + 1;
    }
    EXPECT_EQ(lines.first(), "Application");
}

TEST(ErrorReport, ApplicationAndStackLines) {
    const QStringList lines = reportLines(shell::errorReportText(
        sampleError(), {{"Main.cpp", "main", 12}, {"", "?\?", 0}}, fixedFacts()));
    const QStringList expected = {
        "Application",
        "===========",
        "   Errore verificatosi il 05-03-2024, 14:02:09",
        "   Path and name: /opt/quilmar/quilmar (64 bits)",
        "   Size: 12,345,678 bytes",
        "   Time from start: 02:03:04",
        "   ERRORE: Error DBFCDX/1010  Errore di lettura: CLIENTI.DBF",
        "   Args:",
        "     [   1] = C   ABC",
        "     [   2] = N   12",
        "     [   3] = L   .T.",
        "     [   4] = U   NIL",
        "",
        "Stack Calls",
        "===========",
        "   Called from: Main.cpp => main(12)",
        "   Called from:  => ?\?(0)",
    };
    EXPECT_EQ(lines.mid(0, expected.size()), expected);
}

TEST(ErrorReport, SystemTablesAndMemoryLayouts) {
    const QString text = shell::errorReportText(sampleError(), {}, fixedFacts());
    const QStringList lines = reportLines(text);
    auto after = [&lines](const QString& title, int n) {
        return lines.mid(lines.indexOf(title) + 2, n);
    };
    EXPECT_EQ(
        after("System", 12),
        (QStringList{"   CPU type: Test CPU 2400 Mhz", "   Hardware memory: 2049 megs", "",
                     "   Free System resources: 24 %", "        GDI    resources: n/d %",
                     "        User   resources: n/d %", "", "   Compiler version: QUILMAR 2.1",
                     "   Windows version: 6.1, Build 0-18-amd64 #1 SMP", "",
                     "   Windows total applications running: 2", "      1 bash"}));
    EXPECT_EQ(
        after("DataBases in use", 12),
        (QStringList{"", "  3: => CLIENTI                            RddName: DBFCDX",
                     "     ==============================", "     RecNo    RecCount    BOF   EOF",
                     "         12          345      .F.   .T.", "",
                     "     Indexes in use                        TagName",
                     "           CODCLI                             CODCLI1",
                     "        => UPPER(RAGSOC)                      RAGSOC2", "",
                     "     Relations in use", "        1: TO CODCLI INTO FATTURE"}));
    EXPECT_EQ(after("Classes in use:", 2), (QStringList{"     1 QMainWindow", "     2 gui::TBar"}));
    EXPECT_EQ(after("Memory Analysis", 5),
              (QStringList{"      n/d Static variables", "", "   Dynamic memory consume:",
                           "      Actual  Value: 1000 bytes", "      Highest Value: 2000 bytes"}));
    EXPECT_EQ(after("Variables in use", 2),
              (QStringList{"   Procedure     Type   Value", "   =========================="}));
}

TEST(ErrorReport, NumberPictures) {
    EXPECT_EQ(shell::sizeText(0), "        0");
    EXPECT_EQ(shell::sizeText(999), "      999");
    EXPECT_EQ(shell::sizeText(1000), "    1,000");
    EXPECT_EQ(shell::sizeText(9999999), "9,999,999");
    EXPECT_EQ(shell::sizeText(123456789), "123,456,789");  // wider than the picture, not cut
    EXPECT_EQ(shell::elapsedText(0), "00:00:00");
    EXPECT_EQ(shell::elapsedText(100LL * 3600 * 1000), "100:00:00");
}

TEST(ErrorReport, GatheredFactsDescribeThisProcess) {
    const shell::ReportFacts f = shell::gatherReportFacts();
    EXPECT_TRUE(f.executable.endsWith("test_shell") || f.executable.contains("test_shell"))
        << f.executable.toStdString();
    EXPECT_GT(f.executableSize, 0);
    EXPECT_EQ(f.bits, int(sizeof(void*) * 8));
    EXPECT_GT(f.physicalBytes, 0);
    EXPECT_FALSE(f.osRelease.isEmpty());
    EXPECT_GT(f.memoryPeak, 0);
    EXPECT_GE(f.memoryPeak, f.memoryNow);
}

namespace {
[[gnu::noinline]] std::vector<const void*> captureHere() {
    auto s = rt::captureCallStack();
    asm volatile("");  // keeps the call from becoming a tail call
    return s;
}
}  // namespace

TEST(ErrorStack, NamesTheFunctionsAndSourceOfTheCalls) {
    // The names come from addr2line, which a busy machine may keep past the report's limit.
    shell::setNamingWait(-1);
    const auto frames = shell::describeCallStack(captureHere());
    shell::setNamingWait(10000);
    ASSERT_FALSE(frames.empty());
    EXPECT_LE(frames.size(), 72u);
    EXPECT_TRUE(frames[0].function.contains("captureHere")) << frames[0].function.toStdString();
    if (frames[0].module == "error_report_test.cpp") {
        EXPECT_GT(frames[0].line, 0);
    }
    bool sawTest = false;
    for (const auto& f : frames)
        sawTest |= f.function.contains("NamesTheFunctionsAndSourceOfTheCalls");
    EXPECT_TRUE(sawTest);
    EXPECT_TRUE(shell::calledFromLines(frames)[0].startsWith("   Called from: "));
}
