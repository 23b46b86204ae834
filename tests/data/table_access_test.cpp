#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFileInfo>
#include <functional>
#include <thread>

#include "DataFixture.h"
#include "data/Table.h"
#include "xbase/Error.h"

namespace data {
namespace {

using test::DataTest;

// The retry loops' clock without waiting: each pause moves virtual time on by the pause and
// runs what the test wants to happen meanwhile.
struct VirtualClock {
    std::chrono::milliseconds now{0};
    int pauses = 0;
    std::function<void()> atPause;  // run at every pause
    VirtualClock() {
        RetryClock c;
        c.now = [this] { return now; };
        c.sleep = [this](std::chrono::milliseconds d) {
            now += d;
            ++pauses;
            if (atPause) atPause();
        };
        setRetryClock(c);
    }
    ~VirtualClock() { setRetryClock({}); }
};

TEST(Alias, FirstThreeLettersOfTheBaseNameAndTheArea) {
    EXPECT_EQ(aliasFor("MOVIME", 5), "MOV_5");
    EXPECT_EQ(aliasFor("C:\\DATI\\2024\\CARICO", 7), "CAR_7");
    EXPECT_EQ(aliasFor("/dati/2024/CARICO", 12), "CAR_12");
    EXPECT_EQ(aliasFor("AB", 1), "AB_1");
}

TEST_F(DataTest, ApriDbTakesTheLowestFreeArea) {
    makeTable("MOVIME.DBF", {"A"});
    for (int n = 1; n <= 4; ++n)
        ASSERT_NE(rt::openArea(n, "MOVIME", "X_" + QString::number(n), false), nullptr);
    EXPECT_EQ(APRI_DB("MOVIME"), "MOV_5");
    ASSERT_NE(rt::area("MOV_5"), nullptr);
    EXPECT_FALSE(rt::area("MOV_5")->table().exclusive());
    rt::closeArea(2);
    EXPECT_EQ(APRI_DB("MOVIME"), "MOV_2");  // the same table twice: two aliases
    rt::closeAllAreas();
    EXPECT_EQ(APRI_DB(dir.path() + "/MOVIME", 1), "MOV_1");
    EXPECT_TRUE(rt::area("MOV_1")->table().exclusive());
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(DataTest, ABusyTableAsksToRetry) {
    makeTable("MOVIME.DBF", {"A"});
    xbase::OpenOptions ex;
    ex.exclusive = true;
    auto other = xbase::Table::open("MOVIME.DBF", ex);

    ui.answer(false);  // Cancel
    QString alias = APRI_DB("MOVIME");
    EXPECT_EQ(rt::area(alias), nullptr);
    EXPECT_TRUE(rt::netErr());
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].kind, "retry");
    EXPECT_EQ(ui.boxes()[0].text, "L'Archivio MOVIME è occupato da un altro utente !");
    EXPECT_EQ(ui.boxes()[0].title, "Apertura Archivio");

    // Retry: the open goes through as soon as the other workstation lets go (at the third
    // pause, 0.3 s after the answer).
    VirtualClock clock;
    clock.atPause = [&] {
        if (clock.pauses == 3) other->close();
    };
    ui.answer(true);
    alias = APRI_DB("MOVIME");
    EXPECT_NE(rt::area(alias), nullptr);
    EXPECT_EQ(clock.now, std::chrono::milliseconds(300));
    EXPECT_EQ(ui.boxes().size(), 2u);
}

// Another process holds a row: R_LOCK asks, then retries for up to 5 seconds.
TEST_F(DataTest, RLockAgainstAnotherProcess) {
    makeTable("CLIENTI.DBF", {"ROSSI", "BIANCHI"});
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(toChild[1]);
        close(fromChild[0]);
        char c = 'F';
        try {
            auto t = xbase::Table::open("CLIENTI.DBF");
            t->goTo(1);
            if (t->lockRow()) c = 'L';
            if (write(fromChild[1], &c, 1) != 1) _exit(1);
            // Holds the lock until told to let it go, and ends when the pipe closes.
            while (read(toChild[0], &c, 1) == 1)
                if (c == 'U') {
                    t->unlock();
                    if (write(fromChild[1], &c, 1) != 1) _exit(1);
                }
        } catch (const std::exception& e) {
            fprintf(stderr, "child: %s\n", e.what());
            if (write(fromChild[1], &c, 1) != 1) _exit(1);
        }
        _exit(0);
    }
    close(toChild[0]);
    close(fromChild[1]);
    char c = 0;
    ASSERT_EQ(read(fromChild[0], &c, 1), 1);
    ASSERT_EQ(c, 'L');

    const QString alias = APRI_DB("CLIENTI");
    rt::area(alias)->goTo(1);
    ui.answer(false);
    EXPECT_FALSE(R_LOCK(alias));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].text, "Il Record è occupato da un altro utente !");
    EXPECT_EQ(ui.boxes()[0].title, "Modifica Record");

    VirtualClock clock;
    ui.answer(true);  // Retry, and the other process keeps the row: false after 5 seconds
    EXPECT_FALSE(R_LOCK(alias));
    EXPECT_GT(clock.now, std::chrono::milliseconds(5000));
    EXPECT_LE(clock.now, std::chrono::milliseconds(5100));
    EXPECT_EQ(clock.pauses, 51);  // an attempt every 0.1 s

    // Retry, and the row is released after 300 ms: the other process confirms the unlock
    // before the next attempt.
    clock.now = {};
    clock.pauses = 0;
    clock.atPause = [&] {
        if (clock.pauses != 3) return;
        char u = 'U';
        if (write(toChild[1], &u, 1) != 1) ADD_FAILURE();
        if (read(fromChild[0], &u, 1) != 1) ADD_FAILURE();
    };
    ui.answer(true);
    EXPECT_TRUE(R_LOCK(alias));
    EXPECT_EQ(clock.now, std::chrono::milliseconds(300));
    close(toChild[1]);
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(R_LOCK(alias));  // already ours: no box
    EXPECT_EQ(ui.boxes().size(), 3u);
}

// The retries let the display repaint (timers run too); what it opens or closes meanwhile
// must not be overrun.
struct EventfulUi : ::test::ScriptedUi {
    std::function<void()> during;  // run once, at the first pause between retries
    void repaint() override {
        if (!during) return;
        auto run = std::move(during);
        during = nullptr;
        run();
    }
};

TEST_F(DataTest, RetriesLeaveAloneWhatTheDisplayOpenedOrClosed) {
    makeTable("MOVIME.DBF", {"A"});
    makeTable("ALTRA.DBF", {"X"});
    xbase::OpenOptions ex;
    ex.exclusive = true;
    auto other = xbase::Table::open("MOVIME.DBF", ex);
    VirtualClock clock;
    EventfulUi events;
    events.answer(true);
    // A window opened meanwhile takes area 1, meant for MOVIME; then MOVIME is let go.
    events.during = [&] {
        EXPECT_EQ(APRI_DB("ALTRA"), "ALT_1");
        other->close();
    };
    EXPECT_EQ(APRI_DB("MOVIME"), "MOV_2");
    ASSERT_NE(rt::area("ALT_1"), nullptr);
    EXPECT_EQ(rt::area(1)->alias(), "ALT_1");
    ASSERT_NE(rt::area("MOV_2"), nullptr);

    // A record held elsewhere, and its table closed while R_LOCK waits: no lock, at once.
    auto holder = xbase::Table::open("MOVIME.DBF");
    holder->goTo(1);
    ASSERT_TRUE(holder->lockRow());
    rt::area("MOV_2")->goTo(1);
    events.answer(true);
    events.during = [] { rt::closeArea(QStringLiteral("MOV_2")); };
    clock.pauses = 0;
    EXPECT_FALSE(R_LOCK("MOV_2"));
    EXPECT_LE(clock.pauses, 1);  // the retries ended with the table
}

TEST_F(DataTest, ARebuildWhoseTableIsClosedMeanwhileStops) {
    makeTable("TAB.DBF", {"A", "B"});
    int steps = 0;
    Progress p{{}, [&](double) {
                   if (++steps == 3) rt::closeAllAreas();  // at the first tag's step
               }};
    EXPECT_EQ(CREA_CDX("TAB", {{1, "NOME", {}}, {2, "CODICE", {}}}, "Tab", p), 2);
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(rt::openAreas().empty());
}

TEST_F(DataTest, CreaDbfCountsTheTableAndItsIndex) {
    const FieldList fields = {{"CODICE", 'N', 6, 0}, {"DESCR", 'C', 30, 0}, {"NOTE", 'M', 10, 0}};
    EXPECT_EQ(CREA_DBF("TABELLA", fields, "Tabella di Prova"), 2);
    EXPECT_TRUE(ui.shown("Generazione Archivio Tabella di Prova in corso ..."));
    EXPECT_EQ(ui.openProgressBoxes(), 0);
    EXPECT_TRUE(QFile::exists("TABELLA.DBF"));
    EXPECT_TRUE(QFile::exists("TABELLA.FPT"));
    // An existing table without its index file counts 1; with both, 0.
    EXPECT_EQ(CREA_DBF("TABELLA", fields, "Tabella di Prova"), 1);
    EXPECT_EQ(CREA_CDX("TABELLA", {{1, "DESCR", {}}}, "Tabella"), 0);
    EXPECT_EQ(CREA_DBF("TABELLA", fields, "Tabella di Prova"), 0);
    EXPECT_EQ(ui.texts("boxmsg").size(), 1);
}

TEST_F(DataTest, CreaCdxBuildsNumberedTagsInNumberOrderAfterPurging) {
    makeTable("MOVIME.DBF", {"E", "D", "C", "B", "A"}, {2, 4});
    std::vector<TagEntry> tags;
    for (int n : {12, 3, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11})  // out of order
        tags.push_back({n, n % 2 ? QString("NOME") : QString("CODICE"), {}});
    tags[0].key = "NOME+Str(CODICE,3)";
    std::vector<double> meter;
    QStringList texts;
    Progress p{[&](const QString& s) { texts << s; }, [&](double v) { meter.push_back(v); }};
    EXPECT_EQ(CREA_CDX("MOVIME", tags, "Movimenti", p), 3);
    EXPECT_EQ(texts, QStringList{"Ricostruzione Indice Movimenti in corso ..."});
    ASSERT_EQ(meter.size(), 14u);
    EXPECT_EQ(meter[0], 0);
    EXPECT_DOUBLE_EQ(meter[1], 100.0 / 12);
    EXPECT_DOUBLE_EQ(meter[13], 100.0);
    EXPECT_TRUE(rt::openAreas().empty());  // closed again

    auto t = xbase::Table::open("MOVIME.DBF");
    EXPECT_EQ(t->recordCount(), 3u);  // the deleted rows were purged
    ASSERT_EQ(t->tagCount(), 12);
    for (int n = 1; n <= 12; ++n) {
        EXPECT_EQ(t->tagInfo(n).name, QString("VORKEL%1").arg(n, 3, 10, QChar('0')).toStdString());
        EXPECT_FALSE(t->tagInfo(n).unique);
    }
    EXPECT_EQ(t->tagInfo(12).name, "VORKEL012");
    EXPECT_EQ(t->tagInfo(12).keyExpr, "NOME+Str(CODICE,3)");
    EXPECT_EQ(t->tagInfo(3).keyExpr, "NOME");
    EXPECT_EQ(t->verifyIndex(), "");
}

TEST_F(DataTest, CreaCdxThirdElements) {
    makeTable("TAB.DBF", {"A", "A", "B"});
    EXPECT_EQ(CREA_CDX("TAB",
                       {{1, "NOME", QString("unique")},
                        {2, "CODICE", QString("NOME = 'A'")},
                        {3, "CODICE", QString("")}},
                       "Tab"),
              3);
    auto t = xbase::Table::open("TAB.DBF");
    EXPECT_TRUE(t->tagInfo(1).unique);
    EXPECT_EQ(t->tagInfo(2).forExpr, "NOME = 'A'");
    EXPECT_FALSE(t->tagInfo(3).unique);
    EXPECT_EQ(t->tagInfo(3).forExpr, "");
    t->selectTag(1);
    int n = 0;
    t->forEach([&](xbase::Table&) { ++n; });
    EXPECT_EQ(n, 2);
    t->selectTag(2);
    n = 0;
    t->forEach([&](xbase::Table&) { ++n; });
    EXPECT_EQ(n, 2);
    t->close();
    // The first entry decides: without a third element there, the others' are not read.
    EXPECT_EQ(CREA_CDX("TAB", {{1, "NOME", {}}, {2, "CODICE", QString("UNIQUE")}}, "Tab"), 3);
    auto u = xbase::Table::open("TAB.DBF");
    EXPECT_FALSE(u->tagInfo(2).unique);
}

TEST_F(DataTest, ARebuildWithoutExclusiveUseLeavesTheTableAndIndexUntouched) {
    makeTable("TAB.DBF", {"A", "B", "C"}, {1});
    ASSERT_EQ(CREA_CDX("TAB", {{1, "NOME", {}}}, "Tab"), 2);
    makeTable("ALTRA.DBF", {"X"}, {1});
    const QByteArray dbf = bytes("TAB.DBF"), cdx = bytes("TAB.CDX");
    auto other = xbase::Table::open("TAB.DBF");  // another workstation has it open
    ui.answer(false);
    EXPECT_EQ(CREA_CDX("TAB", {{1, "CODICE", {}}}, "Tab"), 0);
    EXPECT_EQ(bytes("TAB.DBF"), dbf);
    EXPECT_EQ(bytes("TAB.CDX"), cdx);
    EXPECT_EQ(CREA_CDX("ALTRA", {{1, "NOME", {}}}, "Altra"), 0);  // and the next goes on
    EXPECT_TRUE(QFile::exists("ALTRA.CDX"));
}

// An index that does not hold is reported when the table is opened, never misread, and the
// rebuild replaces it without reading it.
TEST_F(DataTest, ADamagedIndexIsReportedThenRebuilt) {
    makeTable("TAB.DBF", {"B", "A"});
    ASSERT_EQ(CREA_CDX("TAB", {{1, "NOME", {}}}, "Tab"), 2);
    {
        QFile f("TAB.CDX");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(0);
        f.write(QByteArray(16, '\xFF'));  // root, free list and version point nowhere
    }
    std::vector<rt::ErrorInfo> failures;
    rt::setFailureHandler([&](const rt::ErrorInfo& info) {
        failures.push_back(info);
        return rt::FailureChoice::Default;
    });
    const QString alias = APRI_DB("TAB");
    EXPECT_EQ(rt::area(alias), nullptr);
    EXPECT_FALSE(rt::netErr());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].kind, rt::ErrorInfo::Kind::OpenError);
    EXPECT_TRUE(failures[0].description.contains("TAB.CDX"))
        << failures[0].description.toStdString();
    EXPECT_TRUE(ui.boxes().empty());  // not the busy box

    EXPECT_EQ(CREA_CDX("TAB", {{1, "NOME", {}}}, "Tab"), 2);
    auto t = xbase::Table::open("TAB.DBF");
    t->attachIndex();
    EXPECT_EQ(t->fieldBytes(1).substr(0, 1), "A");
    EXPECT_EQ(t->verifyIndex(), "");
}

TEST_F(DataTest, ModuleBuiltTagsKeepTheirNames) {
    makeTable("ARTICOLI.DBF", {"VITE", "BULLONE"});
    std::vector<double> meter;
    Progress p{{}, [&](double v) { meter.push_back(v); }};
    EXPECT_EQ(
        rebuildIndex("ARTICOLI", {{"CODART1", "CODICE"}, {"DESART2", "NOME", true}}, "Articoli", p),
        2);
    EXPECT_EQ(meter, (std::vector<double>{0, 50, 100, 100}));
    auto t = xbase::Table::open("ARTICOLI.DBF");
    EXPECT_EQ(t->tagInfo(1).name, "CODART1");
    EXPECT_EQ(t->tagInfo(2).name, "DESART2");
    EXPECT_TRUE(t->tagInfo(2).descending);
}

TEST_F(DataTest, AKeyThatCannotBeBuiltIsAFailureAndTheTableIsClosed) {
    makeTable("TAB.DBF", {"A"});
    EXPECT_THROW(CREA_CDX("TAB", {{1, "NOSUCH", {}}}, "Tab"), rt::Failure);
    EXPECT_TRUE(rt::openAreas().empty());
}

}  // namespace
}  // namespace data

namespace data {
namespace {

TEST_F(DataTest, ATableHandleClosesAtScopeEndAndTurnsStaleWhenItsAreaIsReused) {
    makeTable("MOVIME.DBF", {"A"});
    makeTable("ALTRA.DBF", {"X"});
    {
        Table t("MOVIME");
        ASSERT_TRUE(t);
        EXPECT_EQ(t.alias(), "MOV_1");
        Table moved = std::move(t);  // one owner: the moved-from handle is not open
        EXPECT_FALSE(t);
        EXPECT_TRUE(moved);
    }
    EXPECT_TRUE(rt::openAreas().empty());

    // The display closes the table and another open takes the same area: the old handle
    // reaches neither, and says so instead of handing out the other table.
    Table stale("MOVIME");
    rt::closeArea(stale.alias());
    Table other("ALTRA");
    EXPECT_EQ(other.alias(), "ALT_1");
    EXPECT_FALSE(stale);
    EXPECT_EQ(stale.area(), nullptr);
    try {
        stale->goTop();
        ADD_FAILURE() << "a stale handle reached a table";
    } catch (const rt::Failure& f) {
        EXPECT_EQ(f.info().description, "Archivio non aperto");
    }
    EXPECT_FALSE(stale.lockRow());
    stale.close();  // closes nothing of the other open
    EXPECT_TRUE(other);
}

// A close that cannot write the table's pending row (a memo that no longer fits the disk)
// reaches the error handler when the handle goes at the end of its scope, and is raised by an
// explicit close(). The disk is made full in a child process: its file size limit is set to
// the memo file's size, so the memo's new blocks are refused (EFBIG) as on a full disk.
TEST_F(DataTest, AFailedCloseIsReportedNeverSwallowed) {
    xbase::createDbf("NOTE.DBF", {{"CODICE", 'N', 6, 0}, {"NOTA", 'M', 10, 0}});
    {
        auto t = xbase::Table::open("NOTE.DBF");
        t->append();
        t->setNumber(0, 1);
        t->append();
        t->setNumber(0, 2);
        t->close();
    }
    const std::string fpt = (dir.path() + "/NOTE.FPT").toStdString();
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(report[0]);
        signal(SIGXFSZ, SIG_IGN);
        QStringList heard;
        rt::setFailureHandler([&heard](const rt::ErrorInfo& info) {
            heard << info.operation + "|" + QString::number(info.osCode) + "|" +
                         QFileInfo(info.fileName).fileName();
            return rt::FailureChoice::Default;
        });
        auto fillMemo = [](Table& t, std::uint32_t row) {
            t->goTo(row);
            if (!t.lockRow()) _exit(3);
            t->put("NOTA", rt::Value(QString(4000, QLatin1Char('X'))));
        };
        struct stat st;
        if (::stat(fpt.c_str(), &st) != 0) _exit(2);
        const rlimit full{static_cast<rlim_t>(st.st_size), RLIM_INFINITY};
        QString line;
        {
            Table t("NOTE");
            fillMemo(t, 1);
            setrlimit(RLIMIT_FSIZE, &full);
        }  // the scope's end: the handler hears of it
        line += QString::number(heard.size()) + ";" + heard.join(',') + ";";
        {
            Table t("NOTE");
            fillMemo(t, 2);
            try {
                t.close();
                line += "closed";
            } catch (const rt::Failure& f) {
                line += "raised:" + f.info().operation;
            }
            line += t ? ":open" : ":gone";
        }
        line += ";" + QString::number(heard.size()) + ";" + QString::number(rt::openAreas().size());
        const QByteArray out = line.toUtf8();
        if (write(report[1], out.constData(), static_cast<std::size_t>(out.size())) < 0) _exit(4);
        _exit(0);
    }
    close(report[1]);
    QByteArray got;
    char buf[512];
    for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;) got.append(buf, n);
    close(report[0]);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // One report from the scope's end, naming the close, the refused write (EFBIG, 27) and the
    // memo file; the explicit close raises its failure and leaves the handle closed; the
    // handler heard nothing more and no area stayed in use.
    EXPECT_EQ(QString::fromUtf8(got), "1;DBCLOSEAREA|27|NOTE.FPT;raised:DBCLOSEAREA:gone;1;0");
}

}  // namespace
}  // namespace data
