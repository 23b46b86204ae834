#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include "YearClosingFixture.h"
#include "config/Keys.h"
#include "parties/Items.h"
#include "shell/ArchiveClosing.h"
#include "shell/ArchiveSelection.h"
#include "xbase/File.h"
#include "xbase/Table.h"

namespace test {
namespace {

// Each dated row ends in one folder only; the balances and the stock carried are the archive's.
TEST_F(YearClosingTest, ByOpenItemsEveryRowIsInOneFolderAndTheCarriedFiguresAreTheArchives) {
    std::map<QString, std::map<std::string, Dated>> before;
    for (const data::TrimmedTable& t : data::trimmedTables())
        before[t.table] = visible(t.table, t.dateField);
    rt::closeAllAreas();

    const data::ClosingResult result = data::closeYear(kClosingDate, data::Carry::OpenItems);
    ASSERT_TRUE(result.done) << ui.texts().join("|").toStdString();
    EXPECT_TRUE(QDir(archive()).exists());
    EXPECT_FALSE(QDir(program() + data::kClosingFolder).exists());
    EXPECT_FALSE(QDir(program() + data::kRestoreFolder).exists());

    // The rows the carry-overs add are new ones: every row there before is in one folder.
    for (const data::TrimmedTable& t : data::trimmedTables()) {
        const auto kept = visible(archive() + t.table, t.dateField);
        const auto running = visible(t.table, t.dateField);
        for (const auto& [key, row] : before[t.table]) {
            const bool later = !row.date.isEmpty() && row.date > kClosingDate;
            const auto inArchive = kept.find(key), inRunning = running.find(key);
            EXPECT_EQ(inArchive == kept.end() ? 0 : inArchive->second.count, later ? 0 : row.count)
                << t.table.toStdString() << " " << row.date.toDisplay().toStdString();
            EXPECT_EQ(inRunning == running.end() ? 0 : inRunning->second.count,
                      later ? row.count : 0)
                << t.table.toStdString() << " " << row.date.toDisplay().toStdString();
        }
    }

    // One row per open document, with its total and both payments; nothing for a balance of 0.
    for (const char* table : {"CONTACLI", "CONTAFOR"}) {
        const auto rows = carried(table);
        std::map<int, Decimal> carriedBalances;
        for (const auto& [code, c] : rows) carriedBalances[code] = c.owed - c.paid;
        std::map<int, Decimal> expected;
        for (const auto& [code, balance] : archiveBalances(table))
            if (!balance.round(2).isZero()) expected[code] = balance;
        EXPECT_EQ(carriedBalances, expected) << table;
    }
    const auto customers = carried("CONTACLI");
    ASSERT_EQ(customers.count(1), 1u);
    EXPECT_EQ(customers.at(1).rows, 1);
    EXPECT_EQ(customers.at(1).owed, amount("100"));
    EXPECT_EQ(customers.at(1).paid, amount("50"));
    EXPECT_TRUE(customers.at(1).text.startsWith("Fatt. N.")) << customers.at(1).text.toStdString();
    EXPECT_EQ(customers.count(2), 0u);
    // The carried documents come by name.
    QStringList names;
    {
        data::Table t(QStringLiteral("CONTACLI"));
        t->selectTag(0);
        t->forEach([&](rt::WorkArea& r) {
            if (r.get("DATAREG").date() == kClosingDate)
                names << rt::alltrim(r.get("DESCLI").text());
        });
    }
    EXPECT_EQ(names, (QStringList{"ALFA SNC", "ROSSI SRL"}));
    EXPECT_EQ(carried("CONTAFOR").at(5).owed, amount("200.10"));

    // The stock at the date: GAS with the densities of its last unload, OLIO with none, GPL at
    // zero not carried; the counters of the running year start from it.
    const auto opening = openingRows();
    EXPECT_EQ(opening.size(), 2u);
    ASSERT_EQ(opening.count("GAS"), 1u);
    EXPECT_EQ(opening.at("GAS").qt, amount("1200"));
    EXPECT_EQ(opening.at("GAS").d15, amount("0.8400"));
    EXPECT_EQ(opening.at("GAS").dam, amount("0.8350"));
    EXPECT_EQ(opening.at("GAS").kg, amount("1002"));
    EXPECT_EQ(opening.at("GAS").lt, amount("1193"));
    ASSERT_EQ(opening.count("OLIO"), 1u);
    EXPECT_EQ(opening.at("OLIO").qt, amount("5"));
    EXPECT_EQ(opening.at("OLIO").d15, Decimal());
    EXPECT_EQ(opening.at("OLIO").dam, Decimal());
    EXPECT_EQ(counter("GAS", "INIQT"), amount("1200"));
    EXPECT_EQ(counter("GAS", "CARQT"), amount("100"));
    {
        data::Table t(archive() + parties::kItemTable);
        t->selectTag(1);
        t->seek(rt::Value(QStringLiteral("GAS")));
        EXPECT_EQ(parties::ESI_QT(*t), amount("1200"));
    }

    // The register's book stock on the day after, the hand-kept register told.
    const auto books = lines();
    const auto book = std::find_if(books.begin(), books.end(), [](const Line& l) {
        return l.kind == "G" && l.code == "IT00LT";
    });
    ASSERT_NE(book, books.end());
    EXPECT_EQ(book->date, Date::fromYmd(2025, 1, 1));
    EXPECT_EQ(book->qtla, amount("1200"));
    EXPECT_EQ(
        std::count_if(books.begin(), books.end(), [](const Line& l) { return l.kind == "G"; }), 1);
    EXPECT_TRUE(result.notes.join("\n").contains("IT00XX A1"))
        << result.notes.join("\n").toStdString();
    EXPECT_FALSE(result.notes.join("\n").contains("IT00LT"));
    EXPECT_TRUE(result.notes.join("\n").contains("VECCHIO: 7"));
}

// The closing ends with the rebuild of every table it trims that holds rows marked deleted
// (by its trims or before), in both folders: no deleted row is left, and the books are those it
// made before that rebuild, every row of every table in the order of every tag (the balances and
// the stock carried, the counters, the book stock). The next warehouse row number is still drawn
// from the rows kept: a past row of the running folder with the highest IDREG counts no more after
// its purge than before.
TEST_F(YearClosingTest, TheClosingPurgesTheRowsItDeletedAndKeepsTheBooks) {
    appendRow("SCARICO", {{"DATAREG", Date::fromYmd(2025, 1, 8)},
                          {"CODART", QStringLiteral("GAS")},
                          {"QT", amount("5")},
                          {"IDREG", 4}});
    appendRow("SCARICO", {{"DATAREG", Date::fromYmd(2024, 12, 30)},
                          {"CODART", QStringLiteral("GAS")},
                          {"QT", amount("5")},
                          {"IDREG", 9}});
    // A transfer of the closed year deleted before the closing: the archive's trim marks
    // nothing in its table, which is purged all the same.
    appendRow("TRASFER", {{"FATDEL", Date::fromYmd(2024, 3, 1)}, {"FATNUM", 1}});
    appendRow("TRASFER", {{"FATDEL", Date::fromYmd(2024, 4, 1)}, {"FATNUM", 2}});
    {
        data::Table t(QStringLiteral("TRASFER"));
        t->goTo(t->lastRec());
        ASSERT_TRUE(t->lock());
        t->deleteRow();
        t->commit();
        t->unlock();
    }
    rt::closeAllAreas();
    const QString building = program() + data::kClosingFolder + QLatin1Char('/');
    Books runningBefore, archiveBefore;
    std::vector<qint64> runningNext, archiveNext;
    std::uint32_t runningDeleted = 0, archiveDeleted = 0;
    data::setClosingStepHook([&](const QString& step) {
        if (step != QLatin1String("compattazione")) return;
        runningBefore = books(program());
        archiveBefore = books(building);
        runningNext = nextIdregs(program());
        archiveNext = nextIdregs(building);
        runningDeleted = deletedRows(program());
        archiveDeleted = deletedRows(building);
        rt::closeAllAreas();
    });
    const data::ClosingResult result = data::closeYear(kClosingDate, data::Carry::OpenItems);
    ASSERT_TRUE(result.done) << ui.texts().join("|").toStdString();
    EXPECT_GT(runningDeleted, 0u);
    EXPECT_GT(archiveDeleted, 0u);

    EXPECT_EQ(deletedRows(program()), 0u);
    EXPECT_EQ(deletedRows(archive()), 0u);
    EXPECT_EQ(books(program()), runningBefore);
    EXPECT_EQ(books(archive()), archiveBefore);
    EXPECT_EQ(nextIdregs(program()), runningNext);
    EXPECT_EQ(nextIdregs(archive()), archiveNext);
    EXPECT_EQ(runningNext.front(), 5);
    EXPECT_EQ(archiveNext.front(), 10);
    ASSERT_FALSE(result.notes.isEmpty());
    EXPECT_EQ(result.notes.front(), QStringLiteral("Archivi compattati e indici ricostruiti nella "
                                                   "gestione in corso e nella cartella 2024."));
}

// An item kept in pieces carries the kilograms and litres of its pieces by its own figures per
// package (4,5 kg and 5 L at 15 °C each: 5 pieces are 22,5 kg and 25 L), and keeps them.
TEST_F(YearClosingTest, AnItemInPiecesCarriesTheWeightOfItsPieces) {
    {
        data::Table t(parties::kItemTable);
        t->selectTag(1);
        t->seek(rt::Value(QStringLiteral("OLIO")));
        ASSERT_FALSE(t->eof());
        ASSERT_TRUE(t->lock());
        t->put("KGCF", amount("4.5"));
        t->put("LTCF", amount("5"));
        t->commit();
        t->unlock();
    }
    rt::closeAllAreas();
    ASSERT_TRUE(data::closeYear(kClosingDate, data::Carry::Balances).done);
    const auto opening = openingRows();
    ASSERT_EQ(opening.count("OLIO"), 1u);
    EXPECT_EQ(opening.at("OLIO").qt, amount("5"));
    EXPECT_EQ(opening.at("OLIO").kg, amount("22.5"));
    EXPECT_EQ(opening.at("OLIO").lt, amount("25"));
    EXPECT_EQ(opening.at("OLIO").d15, amount("0.9"));
    EXPECT_EQ(opening.at("OLIO").dam, amount("0.9"));
    EXPECT_EQ(counter("OLIO", "KGCF"), amount("4.5"));
    EXPECT_EQ(counter("OLIO", "LTCF"), amount("5"));
    EXPECT_EQ(counter("OLIO", "INIQT"), amount("5"));
}

TEST_F(YearClosingTest, ByBalancesOneRowPerPartyWithAnOpenBalance) {
    ASSERT_TRUE(data::closeYear(kClosingDate, data::Carry::Balances).done);
    const auto customers = carried("CONTACLI");
    ASSERT_EQ(customers.size(), 2u);
    EXPECT_EQ(customers.at(1).owed, amount("100"));
    EXPECT_EQ(customers.at(1).paid, amount("50"));
    EXPECT_EQ(customers.at(1).text, QStringLiteral("Riporto Saldo al 31-12-2024"));
    EXPECT_EQ(carried("CONTAFOR").at(5).text, QStringLiteral("Riporto Saldo al 31-12-2024"));
}

// Refusals change nothing and say why: the year closed already, another workstation in the
// program, a table another program holds, no date.
TEST_F(YearClosingTest, RefusalsChangeNothing) {
    const auto before = snapshot();
    struct Case {
        const char* what;
        std::function<std::function<void()>()> arrange;  // gives what undoes it
        Date date;
        QString told;
    };
    const Case cases[] = {
        {"second closing",
         [this] {
             QDir(program()).mkdir("2024");
             return [this] { QDir(program()).rmdir("2024"); };
         },
         kClosingDate, QString::fromUtf8("già stata chiusa")},
        {"busy workstation",
         [] {
             auto other = std::make_shared<xbase::File>(
                 xbase::File::exists("PRESENZA.LCK")
                     ? xbase::File::open("PRESENZA.LCK", xbase::File::Mode::ReadWrite)
                     : xbase::File::create("PRESENZA.LCK"));
             other->tryLock(0, 1, xbase::File::LockType::Shared);
             return [other] { other->close(); };
         },
         kClosingDate, data::kOthersInText},
        {"table held elsewhere",
         [] {
             xbase::OpenOptions o;
             o.exclusive = true;
             std::shared_ptr<xbase::Table> held = xbase::Table::open("FATTURE.DBF", o);
             return [held]() mutable { held.reset(); };
         },
         kClosingDate, QStringLiteral("L'Archivio FATTURE")},
        {"disk short of space",
         [] {
             data::setClosingFreeSpace([] { return std::uintmax_t(1) << 20; });
             return [] { data::setClosingFreeSpace({}); };
         },
         kClosingDate, QStringLiteral("Spazio su disco insufficiente")},
        {"empty date", [] { return [] {}; }, Date(),
         QStringLiteral("CHIUSURA GESTIONE ANNULLATA !")},
    };
    for (const Case& c : cases) {
        ui.clear();
        const auto undo = c.arrange();
        EXPECT_FALSE(data::closeYear(c.date, data::Carry::OpenItems).done) << c.what;
        undo();
        EXPECT_TRUE(ui.texts().join("|").contains(c.told))
            << c.what << ": " << ui.texts().join("|").toStdString();
        EXPECT_EQ(snapshot(), before) << c.what;
    }
}

// A closing stopped at any step, by a crash or by a failed write, leaves both folders as before;
// once it stands they are as after.
TEST_F(YearClosingTest, AStopAtAnyStepLeavesTheFoldersAsBeforeOrAsAfter) {
    const auto before = snapshot();
    const QStringList steps = {"copia",     "archivio",      "corrente",  "riporti",
                               "magazzino", "compattazione", "scrittura", "nome"};
    for (const QString& step : steps) {
        // A failed write (a full disk): put back at once and told.
        ui.clear();
        data::setClosingStepHook([step](const QString& reached) {
            if (reached == step) throw std::runtime_error("spazio su disco esaurito");
        });
        EXPECT_FALSE(data::closeYear(kClosingDate, data::Carry::OpenItems).done);
        EXPECT_EQ(snapshot(), before) << "write failed at " << step.toStdString();
        EXPECT_EQ(ui.texts("stop").size(), 1);

        // A crash: put back by the next start.
        data::setClosingStepHook({});
        rt::closeAllAreas();
        const pid_t child = fork();
        if (child == 0) {
            data::setClosingStepHook([step](const QString& reached) {
                if (reached == step) _exit(0);
            });
            data::closeYear(kClosingDate, data::Carry::OpenItems);
            _exit(3);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_EQ(WEXITSTATUS(status), 0) << step.toStdString();
        ASSERT_TRUE(data::startPresence());
        data::endPresence();
        EXPECT_EQ(snapshot(), before) << "killed at " << step.toStdString();
    }
    rt::closeAllAreas();
    const pid_t child = fork();
    if (child == 0) {
        data::setClosingStepHook([](const QString& reached) {
            if (reached == QLatin1String("fine")) _exit(0);
        });
        data::closeYear(kClosingDate, data::Carry::OpenItems);
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const auto after = snapshot();
    ASSERT_TRUE(data::startPresence());
    EXPECT_EQ(snapshot(), after);
    EXPECT_TRUE(QDir(archive()).exists());
    EXPECT_EQ(openingRows().at("GAS").qt, amount("1200"));
}

// The third pack of a closing's purge stops at the step named: with the process ended there (a
// crash), or with a failed write.
const char* gPackStop = nullptr;
int gPacksReached = 0;
bool gPackCrash = false;
void stopThirdPack(const char* step) {
    if (!gPackStop || std::strcmp(step, gPackStop) != 0 || ++gPacksReached != 3) return;
    if (gPackCrash) _exit(0);
    throw std::runtime_error("spazio su disco esaurito");
}

// A closing stopped inside its purge, before or after a packed table became the table, leaves
// both folders as before: the tables packed already and the one stopped are put back, and no
// work file of the pack is left for the next open to put in place of the copy put back.
TEST_F(YearClosingTest, AStopInsideThePurgeLeavesTheFoldersAsBefore) {
    const auto before = snapshot();
    for (const char* step : {"indice scritto", "compattazione confermata", "indice al suo posto"}) {
        ui.clear();
        gPackStop = step;
        gPacksReached = 0;
        gPackCrash = false;
        xbase::packStepHook = stopThirdPack;
        EXPECT_FALSE(data::closeYear(kClosingDate, data::Carry::OpenItems).done);
        xbase::packStepHook = nullptr;
        EXPECT_EQ(gPacksReached, 3) << step;
        EXPECT_EQ(snapshot(), before) << "write failed at " << step;
        EXPECT_EQ(ui.texts("stop").size(), 1);

        rt::closeAllAreas();
        const pid_t child = fork();
        if (child == 0) {
            gPacksReached = 0;
            gPackCrash = true;
            xbase::packStepHook = stopThirdPack;
            data::closeYear(kClosingDate, data::Carry::OpenItems);
            _exit(3);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_EQ(WEXITSTATUS(status), 0) << step;
        ASSERT_TRUE(data::startPresence());
        data::endPresence();
        EXPECT_EQ(snapshot(), before) << "killed at " << step;
    }
    gPackStop = nullptr;
}

// The menu's closing: code, questions, date, then the year to select with its frame name.
TEST_F(YearClosingTest, TheUserClosesTheYearAndSelectsIt) {
    // Without a code set the user is told how to set one; a wrong code or a cancel stops
    // without a word, asking nothing further.
    shell::CMB_GES();
    ASSERT_EQ(ui.texts("alert").size(), 1);
    EXPECT_TRUE(ui.texts("alert")[0].contains("quilmar-chiavi chiusura"));
    ASSERT_TRUE(config::setRunCode(config::RunCode::Closing, QStringLiteral("CHI456")));
    ui.clear();
    forms.then([](FormSession& s) {
        s.type(QStringLiteral("Digitare la Password"), QStringLiteral("SBAGLI"));
        s.press(QStringLiteral("&CONFERMA"));
    });
    shell::CMB_GES();
    forms.then([](FormSession&) {});  // the prompt closed: a cancel
    shell::CMB_GES();
    EXPECT_EQ(forms.titles(), (QStringList{"PASSWORD", "PASSWORD"}));
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join("|").toStdString();
    EXPECT_FALSE(QDir(archive()).exists());
    ui.clear();
    forms.then([](FormSession& s) {
        s.type(QStringLiteral("Digitare la Password"), QStringLiteral("CHI456"));
        s.press(QStringLiteral("&CONFERMA"));
    });
    forms.then([](FormSession& s) {
        s.type(QStringLiteral("CAMBIO GESTIONE AL"), QStringLiteral("31122024"));
        s.press(QStringLiteral("&CONFERMA"));
    });
    ui.answers({true, true, true});
    shell::CMB_GES();
    EXPECT_EQ(forms.titles(), (QStringList{"PASSWORD", "PASSWORD", "PASSWORD", "Cambio Gestione"}));
    EXPECT_EQ(ui.texts("yesno").mid(0, 2),
              (QStringList{"PROCEDERE LA CHIUSURA GESTIONE ?",
                           "CONFERMI CHIUSURA GESTIONE AL 31-12-2024 ?"}));
    ASSERT_EQ(ui.texts("info").size(), 1);
    EXPECT_TRUE(ui.texts("info")[0].startsWith("CHIUSURA GESTIONE EFFETTUATA !"));
    EXPECT_TRUE(QFile::exists(archive() + "CONFIG.MEM") ||
                !QFile::exists(program() + "CONFIG.MEM"));
    EXPECT_FALSE(QFile::exists(archive() + "CHIAVI.MEM"));

    // A cancelled date stops with its box.
    ui.clear();
    forms.then([](FormSession& s) {
        s.type(QStringLiteral("Digitare la Password"), QStringLiteral("CHI456"));
        s.press(QStringLiteral("&CONFERMA"));
    });
    forms.then([](FormSession& s) { s.press(QStringLiteral("&ANNULLA")); });
    ui.answers({true});
    shell::CMB_GES();
    EXPECT_EQ(ui.texts("stop"), QStringList{"CHIUSURA GESTIONE ANNULLATA !"});

    // The year closed: refused as soon as its date is given, before any question.
    ui.clear();
    forms.then([](FormSession& s) {
        s.type(QStringLiteral("Digitare la Password"), QStringLiteral("CHI456"));
        s.press(QStringLiteral("&CONFERMA"));
    });
    forms.then([](FormSession& s) {
        s.type(QStringLiteral("CAMBIO GESTIONE AL"), QStringLiteral("31122024"));
        s.press(QStringLiteral("&CONFERMA"));
    });
    ui.answers({true, true, true});
    shell::CMB_GES();
    EXPECT_EQ(ui.texts("yesno"), QStringList{"PROCEDERE LA CHIUSURA GESTIONE ?"});
    ASSERT_EQ(ui.texts("stop").size(), 1);
    EXPECT_TRUE(ui.texts("stop")[0].contains(QString::fromUtf8("già stata chiusa")));

    const auto list = shell::archiveList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].label, QStringLiteral("GESTIONE 2024"));
}

}  // namespace
}  // namespace test
