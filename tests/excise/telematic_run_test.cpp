#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <set>
#include <string>

#include "ExciseFixture.h"
#include "TelematicSettings.h"
#include "config/Settings.h"
#include "excise/telematic/FileHistory.h"
#include "excise/telematic/Handover.h"
#include "excise/telematic/HistoryWindow.h"
#include "excise/telematic/RegisterRun.h"
#include "excise/telematic/TransmissionNumber.h"
#include "xbase/Table.h"

using namespace excise;
using rt::Decimal;
using rt::Value;

namespace {

using Fields = std::vector<std::pair<QString, Value>>;

// A load of the register IT00TEST/A1 with every field the layout asks for.
Fields load(rt::Date date, const char* kg, const char* lt = "0", const char* density = "0") {
    return {{"TIPREG", "M"},
            {"CODACC", "IT00TEST"},
            {"PROTO", "A1"},
            {"ANNO", "2024"},
            {"DATAREG", date},
            {"MOV", "C"},
            {"CODCAU", 1},
            {"CODENE", "E430"},
            {"QTKG", Decimal::parseOrZero(kg)},
            {"QTLT", Decimal::parseOrZero(lt)},
            {"DENSITA", Decimal::parseOrZero(density)},
            {"STOCK", "A"},
            {"CODTDC", "DAS"},
            {"NUMDOC", "123/A"},
            {"DATDOC", date.addDays(-1)},
            {"CODNAZ", "IT"},
            {"DESTINA", "ROSSI SPA"},
            {"IMPTRIB", Decimal::parseOrZero("12.3")}};
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class TelematicRunTest : public test::ExciseTest {
  protected:
    void SetUp() override {
        ExciseTest::SetUp();
        config::Settings s = test::senderSettings();
        s.set("C_PROG", Value(7));
        s.set("C_RAG1", Value("ALFA SPA"));
        saveSettings(s);
        setProgramStarter([](const QString&, const QStringList&, const QString&) { return true; });
    }
    void TearDown() override {
        setProgramStarter({});
        ExciseTest::TearDown();
    }

    static void saveSettings(config::Settings s) {
        // Written into the data folder's file, whatever folder s was made for.
        config::Settings file = config::Settings::read();
        for (const auto& [name, var] : s.vars()) file.set(name, var.value());
        file.save();
    }

    void kgRegister(const QString& layout = "OLIMDA", const QString& unit = "KG") {
        addRegister({"IT00TEST", "A1", "GASOLIO", layout, "E430", "M", unit});
        LOAD_INIT();
    }

    void addMovement(const Fields& f) { appendRow(kMovementTable, f); }

    TrackRun march() {
        TrackRun run = trackRunDefaults(day(20));
        run.ADINI = day(1);
        run.ADFIN = day(31);
        return run;
    }

    // The file of a number written on a day: the run's day is the one its defaults were made
    // on, the correction's today.
    QString expectedPath(int number, rt::Date on = day(20)) const {
        return dir.file(QStringLiteral("TRACK/AB12%1.C%2")
                            .arg(QString::fromStdString(on.dtos()).mid(4))
                            .arg(number, 2, 10, QLatin1Char('0')));
    }

    // Field of MOVIME by record number.
    Value movement(std::uint32_t recno, const char* field) {
        data::Table t(kMovementTable);
        t->goTo(recno);
        return t->get(QString::fromLatin1(field));
    }

    int cProg() { return config::Settings::read().integer("C_PROG"); }

    QStringList filesIn(const QString& folder) {
        return QDir(dir.file(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

}  // namespace

// A kilogram register of one load: the file as built by hand from the record layouts, written
// once the user goes on past the missing quantities in litres, then the row marked sent, the
// number advanced and the file handed over.
TEST_F(TelematicRunTest, AKilogramRegisterIsWrittenCheckedAndMarkedSent) {
    kgRegister();
    addMovement(load(day(5), "1234.5"));
    TrackRun run = march();
    ASSERT_EQ(run.T_PROG, 7);
    ui.answer(true);  // go on despite the gaps of fields 14 and 15
    ASSERT_TRUE(TRK_GEN(run));

    const QString path = expectedPath(7);
    const QString name = QFileInfo(path).fileName();
    const std::string header = "AB12            " + name.toStdString() +
                               "            079100    01234567897     001 00003\r\n";
    const std::string a = "OLIMDAIT00TEST     00000000A01234567897     \t1\t0\t0\t0\t0\t2\t\r\n";
    const std::string b =
        "OLIMDAIT00TEST     20240305BI\tM\tIT079100\t2024\tA1\t1\tE430\t\t00000001234.500\t\t\tA\t"
        "\t\tDAS\t123/A\t20240304\t\tIT\tROSSI SPA\tC\t1\t0\t000000012.30\t000000000.00\t\t\t\t\t"
        "\t\t\t\t\r\n";
    EXPECT_EQ(readAll(path).toStdString(), header + a + b);
    EXPECT_EQ(filesIn("TRACK"), QStringList{name});  // no temporary file left beside it

    EXPECT_TRUE(movement(1, "TRACK").logical());
    EXPECT_EQ(movement(1, "PROG").number().toInt(), 1);
    EXPECT_EQ(cProg(), 8);
    // The report of the gaps went to the preview, then the question and the success box.
    ASSERT_EQ(preview.shows, 1);
    ASSERT_FALSE(preview.pages.empty());
    EXPECT_NE(preview.pages[0].findTextContaining("[quantita' in LT a 15°]"), nullptr);
    EXPECT_NE(preview.pages[0].findText("ALFA SPA"), nullptr);
    EXPECT_NE(preview.pages[0].findTextContaining("Registro: IT00TEST - Prot. A1"), nullptr);
    EXPECT_NE(preview.pages[0].findTextContaining("Tracciato elaborato: " + path), nullptr);
    EXPECT_TRUE(ui.texts("yesno").join("|").contains("DATI OBBLIGATORI MANCANTI"));
    EXPECT_TRUE(ui.texts("info").join("|").contains("IL TRACCIATO CONTIENE 1 RECORDS"));
    // The signing program was not configured: told, after the file was written.
    EXPECT_TRUE(ui.texts("alert").join("|").contains(
        QStringLiteral("Impossibile trovare il programma Firma e Verifica !\n\nIl programma si "
                       "indica in Utility → Configurazione")));
}

// The dialog opens on the first register, the whole previous month and the settings file's
// number; a number of 0 is refused, and the register chosen in the drop-down is the one
// written.
TEST_F(TelematicRunTest, TheDialogsDefaultsAndChoices) {
    const TrackRun january = trackRunDefaults(day(31, 1));
    EXPECT_EQ(january.ADINI, day(1, 12, 2023));
    EXPECT_EQ(january.ADFIN, day(31, 12, 2023));
    EXPECT_EQ(trackRunDefaults(day(1, 3)).ADFIN, day(29, 2));

    addRegister({"IT00TEST", "A1", "GASOLIO", "OLIMDA", "E430", "M", "LT"});
    addRegister({"IT00OTHER", "B2", "BENZINA", "OLIMDA", "E430", "M", "LT"});
    LOAD_INIT();
    const rt::Date today = rt::Date::today();
    const rt::Date first = rt::Date::fromYmd(today.year(), today.month(), 1);
    addMovement(load(first.addDays(-3), "1000", "1196", "0.8361"));

    bool refused = false;
    forms.then([&](test::FormSession& s) {
        EXPECT_EQ(s.form().title,
                  "Tracciato E.D.I. Accise  - " + QDir::toNativeSeparators(dir.file("TRACK/")));
        EXPECT_EQ(s.shown("PERIODO DAL"), first.addDays(-20).toDisplay().replace(0, 2, "01"));
        EXPECT_EQ(s.shown("AL"), first.addDays(-1).toDisplay());
        EXPECT_EQ(s.shown("PROGRESSIVO INVIO TELEMATICO:").trimmed(), "7");
        ASSERT_EQ(ACC_A.size(), 2);  // in code order: the register without movements first
        EXPECT_EQ(s.shown("REGISTRO"), ACC_A[0]);
        EXPECT_TRUE(ACC_A[1].startsWith("IT00TEST"));
        s.set(s.field("REGISTRO"), Value(2));
        EXPECT_TRUE(s.type("PROGRESSIVO INVIO TELEMATICO:", "0"));
        s.press("&CONFERMA");
        refused = s.isOpen();
        EXPECT_TRUE(s.type("PROGRESSIVO INVIO TELEMATICO:", "7"));
        EXPECT_TRUE(s.press("&CONFERMA"));
    });
    EXPECT_TRUE(TRK_ACC());
    EXPECT_TRUE(refused);
    const QString name =
        QStringLiteral("AB12%1.C07").arg(QString::fromStdString(today.dtos()).mid(4));
    const std::optional<TrackView> view = readTrackFile(dir.file("TRACK/" + name));
    ASSERT_TRUE(view);
    ASSERT_EQ(view->records.size(), 3u);
    EXPECT_TRUE(view->records[2].line.starts_with("OLIMDAIT00TEST     "));
}

// Every way a run can end without a file leaves the earlier file of the same name, the sent
// flags and the transmission number as they were, and no temporary file.
TEST_F(TelematicRunTest, ARunThatEndsWithoutAFileChangesNothing) {
    kgRegister();
    addMovement(load(day(5), "1000"));
    const QString path = expectedPath(7);
    QDir().mkpath(dir.file("TRACK"));
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier file\r\n");
    }
    struct Case {
        const char* what;
        std::function<void(TrackRun&)> prepare;
        const char* told;
    };
    const Case cases[] = {
        {"No at the missing-data question", [this](TrackRun&) { ui.answer(false); },
         "DATI OBBLIGATORI MANCANTI"},
        {"no movement in the period",
         [](TrackRun& r) {
             r.ADINI = day(1, 4);
             r.ADFIN = day(30, 4);
         },
         "NESSUN DATO DA INVIARE DAL 01-04-2024 AL 30-04-2024"},
        {"a register whose layout has no writer", [](TrackRun& r) { r.ACODTRK = "ALTRO"; },
         "TRACCIATO NON GENERATO."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.clear();
        TrackRun run = march();
        c.prepare(run);
        EXPECT_FALSE(TRK_GEN(run));
        EXPECT_TRUE(ui.texts().join("|").contains(c.told)) << ui.texts().join("|").toStdString();
        EXPECT_EQ(readAll(path), "earlier file\r\n");
        EXPECT_EQ(filesIn("TRACK"), QStringList{QFileInfo(path).fileName()});
        EXPECT_FALSE(movement(1, "TRACK").logical());
        EXPECT_EQ(cProg(), 7);
    }

    // Rows already sent: No at the sent-movements question writes nothing either.
    {
        data::Table t(kMovementTable);
        t->goTo(1);
        ASSERT_TRUE(t.lockRow());
        t->put("TRACK", Value(true));
        t->commit();
        t->unlock();
    }
    ui.clear();
    ui.answer(false);
    TrackRun run = march();
    EXPECT_FALSE(TRK_GEN(run));
    EXPECT_TRUE(ui.texts("yesno").join("|").contains("MOVIMENTI GIA' TRASMESSI"));
    EXPECT_EQ(readAll(path), "earlier file\r\n");
    EXPECT_EQ(cProg(), 7);

    // Yes there, and Yes at the gaps: the rows are written again and the file replaced.
    ui.clear();
    ui.answers({true, true});
    run = march();
    EXPECT_TRUE(TRK_GEN(run));
    EXPECT_TRUE(readAll(path).startsWith("AB12"));
    EXPECT_EQ(cProg(), 8);
}

// Renumbering takes every row of the register in tag 1 order, whatever the period; a row locked
// by another workstation keeps its number and is counted, is written into the file but not
// marked sent. Quantities at the limits of their fields and negative ones are written as they
// are.
TEST_F(TelematicRunTest, LockedRowsAndQuantitiesAtTheLimits) {
    addRegister({"IT00TEST", "A1", "GASOLIO", "OLLUDA", "E430", "M", "LT"});
    LOAD_INIT();
    addMovement(load(day(20, 2), "1", "1", "1"));  // before the period
    Fields big = load(day(3), "9999999999.999", "9999999999.999", "0.8355");
    addMovement(big);
    Fields negative = load(day(4), "-5", "-6.25", "0.8");
    negative.push_back({"PROG", 9});
    addMovement(negative);
    addMovement(load(day(6), "10", "12", "0.8333"));

    // Another workstation holds row 3.
    auto other = xbase::Table::open(rt::toCp850(rt::PRG_ARC + "MOVIME"));
    other->goTo(3);
    ASSERT_TRUE(other->lockRow());

    TrackRun run = march();
    ASSERT_TRUE(TRK_GEN(run));  // Cancel at each retry box of the locked row (the default)
    EXPECT_EQ(ui.texts("retry").size(), 2u);  // the renumbering and the sent flag

    EXPECT_EQ(movement(1, "PROG").number().toInt(), 1);
    EXPECT_EQ(movement(2, "PROG").number().toInt(), 2);
    EXPECT_EQ(movement(3, "PROG").number().toInt(), 9);  // locked: kept
    EXPECT_EQ(movement(4, "PROG").number().toInt(), 4);  // counted past it
    {
        data::Table acc(kRegisterTable);
        acc->goTo(1);
        EXPECT_EQ(acc->get("PROG").number().toInt(), 4);
    }
    EXPECT_FALSE(movement(1, "TRACK").logical());  // outside the period
    EXPECT_TRUE(movement(2, "TRACK").logical());
    EXPECT_FALSE(movement(3, "TRACK").logical());  // written, not marked
    EXPECT_TRUE(movement(4, "TRACK").logical());

    const std::optional<TrackView> view = readTrackFile(expectedPath(7));
    ASSERT_TRUE(view);
    ASSERT_EQ(view->records.size(), 5u);
    const auto line = [&](std::size_t i) { return QString::fromStdString(view->records[i].line); };
    EXPECT_TRUE(line(0).endsWith(" 00005"));
    EXPECT_TRUE(line(2).contains("\t09999999999.999\t09999999999.999\t0.8355\t"));
    EXPECT_TRUE(line(3).contains("\t9\tE430\t\t-0000000005.000\t-0000000006.250\t0.8000\t"));
    EXPECT_TRUE(line(4).contains("\t4\tE430\t"));
}

// A settings file without a user code: the user is told the file would not show in the history,
// and No writes nothing; the office left blank is one of the check's gaps.
TEST_F(TelematicRunTest, ASettingsFileWithoutUserCodeOrOffice) {
    kgRegister("OLIMDA", "LT");
    addMovement(load(day(5), "1000", "1196", "0.8361"));
    config::Settings s = config::Settings::read();
    s.set("C_CODUTE", Value(QString()));
    s.set("C_CODUFF", Value(QString()));
    s.save();

    TrackRun run = march();
    ui.answer(false);
    EXPECT_FALSE(TRK_GEN(run));
    EXPECT_TRUE(ui.texts("yesno").join("|").contains("CODICE UTENTE NON IMPOSTATO"));
    EXPECT_TRUE(filesIn("TRACK").isEmpty());
    EXPECT_EQ(cProg(), 7);

    ui.clear();
    ui.answers({true, false});  // write it as 0000; then No at the office's gap
    run = march();
    EXPECT_FALSE(TRK_GEN(run));
    ASSERT_FALSE(preview.pages.empty());
    EXPECT_NE(preview.pages[0].findTextContaining("[identificativo registro: codice ufficio]"),
              nullptr);
    EXPECT_TRUE(filesIn("TRACK").isEmpty());
}

// The number is taken under the lock from the settings file as it is now: a number another
// workstation used meanwhile is not used again, a number the user typed is, and the settings
// another workstation saved meanwhile stay.
TEST_F(TelematicRunTest, TheTransmissionNumberIsReadAfreshUnderTheLock) {
    const int proposed = proposedTransmission();
    ASSERT_EQ(proposed, 7);
    config::Settings other = config::Settings::read();
    other.set("C_PROG", Value(9));
    other.set("C_RAG1", Value("BETA SRL"));
    other.save();

    std::optional<Transmission> t = takeTransmission(proposed, proposed);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->number, 9);
    EXPECT_EQ(cProg(), 10);
    EXPECT_EQ(config::Settings::read().text("C_RAG1"), "BETA SRL");
    EXPECT_EQ(config::Settings::read().text("C_CODUTE"), "AB12");

    // Given back: 9 is proposed again. Not given back once another number was taken since.
    giveBackTransmission(*t);
    EXPECT_EQ(cProg(), 9);
    t = takeTransmission(9, 99);  // typed by the user
    ASSERT_TRUE(t);
    EXPECT_EQ(t->number, 99);
    EXPECT_EQ(cProg(), 1);
    ASSERT_TRUE(takeTransmission(1, 1));
    giveBackTransmission(*t);
    EXPECT_EQ(cProg(), 2);

    // Without a settings file: the number typed, nothing saved.
    QFile::remove(config::configPath());
    t = takeTransmission(1, 5);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->number, 5);
    EXPECT_FALSE(config::configExists());
}

// Two workstations taking numbers at the same moment never get the same one.
TEST_F(TelematicRunTest, TwoProcessesTakingNumbersAtOnceGetDistinctOnes) {
    constexpr int kEach = 40;
    int pipes[2][2];
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(pipe(pipes[c]), 0);
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            close(pipes[c][0]);
            for (int i = 0; i < kEach; ++i) {
                // The number a dialog showed, left as it was.
                const int shown = proposedTransmission();
                const std::optional<Transmission> t = takeTransmission(shown, shown);
                const unsigned char n = t ? static_cast<unsigned char>(t->number) : 0;
                if (write(pipes[c][1], &n, 1) != 1) _exit(1);
            }
            _exit(0);
        }
        close(pipes[c][1]);
    }
    std::multiset<int> taken;
    for (int c = 0; c < 2; ++c) {
        unsigned char n = 0;
        while (read(pipes[c][0], &n, 1) == 1) taken.insert(n);
        close(pipes[c][0]);
        int status = 0;
        waitpid(children[c], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ASSERT_EQ(taken.size(), 2u * kEach);
    EXPECT_EQ(taken.count(0), 0u);
    EXPECT_EQ(std::set<int>(taken.begin(), taken.end()).size(), taken.size()) << "a number twice";
    EXPECT_EQ(cProg(), 7 + 2 * kEach);
    EXPECT_EQ(config::Settings::read().text("C_RAG1"), "ALFA SPA");
}

// Two workstations running the file of the same register at the same moment: each run takes
// its own number, so neither file replaces the other.
TEST_F(TelematicRunTest, TwoProcessesRunningTheFileAtOnceWriteTwoFiles) {
    kgRegister("OLIMDA", "LT");
    for (int d = 1; d <= 20; ++d) addMovement(load(day(d), "1000", "1196", "0.8361"));
    int pipes[2][2];
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(pipe(pipes[c]), 0);
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            close(pipes[c][0]);
            // Yes to the rows the other run already marked sent, and to any retry.
            ui.answers({true, true, true, true, true, true});
            TrackRun run = march();
            const unsigned char n = TRK_GEN(run) ? static_cast<unsigned char>(run.T_PROG) : 0;
            if (write(pipes[c][1], &n, 1) != 1) _exit(1);
            _exit(0);
        }
        close(pipes[c][1]);
    }
    std::set<int> numbers;
    for (int c = 0; c < 2; ++c) {
        unsigned char n = 0;
        EXPECT_EQ(read(pipes[c][0], &n, 1), 1);
        close(pipes[c][0]);
        int status = 0;
        waitpid(children[c], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_NE(n, 0) << "run " << c << " wrote no file";
        numbers.insert(n);
    }
    EXPECT_EQ(numbers, (std::set<int>{7, 8}));
    EXPECT_EQ(cProg(), 9);
    for (int n : {7, 8}) {
        const std::optional<TrackView> view = readTrackFile(expectedPath(n));
        ASSERT_TRUE(view) << n;
        EXPECT_EQ(view->records.size(), 22u) << n;
    }
    EXPECT_EQ(filesIn("TRACK").size(), 2u);  // no temporary file left
}

// The correction of a record of a kilogram register, from the file the run wrote: both parts
// carry zeros in fields 14 and 15, the file takes the next number, and MOVIME with its sent
// flags is not touched.
TEST_F(TelematicRunTest, TheCorrectionOfAKilogramRegister) {
    kgRegister();
    addMovement(load(day(5), "1234.5"));
    TrackRun run = march();
    ui.answer(true);
    ASSERT_TRUE(TRK_GEN(run));
    const QByteArray movimeBefore = readAll(dir.file("MOVIME.DBF"));

    std::optional<TrackView> view = readTrackFile(expectedPath(7));
    ASSERT_TRUE(view);
    TrackCorrection b = correctionBuffer(view->records[2]);
    b.AQTAKG = Decimal::parseOrZero("1300");
    b.ANOTE = "QUANTITA' CORRETTA";
    ui.clear();
    ui.answer(true);  // the insertion in kilograms has the same gaps
    ASSERT_TRUE(TRACK2_MOD(view->records[2], b));

    const QByteArray file = readAll(expectedPath(8, rt::Date::today()));
    const QList<QByteArray> lines = file.split('\n');
    ASSERT_EQ(lines.size(), 5);  // four records and the empty piece after the last LF
    EXPECT_TRUE(lines[0].endsWith(" 00004\r"));
    EXPECT_TRUE(lines[1].endsWith("\t2\t0\t0\t0\t0\t3\t\r"));
    EXPECT_TRUE(lines[2].startsWith("OLIMDAIT00TEST     20240305BC\t"));
    EXPECT_TRUE(lines[2].contains("\t00000001234.500\t00000000000.000\t0.0000\t"));
    EXPECT_TRUE(lines[2].endsWith("\tMOVIMENTO ERRATO\t\r"));
    EXPECT_TRUE(lines[3].startsWith("OLIMDAIT00TEST     20240305BI\t"));
    EXPECT_TRUE(lines[3].contains("\t00000001300.000\t00000000000.000\t0.0000\t"));
    EXPECT_TRUE(lines[3].endsWith("\tQUANTITA' CORRETTA\t\r"));
    EXPECT_EQ(cProg(), 9);
    EXPECT_EQ(readAll(dir.file("MOVIME.DBF")), movimeBefore);
    EXPECT_TRUE(ui.texts("info").join("|").contains("IL TRACCIATO CONTIENE 2 RECORDS"));

    // No at the gaps: no file, the number given back.
    ui.clear();
    ui.answer(false);
    EXPECT_FALSE(TRACK2_MOD(view->records[2], b));
    EXPECT_FALSE(QFileInfo::exists(expectedPath(9, rt::Date::today())));
    EXPECT_EQ(cProg(), 9);
}
