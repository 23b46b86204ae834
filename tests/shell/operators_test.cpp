/*
 * Tests the operator module: the level-and-mode rights table that OPE_LIVE applies, the level
 * names and status line, the guard that refuses some levels, password enciphering, and the login
 * and record dialogs. The fixture builds the operators' table under a fixed cipher key, adds rows
 * directly through addOperator, and drives dialogs through queued form scripts (forms.then) and
 * pick-list scripts (picks.then), each queued before the call that opens it. Tests change the
 * program-wide operator globals (PRG_CDOP, PRG_DSOP, PRG_LVOP), so each test resets them to the
 * start state: code 0, "Nessun Operatore" and level 9.
 */
#include <gtest/gtest.h>

#include "config/Keys.h"
#include "lists/ListFixture.h"
#include "lists/PickList.h"
#include "lists/TableModel.h"
#include "runtime/Cp850.h"
#include "runtime/Registry.h"
#include "shell/Operators.h"

namespace {

using test::allRows;

// Each row is checked column by column against modeNumber of what OPE_LIVE returns, so 4 is the
// view mode. Level 0 sees everything as view, level 4 gets only the accounting right, and 5 and 7
// differ from 9 only in the super column. Mode 4 maps to 4 for every level.
TEST(OperatorRights, LevelsAndModes) {
    // Rows: level; columns: modes 1 to 4, then mode 1 with the accounting flag and with the
    // super flag.
    const int table[][7] = {
        {0, 4, 4, 4, 4, 4, 4}, {1, 1, 4, 4, 4, 4, 4}, {2, 1, 2, 4, 4, 4, 4}, {3, 1, 2, 3, 4, 4, 4},
        {4, 4, 4, 4, 4, 1, 4}, {5, 1, 2, 3, 4, 1, 4}, {9, 1, 2, 3, 4, 1, 1}, {7, 1, 2, 3, 4, 1, 4},
    };
    using lists::modeNumber;
    using lists::RecordMode;
    // PRG_LVOP is program-wide state shared with later tests, so the loop's changes are undone at
    // the end.
    const int saved = rt::PRG_LVOP;
    for (const auto& row : table) {
        rt::PRG_LVOP = row[0];
        for (int mode = 1; mode <= 4; ++mode)
            EXPECT_EQ(modeNumber(shell::OPE_LIVE(lists::recordMode(mode))), row[mode])
                << "level " << row[0] << " mode " << mode;
        EXPECT_EQ(modeNumber(shell::OPE_LIVE(RecordMode::New, true)), row[5]) << "level " << row[0];
        EXPECT_EQ(modeNumber(shell::OPE_LIVE(RecordMode::New, std::nullopt, true)), row[6])
            << "level " << row[0];
    }
    // An accounting flag given but empty still asks for the accounting right.
    rt::PRG_LVOP = 4;
    // With the flag given as false, Modify becomes View at level 3 as well. Without the flag,
    // level 3 keeps Modify (row 3, mode 2 gives 2).
    EXPECT_EQ(shell::OPE_LIVE(RecordMode::Modify, false), RecordMode::View);
    rt::PRG_LVOP = 3;
    EXPECT_EQ(shell::OPE_LIVE(RecordMode::Modify, false), RecordMode::View);
    rt::PRG_LVOP = saved;
}

TEST(OperatorRights, LevelNamesAndStatusText) {
    EXPECT_EQ(shell::OPE_INF(0), QStringLiteral("Visualizzatore"));
    EXPECT_EQ(shell::OPE_INF(3), QStringLiteral("Inserimento + Modifica + Cancella"));
    EXPECT_EQ(shell::OPE_INF(4), QStringLiteral("Solo Contabilita'"));
    EXPECT_EQ(shell::OPE_INF(9), QStringLiteral("Operatore SUPER"));
    // Levels with no name, whether unlisted like 7 or negative, give an empty string rather than a
    // default label.
    EXPECT_EQ(shell::OPE_INF(7), QString());
    EXPECT_EQ(shell::OPE_INF(-1), QString());

    // With code 0, INFO_OP ignores the name and level. Otherwise it joins the code, the trimmed
    // name and the level's OPE_INF text with " - ".
    rt::PRG_CDOP = 0;
    EXPECT_EQ(shell::INFO_OP(), QStringLiteral("Nessun Operatore"));
    rt::PRG_CDOP = 12;
    rt::PRG_DSOP = QStringLiteral("  MARIO ROSSI   ");
    rt::PRG_LVOP = 2;
    EXPECT_EQ(shell::INFO_OP(), QStringLiteral("OP. 12 - MARIO ROSSI - Inserimento + Modifica"));
    // Restores the start state (code 0, level 9) for the tests that follow.
    rt::PRG_CDOP = 0;
    rt::PRG_LVOP = 9;
}

TEST(OperatorRights, GuardedFunctionsRefuseLevelsZeroAndFour) {
    // ScriptedUi is built before the loop so that it records the alerts OPE_ALLOWED raises.
    test::ScriptedUi ui;
    for (int level : {0, 1, 2, 3, 4, 5, 9}) {
        rt::PRG_LVOP = level;
        // Only levels 0 and 4 are refused, and each refusal raises one alert, hence the two
        // identical texts checked below.
        EXPECT_EQ(shell::OPE_ALLOWED(), level != 0 && level != 4) << level;
    }
    rt::PRG_LVOP = 9;
    EXPECT_EQ(ui.texts("alert"),
              QStringList(2,
                          "Non si dispone delle autorizzazioni necessarie a compiere questa "
                          "operazione"));
}

// Fixture with the operators' table created under kKey and the operator functions and save
// protocol registered.
class OperatorsTest : public test::ListTest {
  protected:
    void SetUp() override {
        ListTest::SetUp();
        // The key is set before anything else because enciphered passwords depend on it: the
        // cipher test XORs each byte with kKey.
        ASSERT_TRUE(config::setCipherKey(kKey));
        shell::OPE_DB();
        shell::OPE_IDX();
        shell::registerOperators();
        lists::installSaveProtocol();
    }
    void TearDown() override {
        // Puts the operator globals back to the start values checked in ProgramWideStateAtStart,
        // whatever a test's login left behind.
        rt::PRG_CDOP = 0;
        rt::PRG_DSOP = QStringLiteral("Nessun Operatore");
        rt::PRG_LVOP = 9;
        ListTest::TearDown();
    }

    // Writes a row straight into the OPERATOR table and skips the dialog, so each test starts from
    // known operators. The password is stored the way the module stores it: enciphered, then
    // turned into CP850 bytes.
    void addOperator(int code, const char* name, int level, const char* password) {
        xbase::OpenOptions o;
        auto t = xbase::Table::open(path("OPERATOR"), o);
        t->append();
        t->setNumber(t->fieldIndex("CODOPE"), code);
        t->setFieldBytes(t->fieldIndex("DESOPE"), name);
        t->setNumber(t->fieldIndex("LIVOPE"), level);
        t->setFieldBytes(t->fieldIndex("PASSWORD"),
                         rt::toCp850(shell::encipherPassword(QString::fromUtf8(password))));
        t->commit();
    }

    // Logs in through the dialog: the operator typed in the search field, then the password.
    bool login(const QString& who, const QString& password) {
        forms.then([who, password](test::FormSession& s) {
            // An empty operator leaves the search field untouched, which the failure cases use to
            // test a login with nobody chosen.
            if (!who.isEmpty()) s.type(QStringLiteral("OPERATORE"), who);
            s.type(QStringLiteral("PASSWORD"), password);
            s.press(QStringLiteral("CONFERMA"));
        });
        // OPE_LOGIN is called by name through the registry, as the program would call it. The
        // queued form script runs while the dialog is open.
        return rt::callFunction(QStringLiteral("OPE_LOGIN"), {}, false).logical();
    }

    // Opens the operators' list on operator `code` and its record dialog in `mode`; returns
    // the buttons the dialog showed.
    QStringList openRecord(int code, int mode) {
        rt::callFunction(QStringLiteral("OPE_BRW"));
        auto list = frame.lastList();
        EXPECT_TRUE(list);
        rt::WorkArea* a = rt::area(list->context()->alias);
        // Moves the list's work area onto the wanted row before pressing, because the record
        // dialog opens on the current row. If the code is absent, the loop stops at end of file.
        for (a->goTop(); !a->eof(); a->skip())
            if (a->get("CODOPE").number().toInt() == code) break;
        QStringList buttons;
        // buttons is captured by reference and filled while list->press runs the dialog, so it is
        // set before the return.
        forms.then([&buttons](test::FormSession& s) { buttons = s.buttons(); });
        list->press(mode);
        return buttons;
    }

    // Twelve characters, matching the j % 12 index of the reference cipher below.
    static constexpr const char* kKey = "QWERTYUI9876";
};

TEST_F(OperatorsTest, StoredPasswordsUseTheInstallationCipher) {
    // The bytes an earlier version stored for "pippo": the typed text in capitals padded to
    // 10 characters, each byte XOR 10, rotated left by its position mod 8, XOR the key.
    std::string plain = "PIPPO     ";
    std::string stored;
    for (std::size_t j = 0; j < plain.size(); ++j) {
        // Worked trace for j = 1: 'I' XOR 10, then r = 1 rotates the byte left by one. b << r
        // promotes to int and the cast drops the high bits, which gives a byte rotation. For r =
        // 0, (8 - r) % 8 makes both shifts 0, so the byte is unchanged.
        unsigned char b = static_cast<unsigned char>(plain[j]) ^ 10;
        int r = static_cast<int>(j % 8);
        b = static_cast<unsigned char>((b << r) | (b >> ((8 - r) % 8)));
        stored.push_back(static_cast<char>(b ^ kKey[j % 12]));
    }
    EXPECT_EQ(rt::toCp850(shell::encipherPassword(QStringLiteral("pippo"))), stored);
    // Deciphering gives back the padded capitals, not the typed case, which is why logins compare
    // against upper-case text.
    EXPECT_EQ(shell::decipherPassword(rt::fromCp850(stored)), QStringLiteral("PIPPO     "));
    // The field gives its text back without trailing blanks; the password survives it.
    for (const char* typed : {"", "A", "SEGRETO", "1234567890"}) {
        QString field = shell::encipherPassword(QString::fromUtf8(typed));
        while (field.endsWith(QLatin1Char(' '))) field.chop(1);
        EXPECT_EQ(shell::decipherPassword(field).trimmed(), QString::fromUtf8(typed)) << typed;
    }
}

TEST_F(OperatorsTest, EmptyTableLogsNobodyIn) {
    // With no operators, OPE_LOGIN succeeds without showing a form and leaves the SUPER level 9
    // and code 0. No work area stays open.
    EXPECT_TRUE(rt::callFunction(QStringLiteral("OPE_LOGIN"), {}, false).logical());
    EXPECT_EQ(rt::PRG_LVOP, 9);
    EXPECT_EQ(rt::PRG_CDOP, 0);
    EXPECT_TRUE(forms.titles().isEmpty());
    EXPECT_TRUE(rt::openAreas().empty());
}

TEST_F(OperatorsTest, LoginWithTheRightPassword) {
    addOperator(3, "MARIO", 2, "segreto");
    addOperator(4, "LUCIA", 9, "altro");
    EXPECT_TRUE(login(QStringLiteral("3"), QStringLiteral("segreto")));
    EXPECT_EQ(forms.titles(), QStringList{"OPERATORE"});
    EXPECT_TRUE(picks.titles.isEmpty());  // an exact code needs no pick list
    EXPECT_EQ(rt::PRG_CDOP, 3);
    EXPECT_EQ(rt::PRG_DSOP.trimmed(), QStringLiteral("MARIO"));
    EXPECT_EQ(rt::PRG_LVOP, 2);
    // A successful login refreshes the status line exactly once.
    EXPECT_EQ(frame.statusRefreshes, 1);
    EXPECT_EQ(rt::callFunction(QStringLiteral("INFO_OP")).text(),
              QStringLiteral("OP. 3 - MARIO - Inserimento + Modifica"));
    // The login closes the operators' table it opened.
    EXPECT_TRUE(rt::openAreas().empty());
}

TEST_F(OperatorsTest, LoginByNameThroughThePickList) {
    addOperator(3, "MARIO", 2, "segreto");
    addOperator(4, "LUCIA", 9, "altro");
    // Typing "LU" matches no code, so a pick list opens. Its first data row in column 1 must be
    // LUCIA, and Return picks it.
    picks.then([](lists::PickList& p) {
        EXPECT_EQ(test::cellOf(p.grid(), 1), QStringLiteral("LUCIA"));
        p.key(Qt::Key_Return);
    });
    // Typed in capitals though stored as "altro": the stored form is upper-cased, so case does not
    // matter.
    EXPECT_TRUE(login(QStringLiteral("LU"), QStringLiteral("ALTRO")));
    EXPECT_EQ(rt::PRG_CDOP, 4);
    EXPECT_EQ(rt::PRG_LVOP, 9);
}

TEST_F(OperatorsTest, WrongPasswordOrNoOperatorFails) {
    addOperator(3, "MARIO", 2, "segreto");
    struct Case {
        QString who, password;
    } cases[] = {{"3", "SBAGLIATA"}, {"", ""}, {"", "SEGRETO"}};
    for (const Case& c : cases) {
        ui.clear();
        EXPECT_FALSE(login(c.who, c.password)) << c.who.toStdString();
        EXPECT_EQ(ui.texts("alert"), QStringList{"PASSWORD ERRATA !"});
        // A failed login leaves the globals at nobody logged in with level 9.
        EXPECT_EQ(rt::PRG_CDOP, 0);
        EXPECT_EQ(rt::PRG_LVOP, 9);
    }
    // "ANNULLA" ends the login without a message.
    ui.clear();
    forms.then([](test::FormSession& s) { s.press(QStringLiteral("ANNULLA")); });
    EXPECT_FALSE(shell::OPE_LOGIN());
    // Cancelling raises no message box of any kind.
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(OperatorsTest, RecordDialogModesFollowTheRights) {
    addOperator(3, "MARIO", 2, "segreto");
    addOperator(5, "ANNA", 3, "anna");
    // A dialog shown in view mode offers only the exit button.
    const QStringList view{"&ESCI"};
    struct Case {
        int loggedCode, loggedLevel, record, mode;
        QStringList buttons;
    } cases[] = {
        {3, 2, 5, 3, view},                    // level 2 deleting: view
        {5, 3, 3, 2, view},                    // another operator's record: view
        {5, 3, 5, 2, {"&AGGIORNA", "&ESCI"}},  // his own record: modify
        {5, 3, 5, 3, view},                    // his own record: never deleted
        {9, 9, 5, 3, {"&CANCELLA", "&ESCI"}},  // the SUPER operator
        {0, 9, 5, 2, {"&AGGIORNA", "&ESCI"}},  // nobody logged in
        {3, 2, 3, 1, view},                    // a new operator: only SUPER
    };
    for (const Case& c : cases) {
        // The logged-in operator is set directly, without a login, so that only the rights checks
        // decide the mode.
        rt::PRG_CDOP = c.loggedCode;
        rt::PRG_LVOP = c.loggedLevel;
        EXPECT_EQ(openRecord(c.record, c.mode), c.buttons)
            << c.loggedLevel << " " << c.record << " " << c.mode;
    }
}

TEST_F(OperatorsTest, NewOperatorIsSavedWithItsPasswordEnciphered) {
    addOperator(3, "MARIO", 2, "segreto");
    rt::callFunction(QStringLiteral("OPE_BRW"));
    auto list = frame.lastList();
    // The title carries the row count, one operator here.
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Operatori - [ 1 Operatori ]"));
    forms.then([](test::FormSession& s) {
        // A code already taken, and code 0, keep the focus.
        EXPECT_FALSE(s.type(QStringLiteral("CODICE"), QStringLiteral("3")) &&
                     s.leave() == rt::Form::Leave::Done);
        s.type(QStringLiteral("CODICE"), QStringLiteral("0"));
        EXPECT_NE(s.leave(), rt::Form::Leave::Done);
        s.type(QStringLiteral("CODICE"), QStringLiteral("7"));
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        s.type(QStringLiteral("LIVELLO"), QStringLiteral("1"));
        // Typed in lower case, the name shows as GIULIA in the grid below, so names are
        // upper-cased on save.
        s.type(QStringLiteral("OPERATORE"), QStringLiteral("giulia"));
        s.type(QStringLiteral("PASSWORD"), QStringLiteral("nuova"));
        EXPECT_TRUE(s.press(QStringLiteral("&SALVA")));
    });
    list->press(1);
    EXPECT_EQ(forms.titles().back(), QStringLiteral("Nuovo Operatore"));
    EXPECT_EQ(ui.texts("info"), QStringList{"Operatore Salvato !"});
    EXPECT_EQ(allRows(list->grid(), 1), (QStringList{"MARIO", "GIULIA"}));
    EXPECT_EQ(allRows(list->grid(), 2), (QStringList{"2", "1"}));

    rt::WorkArea* a = rt::area(list->context()->alias);
    a->goBottom();
    // The stored password is enciphered: it deciphers to the ten-character padded capitals and
    // does not read as the plain text.
    EXPECT_EQ(shell::decipherPassword(a->get("PASSWORD").text()), QStringLiteral("NUOVA     "));
    EXPECT_NE(a->get("PASSWORD").text().trimmed(), QStringLiteral("NUOVA"));
}

TEST_F(OperatorsTest, OldPasswordOpensTheOwnRecord) {
    addOperator(3, "MARIO", 2, "segreto");
    rt::PRG_CDOP = 3;
    rt::PRG_LVOP = 2;
    rt::callFunction(QStringLiteral("OPE_BRW"));
    auto list = frame.lastList();
    // Operator 3 opens his own record at level 2, so the name stays disabled until the old
    // password is confirmed.
    forms.then([](test::FormSession& s) {
        const int name = s.field(QStringLiteral("OPERATORE"));
        const int level = s.field(QStringLiteral("LIVELLO"));
        EXPECT_FALSE(s.enabled(name));
        s.type(QStringLiteral("VECCHIA PASSWORD"), QStringLiteral("sbagliata"));
        s.leave();
        EXPECT_FALSE(s.enabled(name));
        // Trailing blanks do not matter: the old password matches after padding.
        s.type(QStringLiteral("VECCHIA PASSWORD"), QStringLiteral("segreto   "));
        s.leave();
        EXPECT_TRUE(s.enabled(name));
        EXPECT_TRUE(s.enabled(s.field(QStringLiteral("NUOVA PASSWORD"))));
        EXPECT_FALSE(s.enabled(level));  // only the SUPER operator changes levels
        s.type(QStringLiteral("NUOVA PASSWORD"), QStringLiteral("diversa"));
        EXPECT_TRUE(s.press(QStringLiteral("&AGGIORNA")));
    });
    list->press(2);
    EXPECT_EQ(ui.texts("info"), QStringList{"Modifiche Salvate !"});
    rt::WorkArea* a = rt::area(list->context()->alias);
    a->goTop();
    EXPECT_EQ(shell::decipherPassword(a->get("PASSWORD").text()).trimmed(),
              QStringLiteral("DIVERSA"));
    // The level is unchanged because the level field stayed disabled for a non-SUPER operator.
    EXPECT_EQ(a->get("LIVOPE").number().toInt(), 2);
}

}  // namespace
