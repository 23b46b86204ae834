/*
 * Tests the payment-term archive: the PAG_BRW list and its new and change dialog, the PAG_SEL
 * lookup, PAG_RIGEN, printing, and the DBF layout seen by an external Python reader. PAG_SEL fills
 * an InstalmentBlock and splits its total over up to four dated instalments, and PAG_RIGEN reloads
 * a stored term. SetUp registers the parties and accounts modules before GEN_DBF, so each test
 * starts on an empty payment table. Dialog steps are queued with forms.then before the button that
 * opens the dialog. ui.texts collects the alerts shown.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "accounts/AccountsModule.h"
#include "accounts/PaymentTerms.h"
#include "data/Drivers.h"
#include "data/Table.h"
#include "lists/ListFixture.h"
#include "parties/PartiesModule.h"
#include "print/PrinterSystem.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "shell/MainMenu.h"
#include "support/Checkers.h"

using rt::Date;
using rt::Decimal;

namespace test {
namespace {

// Text that does not parse gives zero rather than failing.
Decimal dec(const char* text) {
    return Decimal::parseOrZero(text);
}
Date ymd(int y, int m, int d) {
    return Date::fromYmd(y, m, d);
}

// One stored term: days and flags fill the four instalment slots GG1..GG4 and FM1..FM4; the bank
// line and IBAN default to empty.
struct Term {
    int code;
    const char* description;
    const char* kind;
    int days[4];
    const char* flags[4];
    const char* bank1 = "";
    const char* iban = "";
};

class PaymentTermsTest : public ListTest {
  protected:
    void SetUp() override {
        ListTest::SetUp();
        data::clearRegistrations();
        parties::registerParties();
        accounts::registerAccounts();
        data::GEN_DBF();
        // Clears the alerts gathered during setup, so ui.texts holds only the test's own.
        ui.clear();
    }
    void TearDown() override {
        lists::setTownPicker({});
        ListTest::TearDown();
    }

    // Writes a row straight to the table, bypassing the dialog and its checks. The values are
    // stored as given, not uppercased. On failure, the ASSERT returns from add only.
    static void add(const Term& term) {
        data::Table t(accounts::kPaymentTermTable);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->append());
        t->put("CODPAG", rt::Value(term.code));
        t->put("DESPAG", rt::Value(term.description));
        t->put("TIPPAG", rt::Value(term.kind));
        for (int k = 0; k < 4; ++k) {
            t->put(QString("GG%1").arg(k + 1), rt::Value(term.days[k]));
            t->put(QString("FM%1").arg(k + 1), rt::Value(term.flags[k]));
        }
        t->put("BANCA1", rt::Value(term.bank1));
        t->put("IBAN", rt::Value(term.iban));
        t->commit();
        t->unlock();
    }

    // Field values of the row with this code, trimmed, by name.
    static QMap<QString, QString> row(int code) {
        QMap<QString, QString> out;
        data::Table t(accounts::kPaymentTermTable);
        t->selectTag(1);
        if (!t->seek(rt::Value(code), false)) return out;
        for (int i = 0; i < t->fieldCount(); ++i)
            out[t->fieldName(i)] = rt::alltrim(t->get(i).toString());
        return out;
    }

    // The codes are in tag 1 order; the tests expect that order to be ascending, e.g. {3, 5}.
    static std::vector<int> codes() {
        std::vector<int> out;
        data::Table t(accounts::kPaymentTermTable);
        t->selectTag(1);
        for (t->goTop(); !t->eof(); t->skip(1))
            out.push_back(static_cast<int>(t->get("CODPAG").number().toInt()));
        return out;
    }

    std::shared_ptr<lists::ListScreen> openList() {
        rt::callFunction("PAG_BRW");
        return frame.lastList();
    }

    // The alerts of a code refused as taken, then of the save under another code.
    static QStringList refusedThenSaved() {
        return {QString::fromUtf8("ATTENZIONE: Codice Pagamento già presente in archivio !"),
                QStringLiteral("Pagamento Salvato !")};
    }

    static std::vector<std::string> amounts(const accounts::InstalmentBlock& b) {
        return {b.ASCDIMP1.toFixed(2), b.ASCDIMP2.toFixed(2), b.ASCDIMP3.toFixed(2),
                b.ASCDIMP4.toFixed(2)};
    }

    // Code 3, kind "R", three instalments at 30/60/90 days counted from the invoice date ("N"),
    // with its own bank and IBAN.
    const Term riba{3,
                    "RI.BA. 30/60/90",
                    "R",
                    {30, 60, 90, 0},
                    {"N", "N", "N", ""},
                    "BANCA DEL TERMINE",
                    "IT60X0542811101000000123456"};
};

TEST_F(PaymentTermsTest, NewTermTakesTheNextCodeAndFollowsTheEnablingRules) {
    auto list = openList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle(), "Pagamenti - [ 0 Pagamenti ]");
    // An empty list opens no dialog but the new one.
    for (int button : {2, 3, 4}) list->press(button);
    EXPECT_TRUE(forms.titles().isEmpty());
    forms.then([](FormSession& s) {
        EXPECT_EQ(s.form().title, "Nuovo Pagamento");
        // The code is shown right-aligned in a width of five.
        EXPECT_EQ(s.shown("CODICE"), "    1");  // the first on an empty table
        const int kind = s.field("TIPO DI PAGAMENTO");
        EXPECT_EQ(s.form().fields[kind].items, QStringList({"CONTANTI", "RIMESSA DIRETTA", "RI.BA.",
                                                            "TRATTA", "BONIFICO BANCARIO"}));
        // Nothing chosen yet: no instalments, no bank lines.
        for (const char* label :
             {"1^ RATA - GG", "4^ RATA - GG", "1^ RATA - GG DA", "BONIFICO", "BONIFICO 2", "IBAN"})
            EXPECT_FALSE(s.enabled(s.field(label))) << label;
        s.set(kind, rt::Value("CONTANTI"));
        EXPECT_FALSE(s.enabled(s.field("1^ RATA - GG")));
        s.set(kind, rt::Value("RI.BA."));
        EXPECT_TRUE(s.enabled(s.field("1^ RATA - GG")));
        EXPECT_FALSE(s.enabled(s.field("1^ RATA - GG DA")));  // while its days are 0
        EXPECT_FALSE(s.enabled(s.field("BONIFICO")));

        // Three digits at most, and no sign.
        EXPECT_FALSE(s.type("1^ RATA - GG", "1000"));
        EXPECT_EQ(s.shown("1^ RATA - GG").trimmed(), "100");
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        s.type("1^ RATA - GG", "-5");
        // "-5" leaves as invalid. This is the only leave that raises the 0 to 999 alert checked
        // below.
        EXPECT_EQ(s.leave(), rt::Form::Leave::Invalid);
        s.type("1^ RATA - GG", "30");
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        EXPECT_TRUE(s.enabled(s.field("1^ RATA - GG DA")));
        // "Fine Mese" is stored as FM "S" and "Data Fattura" as "N", as the row checks below show.
        s.set(s.field("1^ RATA - GG DA"), rt::Value("Fine Mese"));
        s.type("2^ RATA - GG", "60");
        s.leave();
        s.set(s.field("2^ RATA - GG DA"), rt::Value("Data Fattura"));

        // Switching to a bank transfer enables the second bank line and keeps the instalment days
        // already typed.
        s.set(kind, rt::Value("BONIFICO BANCARIO"));
        EXPECT_TRUE(s.enabled(s.field("BONIFICO 2")));
        s.type("DESCRIZIONE", "bonifico 30 fm/60");
        s.type("BONIFICO", "Banca Popolare");
        s.type("IBAN", "IT60X0542811101000000123456");
        EXPECT_TRUE(s.press("&SALVA"));
    });
    list->press(1);
    // The first alert comes from the "-5" step, the second from the save.
    EXPECT_EQ(ui.texts(), QStringList({"ATTENZIONE: I giorni di una rata vanno da 0 a 999 !",
                                       "Pagamento Salvato !"}));
    QMap<QString, QString> r = row(1);
    // The description is saved uppercased, from "bonifico 30 fm/60".
    EXPECT_EQ(r["DESPAG"], "BONIFICO 30 FM/60");
    EXPECT_EQ(r["TIPPAG"], "B");
    EXPECT_EQ(r["GG1"], "30");
    EXPECT_EQ(r["FM1"], "S");
    EXPECT_EQ(r["GG2"], "60");
    EXPECT_EQ(r["FM2"], "N");
    // Slot 3 was never filled: its days read 0 and its flag stays empty, unlike "N" for an "Data
    // Fattura" choice.
    EXPECT_EQ(r["GG3"], "0");
    EXPECT_EQ(r["FM3"], "");
    EXPECT_EQ(r["BANCA1"], "Banca Popolare");
    // A new term is saved with causal 0.
    EXPECT_EQ(r["CODCAU"], "0");

    // The next one is numbered after the highest code.
    add({41, "CONTANTI", "C", {0, 0, 0, 0}, {"", "", "", ""}});
    forms.then([](FormSession& s) { EXPECT_EQ(s.shown("CODICE"), "   42"); });
    list->press(1);
    EXPECT_TRUE(rt::hasFunction("PAG_BRW"));
    const shell::MenuItem bar = shell::PRG_MENU();
    const shell::MenuItem* item =
        bar.find(QStringLiteral("Anagrafiche"))->find(QStringLiteral("Codici Pagamento"));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->enabled());
}

TEST_F(PaymentTermsTest, CodesAreCheckedAndAChangeKeepsTheCausal) {
    add(riba);
    {
        data::Table t(accounts::kPaymentTermTable);
        // Record 1 is the riba row; its causal is set here so the change dialog can be shown to
        // keep it.
        t->goTo(1);
        ASSERT_TRUE(t.lockRow());
        t->put("CODCAU", rt::Value(12));
        t->put("DESCAU", rt::Value("VENDITE"));
        t->commit();
        t->unlock();
    }
    auto list = openList();
    forms.then([](FormSession& s) {
        const int code = s.field("CODICE");
        s.type(code, "0");
        // Code 0 counts as empty and is refused without a message. Code 3 is taken and raises the
        // alert, and focus stays on the code.
        EXPECT_EQ(s.leave(), rt::Form::Leave::Invalid);  // empty: no message
        s.type(code, "3");
        EXPECT_EQ(s.leave(), rt::Form::Leave::Invalid);
        EXPECT_EQ(s.focused(), code);
        s.type(code, "5");
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        s.type("DESCRIZIONE", "tratta 30 gg");
        EXPECT_TRUE(s.press("&SALVA"));
    });
    list->press(1);
    EXPECT_EQ(ui.texts(), refusedThenSaved());
    EXPECT_EQ(codes(), (std::vector<int>{3, 5}));

    // A change: the code stays, the combos show the stored values, the causal is kept.
    list->grid().goTop();
    ASSERT_EQ(cellOf(list->grid(), 0), "RI.BA. 30/60/90");
    forms.then([](FormSession& s) {
        EXPECT_FALSE(s.enabled(s.field("CODICE")));
        EXPECT_EQ(s.shown("TIPO DI PAGAMENTO"), "RI.BA.");
        // The stored FM3 "N" shows as "Data Fattura"; the empty FM4 shows as an empty combo.
        EXPECT_EQ(s.shown("3^ RATA - GG DA"), "Data Fattura");
        EXPECT_EQ(s.shown("4^ RATA - GG DA"), "");
        s.type("DESCRIZIONE", "riba 30/60/90 gg");
        EXPECT_TRUE(s.press("&AGGIORNA"));
    });
    list->press(2);
    QMap<QString, QString> r = row(3);
    EXPECT_EQ(r["DESPAG"], "RIBA 30/60/90 GG");
    // The change keeps the causal and bank fields, which the dialog did not touch.
    EXPECT_EQ(r["CODCAU"], "12");
    EXPECT_EQ(r["DESCAU"], "VENDITE");
    EXPECT_EQ(r["BANCA1"], "BANCA DEL TERMINE");

    // PAG_TIPO maps the stored letter to its name and returns an unknown letter unchanged.
    EXPECT_EQ(accounts::PAG_TIPO("R"), "RI.BA.");
    EXPECT_EQ(accounts::PAG_TIPO("X"), "X");
    EXPECT_EQ(rt::callFunction("PAG_TIPO", {rt::Value("B")}).text(), "BONIFICO BANCARIO");
}

// Another workstation saves the code this dialog shows while it is open: the save refuses it
// and writes nothing; the user takes the next code.
TEST_F(PaymentTermsTest, TwoWorkstationsAddingAtOnceNeverShareACode) {
    auto list = openList();
    forms.then([](FormSession& s) {
        s.type("DESCRIZIONE", "rimessa diretta");
        s.leave();
        // The child process writes code 1 through its own table handle while the dialog still
        // shows that code.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Status stays 1 unless the append and commit ran. Catching everything keeps an
            // exception from running on in the child's copy of the test.
            int status = 1;
            try {
                data::Table t(accounts::kPaymentTermTable);
                if (t && t->append()) {
                    t->put("CODPAG", rt::Value(1));
                    t->put("DESPAG", rt::Value("ALTRA POSTAZIONE"));
                    t->commit();
                    t->unlock();
                    t.close();
                    status = 0;
                }
            } catch (...) {
            }
            // _exit ends the child without running atexit handlers or flushing the copied stdio
            // buffers.
            _exit(status);
        }
        int status = -1;
        waitpid(pid, &status, 0);
        ASSERT_EQ(WEXITSTATUS(status), 0);

        EXPECT_EQ(s.shown("CODICE"), "    1");
        // The save finds code 1 taken and refuses. The dialog stays open with focus on the code,
        // and nothing is written.
        EXPECT_FALSE(s.press("&SALVA"));
        EXPECT_TRUE(s.isOpen());
        EXPECT_EQ(s.focused(), s.field("CODICE"));
        s.type("CODICE", "2");
        EXPECT_TRUE(s.press("&SALVA"));
    });
    list->press(1);
    EXPECT_EQ(ui.texts(), refusedThenSaved());
    EXPECT_EQ(codes(), (std::vector<int>{1, 2}));
    // The other workstation's row keeps its own description.
    EXPECT_EQ(row(1)["DESPAG"], "ALTRA POSTAZIONE");
    EXPECT_EQ(row(2)["DESPAG"], "RIMESSA DIRETTA");
}

TEST_F(PaymentTermsTest, LookupTakesATypedCodeAtOnceAndSplitsOnTheDocumentDate) {
    add(riba);
    add({8, "RIMESSA 30 FM", "D", {30, 0, 0, 0}, {"S", "", "", ""}});
    add({9, "DOPPIA CON BUCO", "D", {0, 30, 0, 0}, {"", "N", "", ""}});

    // 100.00 over three instalments from 15 January, in a leap year and in the year before.
    for (int year : {2024, 2023}) {
        SCOPED_TRACE(year);
        accounts::InstalmentBlock b;
        b.ATOTFAT = dec("100.00");
        b.AFATDEL = ymd(year, 1, 15);
        // A typed code is trimmed and found without a pick list, then rewritten right-aligned as "
        // 3".
        QString field = "3    ";
        ASSERT_TRUE(accounts::PAG_SEL(b, field));
        EXPECT_TRUE(picks.titles.isEmpty());
        EXPECT_EQ(field, "    3");
        EXPECT_EQ(b.ACODPAG, 3);
        EXPECT_EQ(rt::rtrim(b.ADESPAG), "RI.BA. 30/60/90");
        EXPECT_EQ(b.ATIPPAG, "R");
        EXPECT_EQ(rt::rtrim(b.ABANCA1), "BANCA DEL TERMINE");
        // 100.00 / 3 gives 33.33 per instalment; the leftover 0.01 goes on the last, giving 33.34.
        EXPECT_EQ(amounts(b), (std::vector<std::string>{"33.33", "33.33", "33.34", "0.00"}));
        EXPECT_EQ(b.ASCADE1, ymd(year, 2, 14));
        EXPECT_EQ(b.ASCADE2, year == 2024 ? ymd(2024, 3, 15) : ymd(2023, 3, 16));
        EXPECT_EQ(b.ASCADE3, year == 2024 ? ymd(2024, 4, 14) : ymd(2023, 4, 15));
        EXPECT_TRUE(b.ASCADE4.isEmpty());
    }

    // From the end of the month; a document with a bank line of its own keeps its three.
    accounts::InstalmentBlock own;
    own.ATOTFAT = dec("0.01");
    own.AFATDEL = ymd(2024, 1, 15);
    own.AIBAN = "IBAN DEL CLIENTE";
    QString field = "8";
    ASSERT_TRUE(accounts::PAG_SEL(own, field));
    // Term 8 counts 30 days from the end of the month: 31 January + 30 days = 1 March in 2024.
    EXPECT_EQ(own.ASCADE1, ymd(2024, 3, 1));
    // With its own IBAN, the block keeps it and gets no bank line, whether the term has a bank (3)
    // or not (8).
    EXPECT_EQ(own.AIBAN, "IBAN DEL CLIENTE");
    EXPECT_TRUE(own.ABANCA1.isEmpty());
    field = "3";
    ASSERT_TRUE(accounts::PAG_SEL(own, field));
    EXPECT_EQ(own.AIBAN, "IBAN DEL CLIENTE");
    EXPECT_TRUE(own.ABANCA1.isEmpty());
    // A cent over three instalments: the remainder falls on the last one.
    EXPECT_EQ(amounts(own), (std::vector<std::string>{"0.00", "0.00", "0.01", "0.00"}));

    // A term with a gap: the amount goes on the dated slot only.
    accounts::InstalmentBlock gap;
    gap.ATOTFAT = dec("250.00");
    gap.AFATDEL = ymd(2024, 2, 29);
    field = "9";
    // Term 9 has slot 1 at 0 days and slot 2 at 30 days from 29 February 2024. Slot 1 stays
    // undated; slot 2 falls on 30 March and takes the whole 250.00.
    ASSERT_TRUE(accounts::PAG_SEL(gap, field));
    EXPECT_TRUE(gap.ASCADE1.isEmpty());
    EXPECT_EQ(gap.ASCADE2, ymd(2024, 3, 30));
    EXPECT_EQ(amounts(gap), (std::vector<std::string>{"0.00", "250.00", "0.00", "0.00"}));

    // A description opens the list near it; closing it chooses nothing and changes nothing.
    accounts::InstalmentBlock untouched;
    field = "RIM";
    picks.then([](lists::PickList& list) { EXPECT_EQ(cellOf(list.grid(), 0), "RIMESSA 30 FM"); });
    // A non-numeric text opens the pick list positioned near the description. Closing it returns
    // false and leaves both field and block unchanged.
    EXPECT_FALSE(accounts::PAG_SEL(untouched, field));
    EXPECT_EQ(field, "RIM");
    EXPECT_EQ(untouched.ACODPAG, 0);
    ASSERT_EQ(picks.titles.size(), 1);
    EXPECT_TRUE(picks.titles[0].startsWith("Pagamenti - F1=Nuovo"));
    // choose() takes the row the list is on, "RIMESSA 30 FM", code 8.
    picks.then([](lists::PickList& list) { list.choose(); });
    EXPECT_TRUE(accounts::PAG_SEL(untouched, field));
    EXPECT_EQ(untouched.ACODPAG, 8);

    // By name, as the customer dialog calls it: code and description.
    EXPECT_TRUE(rt::callFunction("PAG_SEL", {rt::Value("9"), rt::Value("")}).logical());
    // No work area is left open after the call by name.
    EXPECT_TRUE(rt::openAreas().empty());
}

TEST_F(PaymentTermsTest, PostingReloadsTheStoredTerm) {
    add(riba);
    accounts::InstalmentBlock b;
    b.ATOTFAT = dec("100.00");
    b.ADOCDEL = ymd(2024, 1, 15);
    b.AFATDEL = ymd(2030, 1, 1);  // the dialog's date plays no part
    b.ADESPAG = "KEEP";
    // Code 0 returns false and leaves the block untouched.
    EXPECT_FALSE(accounts::PAG_RIGEN(b, 0));
    EXPECT_EQ(b.ADESPAG, "KEEP");
    // A code no longer in the table returns true but changes neither description nor dates.
    EXPECT_TRUE(accounts::PAG_RIGEN(b, 77));  // no longer in the table
    EXPECT_EQ(b.ADESPAG, "KEEP");
    EXPECT_TRUE(b.ASCADE1.isEmpty());
    EXPECT_TRUE(accounts::PAG_RIGEN(b, 3));
    EXPECT_EQ(b.ACODPAG, 3);
    EXPECT_EQ(b.AGG3, 90);
    // Dates run from ADOCDEL: 15 January 2024 + 60 days = 15 March. The AFATDEL of 2030 is
    // ignored.
    EXPECT_EQ(b.ASCADE2, ymd(2024, 3, 15));
    EXPECT_EQ(amounts(b), (std::vector<std::string>{"33.33", "33.33", "33.34", "0.00"}));
}

TEST_F(PaymentTermsTest, ListIsOrderedByDescriptionAndPrinted) {
    print::RecordingPrinterSystem printers;
    // The recording printer system is installed before the list opens, so button 6 prints into it.
    printers.install();
    add(riba);
    add({8, "CONTANTI", "C", {0, 0, 0, 0}, {"", "", "", ""}});
    auto list = openList();
    EXPECT_EQ(list->windowTitle(), "Pagamenti - [ 2 Pagamenti ]");
    EXPECT_EQ(allRows(list->grid(), 0), QStringList({"CONTANTI", "RI.BA. 30/60/90"}));
    EXPECT_EQ(allRows(list->grid(), 1), QStringList({"8", "3"}));
    EXPECT_TRUE(list->press(6));
    const std::vector<rt::RecordedPage> pages = printers.printedPages();
    ASSERT_EQ(pages.size(), 1u);
    const rt::RecordedPage& page = pages.front();
    for (const char* text :
         {"Pagamenti - [ 2 Pagamenti ]", "Descrizione", "Codice", "CONTANTI", "RI.BA. 30/60/90"})
        EXPECT_TRUE(page.findTextContaining(text)) << text << "\n" << page.dump().toStdString();
    // The printed order follows the list: CONTANTI sorts above RI.BA.
    EXPECT_LT(page.findText("CONTANTI")->row, page.findTextContaining("RI.BA.")->row);
}

// Other programs of the office read the table: python's dbfread sees the sixteen fields with
// their types and widths, and the row the dialog wrote (the causal 0 on a new term).
TEST_F(PaymentTermsTest, AnIndependentReaderSeesTheTable) {
    // The test is skipped, not failed, when the reader library is missing.
    if (!pythonHas("dbfread")) GTEST_SKIP() << "python3-dbfread non installato";
    auto list = openList();
    forms.then([](FormSession& s) {
        s.set(s.field("TIPO DI PAGAMENTO"), rt::Value("RI.BA."));
        s.type("DESCRIZIONE", "ri.ba. 30/60/90");
        s.type("2^ RATA - GG", "60");
        s.leave();
        s.set(s.field("2^ RATA - GG DA"), rt::Value("Data Fattura"));
        EXPECT_TRUE(s.press("&SALVA"));
    });
    list->press(1);
    // The list and every work area are closed before the external reader opens PAGAMENT.DBF.
    list.reset();
    rt::closeAllAreas();
    const std::string script = dir.file("check.py").toStdString();
    // The script prints each field as name, type, length and decimals, then the first row read
    // with the cp850 encoding.
    std::ofstream(script) << "import dbfread\n"
                             "t = dbfread.DBF('PAGAMENT.DBF', encoding='cp850')\n"
                             "print(' '.join('%s%s%d.%d' % (f.name, f.type, f.length, "
                             "f.decimal_count) for f in t.fields))\n"
                             "r = list(t)[0]\n"
                             "print(r['CODPAG'], r['DESPAG'], r['TIPPAG'], r['GG2'], r['FM2'], "
                             "repr(r['IBAN'].strip()), r['CODCAU'])\n";
    const std::string out = runCommand("cd '" + dir.path().toStdString() + "' && " + kPython +
                                       " '" + script + "' 2>&1");
    // The first line gives the sixteen fields in file order. The second shows the description
    // uppercased by the dialog, an empty IBAN stripped to '' and causal 0.
    EXPECT_EQ(out,
              "CODPAGN6.0 DESPAGC50.0 TIPPAGC1.0 GG1N3.0 FM1C1.0 GG2N3.0 FM2C1.0 GG3N3.0 "
              "FM3C1.0 GG4N3.0 FM4C1.0 BANCA1C50.0 BANCA2C50.0 IBANC50.0 CODCAUN6.0 "
              "DESCAUC40.0\n"
              "1 RI.BA. 30/60/90 R 60 N '' 0\n");
}

}  // namespace
}  // namespace test
