#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <numeric>

#include "config/Settings.h"
#include "data/Drivers.h"
#include "data/TableAccess.h"
#include "lists/Brw.h"
#include "lists/ListFixture.h"
#include "print/PrinterSystem.h"
#include "runtime/Failure.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "shell/MainMenu.h"
#include "support/AtOnce.h"
#include "tables/Series.h"
#include "tables/TablesModule.h"

namespace {

using tables::SeriesNumber;
using tables::SeriesResult;
using test::allRows;
using test::cellOf;
using Outcome = SeriesResult::Outcome;

class SeriesTest : public test::ListTest {
  protected:
    void SetUp() override {
        ListTest::SetUp();
        data::clearRegistrations();
        tables::registerTables();
        data::GEN_DBF();
        ui.clear();
        rt::PC_COD = QStringLiteral("@E 999,999");
        // The retry loop of a busy table runs on a virtual clock: no test waits.
        data::setRetryClock({std::chrono::milliseconds(5000), std::chrono::milliseconds(100),
                             [this] { return clock_; },
                             [this](std::chrono::milliseconds d) { clock_ += d; }});
    }
    void TearDown() override {
        data::setRetryClock({});
        ListTest::TearDown();
    }

    // Appends a series; its row number.
    int addSeries(const char* type, int code, qint64 next, const char* letter = "",
                  const char* description = "") {
        data::Table t(tables::kSeriesTable);
        EXPECT_TRUE(t);
        EXPECT_TRUE(t->append());
        t->put("TIPDOC", QString::fromLatin1(type));
        t->put("CODDOC", code);
        t->put("DESDOC", QString::fromLatin1(description));
        t->put("INIDOC", rt::Value(next));
        t->put("LETDOC", QString::fromLatin1(letter));
        t->commit();
        t->unlock();
        return static_cast<int>(t->recno());
    }
    qint64 nextOf(int code) {
        data::Table t(tables::kSeriesTable);
        t->selectTag(1);
        EXPECT_TRUE(t->seek(rt::Value(code), false)) << code;
        return t->get("INIDOC").number().toInt();
    }
    void settings(std::vector<std::pair<const char*, int>> values) {
        config::Settings s = config::Settings::read();
        for (const auto& [name, v] : values) s.set(QString::fromLatin1(name), rt::Value(v));
        s.save();
    }
    std::shared_ptr<lists::ListScreen> chooseMenuItem() {
        shell::MenuItem bar = shell::PRG_MENU();
        const shell::MenuItem* item =
            bar.find(QStringLiteral("Anagrafiche"))->find(QStringLiteral("Emittenti Documento"));
        EXPECT_TRUE(item && item->enabled());
        item->trigger();
        return frame.lastList();
    }

    std::chrono::milliseconds clock_{0};
};

TEST_F(SeriesTest, TableIndexAndCreation) {
    xbase::OpenOptions o;
    auto t = xbase::Table::open(rt::toCp850(dir.file("EMIDOC.DBF")), o);
    ASSERT_EQ(t->fieldCount(), 5);
    const char* names[] = {"TIPDOC", "CODDOC", "DESDOC", "INIDOC", "LETDOC"};
    const char types[] = {'C', 'N', 'C', 'N', 'C'};
    const int widths[] = {1, 2, 50, 6, 2};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(t->fields()[i].name, names[i]);
        EXPECT_EQ(t->fields()[i].type, types[i]);
        EXPECT_EQ(t->fields()[i].width, widths[i]);
    }
    const char* tags[] = {"CODDOC1", "DESDOC2", "TIPDOC3"};
    ASSERT_EQ(t->tagCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t->tagInfo(i + 1).name, tags[i]);
    t.reset();

    addSeries("F", 1, 5);
    QStringList labels;
    data::Progress p{[&](const QString& s) { labels << s; }, {}};
    EXPECT_EQ(tables::EMI_IDX(p), 1);
    EXPECT_EQ(labels, QStringList{"Ricostruzione Indice Emittenti Documento in corso ..."});
    EXPECT_EQ(tables::EMI_DB(), 0);
}

// Two invoice series, 1 and 2; the settings name series 2 for motor fuel.
TEST_F(SeriesTest, TheInvoiceSeriesFollowsTheKindOfTheFirstItem) {
    addSeries("N", 5, 300);
    addSeries("F", 2, 20, "C");
    addSeries("F", 1, 10, "A");
    settings({{"C_EMIC", 2}, {"C_EMIA", 0}, {"C_EMIO", 0}, {"C_EMIZ", 0}});
    using tables::FirstItem;
    struct Case {
        std::optional<FirstItem> item;
        int emiz;
        int code;
    };
    const Case cases[] = {
        {std::nullopt, 0, 1},                    // no rows: the first "F" in code order
        {FirstItem{QStringLiteral("C")}, 0, 2},  // motor fuel: C_EMIC
        {FirstItem{QStringLiteral("A")}, 0, 1},  // C_EMIA 0: the first series
        {FirstItem{std::nullopt}, 0, 1},         // not in the items table, C_EMIZ 0
        {FirstItem{std::nullopt}, 2, 2},         // not in the items table: C_EMIZ
        {FirstItem{QStringLiteral("X")}, 2, 1},  // a kind of no setting
    };
    for (const Case& c : cases) {
        settings({{"C_EMIZ", c.emiz}});
        const SeriesResult r = tables::EMI_PRG("F", false, c.item);
        ASSERT_TRUE(r.found());
        EXPECT_EQ(r.value().code, c.code)
            << (c.item && c.item->kind ? *c.item->kind : "-").toStdString();
    }
    // A series the settings name that does not exist: no number, nothing written.
    settings({{"C_EMIZ", 7}});
    const SeriesResult missing = tables::EMI_PRG("F", true, FirstItem{});
    EXPECT_EQ(missing.outcome(), Outcome::NoSeries);
    EXPECT_FALSE(missing.failed());
    EXPECT_EQ(missing.value(), SeriesNumber{});
    EXPECT_EQ(nextOf(1), 10);
    EXPECT_EQ(nextOf(2), 20);
}

TEST_F(SeriesTest, APeekLeavesTheNumberATakeConsumesIt) {
    const int row = addSeries("F", 3, 41, "B");
    addSeries("S", 4, 7);
    const SeriesNumber first{41, QStringLiteral("B "), row, 3};
    EXPECT_EQ(tables::EMI_PRG("F").value(), first);
    EXPECT_EQ(tables::EMI_PRG("F").value(), first);
    EXPECT_EQ(tables::EMI_PRG("F", true).value().number, 41);
    EXPECT_EQ(tables::EMI_PRG("F", true).value().number, 42);
    EXPECT_EQ(tables::EMI_PRG("F").value().number, 43);
    // Taking from a row does not compare its type.
    EXPECT_EQ(tables::EMI_SELE("S", row).value().number, 43);
    EXPECT_EQ(nextOf(3), 44);
    // A type without series: zeros, nothing written; the rows of other types stay.
    for (bool take : {false, true}) {
        const SeriesResult r = tables::EMI_PRG("N", take);
        EXPECT_EQ(r.outcome(), Outcome::NoSeries);
        EXPECT_EQ(r.value(), (SeriesNumber{0, QStringLiteral("  "), 0, 0}));
    }
    EXPECT_EQ(nextOf(4), 7);
    EXPECT_TRUE(rt::openAreas().empty());
}

TEST_F(SeriesTest, ChoosingADasSeries) {
    EXPECT_EQ(tables::NEMI_DAS(), 0);
    EXPECT_EQ(rt::callFunction("NEMI_DAS").number().toInt(), 0);
    // No series: the empty dialog, then zeros.
    EXPECT_EQ(tables::EMI_SELE("S").outcome(), Outcome::NoSeries);
    addSeries("F", 1, 100);
    const int single = addSeries("S", 5, 70, "D", "DAS SEDE");
    // One series: returned without a dialog and without consuming it; 0 is no row.
    picks.titles.clear();
    for (int row : {0, 0}) {
        const SeriesResult r = tables::EMI_SELE("S", row);
        EXPECT_EQ(r.value(), (SeriesNumber{70, QStringLiteral("D "), single, 5}));
    }
    EXPECT_TRUE(picks.titles.isEmpty());
    EXPECT_EQ(tables::NEMI_DAS(), 1);

    const int second = addSeries("S", 2, 9, "", "DAS FILIALE");
    EXPECT_EQ(tables::NEMI_DAS(), 2);
    QStringList shown;
    picks.then([&shown](lists::PickList& p) {
        EXPECT_EQ(p.setup().icon, QStringLiteral("EMI_ICO"));
        EXPECT_EQ(p.setup().widthPixels, 740);
        EXPECT_EQ(p.setup().heightPixels, 400);
        rt::ListModel& m = p.grid().model();
        for (int c = 0; c < 4; ++c) shown << m.column(c).header;
        shown += allRows(p.grid(), 1);
        m.goTop();
        EXPECT_EQ(m.cell(0), QStringLiteral("   5 "));
        EXPECT_EQ(m.cell(2), rt::transform(rt::Value(70), rt::PC_COD) + QLatin1Char(' '));
        EXPECT_EQ(m.cell(3), QStringLiteral(" D "));
        p.key(Qt::Key_Return);
    });
    const SeriesResult chosen = tables::EMI_SELE("S");
    EXPECT_EQ(picks.titles, QStringList{"Emittente Documento"});
    // The series in the order they were added.
    EXPECT_EQ(shown, (QStringList{"Codice", "Descrizione", "Progressivo", "Lettera", "DAS SEDE",
                                  "DAS FILIALE"}));
    EXPECT_EQ(chosen.value().row, single);
    EXPECT_EQ(nextOf(5), 70);  // a choice consumes nothing
    // Closed without a choice: zeros.
    EXPECT_EQ(tables::EMI_SELE("S", 0).outcome(), Outcome::NoSeries);
    // The save then takes from the row chosen.
    EXPECT_EQ(tables::EMI_SELE("S", second).value().number, 9);
    EXPECT_EQ(nextOf(2), 10);
}

// The exclusive open is the numbering lock: while another user has the table open, a take
// asks to retry and, refused, gives a failure that holds no number.
TEST_F(SeriesTest, ABusySeriesTableTakesNoNumber) {
    const int row = addSeries("F", 1, 15);
    data::Table other(tables::kSeriesTable);  // another workstation's list window
    ASSERT_TRUE(other);
    for (int attempt = 0; attempt < 3; ++attempt) {
        ui.clear();
        const SeriesResult r = attempt == 0   ? tables::EMI_PRG("F", true)
                               : attempt == 1 ? tables::EMI_PRG("F", true, tables::FirstItem{})
                                              : tables::EMI_SELE("F", row);
        EXPECT_TRUE(r.failed());
        EXPECT_EQ(r.outcome(), Outcome::Busy);
        EXPECT_FALSE(r.found());
        EXPECT_THROW((void)r.value(), rt::Failure);
        EXPECT_EQ(ui.texts("retry"),
                  QStringList{"L'Archivio EMIDOC è occupato da un altro utente !"});
    }
    // A peek shares the table.
    EXPECT_EQ(tables::EMI_PRG("F").value().number, 15);
    // Retry while the other user lets go: the take goes through.
    ui.answer(true);
    clock_ = {};
    data::setRetryClock({std::chrono::milliseconds(5000), std::chrono::milliseconds(100),
                         [this] { return clock_; },
                         [this, &other](std::chrono::milliseconds d) {
                             clock_ += d;
                             if (clock_ >= std::chrono::milliseconds(300)) other.close();
                         }});
    EXPECT_EQ(tables::EMI_PRG("F", true).value().number, 15);
    EXPECT_EQ(nextOf(1), 16);
}

TEST_F(SeriesTest, AFullSeriesTakesNoNumber) {
    addSeries("F", 1, 999999);
    EXPECT_EQ(tables::EMI_PRG("F").value().number, 999999);  // shown, not taken
    const SeriesResult r = tables::EMI_PRG("F", true);
    EXPECT_EQ(r.outcome(), Outcome::Exhausted);
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(ui.texts("alert").size(), 1);
    EXPECT_EQ(nextOf(1), 999999);
    EXPECT_TRUE(rt::openAreas().empty());
}

// Two workstations take numbers from one series at the same moment: each number is given
// once, and together they are exactly the run from the first.
TEST_F(SeriesTest, TwoProcessesTakingAtOnceNeverShareANumber) {
    addSeries("F", 1, 1);
    constexpr int kEach = 150;
    for (int status : test::runAtOnce(2, [this](int who) {
             // Each process answers Retry whenever the other holds the table, on a real clock
             // with a short pause.
             for (int i = 0; i < 4 * kEach; ++i) ui.answer(true);
             data::setRetryClock({std::chrono::milliseconds(5000), std::chrono::milliseconds(1)});
             QFile out(dir.file(QStringLiteral("taken%1.txt").arg(who)));
             if (!out.open(QIODevice::WriteOnly)) return 2;
             for (int i = 0; i < kEach; ++i) {
                 const SeriesResult r = tables::EMI_PRG("F", true);
                 if (r.failed()) return 4;
                 out.write(QByteArray::number(r.value().number) + '\n');
             }
             return 0;
         }))
        EXPECT_EQ(status, 0);
    std::vector<qint64> taken;
    for (int who : {0, 1}) {
        QFile in(dir.file(QStringLiteral("taken%1.txt").arg(who)));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        for (const QByteArray& line : in.readAll().split('\n'))
            if (!line.isEmpty()) taken.push_back(line.toLongLong());
    }
    std::sort(taken.begin(), taken.end());
    std::vector<qint64> expected(2 * kEach);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(nextOf(1), 2 * kEach + 1);
}

TEST_F(SeriesTest, ListWindowAndANewSeries) {
    addSeries("F", 2, 120, "A", "FATTURE AGRICOLO");
    addSeries("N", 1, 8, "", "NOTE DI CREDITO");
    auto list = chooseMenuItem();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle(),
              QStringLiteral("EMITTENTI DOCUMENTO - [ 2 Emittenti Documento ]"));
    EXPECT_EQ(list->button(1)->tooltip, QStringLiteral("[F1] Nuovo Emittente Documento"));
    rt::ListModel& m = list->grid().model();
    QStringList headers;
    for (int c = 0; c < 4; ++c) headers << m.column(c).header;
    EXPECT_EQ(headers, (QStringList{"Codice", "Descrizione", "Progressivo", "Lettera"}));
    EXPECT_EQ(allRows(list->grid(), 1), (QStringList{"FATTURE AGRICOLO", "NOTE DI CREDITO"}));
    m.goTop();
    EXPECT_EQ(m.cell(0), QStringLiteral("   2 "));
    EXPECT_EQ(m.cell(2), rt::transform(rt::Value(120), rt::PC_COD) + QLatin1Char(' '));
    EXPECT_EQ(m.cell(3), QStringLiteral(" A "));

    forms.then([](test::FormSession& s) {
        EXPECT_EQ(s.form().title, QStringLiteral("Nuovo Emittente Documento"));
        // Codes of the field that the table cannot hold, 0 and a code in use.
        for (const char* refused : {"100", "999", "0", "2"}) {
            s.type("CODICE", QString::fromLatin1(refused));
            EXPECT_EQ(s.leave(), rt::Form::Leave::Invalid) << refused;
        }
        EXPECT_TRUE(s.type("CODICE", "99"));
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        s.type("DESCRIZIONE", "DAS DEPOSITO");
        s.type("PROGRESSIVO", "0");
        EXPECT_EQ(s.leave(), rt::Form::Leave::Invalid);
        s.type("PROGRESSIVO", "500");
        s.type("LETTERA", "D");
        s.press("&SALVA");  // no type chosen yet: the dialog stays
        EXPECT_TRUE(s.isOpen());
        EXPECT_EQ(s.set(s.field("TIPO DOCUMENTO"), rt::Value(3)), rt::Form::Leave::Done);
        EXPECT_TRUE(s.press("&SALVA"));
    });
    EXPECT_TRUE(list->key(Qt::Key_F1));
    EXPECT_EQ(ui.texts("alert"), (QStringList{"Il Codice deve essere compreso tra 1 e 99 !",
                                              "Il Codice deve essere compreso tra 1 e 99 !",
                                              "Il Progressivo deve essere maggiore di 0 !",
                                              "Selezionare il Tipo Documento !"}));
    EXPECT_EQ(ui.texts("info"), QStringList{"Emittente Documento Salvato !"});
    EXPECT_EQ(cellOf(list->grid(), 1), QStringLiteral("DAS DEPOSITO"));
    list->closeWindow();
    EXPECT_EQ(tables::EMI_PRG("S").value(), (SeriesNumber{500, "D ", 3, 99}));

    // The next number of a series may be corrected; its type and code stay.
    list = chooseMenuItem();
    list->grid().goTop();
    list->grid().goDown();  // the invoices' series, after the DAS series in description order
    forms.then([](test::FormSession& s) {
        EXPECT_EQ(s.form().title, QStringLiteral("Modifica Emittente Documento"));
        EXPECT_FALSE(s.enabled(s.field("CODICE")));
        EXPECT_FALSE(s.enabled(s.field("TIPO DOCUMENTO")));
        EXPECT_EQ(s.shown("TIPO DOCUMENTO"), QStringLiteral("FATTURA"));
        s.type("PROGRESSIVO", "200");
        EXPECT_TRUE(s.press("&AGGIORNA"));
    });
    list->key(Qt::Key_F2);
    list->closeWindow();
    EXPECT_EQ(nextOf(2), 200);
}

TEST_F(SeriesTest, ListPrintOfTheWindow) {
    print::RecordingPrinterSystem printers;
    printers.install();
    addSeries("F", 2, 120, "A", "FATTURE AGRICOLO");
    auto list = chooseMenuItem();
    EXPECT_TRUE(list->key(Qt::Key_F6));
    std::vector<rt::RecordedPage> pages = printers.printedPages();
    ASSERT_EQ(pages.size(), 1u);
    for (const char* text : {"EMITTENTI DOCUMENTO - [ 1 Emittenti Documento ]", "Codice",
                             "Progressivo", "Lettera", "FATTURE AGRICOLO", "120", "Pag.   1"})
        EXPECT_TRUE(pages.front().findTextContaining(QString::fromUtf8(text)))
            << text << "\n"
            << pages.front().dump().toStdString();
}

// The printer helpers of the settings learn an invoice letter's series from this table.
TEST_F(SeriesTest, TheSeriesOfAnInvoiceLetter) {
    EXPECT_EQ(rt::callFunction("EMI_LET", {rt::Value("C")}).number().toInt(), 0);
    addSeries("F", 3, 1, "C");
    addSeries("F", 2, 1, "O");
    addSeries("F", 4, 1, "");
    struct Case {
        const char* letter;
        int code;
    };
    for (const Case& c : {Case{"C", 3}, Case{" O ", 2}, Case{"", 4}, Case{"Z", 0}})
        EXPECT_EQ(tables::seriesOfLetter(QString::fromLatin1(c.letter)), c.code) << c.letter;
}

}  // namespace
