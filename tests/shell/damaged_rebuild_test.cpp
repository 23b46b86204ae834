// A damaged index met while the program runs: the error handler offers the rebuild of that
// table instead of the error report that only ends the program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <functional>
#include <stdexcept>

#include "data/DocumentSave.h"
#include "data/Drivers.h"
#include "data/Table.h"
#include "data/TableCheck.h"
#include "runtime/Failure.h"
#include "runtime/Registry.h"
#include "runtime/WorkArea.h"
#include "shell/ErrorSys.h"
#include "shell/Start.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "xbase/Table.h"
#include "xbase/TableFixture.h"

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
        // A table with memos, declared as its module declares it.
        const data::FieldList invoices = {
            {"FATNUM", 'N', 6, 0}, {"DESCLI", 'C', 20, 0}, {"NOTE", 'M', 10, 0}};
        data::registerCreator("FAT", [=] { return data::CREA_DBF("FATTURE", invoices, "Fatture"); },
                              {"FATTURE"});
        data::registerIndexBuilder("FAT", [](const data::Progress& p) {
            return data::CREA_CDX("FATTURE", {{1, "DESCLI", {}}, {2, "FATNUM", {}}}, "Fatture", p);
        });
        data::declareIndex("FATTURE", {"DESCLI", "FATNUM"});
        data::declareFields("FATTURE", invoices);
        data::GEN_DBF();
        fillInvoices();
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
    // 60 invoices, a note on every third.
    static void fillInvoices() {
        {
            xbase::OpenOptions o;
            o.exclusive = true;
            auto t = xbase::Table::open("FATTURE.DBF", o);
            for (int r = 1; r <= 60; ++r) {
                t->append();
                t->setNumber(0, r);
                t->setFieldBytes(1, "CLIENTE " + std::to_string(r));
                if (r % 3 == 0) t->setMemo(2, "nota della fattura " + std::to_string(r));
            }
        }
        data::CREA_CDX("FATTURE", {{1, "DESCLI", {}}, {2, "FATNUM", {}}}, "Fatture");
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
    // Damage is no error report: none is written.
    EXPECT_FALSE(QFile::exists(dir.file("errore.log")));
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
// unwinds to where the rebuild can close every table.
TEST_F(DamagedRebuild, InPlaceTheFailureUnwinds) {
    rt::ErrorInfo e;
    e.kind = rt::ErrorInfo::Kind::OpenError;
    e.subsystem = "DBFCDX";
    e.description = "Indice danneggiato: CLIENTI.CDX (intestazione non valida)";
    e.fileName = "CLIENTI.CDX";
    e.subCode = data::kDamagedFileCode;
    e.canRetry = e.canDefault = true;
    EXPECT_THROW(shell::ERRORDIALOG(e), rt::Failure);
    EXPECT_TRUE(ui.boxes().empty());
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

// Damage no rebuild mends, met while working (another table's memo file; an open of a file
// that is no table of the program, so nothing to rebuild): the operation is given up with the
// damage said, and the program goes on instead of ending at the report.
TEST_F(DamagedRebuild, DamageNoRebuildMendsGivesUpTheOperationOnly) {
    const std::pair<rt::ErrorInfo::Kind, const char*> cases[] = {
        {rt::ErrorInfo::Kind::ReadError, "CLIENTI.FPT"},
        {rt::ErrorInfo::Kind::OpenError, "ALTRO.CDX"},
    };
    for (const auto& [kind, file] : cases) {
        SCOPED_TRACE(file);
        ui.clear();
        rt::ErrorInfo e;
        e.kind = kind;
        e.subsystem = "DBFCDX";
        e.description = QString::fromUtf8("Il file %1 è danneggiato: prova").arg(file);
        e.fileName = file;
        e.subCode = data::kDamagedFileCode;
        e.canDefault = kind == rt::ErrorInfo::Kind::OpenError;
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
}

// Damage met while working, by a save through the program's own error handler: the box the
// start would give (the damage named, with the question where a rebuild mends it), never the
// error report; the save is put back whole and the damaged files stay as they were.
TEST_F(DamagedRebuild, DamageMetByASaveGetsTheDamageBox) {
    auto bytesOf = [](const char* name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    auto change = [&](const char* name, const std::function<void(QByteArray&)>& how) {
        QByteArray b = bytesOf(name);
        how(b);
        QFile f(name);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(b);
    };
    auto otherIndex = [] {
        xbase::createDbf("ARTIC.DBF", {{"CODART", 'C', 10, 0}, {"DESART", 'C', 20, 0}});
        data::CREA_CDX("ARTIC", {{1, "DESART", {}}, {2, "CODART", {}}}, "Articoli");
        QFile::remove("FATTURE.CDX");
        QFile::copy("ARTIC.CDX", "FATTURE.CDX");
    };
    enum class Box { Rebuild, CountRebuild, NoMend };
    struct Variant {
        const char* what;
        std::function<void()> damage;
        bool start;  // the start looked at the folder after the damage
        const char* said;
        Box box;
    } variants[] = {
        {"intestazione danneggiata",
         [&] { change("FATTURE.DBF", [](QByteArray& b) { b[8] = 1; }); }, false,
         "lunghezza dell'intestazione errata", Box::NoMend},
        {"file memo mancante", [] { QFile::remove("FATTURE.FPT"); }, false, "manca il file memo",
         Box::NoMend},
        {"indice mancante", [] { QFile::remove("FATTURE.CDX"); }, false,
         "Manca il file indice FATTURE.CDX dell'archivio FATTURE.DBF", Box::Rebuild},
        {"indice di un altro archivio", otherIndex, false, "non è di questo archivio",
         Box::Rebuild},
        {"conteggio di uno sotto i record",
         [&] { change("FATTURE.DBF", [](QByteArray& b) { b[4] = 59; }); }, false,
         "l'intestazione conta 59 record, il file ne contiene 60", Box::CountRebuild},
        {"memo di un altro archivio",
         [] {
             xbase::test::makeArticleNotes("NOTE.DBF", 60);
             QFile::remove("FATTURE.FPT");
             QFile::copy("NOTE.FPT", "FATTURE.FPT");
         },
         true, "non si può modificare finché il file non è ripreso da una copia", Box::NoMend},
    };
    const QByteArray customers = bytesOf("CLIENTI.DBF");
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        v.damage();
        if (v.start) data::GEN_DBF();
        const QByteArray dbf = bytesOf("FATTURE.DBF"), fpt = bytesOf("FATTURE.FPT"),
                         cdx = bytesOf("FATTURE.CDX");
        ui.clear();
        ui.answer(false);  // no rebuild now
        try {
            data::DocumentSave save(QStringLiteral("Fattura n. 61"));
            ASSERT_TRUE(save);
            {
                data::Table c("CLIENTI");
                ASSERT_TRUE(c->append());
                c->put("CODCLI", rt::Value(201));
                c->commit();
            }
            data::Table t("FATTURE");
            if (!t) throw std::runtime_error("not opened");
            t->selectTag(2);
            t->seek(rt::Value(30));
            ASSERT_TRUE(t.lockRow());
            t->put("DESCLI", rt::Value(QStringLiteral("NUOVO")));
            t->commit();
            save.commit();
            ADD_FAILURE() << "saved";
        } catch (...) {
            shell::reportEscaped(std::current_exception());
        }
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
        EXPECT_TRUE(exitCodes.empty());
        ASSERT_FALSE(ui.boxes().empty());
        const auto& box = ui.boxes().front();
        EXPECT_EQ(box.title, "Archivio danneggiato");
        EXPECT_TRUE(box.text.startsWith(QString::fromUtf8(
            "Il salvataggio di \"Fattura n. 61\" non è riuscito: il documento è stato riportato "
            "com'era e va salvato di nuovo.\n\n")))
            << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QString::fromUtf8(v.said))) << box.text.toStdString();
        const QString question =
            v.box == Box::Rebuild
                ? QStringLiteral("Ricostruire ora l'indice dell'archivio FATTURE ?")
                : QStringLiteral(
                      "Correggere ora il numero dei record dell'archivio FATTURE e "
                      "ricostruirne l'indice ?");
        if (v.box == Box::NoMend) {
            EXPECT_EQ(box.kind, "alert");
            EXPECT_TRUE(box.text.contains("Verifica Archivi non ripara questo danno"))
                << box.text.toStdString();
        } else {
            EXPECT_EQ(box.kind, "yesno");
            EXPECT_TRUE(box.text.contains(question)) << box.text.toStdString();
        }
        // Nothing of the save stays, and the damaged files are as they were.
        {
            xbase::OpenOptions o;
            o.readOnly = true;
            auto c = xbase::Table::open("CLIENTI.DBF", o);
            for (std::uint32_t r = 201; r <= c->recordCount(); ++r) {
                c->goTo(r);
                EXPECT_TRUE(c->deleted()) << r;
            }
        }
        EXPECT_EQ(bytesOf("FATTURE.DBF"), dbf);
        EXPECT_EQ(bytesOf("FATTURE.FPT"), fpt);
        EXPECT_EQ(bytesOf("FATTURE.CDX"), cdx);
        // The good files back for the next variant.
        rt::closeAllAreas();
        for (const char* f : {"FATTURE.DBF", "FATTURE.FPT", "FATTURE.CDX"}) QFile::remove(f);
        data::GEN_DBF();
        fillInvoices();
    }
}

}  // namespace
