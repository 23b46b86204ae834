#include <gtest/gtest.h>

#include <QFile>

#include "data/Drivers.h"
#include "lists/ListFixture.h"
#include "lists/TableModel.h"
#include "parties/Municipalities.h"
#include "print/PrinterSystem.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "shell/MainMenu.h"
#include "support/AtOnce.h"
#include "tables/PhoneBook.h"
#include "tables/TablesModule.h"

namespace {

using test::allRows;
using test::cellOf;

class PhoneBookTest : public test::ListTest {
  protected:
    void SetUp() override {
        ListTest::SetUp();
        data::clearRegistrations();
        parties::registerMunicipalities();
        tables::registerTables();
        ui.clear();
    }

    void addEntry(const char* name, const char* tel1, const char* tel3 = "",
                  const QString& notes = {}) {
        data::Table t(tables::kPhoneBookTable);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->append());
        t->put("NOME", QString::fromUtf8(name));
        t->put("VIA", QStringLiteral("VIA ") + QString::fromUtf8(name));
        t->put("TIP1", QStringLiteral("Ufficio"));
        t->put("TEL1", QString::fromLatin1(tel1));
        t->put("TEL3", QString::fromLatin1(tel3));
        t->put("NOTE", notes);
        t->commit();
        t->unlock();
    }
    void addThree() {
        tables::RUB_DBF();
        addEntry("BIANCHI LUCA", "055 111");
        addEntry("ROSSI MARIO", "02 333");
        addEntry("VERDI ANNA", "06 222");
    }

    // The phone book opened from the menu; the script acts on its dialog while it is open.
    void openBook(std::function<void(rt::Form&, rt::FormGrid&, tables::PhoneBook)> script) {
        forms.then([script](test::FormSession& s) {
            rt::Form& f = s.form();
            ASSERT_EQ(f.grids.size(), 1u);
            rt::FormGrid& g = f.grids.front();
            // The handlers hold the context; the menu hands it over through RUB_POP's items,
            // the keys through onKey. Rebuild it from what the dialog shows.
            script(f, g, nullptr);
        });
        shell::MenuItem bar = shell::PRG_MENU();
        const shell::MenuItem* item =
            bar.find(QStringLiteral("Utility"))->find(QStringLiteral("Rubrica Telefonica"));
        ASSERT_TRUE(item && item->enabled());
        item->trigger();
    }

    static QString shownValue(rt::Form& f, const QString& label) {
        const int i = f.fieldIndex(label);
        return i < 0 ? QStringLiteral("<none>") : rt::rtrim(f.displayText(i));
    }

    // The menu item's action by its text (accelerator marks and key names included).
    static bool runMenuItem(rt::FormGrid& g, const QString& text) {
        for (const rt::FormMenuItem& item : g.menu())
            if (item.text == text && item.run) {
                item.run();
                return true;
            }
        return false;
    }
};

TEST_F(PhoneBookTest, FirstOpeningCreatesTheTablesAndKeepsExistingTowns) {
    // Municipalities already there are left as they are.
    parties::XCOMU_DB();
    parties::XCOMU_IDX();
    {
        data::Table t(parties::kMunicipalityTable);
        ASSERT_TRUE(t->append());
        t->put("COMUNE", QStringLiteral("FIRENZE"));
        t->commit();
        t->unlock();
    }
    EXPECT_FALSE(QFile::exists(dir.file("RUBTEL.DBF")));
    openBook([](rt::Form& f, rt::FormGrid&, tables::PhoneBook) {
        EXPECT_EQ(f.title, QStringLiteral("Rubrica Telefonica"));
        EXPECT_EQ(f.icon, QStringLiteral("RUB_ICO"));
        EXPECT_EQ(f.pages, (QStringList{" Telefono ", " Dettaglio ", " Annotazioni "}));
    });
    for (const char* file : {"RUBTEL.DBF", "RUBTEL.FPT", "RUBTEL.CDX"})
        EXPECT_TRUE(QFile::exists(dir.file(QString::fromLatin1(file)))) << file;
    auto t = xbase::Table::open(rt::toCp850(dir.file("RUBTEL.DBF")));
    ASSERT_EQ(t->fieldCount(), 20);
    EXPECT_EQ(t->fields()[19].name, "NOTE");
    EXPECT_EQ(t->fields()[19].type, 'M');
    EXPECT_EQ(t->fields()[18].name, "TEL6");
    ASSERT_EQ(t->tagCount(), 2);
    EXPECT_EQ(t->tagInfo(1).name, "NOMEUT1");
    EXPECT_EQ(t->tagInfo(2).name, "TELEFO2");
    t.reset();
    data::Table towns(parties::kMunicipalityTable);
    ASSERT_TRUE(towns);
    EXPECT_EQ(towns->lastRec(), 1u);
}

TEST_F(PhoneBookTest, MissingTownsAreCreatedWithTheirNamedTags) {
    tables::RUB_DBF();
    auto t = xbase::Table::open(rt::toCp850(dir.file("COMUNI.DBF")));
    ASSERT_EQ(t->fieldCount(), 9);
    const char* names[] = {"CODICE1", "COMUNE2", "PROVTG3", "CAPTAG4", "NONPRV5",
                           "REGION6", "CODCOM7", "CODPRV8", "CODREG9"};
    ASSERT_EQ(t->tagCount(), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(t->tagInfo(i + 1).name, names[i]);
    EXPECT_EQ(t->tagInfo(2).keyExpr, "COMUNE");
    // The start's check takes this index for a sound one.
    EXPECT_TRUE(data::indexTrusted(parties::kMunicipalityTable));
}

TEST_F(PhoneBookTest, DetailsFollowTheListAndKeysSearchByLetterAndDigit) {
    addThree();
    openBook([this](rt::Form& f, rt::FormGrid& g, tables::PhoneBook) {
        // Empty until the list moves.
        EXPECT_EQ(shownValue(f, "Nominativo"), QString());
        g.grid->goDown();
        EXPECT_EQ(shownValue(f, "Nominativo"), QStringLiteral("ROSSI MARIO"));
        EXPECT_EQ(shownValue(f, "Indirizzo"), QStringLiteral("VIA ROSSI MARIO"));
        EXPECT_EQ(shownValue(f, "TIP1"), QStringLiteral("Ufficio"));
        EXPECT_EQ(shownValue(f, "TEL1"), QStringLiteral("02 333"));

        // A letter: the search prefilled with it, on the first name from it.
        forms.then([](test::FormSession& s) {
            EXPECT_EQ(s.form().title, QStringLiteral("Ricerca Nominativo"));
            EXPECT_EQ(s.shown("Nominativo da ricercare:").trimmed(), QStringLiteral("V"));
            EXPECT_TRUE(s.press("&CERCA"));
        });
        EXPECT_TRUE(g.onKey(Qt::Key_V, QStringLiteral("v")));
        EXPECT_EQ(cellOf(*g.grid, 0), QStringLiteral("VERDI ANNA"));
        EXPECT_EQ(shownValue(f, "Nominativo"), QStringLiteral("VERDI ANNA"));

        // A digit: the first telephone number, in number order from then on.
        forms.then([](test::FormSession& s) {
            EXPECT_EQ(s.shown("Nominativo da ricercare:").trimmed(), QStringLiteral("0"));
            s.type("Nominativo da ricercare:", "55");  // after the digit typed in the list
            EXPECT_TRUE(s.press("&CERCA"));
        });
        EXPECT_TRUE(g.onKey(Qt::Key_0, QStringLiteral("0")));
        EXPECT_EQ(cellOf(*g.grid, 0), QStringLiteral("BIANCHI LUCA"));
        EXPECT_EQ(allRows(*g.grid, 0), (QStringList{"ROSSI MARIO", "BIANCHI LUCA", "VERDI ANNA"}));

        // F8: an empty entry; F5 and F6 are not the phone book's keys.
        forms.then([](test::FormSession& s) {
            EXPECT_EQ(s.shown("Nominativo da ricercare:").trimmed(), QString());
        });
        EXPECT_TRUE(g.onKey(Qt::Key_F8, {}));
        EXPECT_FALSE(g.onKey(Qt::Key_F5, {}));
        EXPECT_FALSE(g.onKey(Qt::Key_F6, {}));
    });
    EXPECT_EQ(forms.pending(), 0);
}

TEST_F(PhoneBookTest, EntriesAreAddedChangedAndDeleted) {
    tables::RUB_DBF();
    openBook([this](rt::Form& f, rt::FormGrid& g, tables::PhoneBook) {
        forms.then([](test::FormSession& s) {
            EXPECT_EQ(s.form().title, QStringLiteral("Nuovo Rubrica Telefonica"));
            EXPECT_EQ(s.form().pages,
                      (QStringList{" Generale ", " Numeri di Telefono ", " Annotazioni "}));
            EXPECT_TRUE(s.type("NOMINATIVO", "neri paolo"));
            EXPECT_TRUE(s.type("TIP2", "Cell."));
            EXPECT_TRUE(s.type("TEL2", "333 1234567"));
            EXPECT_EQ(
                s.set(s.field("Annotazioni"), rt::Value(QStringLiteral("Chiamare dopo le 15"))),
                rt::Form::Leave::Done);
            EXPECT_TRUE(s.press("&SALVA"));
        });
        EXPECT_TRUE(g.onKey(Qt::Key_F1, {}));
        EXPECT_EQ(cellOf(*g.grid, 0), QStringLiteral("NERI PAOLO"));
        EXPECT_EQ(shownValue(f, "TEL2"), QStringLiteral("333 1234567"));
        EXPECT_EQ(
            f.fields[static_cast<std::size_t>(f.fieldIndex("Annotazioni"))].value.get().text(),
            QStringLiteral("Chiamare dopo le 15"));

        forms.then([](test::FormSession& s) {
            EXPECT_EQ(s.form().title, QStringLiteral("Modifica Rubrica Telefonica"));
            s.type("INDIRIZZO", "VIA NUOVA 2");
            EXPECT_TRUE(s.press("&AGGIORNA"));
        });
        EXPECT_TRUE(g.onKey(Qt::Key_Return, {}));
        EXPECT_EQ(shownValue(f, "Indirizzo"), QStringLiteral("VIA NUOVA 2"));

        // Deleting the last entry leaves an empty list, where F2 does nothing.
        forms.then([](test::FormSession& s) { EXPECT_TRUE(s.press("&CANCELLA")); });
        EXPECT_TRUE(runMenuItem(g, QStringLiteral("&Cancella\tF3")));
        EXPECT_TRUE(g.grid->model().atEnd());
        EXPECT_EQ(shownValue(f, "Nominativo"), QString());
        const int shown = static_cast<int>(forms.titles().size());
        g.onKey(Qt::Key_F2, {});
        EXPECT_EQ(static_cast<int>(forms.titles().size()), shown);
    });
    EXPECT_EQ(ui.texts("info"), (QStringList{"Nominativo Salvato !", "Modifiche Salvate !",
                                             "Nominativo Cancellato !"}));
}

TEST_F(PhoneBookTest, RightClickMenuAndThePrintedBook) {
    print::RecordingPrinterSystem printers;
    printers.install();
    addThree();
    addEntry("AZZURRI TINA", "", "0471 999",
             QStringLiteral("Prima riga delle note che va a capo oltre i settantanove caratteri "
                            "di larghezza\nseconda"));
    openBook([this](rt::Form&, rt::FormGrid& g, tables::PhoneBook) {
        QStringList texts;
        for (const rt::FormMenuItem& i : g.menu()) texts << i.text;
        EXPECT_EQ(texts, (QStringList{"&Nuovo\tF1", "&Modifica\tF2", "&Cancella\tF3", "M&ostra\tF4",
                                      "", "&Anteprima\tF5", "&Stampa\tF6", "", "&Ricerca\tF8", "",
                                      "&Informazioni", "", "Chi&udi\tALT+F4"}));
        g.grid->goBottom();
        EXPECT_TRUE(runMenuItem(g, QStringLiteral("&Stampa\tF6")));
        // The list stays where it was.
        EXPECT_EQ(cellOf(*g.grid, 0), QStringLiteral("VERDI ANNA"));
        EXPECT_TRUE(runMenuItem(g, QStringLiteral("Chi&udi\tALT+F4")));
    });
    std::vector<rt::RecordedPage> pages = printers.printedPages();
    ASSERT_EQ(pages.size(), 1u);
    const rt::RecordedPage& page = pages.front();
    for (const char* text : {"Rubrica Telefonica", "Data: ", "Nominativo", "Numeri di Telefono",
                             "Annotazioni", "BIANCHI LUCA", "VIA VERDI ANNA", "02 333", "Pag.   1"})
        EXPECT_TRUE(page.findTextContaining(QString::fromUtf8(text))) << text << "\n"
                                                                      << page.dump().toStdString();
    // Name order from the first entry; a number 3 alone prints on the middle line.
    const rt::TextCall* name = page.findTextContaining("AZZURRI TINA");
    const rt::TextCall* street = page.findTextContaining("VIA AZZURRI TINA");
    const rt::TextCall* tel3 = page.findTextContaining("0471 999");
    const rt::TextCall* next = page.findTextContaining("BIANCHI LUCA");
    ASSERT_TRUE(name && street && tel3 && next);
    EXPECT_EQ(tel3->row, street->row);
    EXPECT_LT(name->row, next->row);
    EXPECT_TRUE(rt::openAreas().empty());
}

TEST(PhoneBookNotes, MemoLinesWrapAtTheLastBlank) {
    const QString notes = QStringLiteral("uno due tre\r\nquattro");
    EXPECT_EQ(tables::memoLine(notes, 7, 1), QStringLiteral("uno due"));
    EXPECT_EQ(tables::memoLine(notes, 7, 2), QStringLiteral("tre"));
    EXPECT_EQ(tables::memoLine(notes, 7, 3), QStringLiteral("quattro"));
    EXPECT_EQ(tables::memoLine(notes, 7, 4), QString());
    EXPECT_EQ(tables::memoLine(QStringLiteral("abcdefghij"), 4, 2), QStringLiteral("efgh"));
}

// Notes of megabytes are stored whole and read back whole; shortened later, the entry keeps
// only the new text.
TEST_F(PhoneBookTest, NotesOfMegabytesAreKeptWhole) {
    tables::RUB_DBF();
    data::Table t(tables::kPhoneBookTable);
    ASSERT_TRUE(t);
    auto book = std::make_shared<tables::PhoneBookContext>();
    book->alias = t.alias();
    book->prefix = QStringLiteral("RUB_");
    QString big;
    for (int i = 0; big.size() < 3 * 1024 * 1024; ++i)
        big += QStringLiteral("Riga %1 delle note, con lettere accentate: perché città\r\n").arg(i);
    tables::PhoneBuffer b = tables::phoneBookModule().blank();
    b.ANOME = QStringLiteral("GRANDI NOTE");
    b.ANOTE = big;
    ASSERT_TRUE(tables::RUB_REG(lists::RecordMode::New, book, b));
    t->goTop();
    EXPECT_EQ(t->get("NOTE").text(), big);
    EXPECT_EQ(tables::memoLine(big, 79, 2),
              QStringLiteral("Riga 1 delle note, con lettere accentate: perché città"));

    b.ANOTE = QStringLiteral("breve");
    ASSERT_TRUE(tables::RUB_REG(lists::RecordMode::Modify, book, b));
    t->goTop();
    EXPECT_EQ(t->get("NOTE").text(), QStringLiteral("breve"));
}

// Two workstations add entries at once, each with its notes: every row arrives whole.
TEST_F(PhoneBookTest, TwoProcessesAddEntriesAtOnce) {
    tables::RUB_DBF();
    constexpr int kEach = 25;
    std::vector<int> statuses = test::runAtOnce(2, [](int child) {
        data::Table t(tables::kPhoneBookTable);
        if (!t) return 1;
        auto book = std::make_shared<tables::PhoneBookContext>();
        book->alias = t.alias();
        book->prefix = QStringLiteral("RUB_");
        for (int i = 0; i < kEach; ++i) {
            tables::PhoneBuffer b = tables::phoneBookModule().blank();
            b.ANOME = QStringLiteral("NOME %1 %2").arg(child).arg(i, 2, 10, QLatin1Char('0'));
            b.ATEL[0] = QString::number(1000 * child + i);
            b.ANOTE = QStringLiteral("nota ") + b.ANOME;
            if (!tables::RUB_REG(lists::RecordMode::New, book, b)) return 2;
        }
        return 0;
    });
    EXPECT_EQ(statuses, (std::vector<int>{0, 0}));
    data::Table t(tables::kPhoneBookTable);
    t->selectTag(1);
    int rows = 0;
    for (t->goTop(); !t->eof(); t->skip(1), ++rows)
        EXPECT_EQ(t->get("NOTE").text(),
                  QStringLiteral("nota ") + rt::rtrim(t->get("NOME").text()));
    EXPECT_EQ(rows, 2 * kEach);
}

}  // namespace
