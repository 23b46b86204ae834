/*
 * Runs the register print and the stock situation over real movement tables built by `ExciseTest`.
 * `SetUp` adds one product and two registers, A1 and B2, then registers the party and withdrawal
 * look-up functions the print calls by name. `add` saves movements as the entry dialogs do, and
 * `numbers` reads back the PROG each row received. `MAKE_RGS` numbers the rows up to the end of
 * the period and prints them. The tests cover a reversed period, a row locked by a forked second
 * process, DAS invoices in the SCARICO and FATTURE tables, the choice dialog `REG_MCS`, the checks
 * for rights and empty register lists, and `SITUAZ`.
 */
#include <sys/wait.h>
#include <unistd.h>

#include "ExciseFixture.h"
#include "excise/movements/RegisterRun.h"
#include "excise/movements/StockSituation.h"
#include "xbase/Table.h"

namespace {

using rt::Decimal;
using test::ExciseTest;

Decimal n(long long v) {
    return Decimal::fromInt(v);
}

class RegisterRunTest : public ExciseTest {
  protected:
    void SetUp() override {
        ExciseTest::SetUp();
        addProduct("27102011");
        addRegister({"IT00TEST", "A1", "Gasolio", "OLIMDA", "27102011"});
        addRegister({"IT00TEST", "B2", "Benzina", "OLIMDA", "27102011"});
        // LOAD_INIT runs after both registers exist, so the register lists used by REG_MCS, SITUAZ
        // and stockEntries hold A1 and B2.
        excise::LOAD_INIT();
        // The parties' look-ups of the modules built later, as they will answer.
        rt::registerFunction("SRC_NOM", [](const rt::Args& a) {
            // "C" gets the load party; any other kind gets the unload party.
            return rt::Value(a[0].text() == "C" ? QString("PETROLI SUD SPA")
                                                : QString("TRASPORTI BIANCHI"));
        });
        rt::registerFunction("SRC_CIT", [](const rt::Args& a) {
            return rt::Value(a[0].text() == "C" ? QString("BARI") : QString("LECCE"));
        });
        rt::registerFunction("SRC_PRV", [](const rt::Args& a) {
            return rt::Value(a[0].text() == "C" ? QString("BA") : QString("LE"));
        });
        // Counts its calls and answers "DT" plus the party number, so party 9 prints as "DT9".
        rt::registerFunction("SRC_CODITTA", [this](const rt::Args& a) {
            ++companyLookups;
            return rt::Value(QString("DT%1").arg(a[0].number().toInt()));
        });
        // Only the arguments (2, 9, "55") find withdrawal 17; anything else answers 0.
        rt::registerFunction("BSRC_DATI", [](const rt::Args& a) {
            // Withdrawal 17 was invoiced with document 55 of customer 9.
            const bool match =
                a[0].number() == n(2) && a[1].number() == n(9) && rt::alltrim(a[2].text()) == "55";
            return rt::Value(match ? 17 : 0);
        });
    }
    void TearDown() override {
        // The functions are removed so that no later fixture sees them.
        for (const char* f : {"SRC_NOM", "SRC_CIT", "SRC_PRV", "SRC_CODITTA", "BSRC_DATI"})
            rt::unregisterFunction(f);
        ExciseTest::TearDown();
    }

    // A movement of register A1 saved as the entry dialogs save it.
    std::uint32_t add(const char* kind, rt::Date date, long long kg, const char* document = "",
                      int party = 0, const QString& proto = "A1") {
        // Litres are kg + kg/5 and ambient litres kg + kg/4, so 1000 kg gives 1200 and 1250;
        // integer division truncates for odd amounts.
        excise::MovementBuffer b =
            movement(kind, date, "27102011", n(kg), n(kg + kg / 5), "IT00TEST", proto);
        b.AQTLA = n(kg + kg / 4);
        b.ANUMDOC = QString(document).leftJustified(21);
        b.ADATDOC = date;
        b.ACODNOM = party;
        EXPECT_TRUE(save(lists::RecordMode::New, b));
        data::Table t(excise::kMovementTable);
        // The record number of the row just saved is the key that the tests look up in numbers().
        return t->lastRec();
    }

    // PROG of every row by record number.
    std::map<std::uint32_t, int> numbers() {
        std::map<std::uint32_t, int> out;
        data::Table t(excise::kMovementTable);
        for (t->goTop(); !t->eof(); t->skip(1))
            out[t->recno()] = static_cast<int>(t->get("PROG").number().toInt());
        return out;
    }

    excise::RegisterPrint march(const QString& proto = "A1") {
        excise::RegisterPrint s;
        // The register must exist, since the result of findRegister is dereferenced unchecked.
        excise::chooseRegister(s, *excise::findRegister("IT00TEST", proto));
        s.AINIZ = day(1);
        s.AFINE = day(31);
        return s;
    }

    // The row texts of a page: lines that open with a bar and a two-digit row number.
    static QStringList rowsOf(const rt::RecordedPage& page) {
        QStringList out;
        // Unlike the print test's rowsOf, this one ignores positions and takes every text on the
        // page.
        for (const rt::TextCall* t : page.texts())
            if (t->text.startsWith("│") && t->text.size() > 3 && t->text[1].isDigit())
                out << t->text;
        return out;
    }

    int companyLookups = 0;
};

TEST_F(RegisterRunTest, DefaultPeriodIsTheWholePreviousMonth) {
    const struct {
        rt::Date today, from, to;
    } cases[] = {
        {day(15), day(1, 2), day(29, 2)},
        {day(31), day(1, 2), day(29, 2)},
        {day(1, 1), day(1, 12, 2023), day(31, 12, 2023)},
        {day(20, 1, 2025), day(1, 12, 2024), day(31, 12, 2024)},
        {day(30, 4, 2023), day(1, 3, 2023), day(31, 3, 2023)},
    };
    for (const auto& c : cases) {
        const excise::Period p = excise::previousMonth(c.today);
        EXPECT_EQ(p.from, c.from) << c.today.toDisplay().toStdString();
        EXPECT_EQ(p.to, c.to) << c.today.toDisplay().toStdString();
    }
}

TEST_F(RegisterRunTest, LinesAreNumberedUpToTheEndOfThePeriodAndPrinted) {
    const auto after = add("C", day(2, 4), 50, "90", 3);
    const auto book = add("G", day(20, 2), 5000);
    const auto early = add("S", day(25, 2), 100, "40", 9);
    const auto load = add("C", day(5), 1000, "12", 3);
    const auto unload = add("S", day(5), 200, "55", 9);
    const auto other = add("C", day(6), 70, "13", 3, "B2");

    excise::RegisterPrint s = march();
    // Only A1 rows up to the end of March are numbered, in date order from the February book
    // stock: book 1, early unload 2, load 3, unload 4.
    ASSERT_TRUE(excise::MAKE_RGS(s));
    std::map<std::uint32_t, int> prog = numbers();
    EXPECT_EQ(prog[book], 1);
    EXPECT_EQ(prog[early], 2);
    EXPECT_EQ(prog[load], 3);
    EXPECT_EQ(prog[unload], 4);
    EXPECT_EQ(prog[after], 0);  // after the period: not numbered
    EXPECT_EQ(prog[other], 0);  // another register

    EXPECT_EQ(ui.meterPercents(), (std::vector<double>{0, 33, 67, 100}));
    EXPECT_EQ(ui.openProgressBoxes(), 0);
    ASSERT_EQ(preview.shows, 1);
    ASSERT_EQ(preview.pages.size(), 1u);
    const QStringList rows = rowsOf(preview.pages[0]);
    ASSERT_EQ(rows.size(), 2);
    // The load has no withdrawal number and no company code, so both fields stay blank.
    EXPECT_TRUE(rows[0].startsWith("│01│05-03-24│BA│   │       │PETROLI SUD SPA        │BARI"))
        << rows[0].toStdString();
    EXPECT_TRUE(rows[1].startsWith("│02│05-03-24│LE│ 17│DT9    │TRASPORTI BIANCHI      │LECCE"))
        << rows[1].toStdString();
    EXPECT_TRUE(rows[1].contains("│55          │05-03-24│"));
    // Carried: the book stock less the unload after it.
    const QString carried = excise::RGS_QTA(n(6250 - 125)) + "│" + excise::RGS_QTA(n(6000 - 120)) +
                            "│" + excise::RGS_QTA(n(4900)) + "│";
    EXPECT_NE(preview.pages[0].findTextContaining("RIMANENZA FOGLIO PRECEDENTE │" + carried),
              nullptr);

    // A second print finds the numbers in place and writes nothing; a customer is looked up
    // once per print.
    companyLookups = 0;
    excise::RegisterPrint again = march();
    ASSERT_TRUE(excise::MAKE_RGS(again));
    EXPECT_EQ(numbers(), prog);
    // Only one printed row has a customer, the unload of party 9, so one look-up means no customer
    // is looked up twice.
    EXPECT_EQ(companyLookups, 1);
}

TEST_F(RegisterRunTest, ReversedPeriodPrintsOneSheetOfCarriedStockAndNoRows) {
    add("G", day(20, 2), 1000);
    add("S", day(5), 200, "55", 9);
    excise::RegisterPrint s = march();
    // AINIZ falls after AFINE, so no row lies in the period.
    s.AINIZ = day(10);
    s.AFINE = day(1);
    ASSERT_TRUE(excise::MAKE_RGS(s));
    ASSERT_EQ(preview.pages.size(), 1u);
    EXPECT_TRUE(rowsOf(preview.pages[0]).isEmpty());
    // Everything before the start is carried, and numbered.
    EXPECT_NE(preview.pages[0].findTextContaining("RIMANENZA FOGLIO PRECEDENTE │" +
                                                  excise::RGS_QTA(n(1250 - 250)) + "│"),
              nullptr);
    EXPECT_EQ(s.NPROG, 2);
}

TEST_F(RegisterRunTest, RowLockedByAnotherWorkstationKeepsItsNumberAndStillPrints) {
    const auto first = add("C", day(3), 100, "1", 3);
    const auto second = add("C", day(4), 100, "2", 3);
    const auto third = add("S", day(5), 50, "3", 9);
    {
        // The second row carries a number of an older print.
        data::Table t(excise::kMovementTable);
        t->goTo(second);
        ASSERT_TRUE(t.lockRow());
        t->put("PROG", rt::Value(77));
        t->commit();
        t->unlock();
    }
    // Areas are closed so that the table file holds the PROG written above before the child opens
    // it on its own.
    rt::closeAllAreas();

    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child opens the table itself, locks the second row and reports 'L' on success or 'F' on
    // failure or on an exception. It then keeps the lock until read sees end of file, which
    // happens once the parent closes the write end of toChild.
    if (pid == 0) {
        close(toChild[1]);
        close(fromChild[0]);
        char c = 'F';
        try {
            auto t = xbase::Table::open(path(excise::kMovementTable));
            t->goTo(second);
            if (t->lockRow()) c = 'L';
            if (write(fromChild[1], &c, 1) != 1) _exit(1);
            while (read(toChild[0], &c, 1) == 1) {
            }
        } catch (...) {
            if (write(fromChild[1], &c, 1) != 1) _exit(1);
        }
        _exit(0);
    }
    close(toChild[0]);
    close(fromChild[1]);
    char c = 0;
    ASSERT_EQ(read(fromChild[0], &c, 1), 1);
    ASSERT_EQ(c, 'L');

    // The register print asks to retry when a row is locked; answering Cancel makes it skip the
    // number of that row.
    ui.answer(false);  // the retry box: Cancel
    excise::RegisterPrint s = march();
    const bool printed = excise::MAKE_RGS(s);
    // Closing the write end only after MAKE_RGS keeps the lock held for the whole run; waitpid
    // then collects the child.
    close(toChild[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(printed);

    EXPECT_EQ(ui.texts("retry"), QStringList{"Il Record è occupato da un altro utente !"});
    std::map<std::uint32_t, int> prog = numbers();
    EXPECT_EQ(prog[first], 1);
    EXPECT_EQ(prog[second], 77);  // kept
    // The skipped row still takes its place in the count, so the third row gets 3 and the locked
    // row keeps 77.
    EXPECT_EQ(prog[third], 3);    // counted past it all the same
    ASSERT_EQ(preview.pages.size(), 1u);
    EXPECT_EQ(rowsOf(preview.pages[0]).size(), 3);
}

TEST_F(RegisterRunTest, UnloadOfAnInvoiceWithItsDasPrintsTheDasNumberAndDate) {
    // SCARICO links a withdrawal id (IDREG) to its customer, document number and date. FATTURE is
    // indexed on invoice date, number and customer, the key by which a DAS number is looked up.
    createTable("SCARICO",
                {{"IDREG", 'N', 10, 0},
                 {"CODCLI", 'N', 6, 0},
                 {"DOCNUM", 'N', 6, 0},
                 {"DOCLET", 'C', 2, 0},
                 {"DOCDEL", 'D', 8, 0}},
                {"CODCLI", "CODCLI", "CODCLI", "CODCLI", "CODCLI", "IDREG"});
    createTable(
        "FATTURE",
        {{"FATDEL", 'D', 8, 0},
         {"FATNUM", 'N', 6, 0},
         {"CODCLI", 'N', 6, 0},
         {"DASNUM", 'C', 10, 0}},
        {"CODCLI", "CODCLI", "CODCLI", "CODCLI", "DTOS(FATDEL)+Str(FATNUM,6)+Str(CODCLI,6)"});
    appendRow("SCARICO", {{"IDREG", 41}, {"CODCLI", 9}, {"DOCNUM", 55}, {"DOCDEL", day(5)}});
    appendRow("SCARICO", {{"IDREG", 42}, {"CODCLI", 9}, {"DOCNUM", 56}, {"DOCDEL", day(6)}});
    appendRow("FATTURE", {{"FATDEL", day(5)}, {"FATNUM", 55}, {"CODCLI", 9}, {"DASNUM", "D-880"}});
    appendRow("FATTURE", {{"FATDEL", day(6)}, {"FATNUM", 56}, {"CODCLI", 8}, {"DASNUM", "X"}});

    // Link "S41" finds withdrawal 41: customer 9, invoice 55 of 5 March, whose DAS is D-880. "S42"
    // leads to invoice 56, which belongs to customer 8, so it does not match.
    for (const char* link : {"S41", "S42"}) {
        excise::MovementBuffer b = movement("S", day(7), "27102011", n(10), n(12));
        b.AIDREG = QString(link).leftJustified(10);
        b.ANUMDOC = QString("700").leftJustified(21);
        b.ADATDOC = day(7);
        b.ACODNOM = 9;
        ASSERT_TRUE(save(lists::RecordMode::New, b));
    }
    excise::RegisterPrint s = march();
    ASSERT_TRUE(excise::MAKE_RGS(s));
    const QStringList rows = rowsOf(preview.pages.at(0));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].contains("│D-880       │05-03-24│")) << rows[0].toStdString();
    // The invoice of the second issue belongs to another customer: the movement's own.
    EXPECT_TRUE(rows[1].contains("│700         │07-03-24│")) << rows[1].toStdString();
}

TEST_F(RegisterRunTest, ChoiceDialogProposesItsDefaultsAndPrintsTheRegisterChosen) {
    add("C", day(3), 100, "1", 3, "B2");
    const excise::Period month = excise::previousMonth(rt::Date::today());
    // The dialog starts from the previous month, the first register in ACC_A and headings off. The
    // test picks the second register, B2, and turns headings on before confirming.
    forms.then([&](test::FormSession& f) {
        EXPECT_EQ(f.shown("STAMPA  dal"), month.from.toDisplay());
        EXPECT_EQ(f.shown("al"), month.to.toDisplay());
        EXPECT_EQ(f.shown("REGISTRO"), excise::ACC_A.front());
        EXPECT_EQ(f.form().fields[f.field("STAMPARE INTESTAZIONE PAGINE")].value.get(),
                  rt::Value(false));
        ASSERT_TRUE(f.type("STAMPA  dal", "01032024"));
        ASSERT_TRUE(f.type("al", "31032024"));
        f.set(f.field("REGISTRO"), rt::Value(2));
        f.set(f.field("STAMPARE INTESTAZIONE PAGINE"), rt::Value(true));
        ASSERT_TRUE(f.press("&CONFERMA"));
        EXPECT_FALSE(f.isOpen());
    });
    EXPECT_TRUE(excise::REG_MCS());
    EXPECT_EQ(forms.titles(), QStringList{"Stampa Registro Carico Scarico Accise"});
    // The dialog closes the open windows once before printing.
    EXPECT_EQ(frame.closeAllCalls, 1);
    ASSERT_EQ(preview.pages.size(), 1u);
    EXPECT_NE(preview.pages[0].findTextContaining("PROTOCOLLO N. B2"), nullptr);
    EXPECT_EQ(rowsOf(preview.pages[0]).size(), 1);

    // ESCI prints nothing.
    forms.then([](test::FormSession& f) { ASSERT_TRUE(f.press("&ESCI")); });
    EXPECT_TRUE(excise::REG_MCS());
    // ESCI still returns true, but preview.shows stays at 1, so no second print was made.
    EXPECT_EQ(preview.shows, 1);
}

TEST_F(RegisterRunTest, NoRightsOrNoRegistersAreToldAndNothingOpens) {
    // With an operator level of 0, REG_MCS stops at the rights alert and opens nothing.
    rt::PRG_LVOP = 0;
    EXPECT_FALSE(excise::REG_MCS());
    EXPECT_EQ(ui.texts("alert"), QStringList{"Non si dispone delle autorizzazioni necessarie a "
                                             "compiere questa operazione"});
    rt::PRG_LVOP = 9;
    ui.clear();
    // With rights restored but both register lists empty, REG_MCS and SITUAZ each give their own
    // alert, and no form or pick list opens.
    excise::ACC_X.clear();
    excise::ACC_A.clear();
    EXPECT_FALSE(excise::REG_MCS());
    EXPECT_FALSE(excise::SITUAZ());
    EXPECT_EQ(ui.texts("alert"),
              QStringList({"NESSUN CODICE ACCISA TROVATO !", "NESSUN CODICE ACCISA PRESENTE !"}));
    EXPECT_TRUE(forms.titles().isEmpty());
    EXPECT_TRUE(picks.titles.isEmpty());
}

TEST_F(RegisterRunTest, MenuAndBarReachTheThreeFunctionsByName) {
    for (const char* name : {"REG_MCS", "SITUAZ", "VID_REG"})
        EXPECT_TRUE(rt::hasFunction(name)) << name;
    forms.then([](test::FormSession& f) { ASSERT_TRUE(f.press("&ESCI")); });
    EXPECT_TRUE(rt::callFunction("REG_MCS").logical());
    EXPECT_EQ(forms.titles(), QStringList{"Stampa Registro Carico Scarico Accise"});
}

// ---- stock situation -------------------------------------------------------------------

TEST_F(RegisterRunTest, StockIsTheLastBookStockPlusEveryLoadLessEveryUnload) {
    auto stockOf = [](std::initializer_list<std::pair<const char*, long long>> moves) {
        std::vector<excise::StockEntry> e = excise::stockEntries(excise::ACC_X);
        for (const auto& [kind, kg] : moves)
            excise::addStockMovement(e, " IT00TEST ", "A1 ", kind, n(kg), n(kg * 2), n(kg * 3));
        return e;
    };
    // No movements: 0 in all three.
    auto none = stockOf({});
    EXPECT_EQ(none[0].kg.stock, Decimal());
    EXPECT_EQ(none[0].ambient.stock, Decimal());
    // A book stock of 1000 and an unload of 200.
    auto simple = stockOf({{"G", 1000}, {"S", 200}});
    // 1000-200=800 kg, 1600 litres and 2400 ambient litres.
    EXPECT_EQ(simple[0].kg.stock, n(800));
    EXPECT_EQ(simple[0].litres.stock, n(1600));
    EXPECT_EQ(simple[0].ambient.stock, n(2400));
    EXPECT_EQ(simple[1].kg.stock, Decimal());  // the other register untouched
    // Two book stocks: the later one opens, the movements on both sides count.
    auto twice = stockOf({{"C", 50}, {"G", 1000}, {"S", 30}, {"G", 400}, {"C", 10}});
    // The later book stock of 400 becomes the opening. The load of 50 before the first book stock
    // and the load of 10 after the second both count, as does the unload of 30, giving
    // 400+60-30=430.
    EXPECT_EQ(twice[0].kg.opening, n(400));
    EXPECT_EQ(twice[0].kg.stock, n(400 + 60 - 30));
}

TEST_F(RegisterRunTest, SituationReadsEveryMovementAndPrintsFromTheScreen) {
    // The picture sets the thousand dots and three decimals that the grid and the printout show,
    // such as "1.300,000".
    rt::PC_QTA = QStringLiteral("@E 999,999,999.999");
    add("G", day(10), 1000);
    add("C", day(2), 500, "1", 3);  // before its book stock: still counted
    add("S", day(12), 200, "2", 9);
    add("C", day(5), 70, "3", 3, "B2");

    picks.then([](lists::PickList& list) {
        EXPECT_EQ(test::allRows(list.grid(), 0), QStringList({"IT00TEST", "IT00TEST"}));
        EXPECT_EQ(test::allRows(list.grid(), 1), QStringList({"A1", "B2"}));
        // A1 holds 1000+500-200=1300 kg, counting the load dated before its book stock, and B2
        // holds 70.
        EXPECT_EQ(test::allRows(list.grid(), 3), QStringList({"1.300,000", "70,000"}));
        EXPECT_EQ(list.grid().model().column(4).header, QString::fromUtf8("Giacenza LT.15°"));
        list.grid().model().skip(1);
        // Enter prints, as a double click does, then the list is back on its first row.
        EXPECT_TRUE(list.key(Qt::Key_Return));
        EXPECT_EQ(list.grid().model().cell(1).trimmed(), "A1");
        EXPECT_FALSE(list.chosen());
        list.closeWindow();  // Esc closes
    });
    EXPECT_TRUE(excise::SITUAZ());
    EXPECT_EQ(picks.titles, QStringList{excise::situationTitle()});
    EXPECT_TRUE(excise::situationTitle().startsWith("Situazione Giacenze Registri Accise al "));
    ASSERT_EQ(preview.shows, 1);
    ASSERT_FALSE(preview.pages.empty());
    const rt::RecordedPage& p = preview.pages[0];
    EXPECT_NE(p.findText(excise::situationTitle()), nullptr) << p.dump().toStdString();
    EXPECT_NE(p.findTextContaining("Giacenza LT.Amb."), nullptr);
    EXPECT_NE(p.findTextContaining("1.300,000"), nullptr);
    // The printout carries the list title, the ambient litres column and a page number in a
    // four-position field.
    EXPECT_NE(p.findTextContaining("Pag.   1"), nullptr);
}

}  // namespace
