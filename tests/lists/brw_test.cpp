/*
 * Exercises the browse-list layer against a four-row CODICI table. The fixture builds the table
 * and registers a TST_ module whose record-dialog hook, print hook and search hook only record how
 * they were called; the search hook then still runs the real search. Tests open browse windows,
 * pick dialogs and lookups from the BrwSpec that spec() builds. They drive keys, buttons, popups
 * and header clicks, then compare the recorded gets (mode numbers), prints (preview flags) and
 * searchKeys with the expected sequences. The forms and picks queues script each prompt in the
 * order it appears, so every then() must be queued before the call that opens its prompt.
 */
#include <gtest/gtest.h>

#include "lists/Brw.h"
#include "lists/ListFixture.h"
#include "lists/Modules.h"
#include "lists/TableModel.h"
#include "print/PrinterSystem.h"
#include "runtime/Text.h"

namespace {

using test::allRows;
using test::cellOf;

// A module of the older pattern over a small table: its record dialog, print and search only
// note how they were called (the search forwards to BRW_SRC, as the modules' do).
class BrwTest : public test::ListTest {
  protected:
    // The three names after the field list give the tags in order. The tests show tag 1 ordering
    // by code and tag 2 by description.
    void SetUp() override {
        ListTest::SetUp();
        createTable("CODICI", {{"CODICE", 'N', 3, 0}, {"DESCR", 'C', 30, 0}, {"VALORE", 'N', 5, 1}},
                    {"CODICE", "DESCR", "VALORE"});
        // Rows are appended on an exclusive handle. Field indices 0, 1 and 2 follow the column
        // order given to createTable.
        auto t = exclusive("CODICI");
        struct Row {
            int code;
            const char* text;
            double value;
        } rows[] = {
            {3, "ROSSI & FIGLI", 1.5}, {7, "BIANCHI", 22}, {15, "VERDI", 0}, {21, "NERI", 10}};
        for (const Row& r : rows) {
            t->append();
            t->setNumber(0, r.code);
            t->setFieldBytes(1, r.text);
            t->setNumber(2, r.value);
        }
        // Records the mode of every record-dialog request and answers true, so each request counts
        // as handled.
        lists::registerModule({.prefix = "TST_", .get = [this](const lists::GetRequest& r) {
                                   gets.push_back(lists::modeNumber(r.mode));
                                   return true;
                               }});
        // Records true for a preview (Anteprima, F5) and false for a real print (Stampa, F6).
        lists::registerBrwPrint("TST_STA", [this](const lists::BrwContext&, bool preview) {
            prints.push_back(preview);
        });
        // Records the key that started the search, or "-" when none did (F8, popup). It then
        // forwards to BRW_SRC so the list still moves.
        lists::registerBrwSearch("TST_SRC",
                                 [this](const lists::BrwContext& c, std::optional<QChar> key) {
                                     searchKeys << (key ? QString(*key) : QStringLiteral("-"));
                                     lists::BRW_SRC(c, key);
                                 });
    }
    // The module is unregistered before the base fixture tears down.
    void TearDown() override {
        lists::unregisterModule("TST_");
        ListTest::TearDown();
    }

    // Each column carries a caption, a cell function, a width, a flag and a last number. A header
    // click selects the tag given by that last number: column 1 selects tag 2, column 0 selects
    // tag 1.
    static lists::BrwColumns columns() {
        auto field = [](const char* name) {
            return [name](const rt::WorkArea& r) {
                return QStringLiteral("  ") + r.get(QString::fromLatin1(name)).text();
            };
        };
        return {{"Codice",
                 [](const rt::WorkArea& r) {
                     // The code goes through "9999" and gets two spaces appended. Code 3 becomes "
                     // 3  ", as checked against the first cell.
                     return rt::transform(r.get("CODICE"), "9999") + QStringLiteral("  ");
                 },
                 10, true, 1},
                {"Descrizione", field("DESCR"), 60, false, 2},
                {"Valore",
                 [](const rt::WorkArea& r) { return rt::transform(r.get("VALORE"), "999.9"); }, 30,
                 true, 3}};
    }

    // An empty print or search name means the list has no such hook. withSearch false drives the
    // no-search test; withPrint false drives the default-print test. The two labels become the
    // singular and plural used in tooltips, prompt titles and save messages.
    lists::BrwSpec spec(bool withSearch = true, bool withPrint = true) const {
        lists::BrwSpec s;
        s.table = "CODICI";
        s.title = "CODICI DI PROVA";
        s.icon = "TST_ICO";
        s.columns = columns();
        s.prefix = "TST_";
        s.printFunction = withPrint ? "TST_STA" : "";
        s.searchFunction = withSearch ? "TST_SRC" : "";
        s.firstLabel = "Codice Prova";
        s.secondLabel = "Codici Prova";
        return s;
    }

    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    std::shared_ptr<lists::ListScreen> open(bool withSearch = true, bool withPrint = true) {
        EXPECT_TRUE(lists::openBrowseWindow(spec(withSearch, withPrint)));
        return frame.lastList();
    }
    // The cast is unchecked. It holds only for lists opened through openBrowseWindow, whose
    // context is a BRW_CTX.
    static lists::BrwContext brw(const std::shared_ptr<lists::ListScreen>& list) {
        return std::static_pointer_cast<lists::BRW_CTX>(list->context());
    }

    // The search prompt: checks what it shows when it opens, then confirms what is typed.
    void search(const QString& typed, const QString& prefilled) {
        // Checks the prompt's first field trimmed against the prefill. An empty typed text leaves
        // the field as shown; CERCA then confirms.
        forms.then([typed, prefilled](test::FormSession& s) {
            EXPECT_EQ(s.shown(0).trimmed(), prefilled);
            if (!typed.isEmpty()) s.type(0, typed);
            s.press(QStringLiteral("&CERCA"));
        });
    }

    static QStringList texts(const std::vector<lists::MenuItem>& items) {
        QStringList out;
        for (const lists::MenuItem& i : items) out << i.text;
        return out;
    }

    std::vector<int> gets;
    std::vector<bool> prints;
    QStringList searchKeys;
};

// TIPS numbers 1 to 6 stand for F1 to F6 and number 7 for F8. Numbers 0 and 8 give an empty tip.
TEST_F(BrwTest, TooltipsSpeakOfTheTwoLabels) {
    lists::BRW_CTX c;
    c.singular = "Codice IVA";
    c.plural = "Codici IVA";
    const QStringList expected = {"",
                                  "[F1] Nuovo Codice IVA",
                                  "[F2] Modifica Codice IVA",
                                  "[F3] Cancella Codice IVA",
                                  "[F4] Mostra Codice IVA",
                                  "[F5] Anteprima Stampa Elenco Codici IVA",
                                  "[F6] Stampa Elenco Codici IVA",
                                  "[F8] Ricerca Codice IVA",
                                  ""};
    for (int n = 0; n <= 8; ++n) EXPECT_EQ(lists::TIPS(n, c), expected[n]) << n;
}

TEST_F(BrwTest, ListWindowOpensWithItsBarCellsAndTags) {
    auto list = open();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("CODICI DI PROVA"));
    EXPECT_EQ(list->look().buttonWidth, 110);
    EXPECT_EQ(list->look().buttonHeight, 40);
    EXPECT_TRUE(list->look().captionLeft);
    QStringList captions, tips;
    // Seven buttons, so tips[6] belongs to Ricerca.
    for (const lists::ListButton& b : list->buttons()) captions << b.caption, tips << b.tooltip;
    EXPECT_EQ(captions, (QStringList{"Nuovo", "Modifica", "Cancella", "Mostra", "Anteprima",
                                     "Stampa", "Ricerca"}));
    EXPECT_EQ(tips[6], QStringLiteral("[F8] Ricerca Codice Prova"));
    // The module's cell texts, '&' doubled for the grid, in tag 1 order from the first row.
    EXPECT_EQ(allRows(list->grid(), 1),
              (QStringList{"ROSSI && FIGLI", "BIANCHI", "VERDI", "NERI"}));
    EXPECT_EQ(list->grid().model().cell(0), QStringLiteral("   3  "));
    EXPECT_EQ(list->grid().model().column(0).align, rt::CellAlign::Right);
    // A header click selects the column's tag and keeps the row.
    list->grid().headerClick(1);
    EXPECT_EQ(lists::selectedTag(list->context()->alias), 2);
    EXPECT_EQ(cellOf(list->grid(), 1), QStringLiteral("ROSSI && FIGLI"));
    EXPECT_EQ(allRows(list->grid(), 1),
              (QStringList{"BIANCHI", "NERI", "ROSSI && FIGLI", "VERDI"}));
    list->grid().headerClick(0);
    EXPECT_EQ(lists::selectedTag(list->context()->alias), 1);
    // The buttons run what their keys run; a double click opens the dialog in mode 2.
    for (int n = 1; n <= 6; ++n) EXPECT_TRUE(list->press(n));
    list->doubleClick();
    EXPECT_EQ(gets, (std::vector<int>{1, 2, 3, 4, 2}));
    EXPECT_EQ(prints, (std::vector<bool>{true, false}));

    // The alias is read before closing; afterwards the work area under it is gone.
    const QString alias = list->context()->alias;
    list->closeWindow();
    EXPECT_EQ(rt::area(alias), nullptr);
}

// Insert acts as F1 and Delete as F3. Return, Enter and F9–F12 are unused in the list window,
// unlike in the pick dialog. gets is cleared per case, so each row is checked alone.
TEST_F(BrwTest, ListWindowKeys) {
    auto list = open();
    struct Case {
        int key;
        bool used;
        std::vector<int> gets;
    } cases[] = {
        {Qt::Key_F1, true, {1}},
        {Qt::Key_Insert, true, {1}},
        {Qt::Key_F2, true, {2}},
        {Qt::Key_F3, true, {3}},
        {Qt::Key_Delete, true, {3}},
        {Qt::Key_F4, true, {4}},
        {Qt::Key_Return, false, {}},
        {Qt::Key_Enter, false, {}},
        {Qt::Key_F9, false, {}},
        {Qt::Key_F10, false, {}},
        {Qt::Key_F11, false, {}},
        {Qt::Key_F12, false, {}},
        // Ctrl with a function key is not that key: Ctrl+F1 opens no record.
        {Qt::Key_F1 | int(Qt::ControlModifier), false, {}},
        // The keypad's digits and signs carry its modifier: they do nothing here.
        {Qt::Key_7 | int(Qt::KeypadModifier), false, {}},
        {Qt::Key_Plus | int(Qt::KeypadModifier), false, {}},
    };
    for (const Case& c : cases) {
        gets.clear();
        EXPECT_EQ(list->key(c.key), c.used) << c.key;
        EXPECT_EQ(gets, c.gets) << c.key;
    }
    // None of those keys opened a prompt or a search.
    EXPECT_TRUE(forms.titles().isEmpty());
    EXPECT_TRUE(searchKeys.isEmpty());
    EXPECT_TRUE(list->key(Qt::Key_F5));
    EXPECT_TRUE(list->key(Qt::Key_F6));
    EXPECT_EQ(prints, (std::vector<bool>{true, false}));
    // Space switches between tags 2 and 1.
    EXPECT_TRUE(list->key(Qt::Key_Space));
    EXPECT_EQ(lists::selectedTag(list->context()->alias), 2);
    EXPECT_TRUE(list->key(Qt::Key_Space));
    EXPECT_EQ(lists::selectedTag(list->context()->alias), 1);

    // Ctrl+F4 closes the window, as its popup says, and opens no record; so does Esc.
    gets.clear();
    // Ctrl+F4 closes without asking for mode 4 as plain F4 would.
    EXPECT_TRUE(list->key(Qt::Key_F4 | int(Qt::ControlModifier)));
    EXPECT_TRUE(gets.empty());
    EXPECT_TRUE(list->isClosed());
    // A fresh window opens after the first one closed; Esc closes it too.
    auto second = open();
    EXPECT_TRUE(second->key(Qt::Key_Escape));
    EXPECT_TRUE(second->isClosed());
}

// The list stays where each case left it. "R" plus OSSI is text, so tag 2 lands on ROSSI. "15" is
// a code, so tag 1 lands on VERDI. "0" is text and sorts before the letters, so BIANCHI. "16" is
// missing, so the next code, 21, gives NERI. "ZZZ" sorts after every text, so the last row, VERDI.
// The digit key 7 searches code 7, BIANCHI.
TEST_F(BrwTest, SearchByCodeOnTagOneAndByTextOnTagTwo) {
    struct Case {
        int key;  // 0: F8
        QString prefilled, typed;
        int tag;
        const char* row;
    } cases[] = {
        {Qt::Key_R, "R", "OSSI", 2, "ROSSI && FIGLI"},  // R starts the search prefilled with R
        {Qt::Key_F8, "", "15", 1, "VERDI"},             // 15 seeks 15 on tag 1
        {Qt::Key_F8, "", "0", 2, "BIANCHI"},            // 0 is no code: the text on tag 2
        {Qt::Key_F8, "", "verdi", 2, "VERDI"},          // in capitals
        {Qt::Key_F8, "", "16", 1, "NERI"},              // not there: the row after it
        {Qt::Key_F8, "", "ZZZ", 2, "VERDI"},            // past the last key: the last row
        {Qt::Key_7, "7", "", 1, "BIANCHI"},             // a digit, prefilled
    };
    auto list = open();
    for (const Case& c : cases) {
        search(c.typed, c.prefilled);
        // Qt's letter and digit key codes equal their ASCII characters, so the key code gives the
        // typed character. F8 sends no text.
        const QString text = c.key == Qt::Key_F8 ? QString() : QString(QChar(c.key));
        EXPECT_TRUE(list->key(c.key, text));
        EXPECT_EQ(forms.pending(), 0);
        EXPECT_EQ(forms.titles().back(), QStringLiteral("Ricerca Codice Prova"));
        EXPECT_EQ(lists::selectedTag(list->context()->alias), c.tag) << c.typed.toStdString();
        EXPECT_EQ(cellOf(list->grid(), 1), QString::fromUtf8(c.row)) << c.typed.toStdString();
    }
    // Only the two key-started searches carry a key.
    EXPECT_EQ(searchKeys, (QStringList{"R", "-", "-", "-", "-", "-", "7"}));
    // Cancelled: nothing moves.
    forms.then([](test::FormSession& s) { s.press(QStringLiteral("&ANNULLA")); });
    // Called directly with no key and cancelled, it returns false; the row stays on BIANCHI from
    // the last case.
    EXPECT_FALSE(lists::BRW_SRC(brw(list)));
    EXPECT_EQ(cellOf(list->grid(), 1), QStringLiteral("BIANCHI"));
}

// Without a search function, F8, letters and digits are all left unused. The popup loses Ricerca
// and the separator before it.
TEST_F(BrwTest, WithoutSearchFunctionNoSearchAtAll) {
    auto list = open(false);
    EXPECT_FALSE(list->key(Qt::Key_F8));
    EXPECT_FALSE(list->key(Qt::Key_R, "R"));
    EXPECT_FALSE(list->key(Qt::Key_7, "7"));
    EXPECT_FALSE(list->press(7));  // the button shows disabled
    EXPECT_FALSE(list->button(7)->enabled());
    EXPECT_TRUE(forms.titles().isEmpty());
    EXPECT_EQ(texts(list->popup()),
              (QStringList{"&Nuovo\tF1", "&Modifica\tF2", "&Cancella\tF3", "M&ostra\tF4", "",
                           "&Anteprima\tF5", "&Stampa\tF6", "", "Chi&udi\tCTRL+F4"}));
}

TEST_F(BrwTest, ListPopupRunsWhatItsKeysRunAndCloses) {
    auto list = open();
    std::vector<lists::MenuItem> popup = list->popup();
    EXPECT_EQ(texts(popup), (QStringList{"&Nuovo\tF1", "&Modifica\tF2", "&Cancella\tF3",
                                         "M&ostra\tF4", "", "&Anteprima\tF5", "&Stampa\tF6", "",
                                         "&Ricerca\tF8", "", "Chi&udi\tCTRL+F4"}));
    // Indices 4 and 7 are separators and are skipped.
    for (int i : {0, 1, 2, 3, 5, 6}) popup[static_cast<std::size_t>(i)].run();
    EXPECT_EQ(gets, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(prints, (std::vector<bool>{true, false}));
    forms.then([](test::FormSession& s) { s.press(QStringLiteral("&ANNULLA")); });
    // A cancelled search still records the prompt's title.
    popup[8].run();
    EXPECT_EQ(forms.titles(), QStringList{"Ricerca Codice Prova"});
    const QString alias = list->context()->alias;
    // The last item is Chiudi.
    popup.back().run();
    EXPECT_TRUE(list->isClosed());
    EXPECT_EQ(rt::area(alias), nullptr);
}

// Tag 1, top, one row down lands on code 7, BIANCHI. The pick dialog has no print: F5 and F6 are
// unused. F1 and F4 ask for modes 1 and 4, and F8 searching "VER" moves to VERDI on tag 2.
TEST_F(BrwTest, PickDialogKeysAndMenu) {
    data::Table t("CODICI");
    t->selectTag(1);
    t->goTop();
    t->skip(1);  // opens on BIANCHI
    lists::BrwSpec s = spec();
    // The title, hints included, is what the pick dialog shows.
    s.title = "Archivio Codici Prova - F1=Ins - F2=Mod - F3=Can";
    QStringList seen;
    picks.then([&](lists::PickList& p) {
        seen << cellOf(p.grid(), 1);
        EXPECT_EQ(p.setup().widthPixels, 740);
        EXPECT_EQ(p.setup().heightPixels, 400);
        // F5 and F6 do nothing here; F1 to F4 open the dialog.
        EXPECT_FALSE(p.key(Qt::Key_F5));
        EXPECT_FALSE(p.key(Qt::Key_F6));
        EXPECT_FALSE(p.key(Qt::Key_F9));
        EXPECT_TRUE(p.key(Qt::Key_F1));
        EXPECT_TRUE(p.key(Qt::Key_F4));
        EXPECT_FALSE(p.chosen());
        // F8 opens the search with an empty entry.
        search("VER", "");
        EXPECT_TRUE(p.key(Qt::Key_F8));
        seen << cellOf(p.grid(), 1);
        EXPECT_EQ(texts(p.popup()),
                  (QStringList{"&Nuovo\tF1", "&Modifica\tF2", "&Cancella\tF3", "M&ostra\tF4", "",
                               "&Ricerca\tF8", "", "&Seleziona\tINVIO"}));
        EXPECT_TRUE(p.key(Qt::Key_Return));  // Enter chooses
        EXPECT_TRUE(p.chosen());
    });
    EXPECT_TRUE(lists::pickFromBrowse(t.alias(), s));
    EXPECT_EQ(picks.titles, QStringList{"Archivio Codici Prova - F1=Ins - F2=Mod - F3=Can"});
    EXPECT_EQ(seen, (QStringList{"BIANCHI", "VERDI"}));
    EXPECT_EQ(gets, (std::vector<int>{1, 4}));
    // A chosen row stays current on the caller's table.
    EXPECT_EQ(t->get("DESCR").text().trimmed(), QStringLiteral("VERDI"));
    EXPECT_TRUE(prints.empty());

    // The popup's last item and the double click choose too; closing otherwise does not.
    picks.then([](lists::PickList& p) { p.popup().back().run(); });
    EXPECT_TRUE(lists::pickFromBrowse(t.alias(), s));
    picks.then([](lists::PickList& p) { p.doubleClick(); });
    EXPECT_TRUE(lists::pickFromBrowse(t.alias(), s));
    // Esc is not consumed by the key handler, and the pick returns false.
    picks.then([](lists::PickList& p) { EXPECT_FALSE(p.key(Qt::Key_Escape)); });
    EXPECT_FALSE(lists::pickFromBrowse(t.alias(), s));
}

// " 15 " is trimmed and found exactly, so no dialog opens. "16" opens on the next code, NERI.
// "ros" opens on ROSSI by text, with the returned text keeping its single '&'. "ZZ" opens on the
// last row, VERDI. A second "ZZ" has no script queued and ends without a choice.
TEST_F(BrwTest, LookupTakesAnExactCodeAndOpensThePickDialogOtherwise) {
    lists::BrwSpec s = spec();
    // A null table shows as "-".
    auto picked = [](const data::Table& t) {
        return t ? t->get("DESCR").text().trimmed() : QStringLiteral("-");
    };
    // An exact code: no dialog.
    EXPECT_EQ(picked(lists::BRW_SEL(QStringLiteral(" 15 "), s, "Codice Prova")), "VERDI");
    EXPECT_TRUE(picks.titles.isEmpty());
    // A code that is not there, a word: the dialog opens near it.
    QString openedOn;
    auto noteAndChoose = [&openedOn](lists::PickList& p) {
        openedOn = cellOf(p.grid(), 1);
        p.key(Qt::Key_Return);
    };
    picks.then(noteAndChoose);
    EXPECT_EQ(picked(lists::BRW_SEL(QStringLiteral("16"), s, "Codice Prova")), "NERI");
    EXPECT_EQ(openedOn, QStringLiteral("NERI"));
    picks.then(noteAndChoose);
    EXPECT_EQ(picked(lists::BRW_SEL(QStringLiteral("ros"), s, "Codice Prova")), "ROSSI & FIGLI");
    EXPECT_EQ(openedOn, QStringLiteral("ROSSI && FIGLI"));
    picks.then(noteAndChoose);
    EXPECT_EQ(picked(lists::BRW_SEL(QStringLiteral("ZZ"), s, "Codice Prova")), "VERDI");
    // Closed without a choice: nothing, and the table is closed again.
    EXPECT_EQ(picked(lists::BRW_SEL(QStringLiteral("ZZ"), s, "Codice Prova")), "-");
    EXPECT_TRUE(rt::openAreas().empty());
    // Without a field the search prompt asks; cancelled, nothing is opened.
    forms.then([](test::FormSession& f) { f.press(QStringLiteral("&ANNULLA")); });
    EXPECT_EQ(picked(lists::BRW_SEL(std::nullopt, s, "Codice Prova")), "-");
    EXPECT_EQ(forms.titles().back(), QStringLiteral("Seleziona Codice Prova"));
}

// New appends and writes code 40 only because appended is true. Modify rewrites the same row and
// Delete removes it. Each success shows an info message built from the first label. View writes
// nothing and returns false.
TEST_F(BrwTest, SaveProtocolSpeaksOfTheFirstLabelAndSaysWhetherItWrote) {
    auto list = open();
    auto c = brw(list);
    const lists::RowWriter writer = [](rt::WorkArea& row, bool appended) {
        if (appended) row.put("CODICE", 40);
        row.put("DESCR", QStringLiteral("GIALLI"));
    };
    EXPECT_TRUE(lists::BRW_REG(lists::RecordMode::New, c, writer));
    EXPECT_EQ(cellOf(list->grid(), 1), QStringLiteral("GIALLI"));  // the new row stays current
    EXPECT_TRUE(lists::BRW_REG(lists::RecordMode::Modify, c, writer));
    EXPECT_TRUE(lists::BRW_REG(lists::RecordMode::Delete, c, writer));
    EXPECT_EQ(ui.texts("info"), (QStringList{"Codice Prova Salvato !", "Modifiche Salvate !",
                                             "Codice Prova Cancellato !"}));
    EXPECT_FALSE(lists::BRW_REG(lists::RecordMode::View, c, writer));
    // A row another workstation holds: nothing written, no message, false.
    list->grid().goTop();
    // Record 1 is the first row appended, ROSSI, and also the row goTop reaches on tag 1 (code 3
    // is the lowest). The second handle's lock makes the Modify fail.
    auto other = shared("CODICI");
    other->goTo(1);
    ASSERT_TRUE(other->lockRow());
    ui.clear();
    EXPECT_FALSE(lists::BRW_REG(lists::RecordMode::Modify, c, writer));
    EXPECT_TRUE(ui.texts("info").isEmpty());
    EXPECT_EQ(cellOf(list->grid(), 1), QStringLiteral("ROSSI && FIGLI"));
}

// An optional sign, digits and at most one dot, with either side of the dot possibly empty, padded
// by spaces. Operators, a comma, a percent, an inner space or no digits at all make it text.
TEST_F(BrwTest, NumberLiteralsAreRecognisedNeverEvaluated) {
    struct Case {
        const char* text;
        bool number;
    } cases[] = {{"12", true},     {"  -3.50  ", true}, {"+.5", true},  {"7.", true},
                 {"1+1", false},   {"2*3", false},      {"", false},    {"  ", false},
                 {"1.2.3", false}, {"22 %", false},     {"abc", false}, {"1,50", false},
                 {"- 3", false}};
    for (const Case& c : cases) EXPECT_EQ(lists::isNumberLiteral(c.text), c.number) << c.text;
}

// 80 pixels at 8 per "B" give 10 characters, so T = 30. The expected values match scaling each
// column by 74/T and dropping the fraction: 10·74/30 = 24.67 gives 24, and 20·74/30 = 49.33 gives
// 49. At 50 + 30 = 80 characters nothing is scaled.
TEST_F(BrwTest, DefaultPrintWidths) {
    // Three columns of 80 pixels in a font whose "B" is 8 wide: T = 30, each 24 characters.
    EXPECT_EQ(lists::brwPrintWidths({80, 80, 80}, 8), (std::vector<int>{24, 24, 24}));
    // Columns without a size count 80 pixels.
    EXPECT_EQ(lists::brwPrintWidths({0, 0, 0}, 8), (std::vector<int>{24, 24, 24}));
    // Already 74 characters or more: as they are.
    EXPECT_EQ(lists::brwPrintWidths({400, 240}, 8), (std::vector<int>{50, 30}));
    EXPECT_EQ(lists::brwPrintWidths({160, 80}, 8), (std::vector<int>{49, 24}));
}

// The recording printers are installed before opening, and the spec has no print function, so F6
// runs the default print. The list is left on its last row to show that printing puts it back on
// the first.
TEST_F(BrwTest, DefaultPrintOfAListWithoutItsOwn) {
    print::RecordingPrinterSystem printers;
    printers.install();
    auto list = open(true, false);
    list->grid().goBottom();
    EXPECT_TRUE(list->key(Qt::Key_F6));
    std::vector<rt::RecordedPage> pages = printers.printedPages();
    ASSERT_EQ(pages.size(), 1u);
    const rt::RecordedPage& page = pages.front();
    for (const char* text : {"CODICI DI PROVA", "Codice", "Descrizione", "Valore", "ROSSI & FIGLI",
                             "NERI", "22.0", "Pag.   1"})
        EXPECT_TRUE(page.findTextContaining(QString::fromUtf8(text))) << text << "\n"
                                                                      << page.dump().toStdString();
    // "22.0" comes from VALORE 22 through "999.9". The page number uses three spaces, not four.
    EXPECT_TRUE(page.findTextContaining(QStringLiteral("Data: ") + rt::Date::today().toDisplay()));
    EXPECT_FALSE(page.findTextContaining(QStringLiteral("Pag.    1")));
    // The code column's first cell is a number: its cells end on one right edge; the text
    // column's start on one left edge.
    const auto* three = page.findText(QStringLiteral("   3"));
    const auto* fifteen = page.findText(QStringLiteral("  15"));
    ASSERT_TRUE(three && fifteen) << page.dump().toStdString();
    EXPECT_EQ(three->align, rt::kSayRight);
    EXPECT_EQ(three->col, fifteen->col);
    const auto* rossi = page.findText(QStringLiteral("  ROSSI & FIGLI"));
    const auto* neri = page.findText(QStringLiteral("  NERI"));
    ASSERT_TRUE(rossi && neri);
    EXPECT_EQ(rossi->align, rt::kSayLeft);
    EXPECT_LT(rossi->row, neri->row);
    // Afterwards the browse is back on its first row.
    EXPECT_EQ(cellOf(list->grid(), 1), QStringLiteral("ROSSI && FIGLI"));
}

}  // namespace
