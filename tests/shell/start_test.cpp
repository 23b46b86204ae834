/*
 * Tests the start chain PRG_START and the other shell helpers. The chain runs table creation,
 * LOAD_IVA, the configuration dialog on a first start, the start password prompt and the operator
 * login when the settings ask for them, then CHK_SCA. Any refusal ends the run before the later
 * steps. The fixture swaps each outside step for a recorder that appends its name to calls, and
 * swaps the password prompt for one that returns typed, so tests read the order of the steps and
 * the point where a run stops. Other tests cover the exit question, the column-width helpers, the
 * program-wide globals at start and PRG_DEF's definitions.
 */
#include <QDir>

#include "ShellFixture.h"
#include "config/Keys.h"
#include "config/Secrets.h"
#include "config/Settings.h"
#include "data/Drivers.h"
#include "lists/Dialogs.h"
#include "runtime/Globals.h"
#include "shell/MainMenu.h"
#include "shell/Start.h"
#include "shell/StartSteps.h"
#include "support/FormDriver.h"
#include "support/ScriptedUi.h"

namespace {

using test::ShellTest;

// The chain's outside steps, recorded in the order they run.
class StartChainTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Only the creator below: tables another test registered would add their progress
        // boxes to the chain's.
        data::clearRegistrations();
        // The table creation step runs what the table modules registered.
        data::registerCreator(data::creatorOrder().first(), [this] {
            calls << QStringLiteral("GEN_DBF");
            return 0;
        });
        for (const char* name : {"LOAD_IVA", "CFG_PRG", "CHK_SCA"})
            record(QString::fromLatin1(name));
        // An empty optional stands for a cancelled prompt, as the cancelled case in
        // StartPasswordDecidesWhetherTheRunGoesOn shows.
        shell::setPasswordPrompt([this]() -> std::optional<QString> {
            calls << QStringLiteral("PASSWORD");
            return typed;
        });
    }
    void TearDown() override {
        // Clearing the prompt and the registrations keeps them from leaking into other fixtures.
        shell::setPasswordPrompt({});
        data::clearRegistrations();
        ShellTest::TearDown();
    }

    // Writes a settings file in the data folder.
    static void saveSettings(const std::vector<std::pair<QString, rt::Value>>& values,
                             const QString& startPassword = {}) {
        // Starts from the current settings, so successive calls build on each other and a later
        // value for the same name replaces an earlier one.
        config::Settings settings = config::Settings::read();
        for (const auto& [name, value] : values) settings.set(name, value);
        // The start password is set only when one is given, so a call can turn on C_PSWD with
        // nothing to check it against.
        if (!startPassword.isEmpty()) config::setStartPassword(settings, startPassword);
        settings.save();
    }

    std::optional<QString> typed;
    test::ScriptedUi ui;
};

TEST_F(StartChainTest, FirstStartOpensConfigurationAndAsksNothingElse) {
    frame.setTitle(rt::PRG_TIT);
    // With no settings file, the configuration step runs with noPAS and no password is asked. The
    // title stays the default and no message box appears.
    EXPECT_TRUE(shell::PRG_START());
    EXPECT_EQ(calls, QStringList({"GEN_DBF", "LOAD_IVA", "CFG_PRG noPAS", "CHK_SCA"}));
    EXPECT_EQ(frame.title(), rt::PRG_TIT);
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(StartChainTest, ConfigurationSavedAtFirstStartIsReadByTheNextSteps) {
    // The dialog saves a configuration asking the start password: the same run asks it.
    registerAs(QStringLiteral("CFG_PRG"), [this](const rt::Args&) {
        calls << QStringLiteral("CFG_PRG");
        // The settings written by this step are read again later in the same run, so PASSWORD
        // appears right after CFG_PRG and the company name goes into the title.
        saveSettings({{QStringLiteral("C_PSWD"), true},
                      {QStringLiteral("C_RAG1"), QStringLiteral("DEPOSITO ROSSI SPA")}},
                     QStringLiteral("apriti"));
        return rt::Value(true);
    });
    typed = QStringLiteral("APRITI");
    EXPECT_TRUE(shell::PRG_START());
    EXPECT_EQ(calls, QStringList({"GEN_DBF", "LOAD_IVA", "CFG_PRG", "PASSWORD", "CHK_SCA"}));
    EXPECT_EQ(frame.title(), QStringLiteral("DEPOSITO ROSSI SPA - Release 2.1"));
}

TEST_F(StartChainTest, StartPasswordDecidesWhetherTheRunGoesOn) {
    saveSettings({{QStringLiteral("C_PSWD"), true}}, QStringLiteral("segreto"));
    struct Case {
        std::optional<QString> typed;
        bool goesOn;
    };
    const Case cases[] = {{QStringLiteral("SBAGLIATA"), false},
                          {std::nullopt, false},  // cancelled
                          {QStringLiteral("SEGRETO"), true}};
    for (const Case& c : cases) {
        // calls and typed are reset for each case, so each run is judged on its own.
        calls.clear();
        typed = c.typed;
        EXPECT_EQ(shell::PRG_START(), c.goesOn) << (c.typed ? c.typed->toStdString() : "cancel");
        // A refused password ends the run before the login and the reminder.
        EXPECT_EQ(calls.contains(QStringLiteral("CHK_SCA")), c.goesOn);
        // Settings already exist, so this is not a first start and the configuration dialog never
        // opens.
        EXPECT_FALSE(calls.contains(QStringLiteral("CFG_PRG")));
    }
}

TEST_F(StartChainTest, StartPasswordAskedWithThePasswordDialog) {
    saveSettings({{QStringLiteral("C_PSWD"), true}}, QStringLiteral("segreto"));
    // Uses the real password dialog instead of the recorder, so typing and buttons go through the
    // form.
    shell::setPasswordPrompt([] { return lists::askPassword(); });
    test::FormDriver forms;
    auto typing = [](const char* text, const char* button) {
        return [text, button](test::FormSession& s) {
            s.type(QStringLiteral("Digitare la Password"), QLatin1String(text));
            s.press(QLatin1String(button));
        };
    };
    // Lower-case "segreto" is accepted, so the check ignores case. A different word is refused,
    // and ANNULLA refuses even with the right text.
    forms.then(typing("segreto", "&CONFERMA"));
    EXPECT_TRUE(shell::PRG_START());
    forms.then(typing("SEGRETA", "&CONFERMA"));
    EXPECT_FALSE(shell::PRG_START());
    forms.then(typing("SEGRETO", "&ANNULLA"));
    EXPECT_FALSE(shell::PRG_START());
    EXPECT_EQ(forms.titles(), QStringList({"PASSWORD", "PASSWORD", "PASSWORD"}));
}

TEST_F(StartChainTest, StartPasswordWithoutAPromptEndsTheRun) {
    saveSettings({{QStringLiteral("C_PSWD"), true}}, QStringLiteral("segreto"));
    // With no prompt installed, nothing can be checked, so the run stops.
    shell::setPasswordPrompt({});
    EXPECT_FALSE(shell::PRG_START());
}

// A start password asked for with neither a password nor an access code to check it against
// (a fresh installation): no answer could pass. The user is told the remedy instead of being
// asked in vain, and the run still does not go on unchecked.
TEST_F(StartChainTest, StartPasswordWithNothingToCheckItAgainstTellsTheRemedy) {
    saveSettings({{QStringLiteral("C_PSWD"), true}});
    typed = QStringLiteral("QUALSIASI");
    EXPECT_FALSE(shell::PRG_START());
    // The chain stops after LOAD_IVA without calling the prompt, and a single stop box carries the
    // program title.
    EXPECT_EQ(calls, QStringList({"GEN_DBF", "LOAD_IVA"}));
    ASSERT_EQ(ui.texts("stop").size(), 1);
    EXPECT_TRUE(ui.texts("stop")[0].contains(QStringLiteral("quilmar-chiavi codice")))
        << ui.texts("stop")[0].toStdString();
    EXPECT_EQ(ui.boxes()[0].title, rt::PRG_TIT);

    // With the access code set, the prompt asks and the code lets the run go on.
    ASSERT_TRUE(config::setAccessCode(QStringLiteral("accesso")));
    calls.clear();
    ui.clear();
    typed = QStringLiteral("ACCESSO");
    EXPECT_TRUE(shell::PRG_START());
    EXPECT_EQ(calls, QStringList({"GEN_DBF", "LOAD_IVA", "PASSWORD", "CHK_SCA"}));
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(StartChainTest, OperatorLoginDecidesWhetherTheRunGoesOn) {
    saveSettings({{QStringLiteral("C_OPER"), true}});
    // With C_OPER set and no OPE_LOGIN registered, the run does not go on.
    EXPECT_FALSE(shell::PRG_START()) << "no login module: nobody may go on unchecked";

    // OPE_LOGIN's recorder returns the given result, so a false login stops the chain before
    // CHK_SCA.
    record(QStringLiteral("OPE_LOGIN"), false);
    calls.clear();
    EXPECT_FALSE(shell::PRG_START());
    EXPECT_EQ(calls, QStringList({"GEN_DBF", "LOAD_IVA", "OPE_LOGIN"}));

    record(QStringLiteral("OPE_LOGIN"), true);
    calls.clear();
    EXPECT_TRUE(shell::PRG_START());
    EXPECT_EQ(calls, QStringList({"GEN_DBF", "LOAD_IVA", "OPE_LOGIN", "CHK_SCA"}));
}

TEST_F(StartChainTest, CompanyNameBecomesTheTitleUnlessBlank) {
    frame.setTitle(rt::PRG_TIT);
    // A company name of all blanks leaves the default title.
    saveSettings({{QStringLiteral("C_RAG1"), QString(50, QLatin1Char(' '))}});
    EXPECT_TRUE(shell::PRG_START());
    EXPECT_EQ(frame.title(), QStringLiteral("Magazzino Accise Prodotti Energetici - Release 2.1"));

    // Surrounding blanks are trimmed before the name replaces the program-name part of the title.
    saveSettings({{QStringLiteral("C_RAG1"), QStringLiteral("  Carburanti Bianchi srl      ")}});
    EXPECT_TRUE(shell::PRG_START());
    EXPECT_EQ(frame.title(), QStringLiteral("Carburanti Bianchi srl - Release 2.1"));
}

TEST_F(StartChainTest, ExportSettingAtStartShowsTheExportMenuFromTheFirstBuild) {
    auto hasExport = [] {
        shell::MenuItem menu = shell::PRG_MENU();
        return menu.find(QStringLiteral("Export")) != nullptr;
    };
    EXPECT_FALSE(rt::EXP_TIM);
    EXPECT_FALSE(hasExport());

    saveSettings({{QStringLiteral("C_EXPORT"), true}});
    // PRG_INIT reads C_EXPORT, which sets EXP_TIM and puts the Export item in the first menu that
    // PRG_MENU builds.
    shell::PRG_INIT(QSize(1600, 1000));
    EXPECT_TRUE(rt::EXP_TIM);
    EXPECT_TRUE(hasExport());
}

TEST_F(ShellTest, ExitQuestionNoKeepsTheProgram) {
    test::ScriptedUi ui;
    // The answers are used in order: the first "no" keeps the program running, the second "yes"
    // lets PRG_END finish.
    ui.answers({false, true});
    EXPECT_FALSE(shell::PRG_END());
    EXPECT_TRUE(shell::PRG_END());
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[0].kind, QStringLiteral("yesno"));
    EXPECT_EQ(ui.boxes()[0].text, QStringLiteral("Fine Lavoro ?"));
    EXPECT_EQ(ui.boxes()[0].title, rt::PRG_TIT);
}

TEST_F(ShellTest, ColumnHelpers) {
    frame.width = 1000;
    // BRW_COL is a percentage of the frame width: 25 × 1000 / 100 = 250. At width 999, 10 gives
    // 99.9, with no rounding.
    EXPECT_DOUBLE_EQ(shell::BRW_COL(25), 250.0);
    EXPECT_DOUBLE_EQ(shell::BRW_COL(12.5), 125.0);
    frame.width = 999;
    EXPECT_DOUBLE_EQ(shell::BRW_COL(10), 99.9);  // fractional, not rounded
    // DLG_COL gives 10.24 per unit here, at width 999, so it does not scale with frame.width the
    // way BRW_COL does.
    EXPECT_DOUBLE_EQ(shell::DLG_COL(25), 256.0);
    EXPECT_DOUBLE_EQ(shell::DLG_COL(3), 30.72);
}

TEST_F(ShellTest, ProgramWideStateAtStart) {
    EXPECT_EQ(rt::PRG_TYPE, 2);
    // PRG_ARC starts as the program folder, which is the current path with a trailing slash.
    EXPECT_EQ(rt::PRG_DIR, QDir::currentPath() + QLatin1Char('/'));
    EXPECT_EQ(rt::PRG_ARC, rt::PRG_DIR);
    EXPECT_TRUE(rt::PRG_GES.isEmpty());
    EXPECT_EQ(rt::PRG_DATA, rt::Date::today());
    EXPECT_EQ(rt::PRG_TIT, QStringLiteral("Magazzino Accise Prodotti Energetici - Release 2.1"));
    EXPECT_EQ(rt::PRG_NAM, rt::PRG_TIT);
    EXPECT_EQ(rt::PRG_WDT, 1600);
    EXPECT_EQ(rt::PRG_HGH, 1000);
    EXPECT_EQ(rt::PRG_CDOP, 0);
    EXPECT_EQ(rt::PRG_DSOP, QStringLiteral("Nessun Operatore"));
    EXPECT_EQ(rt::PRG_LVOP, 9);

    // The labels keep their runs of blanks.
    const QStringList labels = {
        "OLIMOP - 7a cifra O/R  -  Operatori Professionali",
        "OLIMDA - 7a cifra O     -  Depositari Autorizzati",
        "OLIMDC - 7a cifra Y     -  Depositari Commerciali",
        "OLLUDA - 7a cifra B     -  Oli Lubrificanti e Bitumi di Petrolio",
    };
    EXPECT_EQ(rt::AZI_A, labels);
    // AZI_X pairs each code with its label in the same order as AZI_A.
    ASSERT_EQ(rt::AZI_X.size(), 4u);
    const QStringList codes = {"OLIMOP", "OLIMDA", "OLIMDC", "OLLUDA"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rt::AZI_X[i].first, codes[i]);
        EXPECT_EQ(rt::AZI_X[i].second, labels[i]);
    }
}

TEST_F(ShellTest, DefinitionsReplaceTheProvisionalOnes) {
    // Before PRG_DEF the month names are in mixed case and the quantity picture is shorter. The
    // checks after PRG_DEF show both replaced.
    EXPECT_EQ(rt::MESE_A.value(0), QStringLiteral("Gennaio"));
    EXPECT_EQ(rt::PC_QTA, QStringLiteral("@E 999999.999"));
    rt::PZ_COD = QStringLiteral("@ZE 999,999");

    shell::PRG_DEF();
    EXPECT_EQ(rt::MESE_A,
              QStringList({"GENNAIO", "FEBBRAIO", "MARZO", "APRILE", "MAGGIO", "GIUGNO", "LUGLIO",
                           "AGOSTO", "SETTEMBRE", "OTTOBRE", "NOVEMBRE", "DICEMBRE"}));
    EXPECT_EQ(rt::TRIM_A, QStringList({"Gennaio-Febbraio-Marzo", "Aprile-Maggio-Giugno",
                                       "Luglio-Agosto-Settembre", "Ottobre-Novembre-Dicembre"}));
    const std::pair<const QString*, const char*> pictures[] = {
        {&rt::PC_QTA, "@E 999999999.999"},  {&rt::PZ_QTA, "@ZE 999999999.999"},
        {&rt::PC_OLI, "@E 999999.999"},     {&rt::PZ_OLI, "@ZE 999999.999"},
        {&rt::PC_DEN, "@E 9.9999"},         {&rt::PZ_DEN, "@ZE 9.9999"},
        {&rt::PC_COS, "@E 99999.9999"},     {&rt::PZ_COS, "@ZE 99999.9999"},
        {&rt::PC_PU, "@E 99999.9999"},      {&rt::PZ_PU, "@ZE 99999.9999"},
        {&rt::PC_IMP, "@E 999,999,999.99"}, {&rt::PZ_IMP, "@ZE 999,999,999.99"},
        {&rt::PC_COD, "@E 999,999"},        {&rt::PZ_COD, "@ZE 999,999"},
    };
    for (const auto& [picture, expected] : pictures) EXPECT_EQ(*picture, QLatin1String(expected));
    EXPECT_EQ(rt::PRG_AREA, QRect(0, 0, 1000, 700));
    EXPECT_EQ(rt::PRG_3, 700);
    EXPECT_EQ(rt::PRG_4, 1001);
}

TEST_F(ShellTest, RegisterListLoaderRunsWithNobodyLoggedIn) {
    // The loader runs with nobody logged in: it resets the operator to code 0 and level 9 even
    // after a login.
    rt::PRG_CDOP = 7;
    rt::PRG_LVOP = 2;
    record(QStringLiteral("LOAD_INIT"));
    shell::loadRegisterList();
    EXPECT_EQ(calls, QStringList({"LOAD_INIT"}));
    EXPECT_EQ(rt::PRG_CDOP, 0);
    EXPECT_EQ(rt::PRG_LVOP, 9);
}

}  // namespace
