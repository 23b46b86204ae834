// A damaged index met while the program runs: the error handler offers the rebuild of that
// table instead of the error report that only ends the program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "data/DocumentSave.h"
#include "data/Drivers.h"
#include "data/Table.h"
#include "runtime/Failure.h"
#include "runtime/Registry.h"
#include "runtime/WorkArea.h"
#include "shell/ErrorSys.h"
#include "shell/Start.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "xbase/Table.h"

namespace {

class DamagedRebuild : public ::testing::Test {
  protected:
    void SetUp() override {
        shell::ERRORSYS();
        shell::setStartupFinished(true);
        shell::setErrorView([this](const shell::ErrorDialogData& d) {
            reports.push_back(d.errorLine);
            return shell::ErrorChoice::Terminate;
        });
        shell::setTerminateHook([this](int code) { exitCodes.push_back(code); });
        shell::setReleaseHook([] {});
        data::clearRegistrations();
        data::registerCreator("CLI",
                              [] {
                                  return data::CREA_DBF(
                                      "CLIENTI", {{"CODCLI", 'N', 6, 0}, {"DESCLI", 'C', 20, 0}},
                                      "Clienti");
                              },
                              {"CLIENTI"});
        data::registerIndexBuilder("CLI", [](const data::Progress& p) {
            return data::CREA_CDX("CLIENTI", {{1, "DESCLI", {}}}, "Clienti", p);
        });
        data::GEN_DBF();
        {
            xbase::OpenOptions o;
            o.exclusive = true;
            auto t = xbase::Table::open("CLIENTI.DBF", o);
            for (int r = 1; r <= 200; ++r) {
                t->append();
                t->setNumber(0, r);
                t->setFieldBytes(1, "CLIENTE " + std::to_string(r * 7 % 200));
            }
        }
        data::CREA_CDX("CLIENTI", {{1, "DESCLI", {}}}, "Clienti");
        ui.clear();
    }
    void TearDown() override {
        rt::closeAllAreas();
        data::clearRegistrations();
        shell::setErrorView(nullptr);
        shell::setTerminateHook([](int) {});
        shell::setStartupFinished(false);
        rt::setFailureHandler(nullptr);
    }
    // An index of the same tag over other rows put in place of the table's.
    void foreignIndex() {
        xbase::createDbf("ALTRO.DBF", {{"CODCLI", 'N', 6, 0}, {"DESCLI", 'C', 20, 0}});
        {
            xbase::OpenOptions o;
            o.exclusive = true;
            auto t = xbase::Table::open("ALTRO.DBF", o);
            for (int r = 1; r <= 200; ++r) {
                t->append();
                t->setFieldBytes(1, "ALTRO " + std::to_string(r));
            }
        }
        data::CREA_CDX("ALTRO", {{1, "DESCLI", {}}}, "Altro");
        QFile::remove("CLIENTI.CDX");
        QFile::copy("ALTRO.CDX", "CLIENTI.CDX");
    }
    // A list window's first rows: what a key press in it runs, its failure reported as an
    // escaped one, as the guard of every event handler does.
    QStringList firstRows() {
        QStringList rows;
        try {
            data::Table t("CLIENTI");
            if (!t) return rows;
            t->selectTag(1);
            for (t->goTop(); !t->eof() && rows.size() < 3; t->skip(1))
                rows << t->get("DESCLI").toString().trimmed();
        } catch (...) {
            shell::reportEscaped(std::current_exception());
        }
        // The rebuild's question comes at the event loop's next turn.
        QCoreApplication::sendPostedEvents();
        return rows;
    }

    test::TempDir dir;
    test::ScriptedUi ui;
    std::vector<QString> reports;
    std::vector<int> exitCodes;
};

TEST_F(DamagedRebuild, TheRebuildOfTheTableIsOfferedInsteadOfTheEnd) {
    const QStringList good = firstRows();
    ASSERT_EQ(good.size(), 3);
    foreignIndex();
    ui.answer(true);
    EXPECT_TRUE(firstRows().isEmpty());
    ASSERT_GE(ui.boxes().size(), 2u);
    const auto& question = ui.boxes().front();
    EXPECT_EQ(question.kind, "yesno");
    EXPECT_EQ(question.title, "Archivio danneggiato");
    EXPECT_TRUE(question.text.startsWith("Indice danneggiato: CLIENTI.CDX ("))
        << question.text.toStdString();
    EXPECT_TRUE(
        question.text.endsWith("Ricostruire ora l'indice dell'archivio CLIENTI ?\nLe "
                               "finestre aperte verranno chiuse."))
        << question.text.toStdString();
    EXPECT_EQ(ui.boxes().back().text, "L'indice dell'archivio CLIENTI è stato ricostruito.");
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(exitCodes.empty());
    // The report is written all the same, for whoever looks into it.
    EXPECT_TRUE(QFile::exists(dir.file("errore.log")));
    EXPECT_EQ(firstRows(), good);
}

TEST_F(DamagedRebuild, NoLeavesTheTableAsItWasAndTheProgramGoesOn) {
    foreignIndex();
    const QByteArray before = [] {
        QFile f("CLIENTI.CDX");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    ui.answer(false);
    firstRows();
    EXPECT_EQ(ui.boxes().back().text,
              "L'archivio CLIENTI resta danneggiato: ripararlo con Utility → Verifica Archivi.");
    EXPECT_TRUE(exitCodes.empty());
    QFile f("CLIENTI.CDX");
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
}

// Met where it is handled in place (an open that reads a damaged index header), the failure
// unwinds to where the rebuild can close every table; a file no rebuild mends gets the report.
TEST_F(DamagedRebuild, InPlaceTheFailureUnwindsAndOtherDamageIsReported) {
    rt::ErrorInfo e;
    e.kind = rt::ErrorInfo::Kind::OpenError;
    e.subsystem = "DBFCDX";
    e.description = "Indice danneggiato: CLIENTI.CDX (intestazione non valida)";
    e.fileName = "CLIENTI.CDX";
    e.subCode = data::kDamagedFileCode;
    e.canRetry = e.canDefault = true;
    EXPECT_THROW(shell::ERRORDIALOG(e), rt::Failure);
    EXPECT_TRUE(ui.boxes().empty());

    e.fileName = "ALTRO.CDX";  // no table of the program: nothing to rebuild
    EXPECT_EQ(shell::ERRORDIALOG(e), rt::FailureChoice::Default);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(exitCodes, std::vector<int>{1});
}

// A step of the start that meets a damaged index (here one put in place after the start's
// look) has its table rebuilt and runs again: the start goes on instead of ending.
TEST_F(DamagedRebuild, AStartStepMeetingADamagedIndexRunsAgainAfterTheRebuild) {
    shell::setStartupFinished(false);
    int runs = 0;
    QStringList read;
    rt::registerFunction("LOAD_IVA", [&](const rt::Args&) {
        if (++runs == 1) foreignIndex();
        data::Table t("CLIENTI");
        t->selectTag(1);
        t->goTop();
        read << t->get("DESCLI").toString().trimmed();
        return rt::Value();
    });
    EXPECT_TRUE(shell::PRG_START());
    rt::unregisterFunction("LOAD_IVA");
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(read, QStringList{"CLIENTE 0"});
    EXPECT_TRUE(
        ui.texts("info").join("\n").contains("L'indice dell'archivio CLIENTI è stato ricostruito."))
        << ui.texts("info").join("\n").toStdString();
    EXPECT_TRUE(exitCodes.empty());
    EXPECT_TRUE(reports.empty());
}

// A save that the damage stops half-way is put back, and the rebuild's question says first
// that the document was not saved: the damage alone would leave the clerk believing it was.
TEST_F(DamagedRebuild, ASaveTheDamageStoppedIsSaidNotToBeMade) {
    ui.answer(true);
    try {
        data::DocumentSave save(QStringLiteral("Cliente n. 201"));
        ASSERT_TRUE(save);
        {
            data::Table t("CLIENTI");
            ASSERT_TRUE(t->append());
            t->put("CODCLI", rt::Value(201));
            t->put("DESCLI", rt::Value(QStringLiteral("NUOVO")));
            t->commit();
        }
        foreignIndex();
        data::Table t("CLIENTI");
        t->selectTag(1);
        for (t->goTop(); !t->eof(); t->skip(1)) {
        }
        save.commit();
        ADD_FAILURE() << "saved";
    } catch (...) {
        shell::reportEscaped(std::current_exception());
    }
    QCoreApplication::sendPostedEvents();
    ASSERT_GE(ui.boxes().size(), 2u);
    const QString question = ui.boxes().front().text;
    EXPECT_TRUE(question.startsWith(QString::fromUtf8(
        "Il salvataggio di \"Cliente n. 201\" non è riuscito: il documento è stato riportato "
        "com'era e va salvato di nuovo.\n\nIndice danneggiato: CLIENTI.CDX (")))
        << question.toStdString();
    // Told once: the next damage met is only the damage.
    EXPECT_TRUE(data::DocumentSave::takeUndoneByFailure().isEmpty());
    // Nothing of the save is left among the live rows (the rebuild packs the one put back).
    xbase::OpenOptions o;
    o.readOnly = true;
    auto t = xbase::Table::open("CLIENTI.DBF", o);
    int live = 0;
    for (std::uint32_t r = 1; r <= t->recordCount(); ++r) {
        t->goTo(r);
        if (t->deleted()) continue;
        ++live;
        EXPECT_NE(std::string(t->fieldBytes(1)).substr(0, 5), "NUOVO") << r;
    }
    EXPECT_EQ(live, 200);
    EXPECT_TRUE(exitCodes.empty());
}

// Damage no rebuild mends, met while working (another table's memo file): the operation is
// given up with the damage said, and the program goes on instead of ending at the report.
TEST_F(DamagedRebuild, DamageNoRebuildMendsGivesUpTheOperationOnly) {
    rt::ErrorInfo e;
    e.kind = rt::ErrorInfo::Kind::ReadError;
    e.subsystem = "DBFCDX";
    e.description = QString::fromUtf8(
        "Il file CLIENTI.FPT è danneggiato: il blocco memo 9 non è l'inizio di un memo");
    e.fileName = "CLIENTI.FPT";
    e.subCode = data::kDamagedFileCode;
    try {
        shell::ERRORDIALOG(e);
        ADD_FAILURE() << "went on over the damage";
    } catch (...) {
        EXPECT_TRUE(ui.boxes().empty());
        shell::reportEscaped(std::current_exception());
    }
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes().front().title, "Archivio danneggiato");
    EXPECT_TRUE(ui.boxes().front().text.startsWith(e.description + "\n\nVerifica Archivi non "
                                                                   "ripara questo danno"))
        << ui.boxes().front().text.toStdString();
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(exitCodes.empty());
}

}  // namespace
