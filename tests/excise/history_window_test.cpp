#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "ExciseFixture.h"
#include "TelematicSettings.h"
#include "config/Settings.h"
#include "excise/telematic/FileHistory.h"
#include "excise/telematic/Handover.h"
#include "excise/telematic/HistoryWindow.h"
#include "excise/telematic/RegisterRun.h"
#include "shell/MainMenu.h"

using namespace excise;
using rt::Value;

namespace {

const std::string kHeader =
    "AB12            AB120315.C07            079100    01234567897     001 00003\r\n";
const std::string kA = "OLIMDAIT00ABC12345 00000000A01234567897     \t1\t0\t0\t0\t0\t2\t\r\n";
const std::string kLoad =
    "OLIMDAIT00ABC12345 20240131BI\tD\tIT079100\t2024\t123\t15\tE430\tE431\t00000001234.500\t"
    "00000001477.500\t0.8355\tA\t\t\tDAS\t123/A\t20240130\t\tIT\tROSSI SPA\tC\t1\t0\t"
    "000000012.30\t000000000.00\t5\t\t\t\t\t\t\tNOTA\t\r\n";

class HistoryWindowTest : public test::ExciseTest {
  protected:
    void SetUp() override {
        ExciseTest::SetUp();
        config::Settings file = config::Settings::read();
        const config::Settings sender = test::senderSettings();
        for (const auto& [name, var] : sender.vars()) file.set(name, var.value());
        file.save();
        QDir().mkpath(dir.file("TRACK"));
        write("AB120315.C07", kHeader + kA + kLoad);
        write("AB120316.C08", kHeader + kA);
        setProgramStarter([](const QString&, const QStringList&, const QString&) { return true; });
    }
    void TearDown() override {
        setProgramStarter({});
        ExciseTest::TearDown();
    }
    void write(const QString& name, const std::string& bytes) {
        QFile f(dir.file("TRACK/" + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    static QStringList cells(rt::ListModel& m) {
        QStringList out;
        for (int c = 0; c < m.columnCount(); ++c) out << m.cell(c);
        return out;
    }
};

}  // namespace

// The window lists the sender's files; Enter shows the current one's records, Del deletes it
// after its two questions and the list is read again from its top.
TEST_F(HistoryWindowTest, TheListShowsDeletesAndIsReadAgain) {
    auto files = std::make_shared<TrackFileListModel>(DBSTO_DIR());
    std::unique_ptr<rt::Form> form = historyWindow(files);
    EXPECT_EQ(form->title, "Storico dei Tracciati IDOC - Codice Utente: AB12");
    ASSERT_EQ(form->grids.size(), 1u);
    rt::FormGrid& grid = form->grids[0];
    grid.grid->goTop();
    const QString first = files->cell(0);
    EXPECT_TRUE(first == "AB120315.C07" || first == "AB120316.C08");
    EXPECT_EQ(files->column(1).header, "  dimensione");

    // Enter: the record view of the current file, one row per line.
    int rows = -1;
    forms.then([&rows](test::FormSession& s) {
        ASSERT_EQ(s.form().grids.size(), 1u);
        rows = 0;
        rt::ListModel& m = s.form().grids[0].grid->model();
        for (m.goTop(); !m.atEnd();) {
            ++rows;
            if (m.skip(1) == 0) break;
        }
    });
    EXPECT_TRUE(grid.onKey(Qt::Key_Return, QString()));
    EXPECT_TRUE(forms.titles().last().startsWith("Mostra Tracciato IDOC - "));
    EXPECT_GE(rows, 2);

    // Del: two questions, the file goes, the list holds the other one.
    ui.answers({true, true});
    EXPECT_TRUE(grid.onKey(Qt::Key_Delete, QString()));
    EXPECT_TRUE(ui.texts("info").contains("TRACCIATO CANCELLATO"));
    EXPECT_FALSE(QFileInfo::exists(dir.file("TRACK/" + first)));
    grid.grid->goTop();
    EXPECT_NE(files->cell(0), first);
    EXPECT_FALSE(files->cell(0).isEmpty());

    // The last one deleted: one blank row, and the buttons on it say that there is nothing.
    ui.answers({true, true});
    EXPECT_TRUE(grid.onKey(Qt::Key_Delete, QString()));
    grid.grid->goTop();
    EXPECT_EQ(cells(*files), QStringList({"", "", "", ""}));
    ui.clear();
    const int shown = static_cast<int>(forms.titles().size());
    form->press(form->buttonIndex("&Cancella Tracciato"));
    form->press(form->buttonIndex("&Mostra Tracciato"));
    EXPECT_EQ(ui.texts("info"), QStringList({"Nessun Tracciato IDOC da cancellare !",
                                             "Nessun Tracciato IDOC da mostrare !"}));
    EXPECT_EQ(forms.titles().size(), shown);
}

// Files in TRACK but no user code set: the window says, when it opens and on "Mostra
// Tracciato", that the code is missing and where it is set, instead of that there is nothing.
TEST_F(HistoryWindowTest, WithoutAUserCodeTheWindowSaysWhereToSetIt) {
    EXPECT_TRUE(missingUserCodeText().isEmpty());
    config::Settings file = config::Settings::read();
    file.set("C_CODUTE", Value(QString(4, ' ')));
    file.save();
    forms.then([](test::FormSession& s) { s.press("&Mostra Tracciato"); });
    DBSTO_TRACK();
    const QStringList said = ui.texts("info");
    ASSERT_EQ(said.size(), 2) << said.join('|').toStdString();
    for (const QString& text : said) {
        EXPECT_TRUE(text.contains("Codice Utente Abilitato non è impostato")) << text.toStdString();
        EXPECT_TRUE(text.contains("la cartella TRACK ne contiene 2")) << text.toStdString();
        EXPECT_TRUE(text.contains("\"Configurazione\", pagina \"Invio Telematico\""))
            << text.toStdString();
    }
    // Without files there is nothing to miss.
    QDir(dir.file("TRACK")).removeRecursively();
    EXPECT_TRUE(missingUserCodeText().isEmpty());
}

// The record view: the header and "A" rows show their raw line on Enter, the grid's columns
// carry the customs field numbers, numbers and dates read as such; a right click on the header
// refuses the correction, one on the load opens its dialog.
TEST_F(HistoryWindowTest, TheRecordViewAndTheCorrectionDialog) {
    auto view = std::make_shared<const TrackView>(readTrackText(kHeader + kA + kLoad));
    auto model = std::make_shared<TrackViewModel>(view);
    std::unique_ptr<rt::Form> form = recordView("TRACK/AB120315.C07", model);
    rt::FormGrid& grid = form->grids[0];
    EXPECT_EQ(grid.frozenColumns, 1);
    ASSERT_EQ(model->columnCount(), 39);
    EXPECT_EQ(model->column(13).header, "QT. KG.");
    EXPECT_EQ(model->column(13).footer, "13");
    EXPECT_EQ(model->column(12).header, "Prod.Equiv.");

    model->goTop();
    EXPECT_EQ(model->cell(1), "Record di testa");
    EXPECT_TRUE(grid.onKey(Qt::Key_Return, QString()));
    EXPECT_EQ(ui.boxes().back().title, "Record di testa");
    EXPECT_EQ(ui.boxes().back().text.toStdString() + "\r\n", kHeader);

    grid.onRightClick();
    EXPECT_TRUE(
        ui.texts("stop").contains("RISTRASMISSIONE DEL RECORD SELEZIONATO NON POSSIBILE !"));
    EXPECT_EQ(forms.titles().size(), 0);

    model->skip(2);
    const QStringList load = cells(*model);
    EXPECT_EQ(load[0], "2");
    EXPECT_EQ(load[3], "31-01-2024");
    EXPECT_EQ(load[13], "1234.500");
    EXPECT_EQ(load[15], "0.8355");
    EXPECT_EQ(load[28], "12.30");
    EXPECT_EQ(load[37], "NOTA");

    // The correction dialog of the load, left with ESCI: no file written.
    QStringList fields;
    forms.then([&fields](test::FormSession& s) {
        for (const rt::FormField& f : s.form().fields) fields << f.label;
        EXPECT_EQ(s.shown("PRODOTTO").trimmed(), "E430");
        EXPECT_TRUE(s.press("&ESCI"));
    });
    grid.onRightClick();
    EXPECT_EQ(forms.titles().last(), "Ritrasmissione Movimento di CARICO");
    EXPECT_TRUE(fields.contains("Causale CARICO"));
    EXPECT_TRUE(fields.contains("Fornitore"));
    EXPECT_TRUE(fields.contains("Inviare la cancellazione"));
    EXPECT_EQ(QDir(dir.file("TRACK")).entryList(QDir::Files).size(), 2);

    // Both parts switched off: nothing to write, said so.
    TrackCorrection b = correctionBuffer(view->records[2]);
    b.ANODEL = b.ANOINS = false;
    EXPECT_FALSE(TRACK2_MOD(view->records[2], b));
    EXPECT_TRUE(ui.shown("IMPOSSIBILE CREARE IL TRACCIATO DI RETTIFICA !"));
}

// The E.D.I. menu's items reach the telematic functions by name.
TEST_F(HistoryWindowTest, TheMenuItemsAreLive) {
    const shell::MenuItem menu = shell::PRG_MENU();
    const shell::MenuItem* edi = menu.find("E.D.I.");
    ASSERT_NE(edi, nullptr);
    for (const char* prompt :
         {"Tracciato Telematico IDOC", "Firma e Verifica", "Storico dei Tracciati IDOC",
          "Servizio Telematico Doganale - Ambiente di Prova",
          "Servizio Telematico Doganale - AMBIENTE REALE"}) {
        const shell::MenuItem* item = edi->find(QString::fromUtf8(prompt));
        ASSERT_NE(item, nullptr) << prompt;
        EXPECT_TRUE(item->enabled()) << prompt;
    }
    const shell::MenuItem* daa = menu.find("DAA");
    ASSERT_NE(daa, nullptr);
    EXPECT_TRUE(daa->find("Notifiche EMCS - AMBIENTE REALE")->enabled());

    // "Firma e Verifica" starts the program and hands nothing over.
    QStringList started;
    setProgramStarter([&started](const QString& p, const QStringList&, const QString&) {
        started << p;
        return true;
    });
    QFile program(dir.file("firma/firma.sh"));
    QDir().mkpath(dir.file("firma"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\n");
    program.close();
    program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    config::Settings s = config::Settings::read();
    s.set("C_FIVER", Value(dir.file("firma/firma.sh")));
    s.save();
    edi->find("Firma e Verifica")->trigger();
    EXPECT_EQ(started, QStringList{dir.file("firma/firma.sh")});
    EXPECT_FALSE(QFileInfo::exists(dir.file("firma/dafirmare")));

    // The history from the menu: its window, closed at once.
    edi->find("Storico dei Tracciati IDOC")->trigger();
    EXPECT_TRUE(forms.titles().last().startsWith("Storico dei Tracciati IDOC"));

    // The register file with no register: told, nothing shown.
    edi->find("Tracciato Telematico IDOC")->trigger();
    EXPECT_TRUE(ui.shown("NESSUN CODICE ACCISA TROVATO !"));
}

// The counterpart of a correction: the code field is validated by the parties' SELE_NOM and the
// button beside it opens SELE_FOR, both called by name with the dialog's fields.
TEST_F(HistoryWindowTest, TheCorrectionTakesItsCounterpartFromThePartiesPickers) {
    std::vector<rt::Args> calls;
    rt::registerFunction("SELE_NOM", [&calls](rt::Args& a) {
        calls.push_back(a);
        if (a[1].number().toInt() != 7) return Value(false);
        a[2] = Value("ROSSI SPA   ");
        a[3] = Value("IT00ROSSI");
        return Value(true);
    });
    rt::registerFunction("SELE_FOR", [&calls](rt::Args& a) {
        calls.push_back(a);
        a[0] = Value(9);
        a[1] = Value("BIANCHI");
        a[2] = Value("IT00BIANCHI");
        return Value(true);
    });
    const TrackView view = readTrackText(kHeader + kA + kLoad);
    forms.then([](test::FormSession& s) {
        const int code = s.field("Fornitore");
        EXPECT_TRUE(s.type(code, "5"));
        EXPECT_NE(s.leave(), rt::Form::Leave::Done);  // not a supplier: the focus stays
        EXPECT_TRUE(s.type(code, "7"));
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        EXPECT_EQ(s.shown(s.field("DESNOM")), "ROSSI SPA");
        EXPECT_EQ(s.shown(s.field("CLIFOR")), "IT00ROSSI");
        EXPECT_TRUE(s.press("Fornitore"));
        EXPECT_EQ(s.shown(code).trimmed(), "9");
        EXPECT_EQ(s.shown(s.field("DESNOM")), "BIANCHI");
        EXPECT_TRUE(s.press("&ESCI"));
    });
    EXPECT_FALSE(TRACK_MOD(view, 2));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0][0].text(), "C");
    EXPECT_EQ(calls[0].size(), 4u);
    EXPECT_EQ(calls[2].size(), 3u);
    EXPECT_EQ(calls[2][0].number().toInt(), 7);  // the dialog opens on the code typed
    rt::unregisterFunction("SELE_NOM");
    rt::unregisterFunction("SELE_FOR");
}
