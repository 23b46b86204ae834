/*
 * Tests of the browse list: a fixture builds CLIENTI with three tags, opens it through XBRW_DB and
 * drives the resulting ListScreen through keys, buttons, popup items and grid calls. Dialogs are
 * answered by scripts queued on forms (and pick lists on picks) before the call that shows them;
 * each dialog takes the next script in order. A second fixture builds MOVIME and opens a list
 * bound to one register code and protocol, which every filter and search must keep.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "lists/Browse.h"
#include "lists/ListFixture.h"
#include "lists/Modules.h"
#include "lists/TableModel.h"

namespace {

using test::allRows;
using test::cellOf;

// One CLIENTI row as the fixture writes it; born is raw eight-character date text put straight
// into DATANAS.
struct Customer {
    int code;
    const char* name;
    const char* city;
    const char* born;  // YYYYMMDD
    double fido;
};

// Written in this order, which is also ascending CODCLI (tag 1) order. ROSSI and NERI share city
// and birth date, and ROSSI and VERDI share FIDO 12; the filter tests rely on these pairs.
const Customer kCustomers[] = {
    {1, "BIANCHI", "MILANO", "19800101", 100}, {5, "ROSSI", "ROMA", "19900515", 12},
    {7, "VERDI", "TORINO", "19750320", 12},    {12, "ROMANO", "NAPOLI", "19851111", 0},
    {20, "NERI", "ROMA", "19900515", 40},      {30, "RUSSO", "BARI", "20000229", 7},
};

// Gives each test a fresh CLIENTI with the six rows above and a list opener whose columns map to
// the tags.
class BrowseTest : public test::ListTest {
  protected:
    void SetUp() override {
        ListTest::SetUp();
        // Tags are created in key order, so TAG1 is CODCLI, TAG2 DESCLI and TAG3 CITTA; every
        // selectedTag number in these tests refers to that numbering.
        createTable("CLIENTI",
                    {{"CODCLI", 'N', 6, 0},
                     {"DESCLI", 'C', 30, 0},
                     {"CITTA", 'C', 20, 0},
                     {"DATANAS", 'D', 8, 0},
                     {"FIDO", 'N', 12, 2},
                     {"ATTIVO", 'L', 1, 0}},
                    {"CODCLI", "DESCLI", "CITTA"});
        // The exclusive handle lives only to the end of SetUp, and the rows are written when it
        // goes; if it outlived SetUp, XBRW_DB would find the table busy, as
        // TableHeldExclusivelyOpensNoList shows.
        auto t = exclusive("CLIENTI");
        for (const Customer& c : kCustomers) add(*t, c);
    }

    // Appends one row and fills every field; ATTIVO is always set true.
    static void add(xbase::Table& t, const Customer& c) {
        t.append();
        t.setNumber(t.fieldIndex("CODCLI"), c.code);
        t.setFieldBytes(t.fieldIndex("DESCLI"), c.name);
        t.setFieldBytes(t.fieldIndex("CITTA"), c.city);
        t.setFieldBytes(t.fieldIndex("DATANAS"), c.born);
        t.setNumber(t.fieldIndex("FIDO"), c.fido);
        t.setLogical(t.fieldIndex("ATTIVO"), true);
    }

    // The fifth value is the tag a column's header selects, 0 for none: headerClick(2) on "Citta'"
    // selects tag 3, and headerClick(3) on "Nato" leaves the order unchanged.
    static lists::Columns columns() {
        return {
            {"Codice", "CODCLI", 10, true, 1, {}}, {"Ragione Sociale", "DESCLI", 50, false, 2, {}},
            {"Citta'", "CITTA", 20, false, 3, {}}, {"Nato", "DATANAS", 10, false, 0, {}},
            {"Fido", "FIDO", 10, true, 0, {}},
        };
    }

    // EXPECT_TRUE does not stop the test, so when XBRW_DB fails this still returns whatever list
    // the frame opened last, possibly null.
    std::shared_ptr<lists::ListScreen> open(const lists::RowFilter& filter = {},
                                            bool exportWanted = true) {
        EXPECT_TRUE(lists::XBRW_DB("CLIENTI", columns(), "CLI", "Cliente/i", "N1/C2", {},
                                   exportWanted, {}, {}, {}, filter));
        return frame.lastList();
    }

    // Runs the search prompt: checks what it shows on opening, then confirms what is typed.
    void search(const QString& typed, const QString& prefilled = {}) {
        // A null prefilled skips the check, while an empty one checks that the prompt opens blank;
        // F8 cases pass "" for exactly that reason.
        forms.then([typed, prefilled](test::FormSession& s) {
            const int field = 0;
            if (!prefilled.isNull()) {
                EXPECT_EQ(s.shown(field).trimmed(), prefilled);
            }
            // With nothing typed, the text the key already put in the prompt is confirmed as is;
            // for example Key_7 searches for "7".
            if (!typed.isEmpty()) s.type(field, typed);
            s.press(QStringLiteral("&CERCA"));
        });
    }

    // Runs the filter dialog with a column (1-based) and a value.
    void filter(int column, const QString& value) {
        // COLONNA takes the 1-based column number as a value, not as typed text; FILTRO is typed
        // like a user would.
        forms.then([column, value](test::FormSession& s) {
            s.set(s.field(QStringLiteral("COLONNA")), rt::Value(column));
            s.type(QStringLiteral("FILTRO"), value);
            s.press(QStringLiteral("ATTIVA FILTRO"));
        });
    }
};

TEST_F(BrowseTest, OpensWithTitleButtonsAndFirstRow) {
    auto list = open();
    ASSERT_TRUE(list);
    // The plural comes from "Cliente/i" and the count from the file: "Clienti - [ 6 Clienti ]".
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Clienti - [ 6 Clienti ]"));
    EXPECT_EQ(list->context()->singular, QStringLiteral("Cliente"));
    EXPECT_EQ(list->context()->icon, QStringLiteral("CLI_ICO"));
    QStringList captions, tips;
    for (const lists::ListButton& b : list->buttons()) captions << b.caption, tips << b.tooltip;
    EXPECT_EQ(captions, (QStringList{"Nuovo", "Modifica", "Cancella", "Mostra", "Anteprima",
                                     "Stampa", "Ricerca", "Filtro", "Esporta dati"}));
    EXPECT_EQ(tips[0], QStringLiteral("[F1] Nuovo Cliente"));
    EXPECT_EQ(tips[4], QStringLiteral("[F5] Anteprima Stampa Elenco Clienti"));
    EXPECT_EQ(tips[8], QStringLiteral("[F12] Esporta Clienti"));
    // button() looks buttons up by id, not position: export is the ninth caption above but has id
    // 11, with three drop-down items.
    EXPECT_EQ(list->button(11)->barBitmap, QStringLiteral("XBEXP_BAR"));
    EXPECT_EQ(list->button(11)->dropDown.size(), 3u);
    // The first column's tag orders the list.
    EXPECT_EQ(lists::selectedTag(list->context()->alias), 1);
    // Tag 1 orders by CODCLI, which here matches the append order.
    EXPECT_EQ(allRows(list->grid(), 1),
              (QStringList{"BIANCHI", "ROSSI", "VERDI", "ROMANO", "NERI", "RUSSO"}));
    // Grid cells keep a trailing blank: CODCLI 1 shows "1 ", DATANAS 19800101 shows as "01-01-1980
    // " and FIDO 100 as "100.00 ".
    EXPECT_EQ(list->grid().model().cell(0), QStringLiteral("1 "));
    EXPECT_EQ(list->grid().model().cell(3), QStringLiteral("01-01-1980 "));
    EXPECT_EQ(list->grid().model().cell(4), QStringLiteral("100.00 "));

    // Closing the window closes the table.
    QString alias = list->context()->alias;
    list->closeWindow();
    // Closing the window closes the work area too, so the alias no longer resolves.
    EXPECT_EQ(rt::area(alias), nullptr);
}

// 6 fixture rows plus 1228 appended makes 1234, and deleting one still leaves 1234 in the count,
// shown with a dot as thousands separator.
TEST_F(BrowseTest, TitleCountsEveryRowOfTheFile) {
    {
        auto t = exclusive("CLIENTI");
        // Eight blanks write an empty date.
        for (int i = 0; i < 1228; ++i) add(*t, {100 + i, "ALTRO", "", "        ", 0});
        t->goTop();
        t->deleteRow();  // deleted rows count too
    }
    auto list = open();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Clienti - [ 1.234 Clienti ]"));
}

// The count is read again whenever the title is shown: a save refreshes the grid, and the view
// shows the title with it.
TEST_F(BrowseTest, TitleFollowsEverySave) {
    // PERIODI starts empty, so the first title counts 0.
    createTable("PERIODI", {{"CODICE", 'C', 4, 0}}, {"CODICE"});
    ASSERT_TRUE(lists::XBRW_DB("PERIODI", {{"Codice", "CODICE", 20, false, 1, {}}}, "PRD",
                               "Periodo/i", "C1/C1"));
    auto list = frame.lastList();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Periodi - [ 0 Periodi ]"));
    // Builds a row writer that puts the given code into CODICE; XBRW_REG calls it when saving a
    // new row.
    auto code = [](const char* c) {
        return [c](rt::WorkArea& row, bool) { row.put(QStringLiteral("CODICE"), rt::Value(c)); };
    };
    // Each save refreshes the grid, and the title is recomputed: 0, then 1, then 2.
    ASSERT_TRUE(lists::XBRW_REG(lists::RecordMode::New, list->context(), code("01"), true));
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Periodi - [ 1 Periodi ]"));
    ASSERT_TRUE(lists::XBRW_REG(lists::RecordMode::New, list->context(), code("02"), true));
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Periodi - [ 2 Periodi ]"));
    // A register list names its register only, whatever it holds.
    EXPECT_EQ(lists::listTitle("Periodi", "Periodo/i", "A1", 2), QStringLiteral("Periodi"));
    list->closeWindow();
    // After closing, the title keeps the last count shown.
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Periodi - [ 2 Periodi ]"));
}

TEST_F(BrowseTest, SearchByFirstOrSecondPair) {
    // One search: the key pressed on the grid, what is then typed into the prompt, and the tag and
    // row expected afterwards.
    struct Case {
        int key;            // the key typed on the grid, 0 for F8
        QString typed;      // typed into the prompt after what it shows
        QString prefilled;  // what the prompt shows when it opens
        int tag;
        const char* row;  // DESCLI of the row the list shows
        QString text;     // what the key typed, when not its own character
    } cases[] = {
        {Qt::Key_7, {}, "7", 1, "VERDI"},
        {Qt::Key_R, {}, "R", 2, "ROMANO"},
        {Qt::Key_R, "OS", "R", 2, "ROSSI"},
        {Qt::Key_R, "OS", "R", 2, "ROSSI", QStringLiteral("\x12")},  // Ctrl+R types a control
        {Qt::Key_F8, "0", "", 2, "BIANCHI"},  // 0 is no number: the text pair
        {Qt::Key_F8, "12", "", 1, "ROMANO"},
        {Qt::Key_F8, "ZZZ", "", 2, "VERDI"},  // past the last key: the last row
        {Qt::Key_F8, "999", "", 1, "RUSSO"},
        // A number wider than any field still seeks past every key.
        {Qt::Key_F8, QString(30, QLatin1Char('9')), "", 1, "RUSSO"},
        // Any character may be typed: what the code page lacks seeks as '?'.
        {Qt::Key_F8, QStringLiteral("€%'\"*"), "", 2, "BIANCHI"},
        {Qt::Key_F8, QStringLiteral("àè"), "", 2, "VERDI"},
    };
    auto list = open();
    for (const Case& c : cases) {
        // Without explicit text, a key between Key_0 and Key_Z yields its own character (Qt key
        // codes equal ASCII there, so Key_R gives "R"); F8 yields no text and opens an empty
        // prompt.
        QString text = !c.text.isNull()                           ? c.text
                       : c.key >= Qt::Key_0 && c.key <= Qt::Key_Z ? QString(QChar(c.key))
                                                                  : QString();
        // Queued before the key, because the key opens the prompt synchronously and takes the next
        // script.
        search(c.typed, c.prefilled);
        EXPECT_TRUE(list->key(c.key, text));
        EXPECT_EQ(forms.pending(), 0);
        EXPECT_EQ(forms.titles().back(), QStringLiteral("Ricerca Cliente"));
        EXPECT_EQ(lists::selectedTag(list->context()->alias), c.tag) << c.typed.toStdString();
        EXPECT_EQ(cellOf(list->grid(), 1), QString::fromUtf8(c.row)) << c.typed.toStdString();
        // The found row is current; the rows before it stay in view while the window has
        // room for every row of this short list.
        const rt::Grid::Page page = list->grid().page();
        // All six rows fit the window, so the page holds every row and the found row is
        // highlighted within it, not scrolled to the top.
        EXPECT_EQ(int(page.rows.size()), int(test::allRows(list->grid(), 1).size()));
        ASSERT_GE(page.current, 0);
        EXPECT_EQ(page.rows[page.current][1].trimmed(), QString::fromUtf8(c.row));
    }
}

// While another handle holds CLIENTI exclusively, XBRW_DB fails with a retry message and leaves no
// child window and no open work area behind.
TEST_F(BrowseTest, TableHeldExclusivelyOpensNoList) {
    auto holder = exclusive("CLIENTI");
    EXPECT_FALSE(lists::XBRW_DB("CLIENTI", columns(), "CLI", "Cliente/i", "N1/C2"));
    EXPECT_EQ(ui.texts("retry"), QStringList{"L'Archivio CLIENTI è occupato da un altro utente !"});
    EXPECT_TRUE(frame.children.empty());
    EXPECT_TRUE(rt::openAreas().empty());
}

// The cursor stands on ROSSI before F8; cancelling the prompt keeps both that row and tag 1.
TEST_F(BrowseTest, SearchCancelledLeavesTheList) {
    auto list = open();
    list->grid().goDown();
    forms.then([](test::FormSession& s) { s.press(QStringLiteral("&ANNULLA")); });
    list->key(Qt::Key_F8);
    EXPECT_EQ(cellOf(list->grid(), 1), QStringLiteral("ROSSI"));
    EXPECT_EQ(lists::selectedTag(list->context()->alias), 1);
}

// Column numbers are 1-based: 1 CODCLI, 2 DESCLI, 3 CITTA, 4 DATANAS, 5 FIDO. Number and date
// values match exactly, with "12,00" read like "12"; text matches by prefix, so "RO" takes ROSSI
// and ROMANO but not RUSSO. An empty value removes the filter, and rows keep tag 1 order.
TEST_F(BrowseTest, FiltersByNumberTextAndDate) {
    struct Case {
        int column;
        QString value;
        QStringList rows;
    } cases[] = {
        {1, "12", {"ROMANO"}},
        {5, "12", {"ROSSI", "VERDI"}},
        {5, "12,00", {"ROSSI", "VERDI"}},
        {2, "RO", {"ROSSI", "ROMANO"}},
        {3, "ROMA", {"ROSSI", "NERI"}},
        {4, "15-05-1990", {"ROSSI", "NERI"}},
        {5, QString(30, QLatin1Char('9')), {}},  // wider than any field: no row equals it
        {2, "", {"BIANCHI", "ROSSI", "VERDI", "ROMANO", "NERI", "RUSSO"}},
    };
    auto list = open();
    for (const Case& c : cases) {
        filter(c.column, c.value);
        EXPECT_TRUE(lists::XBRW_FILTRO(list->context()));
        EXPECT_EQ(allRows(list->grid(), 1), c.rows) << c.value.toStdString();
    }
    EXPECT_EQ(forms.titles().back(), QStringLiteral("Filtro Cliente"));
}

// Sets the filter "RO" on DESCLI first, so the refusals below can be checked against a filter
// already in force.
TEST_F(BrowseTest, BadFilterValuesAreRefusedWithAMessage) {
    auto list = open();
    filter(2, "RO");
    lists::XBRW_FILTRO(list->context());
    // "ABC" is no number for CODCLI and 31-02-2024 is no date; each is refused with one alert that
    // quotes the value.
    for (auto [column, value] : {std::pair{1, "ABC"}, std::pair{4, "31-02-2024"}}) {
        ui.clear();
        filter(column, value);
        EXPECT_FALSE(lists::XBRW_FILTRO(list->context()));
        ASSERT_EQ(ui.texts("alert").size(), 1) << value;
        EXPECT_TRUE(ui.texts("alert").front().contains(value));
        // The filter in force stays.
        EXPECT_EQ(allRows(list->grid(), 1), (QStringList{"ROSSI", "ROMANO"}));
    }
    // "ANNULLA" changes nothing either.
    forms.then([](test::FormSession& s) { s.press(QStringLiteral("ANNULLA")); });
    // Cancelling the dialog returns false and leaves the "RO" filter in place.
    EXPECT_FALSE(lists::XBRW_FILTRO(list->context()));
    EXPECT_EQ(allRows(list->grid(), 1), (QStringList{"ROSSI", "ROMANO"}));
}

// The caller's condition drops BIANCHI (code 1); user filters are applied on top of it, and
// clearing them returns to the five rows, not to all six.
TEST_F(BrowseTest, CallersFilterStaysUnderEveryUserFilter) {
    auto list = open(lists::conditionFilter(QStringLiteral("CODCLI > 4")));
    const QStringList base{"ROSSI", "VERDI", "ROMANO", "NERI", "RUSSO"};
    EXPECT_EQ(allRows(list->grid(), 1), base);
    filter(2, "R");
    lists::XBRW_FILTRO(list->context());
    EXPECT_EQ(allRows(list->grid(), 1), (QStringList{"ROSSI", "ROMANO", "RUSSO"}));
    filter(2, "");
    lists::XBRW_FILTRO(list->context());
    EXPECT_EQ(allRows(list->grid(), 1), base);
}

// Space switches between tags 1 and 2; under tag 2 the DESCLI order puts BIANCHI first and VERDI
// last.
TEST_F(BrowseTest, SpaceAndHeaderClicksChangeTheOrder) {
    auto list = open();
    const QString alias = list->context()->alias;
    list->key(Qt::Key_Space);
    EXPECT_EQ(lists::selectedTag(alias), 2);
    EXPECT_EQ(allRows(list->grid(), 1).front(), QStringLiteral("BIANCHI"));
    EXPECT_EQ(allRows(list->grid(), 1).back(), QStringLiteral("VERDI"));
    list->key(Qt::Key_Space);
    EXPECT_EQ(lists::selectedTag(alias), 1);
    list->grid().headerClick(2);
    EXPECT_EQ(lists::selectedTag(alias), 3);
    list->grid().headerClick(3);  // a column without a tag keeps the order
    EXPECT_EQ(lists::selectedTag(alias), 3);
}

// With a module registered for prefix CLI, each entry reaches its get callback: Insert gives mode
// 1, Return, double click and the Modifica popup item give 2, Delete 3 and F4 4.
TEST_F(BrowseTest, KeysButtonsAndPopupReachTheRecordDialog) {
    std::vector<lists::GetRequest> calls;
    lists::registerModule(test::recordingModule("CLI", calls));
    auto list = open();
    list->grid().goDown();
    list->key(Qt::Key_Insert);
    list->key(Qt::Key_Return);
    list->doubleClick();
    list->key(Qt::Key_Delete);
    list->key(Qt::Key_F4);
    list->popup()[1].run();  // "&Modifica\tF2"
    ASSERT_EQ(calls.size(), 6u);
    const int modes[] = {1, 2, 2, 3, 4, 2};
    for (std::size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(lists::modeNumber(calls[i].mode), modes[i]) << i;
    EXPECT_EQ(calls[0].title, QStringLiteral("Nuovo Cliente"));
    EXPECT_EQ(calls[3].title, QStringLiteral("Cancella Cliente"));
    EXPECT_EQ(calls[4].title, QStringLiteral("Mostra Cliente"));
    EXPECT_TRUE(calls[1].fromButton);
    EXPECT_EQ(calls[1].context, list->context());
    lists::unregisterModule("CLI");
}

// Empty popup texts are separators, so index 10 is the export item; it opens one export window and
// no filter dialog.
TEST_F(BrowseTest, PopupExportItemExportsAndF12NeedsTheButton) {
    auto list = open();
    QStringList items;
    for (const auto& m : list->popup()) items << m.text;
    EXPECT_EQ(items, (QStringList{"&Nuovo\tF1", "&Modifica\tF2", "&Cancella\tF3", "M&ostra\tF4", "",
                                  "&Anteprima\tF5", "&Stampa\tF6", "", "&Ricerca\tF8",
                                  "&Filtro\tF9", "&Export\tF12", "", "Chiudi &finestra\tESC"}));
    list->popup()[10].run();
    EXPECT_EQ(frame.opened.size(), 1);
    EXPECT_TRUE(forms.titles().isEmpty());  // not the filter dialog

    // A list opened without export has no button 11, and both F12 and the export popup item do
    // nothing, so the count of opened windows stays 1.
    auto bare = open({}, false);
    EXPECT_EQ(bare->button(11), nullptr);
    bare->key(Qt::Key_F12);
    bare->popup()[10].run();
    EXPECT_EQ(frame.opened.size(), 1);
}

// Button 9 appears only for prefix BUO and only when ASSEGNA.EMF exists in the data folder; button
// 10 appears only for prefix RAP; each calls the function registered by name with the list's
// context.
TEST_F(BrowseTest, ModuleAndTrackButtonsBelongToTheirLists) {
    QStringList called;
    lists::registerContextFunction(
        "BUO_MDL", [&called](const lists::Context& c) { called << "BUO_MDL " + c->prefix; });
    lists::registerContextFunction(
        "TRK_818", [&called](const lists::Context& c) { called << "TRK_818 " + c->prefix; });
    auto open = [this](const char* prefix) {
        lists::XBRW_DB("CLIENTI", columns(), prefix, "Cliente/i", "N1/C2");
        return frame.lastList();
    };
    EXPECT_EQ(open("BUO")->button(9), nullptr);  // no assignment picture in the folder
    // An empty file is enough: the list checks only that the picture exists.
    QFile picture(dir.file("ASSEGNA.EMF"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.close();
    auto vouchers = open("BUO");
    ASSERT_TRUE(vouchers->button(9));
    EXPECT_EQ(vouchers->button(9)->tooltip, QStringLiteral("Modulo Assegnazione"));
    EXPECT_EQ(vouchers->button(10), nullptr);
    vouchers->press(9);
    auto receipts = open("RAP");
    ASSERT_TRUE(receipts->button(10));
    EXPECT_EQ(receipts->button(10)->caption, QStringLiteral("Track 818"));
    EXPECT_EQ(receipts->button(10)->tooltip, QStringLiteral("Tracciato Telematico IE818"));
    EXPECT_EQ(receipts->button(9), nullptr);
    receipts->press(10);
    // The keyboard reaches it through the popup.
    const auto popup = receipts->popup();
    // The track item is third from the end of the popup, before a separator and the close item.
    ASSERT_EQ(popup[popup.size() - 3].text, "&Tracciato Telematico IE818");
    popup[popup.size() - 3].run();
    EXPECT_EQ(called, (QStringList{"BUO_MDL BUO", "TRK_818 RAP", "TRK_818 RAP"}));
    EXPECT_EQ(open("CLI")->button(9), nullptr);
}

// A second, shared handle appends code 40 and renames the first row while the list is open;
// refresh shows both changes, with GIALLI last under tag 1 as the highest code.
TEST_F(BrowseTest, OtherWorkstationsChangesShowAtRefresh) {
    auto list = open();
    list->grid().goBottom();
    {
        auto other = shared("CLIENTI");
        other->append();
        other->setNumber(other->fieldIndex("CODCLI"), 40);
        other->setFieldBytes(other->fieldIndex("DESCLI"), "GIALLI");
        other->commit();
        other->goTop();
        ASSERT_TRUE(other->lockRow());
        other->setFieldBytes(other->fieldIndex("DESCLI"), "BIANCHINI");
        other->commit();
        other->unlock();
    }
    list->grid().refresh();
    EXPECT_EQ(allRows(list->grid(), 1),
              (QStringList{"BIANCHINI", "ROSSI", "VERDI", "ROMANO", "NERI", "RUSSO", "GIALLI"}));
}

// Each pass uses a new list with a window of 2 to 7 rows and closes it at the end, so no cursor
// state carries over between passes.
TEST_F(BrowseTest, ArrowsMoveAfterEveryWindowFill) {
    // Filling the window reads down and back up again; the next arrow must still move.
    for (int rows = 2; rows <= 7; ++rows) {
        auto list = open();
        list->grid().setVisibleRows(rows);
        list->grid().page();
        list->grid().goDown();
        EXPECT_EQ(cellOf(list->grid(), 1), QStringLiteral("ROSSI")) << rows;
        list->grid().goUp();
        list->grid().pageDown();
        list->grid().page();
        list->grid().goUp();
        list->grid().goDown();
        list->grid().goDown();
        // The highlighted line is the row the cursor stands on.
        rt::Grid::Page page = list->grid().page();
        ASSERT_GE(page.current, 0);
        EXPECT_EQ(page.rows[page.current][1].trimmed(), cellOf(list->grid(), 1)) << rows;
        list->closeWindow();
    }
}

// Gives each test a MOVIME with rows from several registers and an opener bound to register IT00A,
// protocol 1.
class RegisterListTest : public test::ListTest {
  protected:
    void SetUp() override {
        ListTest::SetUp();
        // TAG1 orders by NUMERO and TAG2 by DITTA.
        createTable("MOVIME",
                    {{"CODACC", 'C', 10, 0},
                     {"PROTO", 'C', 5, 0},
                     {"NUMERO", 'N', 6, 0},
                     {"DITTA", 'C', 30, 0}},
                    {"NUMERO", "DITTA"});
        auto t = exclusive("MOVIME");
        // The test expects GAMMA, written with a leading blank in CODACC and a trailing blank in
        // PROTO, to belong to IT00A/1; BETA (another code) and DELTA (another protocol) do not.
        struct Row {
            const char* code;
            const char* proto;
            int number;
            const char* ditta;
        } rows[] = {{"IT00A", "1", 1, "ALFA"},
                    {"IT00B", "1", 2, "BETA"},
                    {" IT00A", "1 ", 3, "GAMMA"},
                    {"IT00A", "2", 4, "DELTA"},
                    {"IT00A", "1", 5, "ROSSI"}};
        for (const Row& r : rows) {
            t->append();
            t->setFieldBytes(t->fieldIndex("CODACC"), r.code);
            t->setFieldBytes(t->fieldIndex("PROTO"), r.proto);
            t->setNumber(t->fieldIndex("NUMERO"), r.number);
            t->setFieldBytes(t->fieldIndex("DITTA"), r.ditta);
        }
    }

    // Passes register code "IT00A", protocol "1" and picture prefix "MDA" to XBRW_DB.
    std::shared_ptr<lists::ListScreen> open() {
        lists::Columns columns{{"Numero", "NUMERO", 20, true, 1, {}},
                               {"Ditta", "DITTA", 60, false, 2, {}}};
        lists::XBRW_DB("MOVIME", columns, "MOV", "Movimenti Deposito/o", "N1/C2", {}, true, "IT00A",
                       "1", "MDA");
        return frame.lastList();
    }
};

TEST_F(RegisterListTest, ShowsOnlyItsRegisterAndKeepsIt) {
    auto list = open();
    // A register list's title names the register alone, with no row count.
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Movimenti Deposito"));
    EXPECT_EQ(list->context()->picturePrefix(), QStringLiteral("MDA"));
    const QStringList mine{"ALFA", "GAMMA", "ROSSI"};
    EXPECT_EQ(allRows(list->grid(), 1), mine);

    forms.then([](test::FormSession& s) {
        s.set(s.field(QStringLiteral("COLONNA")), rt::Value(2));
        s.type(QStringLiteral("FILTRO"), QStringLiteral("G"));
        s.press(QStringLiteral("ATTIVA FILTRO"));
    });
    lists::XBRW_FILTRO(list->context());
    EXPECT_EQ(allRows(list->grid(), 1), QStringList{"GAMMA"});
    // Confirming with an empty value clears the user filter, and the list returns to its
    // register's three rows, not to all five.
    forms.then([](test::FormSession& s) { s.press(QStringLiteral("ATTIVA FILTRO")); });
    lists::XBRW_FILTRO(list->context());
    EXPECT_EQ(allRows(list->grid(), 1), mine);

    // The search asks for a sender or consignee and looks on tag 2.
    forms.then([](test::FormSession& s) {
        s.type(0, QStringLiteral("RO"));
        s.press(QStringLiteral("&CERCA"));
    });
    list->key(Qt::Key_F8);
    EXPECT_EQ(forms.titles().back(), QStringLiteral("Ricerca Mittente/Destinatario"));
    EXPECT_EQ(lists::selectedTag(list->context()->alias), 2);
    EXPECT_EQ(cellOf(list->grid(), 1), QStringLiteral("ROSSI"));
}

TEST_F(RegisterListTest, MovementButtonsCallTheModule) {
    std::vector<lists::GetRequest> gets;
    QStringList reports;
    lists::Module m;
    m.prefix = "MOV";
    m.get = [&gets](const lists::GetRequest& r) {
        gets.push_back(r);
        return true;
    };
    // rgs and gia receive the list's register code and protocol, so the expected reports read
    // "IT00A 1".
    m.rgs = [&reports](const QString& c, const QString& p) { reports << "RGS " + c + " " + p; };
    m.gia = [&reports](const QString& c, const QString& p) { reports << "GIA " + c + " " + p; };
    lists::registerModule(m);
    auto list = open();
    ASSERT_TRUE(list->button(12) && list->button(13));
    EXPECT_EQ(list->button(12)->tooltip,
              QStringLiteral("Movimenti Carico/Scarico Movimenti Deposito"));
    list->press(1);
    for (const lists::MenuItem& item : list->button(1)->dropDown)
        if (item.run) item.run();
    list->press(12);
    list->press(13);
    // Four record requests are expected, with kinds S, C, S and G in that order; the first has an
    // empty title.
    ASSERT_EQ(gets.size(), 4u);
    QStringList kinds;
    for (const auto& g : gets) kinds << g.kind;
    EXPECT_EQ(kinds, (QStringList{"S", "C", "S", "G"}));
    EXPECT_TRUE(gets[0].title.isEmpty());
    EXPECT_EQ(reports, (QStringList{"RGS IT00A 1", "GIA IT00A 1"}));
    lists::unregisterModule("MOV");
}

}  // namespace
