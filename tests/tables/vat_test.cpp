/*
 * Tests the VAT code table: its stored layout and four tags, the rebuild, the "Codici IVA" list
 * window with its columns and sort tags, checks in the record dialog, modify, delete and view, the
 * in-memory list IVA_PUB with SRC_IVA and LOAD_IVA, the IVA_SEL picker, printing, and appends from
 * two processes. IVA_PUB is a global filled when the menu item opens the window, so SetUp and
 * TearDown both clear it to keep tests apart. Rows are seeded directly by addCode, and dialogs are
 * answered by handlers queued before the key that opens them.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "config/Settings.h"
#include "data/Drivers.h"
#include "lists/Brw.h"
#include "lists/ListFixture.h"
#include "lists/TableModel.h"
#include "print/PrinterSystem.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "shell/MainMenu.h"
#include "tables/TablesModule.h"
#include "tables/Vat.h"

using rt::operator""_dec;

namespace {

using test::allRows;
using test::cellOf;

class VatTest : public test::ListTest {
  protected:
    void SetUp() override {
        ListTest::SetUp();
        rt::PRG_LVOP = 9;
        data::clearRegistrations();
        tables::registerTables();
        data::GEN_DBF();
        tables::IVA_PUB.clear();
        ui.clear();
    }
    void TearDown() override {
        tables::IVA_PUB.clear();
        ListTest::TearDown();
    }

    // The rate goes through Decimal::parseOrZero, so a rate text that does not parse is stored as
    // 0.
    void addCode(int code, const char* rate, const char* description, const char* exportCode = "") {
        data::Table t(tables::kVatTable);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->append());
        t->put("CODIVA", code);
        t->put("ALIQUOTA", rt::Decimal::parseOrZero(rate));
        t->put("DESIVA", QString::fromUtf8(description));
        t->put("IVAEXP", QString::fromUtf8(exportCode));
        t->commit();
        t->unlock();
    }
    // Code order is 4, 8, 10, 22. Description order is ESENTE, IVA ORDINARIA, IVA RIDOTTA, IVA
    // SUPER RIDOTTA, i.e. codes 8, 22, 10, 4.
    void addStandardCodes() {
        addCode(22, "22", "IVA ORDINARIA 22%", "22");
        addCode(10, "10", "IVA RIDOTTA 10%", "10");
        addCode(8, "0", "ESENTE ART.8", "N3");
        addCode(4, "4", "IVA SUPER RIDOTTA 4%", "4");
    }

    // The menu item "Anagrafiche" → "Codici IVA", as the user chooses it.
    std::shared_ptr<lists::ListScreen> chooseMenuItem() {
        shell::MenuItem bar = shell::PRG_MENU();
        const shell::MenuItem* item =
            bar.find(QStringLiteral("Anagrafiche"))->find(QStringLiteral("Codici IVA"));
        EXPECT_TRUE(item && item->enabled());
        item->trigger();
        return frame.lastList();
    }

    // The record dialog: types the fields given (label → text) and presses the save button.
    void fillDialog(std::vector<std::pair<QString, QString>> entries, const QString& button) {
        // entries and button are captured by value because the handler runs later, when the dialog
        // opens after this helper has returned.
        forms.then([entries, button](test::FormSession& s) {
            for (const auto& [label, text] : entries)
                EXPECT_TRUE(s.type(label, text)) << label.toStdString();
            EXPECT_TRUE(s.press(button));
        });
    }
};

TEST_F(VatTest, TableIndexAndCreation) {
    xbase::OpenOptions o;
    auto t = xbase::Table::open(rt::toCp850(dir.file("CODIVA.DBF")), o);
    ASSERT_EQ(t->fieldCount(), 4);
    const char* names[] = {"CODIVA", "ALIQUOTA", "DESIVA", "IVAEXP"};
    const char types[] = {'N', 'N', 'C', 'C'};
    // ALIQUOTA is numeric with width 2, so it holds 0..99; a later test depends on this.
    const int widths[] = {3, 2, 50, 5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t->fields()[i].name, names[i]);
        EXPECT_EQ(t->fields()[i].type, types[i]);
        EXPECT_EQ(t->fields()[i].width, widths[i]);
    }
    // Tags are numbered 1 to 4 in this order; ALIQUOTA's tag appears as "ALIQUO3".
    const char* tags[] = {"CODIVA1", "DESIVA2", "ALIQUO3", "IVAEXP4"};
    ASSERT_EQ(t->tagCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t->tagInfo(i + 1).name, tags[i]);
    t.reset();

    // The rebuild reports its label and purges deleted rows.
    addStandardCodes();
    {
        // Deletes one of the four rows, so the rebuild below counts 3.
        data::Table v(tables::kVatTable);
        v->goTop();
        ASSERT_TRUE(v->lock());
        v->deleteRow();
        v->commit();
    }
    std::vector<double> meter;
    QStringList labels;
    data::Progress p{[&](const QString& s) { labels << s; }, [&](double m) { meter.push_back(m); }};
    EXPECT_EQ(tables::IVA_IDX(p), 3);
    EXPECT_EQ(labels, QStringList{"Ricostruzione Indice Codici I.V.A. in corso ..."});
    // The meter's last report is 100.
    EXPECT_EQ(meter.back(), 100);
    // A second creation finds the table and its index: nothing to count.
    EXPECT_EQ(tables::IVA_DB(), 0);
}

TEST_F(VatTest, ListWindowShowsTheCodesAndAnEmptyRateCell) {
    addStandardCodes();
    auto list = chooseMenuItem();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("CODICI IVA"));
    EXPECT_EQ(list->context()->icon, QStringLiteral("IVA_ICO"));
    EXPECT_EQ(list->button(1)->tooltip, QStringLiteral("[F1] Nuovo Codice IVA"));
    EXPECT_EQ(list->button(5)->tooltip, QStringLiteral("[F5] Anteprima Stampa Elenco Codici IVA"));
    rt::ListModel& m = list->grid().model();
    QStringList headers;
    for (int c = 0; c < 4; ++c) headers << m.column(c).header;
    EXPECT_EQ(headers, (QStringList{"Codice", "Aliquota %", "Descrizione", " Cod.Export"}));
    // Tag 1: by code. A rate of 0 shows only the two blanks.
    EXPECT_EQ(allRows(list->grid(), 0), (QStringList{"4", "8", "10", "22"}));
    // Cells are padded: "   4  " for the code, "   4 %  " for the rate, and the description with
    // two leading blanks is padded to 50 characters ("IVA SUPER RIDOTTA 4%" is 20 characters, plus
    // 30 blanks).
    m.goTop();
    EXPECT_EQ(m.cell(0), QStringLiteral("   4  "));
    EXPECT_EQ(m.cell(1), QStringLiteral("   4 %  "));
    EXPECT_EQ(m.cell(2), QStringLiteral("  IVA SUPER RIDOTTA 4%") + QString(30, QLatin1Char(' ')));
    // Moves to code 8, whose rate of 0 shows as two blanks.
    list->grid().goDown();
    EXPECT_EQ(m.cell(1), QStringLiteral("  "));
    // Header clicks: rate on tag 3, description on tag 2, export code on tag 4.
    const int tags[] = {1, 3, 2, 4};
    for (int c = 0; c < 4; ++c) {
        list->grid().headerClick(c);
        EXPECT_EQ(lists::selectedTag(list->context()->alias), tags[c]);
    }
    // The menu item loaded the VAT list as the window opened.
    EXPECT_EQ(tables::IVA_PUB.size(), 4u);
}

TEST_F(VatTest, NewCodeRefusesZeroAndAnExistingCode) {
    addStandardCodes();
    auto list = chooseMenuItem();
    // Code 0 and the existing code 22 each leave the field as Invalid; 5 is then accepted and
    // saved.
    forms.then([](test::FormSession& s) {
        EXPECT_EQ(s.form().title, QStringLiteral("Nuovo Codice IVA"));
        for (const char* taken : {"0", "22"}) {
            s.type("CODICE", QString::fromLatin1(taken));
            EXPECT_EQ(s.leave(), rt::Form::Leave::Invalid) << taken;
        }
        EXPECT_TRUE(s.type("CODICE", "5"));
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        s.type("ALIQUOTA", "5");
        s.type("DESCRIZIONE", "IVA 5% prodotti & servizi");
        s.type("CODICE EXPORT", "v5");
        EXPECT_TRUE(s.press("&SALVA"));
        // Saving closes the dialog.
        EXPECT_FALSE(s.isOpen());
    });
    EXPECT_TRUE(list->key(Qt::Key_F1));
    EXPECT_TRUE(ui.texts("alert").isEmpty());  // a refused code shows no message
    EXPECT_EQ(ui.texts("info"), QStringList{"Codice IVA Salvato !"});
    data::Table t(tables::kVatTable);
    t->selectTag(1);
    ASSERT_TRUE(t->seek(rt::Value(5), false));
    EXPECT_EQ(t->get("ALIQUOTA").number(), "5"_dec);
    EXPECT_EQ(rt::rtrim(t->get("DESIVA").text()), QStringLiteral("IVA 5% prodotti & servizi"));
    // The export code is stored in capitals ("v5" becomes "V5"), while the description keeps its
    // mixed case.
    EXPECT_EQ(rt::rtrim(t->get("IVAEXP").text()), QStringLiteral("V5"));
    // The new row is the list's current row.
    EXPECT_EQ(cellOf(list->grid(), 0), QStringLiteral("5"));
    // IVA_CHK is false for a taken code (5) and for 0, and true for a free code (6).
    EXPECT_FALSE(tables::IVA_CHK(5));
    EXPECT_FALSE(tables::IVA_CHK(0));
    EXPECT_TRUE(tables::IVA_CHK(6));
}

TEST_F(VatTest, ARateBeyondItsFieldIsRefusedWithAMessage) {
    auto list = chooseMenuItem();
    forms.then([](test::FormSession& s) {
        s.type("CODICE", "7");
        // Only the negative rate raises the alert checked below; "100" does not fit the two-digit
        // field.
        s.type("ALIQUOTA", "-5");
        EXPECT_EQ(s.leave(), rt::Form::Leave::Invalid);
        s.type("ALIQUOTA", "100");  // three digits do not enter the field
        EXPECT_NE(s.shown("ALIQUOTA").trimmed(), QStringLiteral("100 %"));
    });
    list->key(Qt::Key_F1);
    EXPECT_EQ(ui.texts("alert"), QStringList{"L'aliquota deve essere compresa tra 0 e 99 !"});
    // Code 7 is still free, so nothing was written.
    EXPECT_TRUE(tables::IVA_CHK(7));  // nothing was written
}

TEST_F(VatTest, ModifyDeleteAndViewOfAStoredCode) {
    addStandardCodes();
    auto list = chooseMenuItem();
    // Code order puts 22 last.
    list->grid().goBottom();  // 22
    forms.then([](test::FormSession& s) {
        EXPECT_EQ(s.form().title, QStringLiteral("Modifica Codice IVA"));
        EXPECT_FALSE(s.enabled(s.field("CODICE")));
        // The entry overwrites as it types: the rest of the old text is blanked.
        s.type("DESCRIZIONE", QStringLiteral("ORDINARIA").leftJustified(50));
        EXPECT_TRUE(s.press("&AGGIORNA"));
    });
    // F2 opens the dialog for modification; the saved description then shows in the list.
    list->key(Qt::Key_F2);
    EXPECT_EQ(cellOf(list->grid(), 2), QStringLiteral("ORDINARIA"));
    forms.then([](test::FormSession& s) {
        EXPECT_EQ(s.form().title, QStringLiteral("Visualizza Codice IVA"));
        EXPECT_EQ(s.buttons(), QStringList{"&ESCI"});
    });
    // F4 opens the view, which offers only the exit button.
    list->key(Qt::Key_F4);
    forms.then([](test::FormSession& s) { EXPECT_TRUE(s.press("&CANCELLA")); });
    // F3 asks for confirmation; after CANCELLA code 22 is gone and both info messages are recorded
    // in order.
    list->key(Qt::Key_F3);
    EXPECT_EQ(allRows(list->grid(), 0), (QStringList{"4", "8", "10"}));
    EXPECT_EQ(ui.texts("info"), (QStringList{"Modifiche Salvate !", "Codice IVA Cancellato !"}));
}

TEST_F(VatTest, TheVatListFollowsDescriptionsAndReachesANewCodeAtTheNextLoad) {
    addStandardCodes();
    addCode(3, "0", "ESENTE ART.8");  // the same description as code 8, added after it
    auto list = chooseMenuItem();
    QStringList order;
    for (const tables::VatEntry& e : tables::IVA_PUB) order << QString::number(e.code);
    // Sorted by description. The tie between 8 and 3 keeps 8, which was added first, ahead of 3
    // even though 3 is the smaller code.
    EXPECT_EQ(order, (QStringList{"8", "3", "22", "10", "4"}));
    EXPECT_EQ(tables::IVA_PUB.front(), (tables::VatEntry{8, "0"_dec, "ESENTE ART.8", "N3"}));

    fillDialog({{"CODICE", "5"}, {"ALIQUOTA", "5"}, {"DESCRIZIONE", "IVA 5%"}}, "&SALVA");
    list->key(Qt::Key_F1);
    // The window is not modal: the new code reaches the list only at the next load.
    EXPECT_EQ(tables::SRC_IVA(5), QString());
    EXPECT_EQ(rt::callFunction("SRC_IVA", {rt::Value(5)}).text(), QString());
    // Opening the window again reloads IVA_PUB, and code 5 is then found.
    chooseMenuItem();
    EXPECT_EQ(tables::SRC_IVA(5), QStringLiteral("IVA 5%"));
    EXPECT_EQ(rt::callFunction("SRC_IVA", {rt::Value(22)}).text(),
              QStringLiteral("IVA ORDINARIA 22%"));
    EXPECT_EQ(tables::SRC_IVA(99), QString());
    // The start chain's step reaches it by name too.
    tables::IVA_PUB.clear();
    // Six entries: the four standard codes, code 3 and code 5.
    EXPECT_TRUE(rt::callFunction("LOAD_IVA").logical());
    EXPECT_EQ(tables::IVA_PUB.size(), 6u);
}

TEST_F(VatTest, PickerTakesATypedCodeAndOpensThePickListOnAWord) {
    addStandardCodes();
    // 22 exists: taken at once, its description beside it.
    rt::Value code(QStringLiteral("22")), description;
    // The text "22" is turned into the number 22, and its description is written beside it.
    EXPECT_TRUE(tables::IVA_SEL(code, &description));
    EXPECT_EQ(code, rt::Value(22));
    EXPECT_EQ(description.text(), QStringLiteral("IVA ORDINARIA 22%"));
    EXPECT_TRUE(picks.titles.isEmpty());
    // " 10 " is trimmed and matched as code 10, with no pick list.
    std::optional<tables::VatEntry> e = tables::IVA_SEL(std::optional<QString>(" 10 "));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->rate, "10"_dec);
    EXPECT_EQ(e->exportCode, QStringLiteral("10"));
    EXPECT_TRUE(picks.titles.isEmpty());

    // A word: the pick list opens on the first description at or after it, in capitals.
    QString openedOn;
    // Down is pressed but the row stays, so Return chooses the row the list opened on.
    picks.then([&openedOn](lists::PickList& p) {
        openedOn = cellOf(p.grid(), 2);
        EXPECT_EQ(p.setup().icon, QStringLiteral("IVA_ICO"));
        EXPECT_EQ(p.setup().fontPixels, 20);
        p.key(Qt::Key_Down);  // not a key of the dialog: the row stays
        p.key(Qt::Key_Return);
    });
    // "iva r" is taken in capitals; the list opens on the first description at or after "IVA R",
    // which is "IVA RIDOTTA 10%".
    e = tables::IVA_SEL(std::optional<QString>("iva r"));
    ASSERT_TRUE(e);
    EXPECT_EQ(picks.titles, QStringList{"Archivio Codici IVA - F1=Ins - F2=Mod - F3=Can"});
    EXPECT_EQ(openedOn, QStringLiteral("IVA RIDOTTA 10%"));
    EXPECT_EQ(e->code, 10);

    // A code that is not there opens the list too; closed without a choice nothing is taken.
    code = rt::Value(15);
    // No handler is queued, so the list closes without a choice: the call returns false, the code
    // keeps 15, and no work area stays open.
    EXPECT_FALSE(tables::IVA_SEL(code, &description));
    EXPECT_EQ(code, rt::Value(15));
    EXPECT_TRUE(rt::openAreas().empty());

    // By name, as the lower subsystems call it.
    EXPECT_TRUE(rt::callFunction("IVA_SEL", {rt::Value(4), rt::Value()}).logical());
}

// In the pick list, F1 runs the record dialog queued by fillDialog. The saved code 5 becomes the
// current row, and Return returns it.
TEST_F(VatTest, PickListAddsACodeThroughTheRecordDialog) {
    addStandardCodes();
    fillDialog({{"CODICE", "5"}, {"ALIQUOTA", "5"}, {"DESCRIZIONE", "IVA 5%"}}, "&SALVA");
    picks.then([this](lists::PickList& p) {
        EXPECT_TRUE(p.key(Qt::Key_F1));
        // Opened from the pick list, the dialog's title and save message use "Codici IVA", not the
        // "Codice IVA" of the list window.
        EXPECT_EQ(forms.titles().back(), QStringLiteral("Nuovo Codici IVA"));
        // The new row is current in the list.
        EXPECT_EQ(cellOf(p.grid(), 0), QStringLiteral("5"));
        p.key(Qt::Key_Return);
    });
    std::optional<tables::VatEntry> e = tables::IVA_SEL(std::optional<QString>("NUOVA"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 5);
    EXPECT_EQ(ui.texts("info"), QStringList{"Codici IVA Salvato !"});
}

TEST_F(VatTest, ListPrintOfTheWindow) {
    print::RecordingPrinterSystem printers;
    printers.install();
    addStandardCodes();
    // The company name is saved into the settings so the printed page can be checked for it.
    config::Settings settings = config::Settings::read({{"C_RAG1", QString()}});
    settings.set("C_RAG1", QStringLiteral("DEPOSITO ALFA"));
    settings.save();
    auto list = chooseMenuItem();
    // Moves to code 8, the row that printing must restore.
    list->grid().goDown();
    EXPECT_TRUE(list->key(Qt::Key_F6));
    std::vector<rt::RecordedPage> pages = printers.printedPages();
    ASSERT_EQ(pages.size(), 1u);
    const rt::RecordedPage& page = pages.front();
    for (const char* text :
         {"DEPOSITO ALFA", "CODICI IVA", "Codice", "Aliquota %", "Descrizione", "Cod.Export",
          "IVA ORDINARIA 22%", "ESENTE ART.8", "22 %", "N3", "Pag.   1"})
        EXPECT_TRUE(page.findTextContaining(QString::fromUtf8(text))) << text << "\n"
                                                                      << page.dump().toStdString();
    // Afterwards the list is back on the row it was on.
    EXPECT_EQ(cellOf(list->grid(), 0), QStringLiteral("8"));
}

// Two workstations add codes to one table at once: every row arrives whole, the index holds
// them all.
TEST_F(VatTest, TwoProcessesAddCodesAtOnce) {
    constexpr int kEach = 40;
    // Each call opens its own table and context and adds kEach codes starting at first. Rates are
    // i % 30, so they stay within the field's 0..99.
    auto addMany = [](int first) {
        data::Table t(tables::kVatTable);
        if (!t) return false;
        auto context = std::make_shared<lists::XBRW_CTX>();
        context->alias = t.alias();
        context->prefix = QStringLiteral("IVA_");
        context->singular = QStringLiteral("Codice IVA");
        for (int i = 0; i < kEach; ++i) {
            tables::VatBuffer b = tables::vatModule().blank();
            b.ACODIVA = first + i;
            b.AALIQUOTA = rt::Decimal::fromInt(i % 30);
            b.ADESIVA = QStringLiteral("ALIQUOTA %1").arg(first + i);
            if (!lists::BRW_REG(lists::RecordMode::New, context, tables::vatModule().writer(b))) return false;
        }
        return true;
    };
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child runs codes 500..539 and leaves through _exit, which skips the exit handlers and
    // stream flushing it inherited from the parent; its status says whether every save succeeded.
    if (pid == 0) _exit(addMany(500) ? 0 : 1);
    // The parent runs codes 100..139 at the same time, then waits for the child and checks its
    // exit status.
    EXPECT_TRUE(addMany(100));
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // Reloads IVA_PUB from the table, which must now hold all 80 codes.
    tables::LOAD_IVA();
    ASSERT_EQ(tables::IVA_PUB.size(), 2u * kEach);
    // Checks the first and last code of each process's range.
    for (int code : {100, 139, 500, 539}) {
        const tables::VatEntry* e = tables::findVat(code);
        ASSERT_TRUE(e) << code;
        EXPECT_EQ(e->description, QStringLiteral("ALIQUOTA %1").arg(code));
    }
    data::Table t(tables::kVatTable);
    t->selectTag(1);
    int rows = 0, last = 0;
    // Strictly rising codes in tag 1 show that the index has each code once; the count shows that
    // no row was lost.
    for (t->goTop(); !t->eof(); t->skip(1), ++rows) {
        const int code = static_cast<int>(t->get("CODIVA").number().toInt());
        EXPECT_GT(code, last);
        last = code;
    }
    EXPECT_EQ(rows, 2 * kEach);
}

}  // namespace
