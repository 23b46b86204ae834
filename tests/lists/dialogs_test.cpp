/*
 * Tests the record-dialog helpers: the frames DIALOG builds and the buttons each record mode gets,
 * the save protocol those buttons call, and SAYGET/GETCIT field placement. It also tests mode
 * names, EUR number parsing, the BOXMSG progress box, the PASSWORD prompt and the MSGCERCA search
 * prompt. SaveLog installs a recording save protocol for its lifetime and puts listSaveProtocol
 * back when destroyed. FormDriver answers each shown form with the scripts queued by then(), in
 * order. Tests that change a global (save protocol, town picker, PRG_DIR) restore it at their end.
 */
#include <gtest/gtest.h>

#include "config/Keys.h"
#include "lists/Dialogs.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "support/FormDriver.h"
#include "support/ReadableQt.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

using lists::DIALOG;
using rt::Decimal;
using test::FormDriver;
using test::FormSession;

namespace {

// Records the save protocol's calls while a test runs.
struct SaveLog {
    // any_cast<int> throws std::bad_any_cast for any other type, so every dialog saved under a
    // SaveLog must carry an int context.
    std::vector<std::pair<int, int>> calls;  // mode, context
    int writers = 0;                         // calls that received the dialog's writer
    SaveLog() {
        // Answers true for every call, so each save counts as written.
        lists::setSaveProtocol(
            [this](lists::RecordMode mode, const std::any& ctx, const lists::RowWriter& w) {
                calls.emplace_back(lists::modeNumber(mode), std::any_cast<int>(ctx));
                if (w) ++writers;
                return true;
            });
    }
    ~SaveLog() { lists::setSaveProtocol(lists::listSaveProtocol()); }
};

// Modes 1 to 3 get a save-like button plus ESCI, and mode 4 only ESCI. Modes 0 and 5, outside the
// range, get no buttons. Every button is 52 by 18.
TEST(Dialog, ButtonsOfEachMode) {
    const struct {
        int mode;
        QStringList captions;
    } cases[] = {
        {1, {"&SALVA", "&ESCI"}},
        {2, {"&AGGIORNA", "&ESCI"}},
        {3, {"&CANCELLA", "&ESCI"}},
        {4, {"&ESCI"}},
        {0, {}},
        {5, {}},
    };
    for (const auto& c : cases) {
        auto frame = DIALOG(60, 20, "Titolo", "", "NAZ", {" Nazione "}, lists::recordMode(c.mode));
        QStringList shown;
        for (const auto& b : frame.form().buttons) {
            shown << b.caption;
            EXPECT_EQ(b.width, 52);
            EXPECT_EQ(b.height, 18);
        }
        EXPECT_EQ(shown, c.captions) << "mode " << c.mode;
    }
}

// Mode m carries context 40 + m, giving 41, 42 and 43. Only mode 2 receives a writer, so writers
// ends at 1. Each save closes the form with result 1.
TEST(Dialog, SaveButtonsRunTheProtocolAndClose) {
    SaveLog log;
    FormDriver driver;
    for (int mode : {1, 2, 3}) {
        auto frame =
            DIALOG(60, 20, "T", "", "NAZ", {}, lists::recordMode(mode), std::any(40 + mode));
        // The module hands its writer to the frame after the buttons exist: the save
        // still receives it.
        if (mode == 2) frame.writeWith([](rt::WorkArea&, bool) {});
        driver.then([mode](FormSession& s) {
            ASSERT_TRUE(s.press(lists::modeButtons(lists::recordMode(mode)).first()));
            EXPECT_FALSE(s.isOpen());
        });
        EXPECT_EQ(rt::showForm(frame.form()), 1);
    }
    EXPECT_EQ(log.calls, (std::vector<std::pair<int, int>>{{1, 41}, {2, 42}, {3, 43}}));
    EXPECT_EQ(log.writers, 1);
}

// The validator makes the empty CODICE refuse SALVA, but ESCI still closes with 0 and no protocol
// call.
TEST(Dialog, ExitLeavesWithoutSavingEvenWhenAFieldIsRefused) {
    SaveLog log;
    FormDriver driver;
    QString code(10, ' ');
    auto frame = DIALOG(60, 20, "T", "", "NAZ", {" Nazione "}, lists::RecordMode::New);
    lists::SAYGET(1, "CODICE", 80, rt::bind(code), 60, frame.parent(), "@!", {},
                  [&code] { return !code.trimmed().isEmpty(); });
    driver.then([](FormSession& s) {
        s.enter(s.field("CODICE"));
        EXPECT_FALSE(s.press("&SALVA"));  // the required field keeps the focus
        EXPECT_TRUE(s.isOpen());
        EXPECT_TRUE(s.press("&ESCI"));
    });
    EXPECT_EQ(rt::showForm(frame.form()), 0);
    EXPECT_TRUE(log.calls.empty());
}

TEST(Dialog, OwnActionsDecideWhetherTheDialogCloses) {
    SaveLog log;
    FormDriver driver;
    int attempts = 0;
    // An own action replaces the protocol. Returning false keeps the dialog open; returning true
    // closes it with 1.
    auto frame = DIALOG(60, 20, "T", "", "MBUO", {}, lists::RecordMode::New, {}, [&attempts] {
        return ++attempts == 2;  // the first attempt finds the record incomplete
    });
    driver.then([](FormSession& s) {
        s.press("&SALVA");
        EXPECT_TRUE(s.isOpen());
        s.press("&SALVA");
        EXPECT_FALSE(s.isOpen());
    });
    EXPECT_EQ(rt::showForm(frame.form()), 1);
    EXPECT_EQ(attempts, 2);
    EXPECT_TRUE(log.calls.empty());
}

TEST(Dialog, NothingWrittenKeepsTheDialogOpen) {
    FormDriver driver;
    // With no protocol installed, pressing the button saves nothing and the form stays open,
    // ending with 0.
    lists::setSaveProtocol({});
    auto frame = DIALOG(60, 20, "T", "", "NAZ", {}, lists::RecordMode::Delete);
    driver.then([](FormSession& s) {
        s.press("&CANCELLA");  // no save protocol installed
        EXPECT_TRUE(s.isOpen());
    });
    EXPECT_EQ(rt::showForm(frame.form()), 0);

    // A row locked by another workstation: the protocol writes nothing.
    lists::setSaveProtocol(
        [](lists::RecordMode, const std::any&, const lists::RowWriter&) { return false; });
    auto edit = DIALOG(60, 20, "T", "", "NAZ", {}, lists::RecordMode::Modify);
    driver.then([](FormSession& s) {
        s.press("&AGGIORNA");
        EXPECT_TRUE(s.isOpen());
    });
    EXPECT_EQ(rt::showForm(edit.form()), 0);
    lists::setSaveProtocol(lists::listSaveProtocol());
}

// The last argument names the picture: "MDA" gives MDA_GET, 28 wide. Without it the module code
// "NAZ" gives NAZ_GET. Two folder pages give two form pages, and the folder ends above row 22.
TEST(Dialog, FolderPagesAndModulePicture) {
    auto frame = DIALOG(70, 22, "Nuovo Registro", "ACC_ICO", "ACC",
                        {" Codice Accisa ", " Annotazioni Importanti "}, lists::RecordMode::New, {},
                        {}, {}, {}, "MDA");
    ASSERT_EQ(frame.folder.size(), 2u);
    EXPECT_EQ(frame.folder[1].page, 1);
    EXPECT_EQ(frame.form().pages.size(), 2);
    EXPECT_LT(frame.form().folder.bottom, 22);
    ASSERT_EQ(frame.form().images.size(), 1u);
    EXPECT_EQ(frame.form().images[0].resource, "MDA_GET");
    EXPECT_EQ(frame.form().images[0].width, 28);
    EXPECT_EQ(frame.font.face, "Lucida Console");
    EXPECT_EQ(frame.font.size, 18);

    auto plain = DIALOG(40, 10, "T", "", "NAZ", {}, lists::RecordMode::View);
    EXPECT_TRUE(plain.folder.empty());
    // Without folder pages, parent 0 has page -1.
    EXPECT_EQ(plain.parent(0).page, -1);
    EXPECT_EQ(plain.form().images[0].resource, "NAZ_GET");
}

// The field row is r + r·0.15 + 0.6, so 1.75 for row 1. The column is 0.133 times the label width:
// 0.133·100 = 13.3.
TEST(SayGet, RowsAndColumns) {
    EXPECT_DOUBLE_EQ(lists::GET_R(1), 1.65);
    EXPECT_DOUBLE_EQ(lists::SAY_R(1), 1.45);

    rt::Form form;
    QString v(20, ' ');
    const int f = lists::SAYGET(1, "CODICE", 100, rt::bind(v), 80, form.page(0), "@!");
    EXPECT_DOUBLE_EQ(form.fields[f].row, 1.75);
    EXPECT_DOUBLE_EQ(form.fields[f].col, 13.3);
    EXPECT_EQ(form.fields[f].width, 80);
    EXPECT_EQ(form.fields[f].height, 12);
    EXPECT_EQ(form.fields[f].page, 0);
    EXPECT_EQ(form.fields[f].font.face, "Lucida Console");
    const rt::FormLabel& l = form.labels.back();
    EXPECT_DOUBLE_EQ(l.row, 1.45);
    EXPECT_DOUBLE_EQ(l.col, 0);
    EXPECT_EQ(l.width, 100);
    EXPECT_EQ(l.align, rt::Align::Right);

    // A negative label width ends the field at that column, the label just before it.
    const int g = lists::SAYGET(2, "PROV.", -50, rt::bind(v), 159, form.root(), {}, {}, {},
                                rt::Rgb{0, 0, 128});
    EXPECT_DOUBLE_EQ(form.fields[g].col, (50 * 7.95 - 159) / 7.95);
    EXPECT_DOUBLE_EQ(form.fields[g].row, 2 + 2 * 0.15 + 0.6);
    const rt::FormLabel& m = form.labels.back();
    EXPECT_TRUE(m.anchorRight);
    EXPECT_DOUBLE_EQ(m.col, form.fields[g].col);
    EXPECT_EQ(m.offset, -5);
    EXPECT_DOUBLE_EQ(m.row, form.fields[g].row / 1.15);  // labels count dialog rows
    EXPECT_EQ(m.color, (rt::Rgb{0, 0, 128}));
    EXPECT_EQ(form.fields[g].color, (rt::Rgb{0, 0, 128}));
}

// The picker accepts only ROMA and then fills RM and 00100. Any other town leaves the field
// Invalid with the focus.
TEST(SayGet, TownRowFillsThroughThePicker) {
    lists::setTownPicker(
        [](rt::Form&, const rt::Binding& town, const rt::Binding& prov, const rt::Binding& cap) {
            if (town.get().text().trimmed() != "ROMA") return false;
            prov.set(rt::Value("RM"));
            cap.set(rt::Value("00100"));
            return true;
        });
    FormDriver driver;
    rt::Form form;
    QString town(30, ' '), prov(2, ' '), cap(5, ' ');
    bool editable = true;
    lists::GETCIT(3, rt::bind(town), rt::bind(prov), rt::bind(cap), 90, form.root(),
                  [&editable] { return editable; });
    ASSERT_EQ(form.fields.size(), 3u);
    // Town, province and CAP are 170, 16 and 32 wide. All three share row 3 + 0.45 + 0.6 = 4.05,
    // and the first starts at 0.133·90 = 11.97.
    EXPECT_EQ(form.fields[0].width, 170);
    EXPECT_EQ(form.fields[1].width, 16);
    EXPECT_EQ(form.fields[2].width, 32);
    for (const auto& f : form.fields) {
        EXPECT_EQ(f.picture, "@K!");
        EXPECT_DOUBLE_EQ(f.row, 3 + 3 * 0.15 + 0.6);
    }
    EXPECT_DOUBLE_EQ(form.fields[0].col, 0.133 * 90);
    EXPECT_LT(form.fields[0].col, form.fields[1].col);
    EXPECT_LT(form.fields[1].col, form.fields[2].col);
    driver.then([&editable](FormSession& s) {
        s.type("COMUNE", "milano");
        EXPECT_EQ(s.leave(), rt::Form::Leave::Invalid);
        EXPECT_EQ(s.focused(), s.field("COMUNE"));
        s.type("COMUNE", "roma");  // the K picture starts over on the first character
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        EXPECT_EQ(s.shown("PROV."), "RM");
        // The shared when-condition now refuses entry to the CAP field.
        editable = false;
        EXPECT_FALSE(s.enter(s.field("C.A.P.")));
    });
    rt::showForm(form);
    EXPECT_EQ(town.trimmed(), "ROMA");
    EXPECT_EQ(cap, "00100");
    lists::setTownPicker({});
}

// GET_DES names modes 1–4 and gives empty text outside them.
TEST(SmallHelpers, ModeNamesAndItalianNumbers) {
    const char* names[] = {"", "Nuovo", "Modifica", "Cancella", "Visualizza", ""};
    for (int m = 0; m <= 5; ++m) EXPECT_EQ(lists::GET_DES(lists::recordMode(m)), QString(names[m]));

    const struct {
        const char* text;
        const char* value;
    } eur[] = {
        {"1.234.567,8", "1234567.8"},
        {"12", "12"},
        {"1.234,56", "1234.56"},
        {" -1.234,5", "-1234.5"},
        {"0,05", "0.05"},
        {",5", "0.5"},
        {"12abc", "12"},
        {"abc", "0"},
        {"", "0"},
    };
    // Dots group thousands and a comma marks decimals. Parsing stops at the first other character,
    // so "12abc" gives 12. No digits gives 0.
    for (const auto& c : eur)
        EXPECT_EQ(lists::EUR(c.text), Decimal::parseOrZero(c.value)) << c.text;
}

// One line gives 4 rows, and each further line adds 1.8, with lines starting 0.35 apart by 1.8.
// The empty second line of "a", "", "c", "d" is dropped, so three lines give 4 + 3.6.
TEST(BoxMsg, GeometryAndShowing) {
    auto g = lists::boxMsgGeometry("Ricostruzione indici", "Attendere...");
    EXPECT_DOUBLE_EQ(g.columns, 80);
    EXPECT_DOUBLE_EQ(g.rows, 5.8);
    EXPECT_EQ(g.lines, QStringList({"Ricostruzione indici", "Attendere..."}));
    EXPECT_EQ(g.lineRows, (std::vector<double>{0.35, 2.15}));
    EXPECT_DOUBLE_EQ(lists::boxMsgGeometry("a").rows, 4);
    EXPECT_DOUBLE_EQ(lists::boxMsgGeometry("a", "", "c", "d").rows, 4 + 3.6);
    EXPECT_EQ(lists::boxMsgGeometry("a", "", "c", "d").lineRows,
              (std::vector<double>{0.35, 2.15, 3.95}));

    test::ScriptedUi ui;
    {
        // The box lives as long as the returned object; leaving the block closes it.
        auto box = lists::BOXMSG("Archivi", "Riga 1", "Riga 2");
        EXPECT_EQ(ui.openProgressBoxes(), 1);
    }
    EXPECT_EQ(ui.openProgressBoxes(), 0);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].title, "Archivi");
}

// Types code into the password prompt and confirms (or cancels).
void answerPassword(FormDriver& d, const QString& code, bool confirm = true) {
    // Shows one asterisk per typed character after trimming the right end, up to the entry's ten.
    d.then([code, confirm](FormSession& s) {
        EXPECT_EQ(s.form().title, "PASSWORD");
        const int f = s.field("Digitare la Password");
        s.type(f, code);
        // Hidden characters, no more than the entry's ten.
        const int n = std::min<int>(rt::rtrim(code).size(), 10);
        EXPECT_EQ(s.shown(f), QString(n, '*'));
        s.press(confirm ? "&CONFERMA" : "&ANNULLA");
    });
}

// Comparison ignores case and the expected code's padding. Cancel gives false. Twelve typed
// characters are cut to ten, so they no longer match "abc". askPassword returns the entry trimmed
// and in capitals, inner space kept, or nullopt when cancelled.
TEST(Password, ComparesInCapitalsAndTrimmed) {
    FormDriver d;
    const struct {
        const char* expected;
        const char* typed;
        bool confirm;
        bool result;
    } cases[] = {
        {"segreto", "SeGrEtO", true, true},   {" abc ", "abc", true, true},
        {"abc", "abd", true, false},          {"abc", "abc", false, false},
        {"abc", "abcabcabcabc", true, false},  // the entry holds ten characters
    };
    for (const auto& c : cases) {
        answerPassword(d, c.typed, c.confirm);
        EXPECT_EQ(lists::PASSWORD(QString(c.expected)), c.result) << c.expected << c.typed;
    }
    answerPassword(d, "  ab c ");
    EXPECT_EQ(lists::askPassword(), QString("AB C"));
    answerPassword(d, "x", false);
    EXPECT_EQ(lists::askPassword(), std::nullopt);
}

TEST(Password, WithoutExpectedCodeUsesTheDefaultAccessCode) {
    test::TempDir dir;
    const QString oldDir = rt::PRG_DIR;
    rt::PRG_DIR = dir.path() + "/";
    FormDriver d;
    test::ScriptedUi ui;
    // No code stored: nothing could open the door, so nothing is asked; the user is told how
    // the installation sets one.
    EXPECT_FALSE(lists::PASSWORD());
    EXPECT_TRUE(d.titles().isEmpty());
    EXPECT_EQ(ui.texts("alert"), QStringList{config::accessCodeMissingText()});
    EXPECT_FALSE(lists::PASSWORD(QString("     ")));  // a blank expected code is no code
    EXPECT_TRUE(d.titles().isEmpty());
    ASSERT_TRUE(config::setAccessCode("q7x2"));
    answerPassword(d, "Q7X2");
    EXPECT_TRUE(lists::PASSWORD());
    answerPassword(d, "q7x3");
    EXPECT_FALSE(lists::PASSWORD());
    answerPassword(d, "");
    // A blank expected code falls back to the stored "q7x2", so an empty entry fails and "q7x2"
    // passes against "".
    EXPECT_FALSE(lists::PASSWORD(QString("     ")));  // a blank expected code is no code
    answerPassword(d, "q7x2");
    EXPECT_TRUE(lists::PASSWORD(QString("")));

    // Once registered, PASSWORD with no argument uses the stored code. With "altro" it compares
    // against that and fails.
    lists::registerDialogs();
    answerPassword(d, "q7x2");
    EXPECT_TRUE(rt::callFunction("PASSWORD", {}).logical());
    answerPassword(d, "q7x2");
    EXPECT_FALSE(rt::callFunction("PASSWORD", {rt::Value("altro")}).logical());
    rt::PRG_DIR = oldDir;
}

// The prompt opens with the cursor after "R", so typing "ossi" shows ROSSI. ANNULLA returns false
// and leaves the value as it was.
TEST(MsgCerca, ConfirmTakesTheEntryCancelLeavesTheValue) {
    FormDriver d;
    QString value = QString("R").leftJustified(30);
    d.then([](FormSession& s) {
        EXPECT_EQ(s.form().title, "Seleziona Cliente");
        ASSERT_TRUE(s.type(0, "ossi"));  // the cursor starts after the first character
        EXPECT_EQ(s.shown(0).trimmed(), "ROSSI");
        s.press("&ANNULLA");
    });
    EXPECT_FALSE(lists::MSGCERCA("Seleziona Cliente", "Cliente da ricercare:", value, "CLI_GET"));
    EXPECT_EQ(value, QString("R").leftJustified(30));

    d.then([](FormSession& s) {
        s.type(0, "ossi");
        s.press("&CERCA");
    });
    EXPECT_TRUE(lists::MSGCERCA("Seleziona Cliente", "Cliente da ricercare:", value));
    // CERCA writes the entry back padded to the value's 30 characters.
    EXPECT_EQ(value, QString("ROSSI").leftJustified(30));

    QString empty(30, ' ');
    d.then([](FormSession& s) {
        // Forty characters are cut to the value's 30 and saved in capitals.
        s.type(0, QString(40, 'a'));  // no more than the value's length
        s.press("&CERCA");
    });
    EXPECT_TRUE(lists::MSGCERCA("T", "", empty));
    EXPECT_EQ(empty, QString(30, 'A'));
}

}  // namespace
