#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "config/ConfigDialog.h"
#include "config/ConfigEdit.h"
#include "config/Helpers.h"
#include "config/Keys.h"
#include "config/Secrets.h"
#include "config/Settings.h"
#include "data/Drivers.h"
#include "data/TableAccess.h"
#include "lists/Dialogs.h"
#include "runtime/Digest.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/WorkArea.h"
#include "shell/MainMenu.h"
#include "shell/Operators.h"
#include "shell/ShellFixture.h"
#include "support/FormDriver.h"
#include "support/ScriptedUi.h"
#include "tables/Series.h"

using config::Settings;
using rt::Value;
using Leave = rt::Form::Leave;

namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeSettings(std::initializer_list<std::pair<const char*, Value>> values) {
    Settings s = Settings::read();
    for (const auto& [name, value] : values) s.set(QString::fromLatin1(name), value);
    s.save();
}

Value stored(const char* name) {
    return Settings::read().value(QString::fromLatin1(name));
}

// The dialog over the settings of the data folder, driven as a user would.
struct OpenDialog {
    config::ConfigEdit edit;
    config::ConfigForm cf = config::buildConfigForm(edit);
    test::FormSession s{*cf.form};

    OpenDialog() { cf.form->attach(&s); }
    ~OpenDialog() { cf.form->detach(); }
    int f(const char* setting) const { return cf.field(QString::fromLatin1(setting)); }
    bool type(const char* setting, const QString& text) { return s.type(f(setting), text); }
    Leave set(const char* setting, const Value& v) { return s.set(f(setting), v); }
    QString value(const char* setting) { return edit.text(QString::fromLatin1(setting)); }
    bool buttonEnabled(const char* caption) {
        return cf.form->buttonEnabled(cf.form->buttonIndex(QString::fromUtf8(caption)));
    }
};

class ConfigDialogTest : public test::ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        data::clearRegistrations();
        config::registerConfig();
        lists::registerDialogs();
        rt::PRG_LVOP = 9;
    }
    void TearDown() override {
        config::setPrinterSource({});
        data::clearRegistrations();
        rt::EXP_TIM = false;
        // The keys file is looked for in the program folder: this one goes with the test.
        rt::PRG_DIR.clear();
        rt::PRG_ARC.clear();
        ShellTest::TearDown();
    }

    test::ScriptedUi ui;
    test::FormDriver forms;
};

TEST_F(ConfigDialogTest, FirstStartOpensTheDialogWithoutAccessCodeUntilItIsSaved) {
    // Left with "&ESCI": no settings file, and the next start opens the dialog again.
    forms.then([](test::FormSession& s) {
        s.type(QStringLiteral("RAGIONE SOCIALE"), QStringLiteral("DEPOSITO ALFA"));
        EXPECT_TRUE(s.press(QStringLiteral("&ESCI")));
    });
    EXPECT_TRUE(shell::PRG_START());
    EXPECT_EQ(forms.titles(), QStringList({"Configurazione"}));  // no access code asked
    EXPECT_FALSE(QFileInfo::exists(dir.file("CONFIG.MEM")));

    forms.then([](test::FormSession& s) {
        s.type(QStringLiteral("RAGIONE SOCIALE"), QStringLiteral("DEPOSITO ALFA"));
        EXPECT_TRUE(s.press(QStringLiteral("&SALVA")));
        EXPECT_FALSE(s.isOpen());
    });
    EXPECT_TRUE(shell::PRG_START());
    EXPECT_EQ(forms.titles(), QStringList({"Configurazione", "Configurazione"}));
    EXPECT_TRUE(QFileInfo::exists(dir.file("CONFIG.MEM")));
    EXPECT_EQ(rt::alltrim(stored("C_RAG1").text()), "DEPOSITO ALFA");
    // The same run goes on with the saved company name in the title.
    EXPECT_EQ(frame.title(), QStringLiteral("DEPOSITO ALFA - Release 2.1"));

    EXPECT_TRUE(shell::PRG_START());
    EXPECT_EQ(forms.titles().size(), 2);
}

TEST_F(ConfigDialogTest, FromTheMenuTheAccessCodeAndTheRightsComeFirst) {
    // An installation without an access code is told how to set one instead of being asked
    // a code nobody knows.
    EXPECT_FALSE(rt::callFunction(QStringLiteral("CFG_PRG")).logical());
    EXPECT_TRUE(forms.titles().isEmpty());
    ASSERT_EQ(ui.texts("alert").size(), 1);
    EXPECT_TRUE(ui.texts("alert")[0].contains("quilmar-chiavi codice"));
    ui.clear();

    ASSERT_TRUE(config::setAccessCode(QStringLiteral("entra")));
    auto code = [](const char* typed) {
        return [typed](test::FormSession& s) {
            s.type(QStringLiteral("Digitare la Password"), QString::fromLatin1(typed));
            s.press(QStringLiteral("&CONFERMA"));
        };
    };
    forms.then(code("sbagliato"));
    EXPECT_FALSE(rt::callFunction(QStringLiteral("CFG_PRG")).logical());
    EXPECT_EQ(forms.titles(), QStringList({"PASSWORD"}));

    forms.then(code("entra"));
    EXPECT_TRUE(rt::callFunction(QStringLiteral("CFG_PRG")).logical());
    EXPECT_EQ(forms.titles(), QStringList({"PASSWORD", "PASSWORD", "Configurazione"}));

    // A viewer may not configure: told so, nothing asked.
    shell::registerOperators();
    rt::PRG_LVOP = 0;
    EXPECT_FALSE(rt::callFunction(QStringLiteral("CFG_PRG")).logical());
    EXPECT_EQ(forms.titles().size(), 3);
    EXPECT_EQ(ui.texts("alert"),
              QStringList({"Non si dispone delle autorizzazioni necessarie a compiere questa "
                           "operazione"}));
}

TEST_F(ConfigDialogTest, SavingWritesTheFileTellsItAndRebuildsTheMenuWithExport) {
    {
        OpenDialog d;
        EXPECT_TRUE(d.type("C_RAG1", QStringLiteral("ALFA SRL")));
        EXPECT_EQ(d.set("C_EXPORT", true), Leave::Done);
        EXPECT_TRUE(d.s.press(QStringLiteral("&SALVA")));
        EXPECT_FALSE(d.s.isOpen());
    }
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].kind, "info");
    EXPECT_EQ(ui.boxes()[0].text, "Configurazione Salvata !");
    EXPECT_EQ(ui.boxes()[0].title, "Configurazione");
    EXPECT_EQ(frame.menuRebuilds, 1);
    EXPECT_TRUE(rt::EXP_TIM);
    EXPECT_NE(shell::PRG_MENU().find(QStringLiteral("Export")), nullptr);
    // Every setting of the catalogue is written, the text ones at their width.
    EXPECT_EQ(stored("C_RAG1").text(), QStringLiteral("ALFA SRL").leftJustified(50));
    EXPECT_EQ(stored("C_TMCONCLI").text(), QStringLiteral("110101  "));
    EXPECT_EQ(stored("C_CBWW").number(), rt::Decimal::fromInt(-40));

    {
        OpenDialog d;
        EXPECT_EQ(d.set("C_EXPORT", false), Leave::Done);
        EXPECT_TRUE(d.s.press(QStringLiteral("&SALVA")));
    }
    EXPECT_FALSE(rt::EXP_TIM);
    EXPECT_EQ(shell::PRG_MENU().find(QStringLiteral("Export")), nullptr);
}

TEST_F(ConfigDialogTest, StandardAndPositionedLayoutsAreComplementary) {
    OpenDialog d;
    EXPECT_TRUE(d.edit.logical("C_FATSTD"));
    EXPECT_TRUE(d.s.enabled(d.f("C_STDINT")));
    EXPECT_FALSE(d.s.enabled(d.f("C_STDTOP")));  // only on letterhead
    EXPECT_FALSE(d.buttonEnabled("Fattura Immediata"));

    EXPECT_EQ(d.set("C_FATPER", true), Leave::Done);
    EXPECT_FALSE(d.edit.logical("C_FATSTD"));
    EXPECT_FALSE(d.s.enabled(d.f("C_STDINT")));
    EXPECT_FALSE(d.s.enabled(d.f("C_STAIVA")));
    // The layout editor's buttons: disabled while the editor is not in the program.
    for (const char* b :
         {"Fattura Immediata", "Fattura Accompagnatoria", "Nota di Credito", "Stampa DAS"})
        EXPECT_FALSE(d.buttonEnabled(b)) << b;
    QStringList edited;
    registerAs(QStringLiteral("CFG_MOD"), [&edited](const rt::Args& a) {
        edited << a[0].text();
        return Value();
    });
    for (const char* b :
         {"Fattura Immediata", "Fattura Accompagnatoria", "Nota di Credito", "Stampa DAS"})
        EXPECT_TRUE(d.s.press(QString::fromUtf8(b))) << b;
    EXPECT_EQ(edited, QStringList({"F", "A", "N", "X"}));

    EXPECT_EQ(d.set("C_FATPER", false), Leave::Done);
    EXPECT_TRUE(d.edit.logical("C_FATSTD"));
    EXPECT_FALSE(d.buttonEnabled("Fattura Immediata"));
    EXPECT_TRUE(d.buttonEnabled("Stampa DAS"));  // whatever the layout

    EXPECT_EQ(d.set("C_FATSTD", false), Leave::Done);
    EXPECT_TRUE(d.edit.logical("C_FATPER"));
    EXPECT_TRUE(d.s.press(QStringLiteral("&SALVA")));
    EXPECT_FALSE(stored("C_FATSTD").logical());
    EXPECT_TRUE(stored("C_FATPER").logical());
}

TEST_F(ConfigDialogTest, StartPasswordCannotBeSwitchedOnWithoutOne) {
    const QString path = dir.file("CONFIG.MEM");
    {
        OpenDialog d;
        EXPECT_FALSE(d.s.enabled(d.f("C_PASS")));
        EXPECT_EQ(d.set("C_PSWD", true), Leave::Done);
        EXPECT_TRUE(d.s.enabled(d.f("C_PASS")));
        EXPECT_TRUE(d.s.press(QStringLiteral("&SALVA")));
        EXPECT_TRUE(d.s.isOpen());
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(ui.texts("alert"),
                  QStringList({"Per attivare la password ad inizio programma occorre indicare la "
                               "password nel campo accanto."}));
        EXPECT_EQ(d.s.focused(), d.f("C_PASS"));

        EXPECT_TRUE(d.type("C_PASS", QStringLiteral("segreto")));
        EXPECT_EQ(d.s.shown(d.f("C_PASS")), QStringLiteral("*******"));
        EXPECT_TRUE(d.s.press(QStringLiteral("&SALVA")));
        EXPECT_FALSE(d.s.isOpen());
    }
    EXPECT_TRUE(rt::isSecretDigest(stored("C_PASS").text()));
    EXPECT_TRUE(config::checkStartPassword(QStringLiteral("SEGRETO")));

    // Opened again, the entry starts empty: left blank it keeps the stored password, and the
    // switch stays on without asking for it again.
    {
        OpenDialog d;
        EXPECT_EQ(d.s.shown(d.f("C_PASS")), QString());
        EXPECT_TRUE(d.type("C_RAG1", QStringLiteral("BETA")));
        EXPECT_TRUE(d.s.press(QStringLiteral("&SALVA")));
        EXPECT_FALSE(d.s.isOpen());
    }
    EXPECT_TRUE(config::checkStartPassword(QStringLiteral("SEGRETO")));
}

TEST_F(ConfigDialogTest, WebServicePasswordShownHiddenAndStoredEnciphered) {
    writeSettings({{"C_EDIPASS", QStringLiteral("Chiaro1")}});  // left by an earlier version
    {
        OpenDialog d;
        EXPECT_EQ(d.s.shown(d.f("C_EDIPASS")), QString(20, QLatin1Char('*')));
        EXPECT_TRUE(d.type("C_EDIPASS", QStringLiteral("Nuova.Pw")));
        EXPECT_TRUE(d.s.press(QStringLiteral("&SALVA")));
    }
    const QString enciphered = stored("C_EDIPASS").text();
    EXPECT_TRUE(config::isEnciphered(enciphered));
    EXPECT_FALSE(bytesOf(dir.file("CONFIG.MEM")).contains("Nuova.Pw"));
    EXPECT_EQ(config::ediPassword(), QStringLiteral("Nuova.Pw"));
    {
        OpenDialog d;  // saved without touching it: the stored form stays
        EXPECT_TRUE(d.s.press(QStringLiteral("&SALVA")));
    }
    EXPECT_EQ(stored("C_EDIPASS").text(), enciphered);
}

TEST_F(ConfigDialogTest, AnotherWorkstationsSaveIsKeptWhereTheUserChangedNothing) {
    writeSettings({{"C_RAG1", QStringLiteral("PRIMA")}, {"C_PROG", 5}});
    OpenDialog d;
    // Meanwhile another workstation saves its configuration and writes a telematic file.
    writeSettings({{"C_RAG1", QStringLiteral("ALTRA")},
                   {"C_RAG2", QStringLiteral("DELL'ALTRA")},
                   {"C_PROG", 6},
                   {"C_NONNOTO", QStringLiteral("RESTA")}});
    EXPECT_TRUE(d.type("C_RAG2", QStringLiteral("MIA")));
    EXPECT_TRUE(d.type("C_VIA", QStringLiteral("VIA MIA 1")));
    EXPECT_TRUE(d.s.press(QStringLiteral("&SALVA")));
    EXPECT_EQ(rt::alltrim(stored("C_RAG1").text()), "ALTRA");
    EXPECT_EQ(rt::alltrim(stored("C_RAG2").text()), "MIA");  // the last save wins
    EXPECT_EQ(rt::alltrim(stored("C_VIA").text()), "VIA MIA 1");
    EXPECT_EQ(stored("C_PROG").number(), rt::Decimal::fromInt(6));
    EXPECT_EQ(stored("C_NONNOTO").text(), "RESTA");
}

TEST_F(ConfigDialogTest, APrinterRemovedSinceItWasChosenStopsTheSave) {
    config::setPrinterSource({[] {
                                  return QStringList({"Laser Ufficio", "Matrice"});
                              },
                              [] { return QStringLiteral("Laser Ufficio"); }});
    writeSettings({{"C_PRINT", true}, {"C_EMIC", 3}, {"C_PORC", QStringLiteral("Vecchia")}});
    const QByteArray before = bytesOf(dir.file("CONFIG.MEM"));
    OpenDialog d;
    const rt::FormField& combo = d.cf.form->fields[static_cast<std::size_t>(d.f("C_PORC"))];
    EXPECT_EQ(combo.items, QStringList({"", "Laser Ufficio", "Matrice", "Vecchia"}));
    EXPECT_EQ(d.s.shown(d.f("C_PORC")), QStringLiteral("Vecchia"));

    EXPECT_TRUE(d.type("C_RAG1", QStringLiteral("ALFA")));
    EXPECT_TRUE(d.s.press(QStringLiteral("&SALVA")));
    EXPECT_TRUE(d.s.isOpen());
    EXPECT_EQ(ui.texts("alert"),
              QStringList({"La stampante \"Vecchia\" non è più installata.\nSceglierne un'altra "
                           "dall'elenco."}));
    EXPECT_EQ(d.s.focused(), d.f("C_PORC"));
    EXPECT_EQ(bytesOf(dir.file("CONFIG.MEM")), before);  // nothing of it written

    EXPECT_EQ(d.set("C_PORC", QStringLiteral("Matrice")), Leave::Done);
    EXPECT_TRUE(d.s.press(QStringLiteral("&SALVA")));
    EXPECT_FALSE(d.s.isOpen());
    EXPECT_EQ(stored("C_PORC").text(), "Matrice");
    EXPECT_EQ(rt::alltrim(stored("C_RAG1").text()), "ALFA");
}

TEST_F(ConfigDialogTest, FieldChecksOfTheDialog) {
    OpenDialog d;
    // The transport means: once entered, only M, D or V let the field go.
    ASSERT_TRUE(d.s.enter(d.f("C_MEZZO")));
    EXPECT_EQ(d.s.leave(), Leave::Invalid);
    EXPECT_TRUE(d.type("C_MEZZO", QStringLiteral("X")));
    EXPECT_EQ(d.s.leave(), Leave::Invalid);
    EXPECT_TRUE(d.type("C_MEZZO", QStringLiteral("v")));
    EXPECT_EQ(d.s.leave(), Leave::Done);
    EXPECT_EQ(d.value("C_MEZZO"), "V");
    EXPECT_EQ(ui.texts("alert").size(), 2);

    // The interchange progressive runs from 1 to 99.
    EXPECT_TRUE(d.type("C_PROG", QStringLiteral("0")));
    EXPECT_EQ(d.s.leave(), Leave::Invalid);
    EXPECT_TRUE(d.type("C_PROG", QStringLiteral("99")));
    EXPECT_EQ(d.s.leave(), Leave::Done);
    EXPECT_EQ(ui.texts("alert").last(), "Il Progressivo di Interscambio va da 1 a 99.");

    // The port of the plain-text DAS while the DAS are not printed through a printer driver.
    EXPECT_TRUE(d.s.enabled(d.f("C_STADAS")));
    EXPECT_FALSE(d.s.enabled(d.f("C_PRNDAS")));
    EXPECT_EQ(d.set("C_DASWIN", true), Leave::Done);
    EXPECT_FALSE(d.s.enabled(d.f("C_STADAS")));
    EXPECT_TRUE(d.s.enabled(d.f("C_PRNDAS")));
    EXPECT_FALSE(d.s.enabled(d.f("C_PORA")));
    EXPECT_EQ(d.set("C_PRINT", true), Leave::Done);
    EXPECT_TRUE(d.s.enabled(d.f("C_PORA")));
    EXPECT_TRUE(d.s.enabled(d.f("C_FATOLI")));
}

TEST_F(ConfigDialogTest, PickersAreCalledByNameAndAnAbsentOneTakesTheTypedValue) {
    OpenDialog d;
    EXPECT_TRUE(d.type("C_CITTA", QStringLiteral("roma")));
    EXPECT_EQ(d.s.leave(), Leave::Done);  // no municipality list in the program yet
    EXPECT_EQ(rt::alltrim(d.value("C_CITTA")), "ROMA");

    registerAs(QStringLiteral("COMUNE"), [](rt::Args& a) {
        if (rt::alltrim(a[0].text()) != QLatin1String("MILANO")) return Value(false);
        a[1] = Value(QStringLiteral("MI"));
        a[2] = Value(QStringLiteral("20100"));
        return Value(true);
    });
    EXPECT_TRUE(d.type("C_CITTA", QStringLiteral("milan")));
    EXPECT_EQ(d.s.leave(), Leave::Invalid);
    EXPECT_TRUE(d.type("C_CITTA", QStringLiteral("milano")));
    EXPECT_EQ(d.s.leave(), Leave::Done);
    EXPECT_EQ(d.value("C_PROV"), QStringLiteral("MI  "));
    EXPECT_EQ(d.value("C_CAP"), QStringLiteral("20100"));

    registerAs(QStringLiteral("PIVA_CHK"), [](const rt::Args& a) {
        return Value(rt::alltrim(a[0].text()) == QLatin1String("12345678903"));
    });
    EXPECT_TRUE(d.type("C_PIVA", QStringLiteral("12345678901")));
    EXPECT_EQ(d.s.leave(), Leave::Invalid);
    EXPECT_TRUE(d.type("C_PIVA", QStringLiteral("12345678903")));
    EXPECT_EQ(d.s.leave(), Leave::Done);
}

TEST_F(ConfigDialogTest, FileChoicesPutTheWholePathIntoTheField) {
    OpenDialog d;
    // The signing program: any executable, under either filter.
    QFile program(dir.file("cartella con un nome lungo per il programma/firmaverifica"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("cartella con un nome lungo per il programma"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    ui.chooseNext(program.fileName());
    EXPECT_TRUE(d.s.press(QStringLiteral("...")));
    EXPECT_EQ(ui.texts("alert").size(), 1);  // not executable: refused, field unchanged
    EXPECT_TRUE(rt::isBlank(d.value("C_FIVER")));

    program.setPermissions(program.permissions() | QFile::ExeOwner);
    ui.chooseNext(program.fileName());
    EXPECT_TRUE(d.s.press(QStringLiteral("...")));
    EXPECT_EQ(rt::alltrim(d.value("C_FIVER")), program.fileName());
    EXPECT_GT(program.fileName().size(), 50);
    EXPECT_EQ(d.s.shown(d.f("C_FIVER")).trimmed(), program.fileName());
    const test::ScriptedUi::Box& choice = ui.boxes()[0];
    EXPECT_EQ(choice.kind, "file");
    EXPECT_EQ(choice.title, "Seleziona il file del programma");
    EXPECT_EQ(choice.text, "Programma FirmaVerifica (*.exe)\nTutti i file (*)");

    // The heading picture: only while the logo is switched on.
    int logoButton = -1;
    for (std::size_t b = 0; b < d.cf.form->buttons.size(); ++b)
        if (d.cf.form->buttons[b].caption == QLatin1String("...") &&
            d.cf.form->buttons[b].page == 5)
            logoButton = static_cast<int>(b);
    ASSERT_GE(logoButton, 0);
    EXPECT_FALSE(d.cf.form->buttonEnabled(logoButton));
    EXPECT_EQ(d.set("C_STDEMF", true), Leave::Done);
    ui.chooseNext(dir.file("logo.emf"));
    EXPECT_TRUE(d.cf.form->press(logoButton));
    EXPECT_EQ(rt::alltrim(d.value("C_EMFARC")), dir.file("logo.emf"));

    EXPECT_TRUE(d.s.press(QStringLiteral("&SALVA")));
    EXPECT_EQ(rt::alltrim(stored("C_FIVER").text()), program.fileName());
    EXPECT_EQ(rt::alltrim(stored("C_EMFARC").text()), dir.file("logo.emf"));
}

TEST_F(ConfigDialogTest, CompanyHeadingLine) {
    EXPECT_EQ(config::CFG_RAG(), QString());  // no settings file
    struct Case {
        const char *rag1, *rag2, *via, *citta, *line;
    };
    const Case cases[] = {
        {"ALFA", "", "", "ROMA", "ALFA - ROMA"},
        {" ALFA ", " SRL", "VIA ROMA 1", "", "ALFA SRL - VIA ROMA 1"},
        {"", "", "", "", ""},
        {"", "BETA", "V", "C", "BETA - V - C"},
    };
    for (const Case& c : cases) {
        writeSettings({{"C_RAG1", QString::fromLatin1(c.rag1).leftJustified(50)},
                       {"C_RAG2", QString::fromLatin1(c.rag2).leftJustified(50)},
                       {"C_VIA", QString::fromLatin1(c.via).leftJustified(50)},
                       {"C_CITTA", QString::fromLatin1(c.citta).leftJustified(30)}});
        EXPECT_EQ(rt::callFunction(QStringLiteral("CFG_RAG")).text(), QString::fromLatin1(c.line));
    }
}

// The numbering series of invoices: code 2 lubricating oil with letter "O", code 3 motor
// fuel with letter "C", code 4 without a letter. The series module answers which series a
// letter belongs to.
void makeSeries() {
    tables::registerSeries();
    ASSERT_GE(tables::EMI_DB(), 1);
    ASSERT_EQ(tables::EMI_IDX(), 0);
    data::Table t(tables::kSeriesTable);
    ASSERT_TRUE(t);
    for (const auto& [code, letter] : {std::pair{3, "C"}, std::pair{2, "O"}, std::pair{4, ""}}) {
        tables::SeriesBuffer b = tables::seriesModule().blank();
        b.ATIPDOC = QStringLiteral("F");
        b.ACODDOC = code;
        b.AINIDOC = 1;
        b.ALETDOC = QString::fromLatin1(letter);
        ASSERT_TRUE(t->append());
        tables::seriesModule().repl(*t, b);
        t->commit();
        t->unlock();
    }
}

TEST_F(ConfigDialogTest, PrinterAndCopiesOfADocument) {
    config::setPrinterSource({[] {
                                  return QStringList({"Predefinita", "Laser", "Oli"});
                              },
                              [] { return QStringLiteral("Predefinita"); }});
    auto printer = [](const char* kind, const char* letter) {
        return rt::callFunction(QStringLiteral("PRN_NAME"), {Value(QString::fromLatin1(kind)),
                                                             Value(QString::fromLatin1(letter))})
            .text();
    };
    auto copies = [](const char* letter) {
        return rt::callFunction(QStringLiteral("FAT_COPIE"), {Value(QString::fromLatin1(letter))})
            .number()
            .toInt();
    };
    EXPECT_EQ(printer("FAT", "C"), "Predefinita");  // no settings file
    EXPECT_EQ(copies("O"), 1);

    // Until the numbering series exist no invoice has a series: a series setting left at 0
    // routes nothing.
    writeSettings({{"C_PRINT", true},
                   {"C_EMIA", 0},
                   {"C_PORA", QStringLiteral("Laser")},
                   {"C_EMIO", 0},
                   {"C_FATOLI", 3},
                   {"C_FATCOP", 2},
                   {"C_EMIC", 3}});
    EXPECT_EQ(printer("FAT", "C"), "Predefinita");
    EXPECT_EQ(copies("C"), 2);

    makeSeries();
    struct Case {
        std::vector<std::pair<const char*, Value>> settings;
        const char* letter;
        const char* printer;
        int copies;
    };
    const std::vector<Case> cases = {
        // The motor-fuel series with no printer of its own: the default printer.
        {{{"C_EMIC", 3}, {"C_PORC", QStringLiteral("   ")}}, "C", "Predefinita", 2},
        {{{"C_EMIC", 3}, {"C_PORC", QStringLiteral("Laser  ")}}, "C", "Laser", 2},
        // The lubricating-oil series: its printer and its copies.
        {{{"C_EMIO", 2}, {"C_PORO", QStringLiteral("Oli")}}, "O", "Oli", 3},
        {{{"C_EMIO", 2}}, "C", "Laser", 2},
        // A letter of no series, a series no setting names.
        {{{"C_EMIO", 2}}, "Z", "Predefinita", 2},
        {{{"C_EMIO", 2}}, "", "Predefinita", 2},
        // Routing off: the default printer and the invoice copies.
        {{{"C_PRINT", false}}, "O", "Predefinita", 2},
    };
    for (const Case& c : cases) {
        writeSettings({{"C_PRINT", true},
                       {"C_EMIC", 3},
                       {"C_PORC", QStringLiteral("Laser")},
                       {"C_EMIO", 0},
                       {"C_PORO", QString()}});
        Settings s = Settings::read();
        for (const auto& [name, value] : c.settings) s.set(QString::fromLatin1(name), value);
        s.save();
        EXPECT_EQ(printer("FAT", c.letter), QString::fromLatin1(c.printer)) << c.letter;
        EXPECT_EQ(copies(c.letter), c.copies) << c.letter;
    }

    EXPECT_EQ(printer("DAS", ""), "Predefinita");
    writeSettings({{"C_PRNDAS", QStringLiteral(" Matrice ")}});
    EXPECT_EQ(printer("DAS", ""), "Matrice");
}

}  // namespace
