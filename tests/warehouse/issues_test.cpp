// Issue documents, issue rows changed from the issue register and adjustments: what they store,
// what they post to the items and the excise registers, and what they leave alone when the
// row cannot be had.
#include <set>

#include <sys/wait.h>
#include <unistd.h>

#include "WarehouseFixture.h"
#include "data/DocumentSave.h"
#include "parties/Customers.h"
#include "support/AtOnce.h"
#include "support/CrashChild.h"
#include "support/StoppedSave.h"
#include "warehouse/Adjustments.h"
#include "warehouse/IssueRows.h"
#include "warehouse/IssueSave.h"
#include "warehouse/IssuesAdjustments.h"
#include "warehouse/RegisterFilter.h"

using rt::operator""_dec;
using warehouse::PostingRow;

namespace test {
namespace {

class IssuesTest : public TwoRegistersTest {
  protected:
    void SetUp() override {
        TwoRegistersTest::SetUp();
        warehouse::MSCA_DB();
        warehouse::MSCA_IDX();
        warehouse::RET_DB();
        warehouse::RET_IDX();
        parties::CLI_DB();
        parties::CLI_IDX();
        oldPu_ = rt::PC_PU;
        oldImp_ = rt::PC_IMP;
        rt::PC_PU = QStringLiteral("@E 99999.9999");
        rt::PC_IMP = QStringLiteral("@E 999,999,999.99");
        appendRow(parties::kCustomerTable,
                  {{"CODCLI", 34}, {"DESCLI", QStringLiteral("ROSSI SPA")}});
        ui.clear();
    }

    void TearDown() override {
        rt::PC_PU = oldPu_;
        rt::PC_IMP = oldImp_;
        TwoRegistersTest::TearDown();
    }
    QString oldPu_, oldImp_;

    static PostingRow docLine(const QString& code, rt::Decimal qty, int vat, rt::Decimal kg = {},
                              rt::Decimal lt = {}) {
        PostingRow r;
        r.CODART = code;
        r.DESART = code;
        r.QT = qty;
        r.PU = "1.5"_dec;
        r.IMP = (qty * r.PU).round(2);
        r.UM = QStringLiteral("LT");
        r.CODIVA = vat;
        r.QTKG = kg;
        r.QTLT15 = lt;
        return r;
    }
    static warehouse::IssueHeader header(const rt::Date& date) {
        warehouse::IssueHeader h;
        h.ACODCLI = 34;
        h.ADESCLI = QStringLiteral("NOME DI PRIMA");
        h.AFATDEL = date;
        h.AFATNUM = 125;
        h.AFATLET = QStringLiteral("A");
        return h;
    }

    struct Issue {
        long long idreg;
        QString code, doctip, customer;
        int vat, number;
        rt::Decimal qty;
    };
    std::vector<Issue> issues() {
        std::vector<Issue> out;
        data::Table t(warehouse::kIssueTable);
        t->forEach([&](rt::WorkArea& r) {
            out.push_back({r.get("IDREG").number().toInt(), rt::alltrim(r.get("CODART").text()),
                           rt::alltrim(r.get("DOCTIP").text()), rt::alltrim(r.get("DESCLI").text()),
                           static_cast<int>(r.get("CODIVA").number().toInt()),
                           static_cast<int>(r.get("DOCNUM").number().toInt()),
                           r.get("QT").number()});
        });
        return out;
    }

    // A context over an open table at the row with this IDREG (tag 6), as a register window
    // hands it to its row dialog.
    lists::Context contextAt(data::Table& t, const QString& prefix, long long idreg = 0) {
        auto c = std::make_shared<lists::XBRW_CTX>();
        c->alias = t.alias();
        c->prefix = prefix;
        c->singular = prefix == "MSCA_" ? QStringLiteral("Scarico Articoli")
                                        : QStringLiteral("Rettifica Giacenze");
        if (idreg > 0) {
            t->selectTag(6);
            t->seek(rt::Value(idreg), false);
        } else {
            t->goTop();
        }
        return c;
    }

    // An issue row of an invoice, stored and posted as the invoice's save does it.
    void invoiceRow(long long idreg, const QString& code, rt::Decimal qty) {
        appendRow(warehouse::kIssueTable, {{"IDREG", idreg},
                                           {"CODART", code},
                                           {"UM", QStringLiteral("LT")},
                                           {"QT", qty},
                                           {"CODIVA", 20},
                                           {"DOCTIP", QStringLiteral("F")},
                                           {"DOCNUM", 9},
                                           {"DOCDEL", day(5)},
                                           {"DATAREG", day(5)},
                                           {"CODCLI", 34}});
        warehouse::Posting p = posting("S+", code, qty, idreg);
        p.vatCode = 20;
        p.docType = QStringLiteral("FAT");
        warehouse::AGG_ART(nullptr, p, warehouse::issueContext(day(5), 9, {}, 34));
    }
};

TEST_F(IssuesTest, DocumentReferenceOfARow) {
    struct Case {
        int number;
        const char* letter;
        rt::Date date;
        const char* text;
    } cases[] = {{125, "A", rt::Date::fromYmd(2025, 3, 3), "125/A   03-03-2025"},
                 {125, "  ", rt::Date::fromYmd(2025, 3, 3), "125   03-03-2025"},
                 {999999999, "B ", rt::Date::fromYmd(2024, 12, 31), "999999999/B   31-12-2024"},
                 {0, "A", rt::Date::fromYmd(2025, 3, 3), ""}};
    for (const Case& c : cases)
        appendRow(
            warehouse::kIssueTable,
            {{"DOCNUM", c.number}, {"DOCLET", QString::fromLatin1(c.letter)}, {"DOCDEL", c.date}});
    data::Table t(warehouse::kIssueTable);
    t->goTop();
    for (const Case& c : cases) {
        EXPECT_EQ(warehouse::MSCA_INF(*t), QString::fromLatin1(c.text));
        t->skip();
    }
}

// The issue document: one row per line with a code or an amount, distinct numbers, the
// customer as the customer file names it now, and the register unloads with the causal of the
// line's VAT code and the document type "DOC".
TEST_F(IssuesTest, IssueDocumentStoresAndPostsItsLines) {
    std::vector<PostingRow> doc = {docLine("GAS", "100"_dec, 20, "83"_dec, "99"_dec),
                                   docLine("GPL", "50"_dec, 10, "26"_dec), PostingRow{},
                                   docLine("OLIO", "4"_dec, 22)};
    doc.push_back(PostingRow{});
    doc.back().IMP = "12.5"_dec;  // an amount without an item is a row too
    ASSERT_TRUE(warehouse::BAN_REG(header(day(3)), doc));
    EXPECT_EQ(ui.texts("info"), QStringList{"SCARICO SALVATO !"});

    const std::vector<Issue> rows = issues();
    ASSERT_EQ(rows.size(), 4u);
    std::set<long long> numbers;
    for (const Issue& r : rows) {
        numbers.insert(r.idreg);
        EXPECT_EQ(r.doctip, "");
        EXPECT_EQ(r.customer, "ROSSI SPA");
        EXPECT_EQ(r.number, 125);
    }
    EXPECT_EQ(numbers, (std::set<long long>{1, 2, 3, 4}));
    EXPECT_EQ(doc[0].IDREG, 1);
    EXPECT_EQ(doc[2].IDREG, 0);  // the blank line was not saved
    EXPECT_EQ(rows[0].vat, 20);

    EXPECT_EQ(counter("GAS", "SCAQT"), "100"_dec);
    EXPECT_EQ(counter("GPL", "SCAQT"), "50"_dec);
    EXPECT_EQ(counter("OLIO", "SCAQT"), "4"_dec);
    EXPECT_EQ(item("GAS", "ULTSCA").date(), day(3));

    const std::optional<Line> gas = line("S" + QString::number(doc[0].IDREG));
    ASSERT_TRUE(gas);
    EXPECT_EQ(gas->causal, 3);
    EXPECT_EQ(gas->docType, "DOC");
    EXPECT_EQ(gas->date, day(3));
    EXPECT_EQ(gas->number, "125/A");
    EXPECT_EQ(gas->kg, "83"_dec);
    const std::optional<Line> gpl = line("S" + QString::number(doc[1].IDREG));
    ASSERT_TRUE(gpl);
    EXPECT_EQ(gpl->causal, 28);
    EXPECT_EQ(lines().size(), 2u);  // the item without a register has no line
}

// A register line takes its date from the document: an item on a register is not issued
// without it, an item without a register is.
TEST_F(IssuesTest, IssueDocumentOfARegisterItemNeedsItsDate) {
    std::vector<PostingRow> doc = {docLine("OLIO", "4"_dec, 22), docLine("GAS", "10"_dec, 20)};
    EXPECT_FALSE(warehouse::BAN_REG(header(rt::Date()), doc));
    EXPECT_EQ(ui.texts("alert"), QStringList{"L'articolo GAS è collegato a un registro accise:\n"
                                             "indicare la data del documento !"});
    EXPECT_TRUE(issues().empty());
    EXPECT_EQ(counter("OLIO", "SCAQT"), rt::Decimal());

    doc.pop_back();
    EXPECT_TRUE(warehouse::BAN_REG(header(rt::Date()), doc));
    EXPECT_EQ(counter("OLIO", "SCAQT"), "4"_dec);
}

// Two workstations saving issue documents at the same moment never share a row number.
TEST_F(IssuesTest, TwoProcessesSavingIssueDocumentsDrawDistinctNumbers) {
    constexpr int kLines = 15;
    ASSERT_TRUE(rt::openAreas().empty());
    for (int status : runAtOnce(2, [&](int) {
             for (int i = 0; i < 20 * kLines; ++i) ui.answer(true);
             std::vector<PostingRow> doc;
             for (int i = 0; i < kLines; ++i) doc.push_back(docLine("OLIO", "1"_dec, 22));
             return warehouse::BAN_REG(header(day(3)), doc) ? 0 : 1;
         }))
        EXPECT_EQ(status, 0);
    std::set<long long> numbers;
    for (const Issue& r : issues()) numbers.insert(r.idreg);
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(2 * kLines));
    EXPECT_EQ(*numbers.rbegin(), 2 * kLines);
    EXPECT_EQ(counter("OLIO", "SCAQT"), rt::Decimal::fromInt(2 * kLines));
}

// An issue document saved by a workstation killed at each of its row writes in turn: after
// the next start the document is there whole or not at all, and the counters and register
// lines follow the rows.

TEST_F(IssuesTest, AnIssueDocumentStoppedAtAnyWriteIsPutBackWhole) {
    bool finished = false;
    for (int run = 2; !finished && run < 2 * 80; ++run) {
        // Each write is stopped at twice: the second time the stop also damaged the index
        // it was writing.
        const int step = run / 2;
        const bool damage = run % 2 == 1;
        SCOPED_TRACE("step " + std::to_string(step) + (damage ? " damaged index" : ""));
        const int status = inChildStoppedAt(step, [&] {
            std::vector<PostingRow> doc = {docLine("GAS", "100"_dec, 20, "83"_dec, "99"_dec),
                                           docLine("GPL", "50"_dec, 10, "26"_dec),
                                           docLine("OLIO", "4"_dec, 22)};
            return warehouse::BAN_REG(header(day(3)), doc) ? 0 : 1;
        });
        ASSERT_TRUE(status == 0 || status == crash::kStopped) << status;
        finished = status == 0;
        if (damage) damageLastWrittenIndex();
        EXPECT_TRUE(startAgain());
        const std::size_t rows = issues().size();
        EXPECT_EQ(rows, finished ? 3u : 0u);
        EXPECT_EQ(counter("GAS", "SCAQT"), finished ? "100"_dec : rt::Decimal());
        EXPECT_EQ(counter("GPL", "SCAQT"), finished ? "50"_dec : rt::Decimal());
        EXPECT_EQ(counter("OLIO", "SCAQT"), finished ? "4"_dec : rt::Decimal());
        EXPECT_EQ(lines().size(), finished ? 2u : 0u);
        EXPECT_EQ(totals("GASOLIO")["LTSCA"], finished ? "99"_dec : rt::Decimal());
        EXPECT_EQ(totals("GPL")["KGSCA"], finished ? "26"_dec : rt::Decimal());
        for (const QString& table : {warehouse::kIssueTable, excise::kMovementTable,
                                     parties::kItemTable, QStringLiteral("ENERGIA")}) {
            data::Table t(table);
            EXPECT_EQ(t->table().verifyIndex(), "") << table.toStdString();
        }
        if (HasFailure()) return;
    }
    EXPECT_TRUE(finished);
}

// An invoice's row changed from the issue register, once the user confirms: the register
// line is written again with the item's own unload causal and the document type "FAT".
TEST_F(IssuesTest, InvoiceRowChangedAfterConfirmingKeepsInvoiceDocumentType) {
    invoiceRow(7, "GAS", "100"_dec);
    ASSERT_EQ(line("S7")->causal, 3);
    data::Table t(warehouse::kIssueTable);
    lists::Context c = contextAt(t, "MSCA_", 7);
    ui.answer(true);
    forms.then([](FormSession& s) {
        ASSERT_TRUE(s.type("QUANTITA'", "80"));
        ASSERT_EQ(s.leave(), rt::Form::Leave::Done);
        ASSERT_TRUE(s.press("&AGGIORNA"));
    });
    ASSERT_TRUE(warehouse::MSCA_GET(lists::RecordMode::Modify, c));
    EXPECT_EQ(ui.texts("yesno"), QStringList{"Attenzione: Movimento derivato da documento\n"
                                             "Confermi Variazione ?"});
    EXPECT_EQ(forms.titles(), QStringList{"Modifica Scarico Articoli"});
    EXPECT_EQ(counter("GAS", "SCAQT"), "80"_dec);
    const std::optional<Line> l = line("S7");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->causal, 2);
    EXPECT_EQ(l->docType, "FAT");
    EXPECT_EQ(l->qtla, "80"_dec);
    EXPECT_EQ(lines().size(), 1u);
    EXPECT_EQ(issues()[0].vat, 20);  // the dialog does not carry the VAT code

    // No shows the row and changes nothing.
    ui.answer(false);
    forms.then([](FormSession& s) { EXPECT_EQ(s.buttons(), QStringList{"&ESCI"}); });
    warehouse::MSCA_GET(lists::RecordMode::Delete, c);
    EXPECT_EQ(forms.titles().last(), "Movimento di Scarico derivato da documento");
    EXPECT_EQ(issues().size(), 1u);
}

// The regeneration posts a stored row again without a dialog: the counter ends as it was and
// the register line is written again from the row.
TEST_F(IssuesTest, SilentRowDialogPostsTheRowAgain) {
    invoiceRow(7, "GAS", "100"_dec);
    data::Table t(warehouse::kIssueTable);
    lists::Context c = contextAt(t, "MSCA_", 7);
    ASSERT_TRUE(warehouse::MSCA_GET(lists::RecordMode::Modify, c, true));
    EXPECT_TRUE(forms.titles().isEmpty());
    EXPECT_TRUE(ui.boxes().empty()) << ui.texts().join("|").toStdString();
    EXPECT_EQ(counter("GAS", "SCAQT"), "100"_dec);
    ASSERT_TRUE(line("S7"));
    EXPECT_EQ(line("S7")->causal, 2);
    EXPECT_EQ(lines().size(), 1u);
}

// A row dialog without a document date refuses an item on a register and keeps the dialog.
TEST_F(IssuesTest, IssueRowOfARegisterItemNeedsTheDocumentDate) {
    data::Table t(warehouse::kIssueTable);
    lists::Context c = contextAt(t, "MSCA_");
    forms.then([](FormSession& s) {
        ASSERT_TRUE(s.type("CODICE", "GAS"));
        ASSERT_EQ(s.leave(), rt::Form::Leave::Done);
        ASSERT_TRUE(s.type("QUANTITA'", "10"));
        ASSERT_EQ(s.leave(), rt::Form::Leave::Done);
        s.press("&SALVA");
        EXPECT_TRUE(s.isOpen());
        EXPECT_EQ(s.focused(), s.field("DEL"));
        ASSERT_TRUE(s.type("DEL", "06032024"));
        ASSERT_TRUE(s.press("&SALVA"));
    });
    warehouse::MSCA_GET(lists::RecordMode::New, c);
    EXPECT_EQ(ui.texts("alert").size(), 1);
    const std::vector<Issue> rows = issues();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].idreg, 1);
    EXPECT_EQ(rows[0].vat, 0);
    EXPECT_EQ(counter("GAS", "SCAQT"), "10"_dec);
    ASSERT_TRUE(line("S1"));
    EXPECT_EQ(line("S1")->docType, "DOC");
    EXPECT_EQ(line("S1")->date, day(6));
}

// Adjustments move only the counter of their kind; the values per unit stay and no register
// line follows.
TEST_F(IssuesTest, AdjustmentsMoveOnlyTheirCounter) {
    AGG_ART(nullptr, posting("C+", "GAS", "100"_dec, 0, "84"_dec, "99"_dec));
    const rt::Decimal kgcf = counter("GAS", "KGCF"), ltcf = counter("GAS", "LTCF");
    data::Table t(warehouse::kAdjustmentTable);
    lists::Context c = contextAt(t, "RET_");
    forms.then([](FormSession& s) {
        ASSERT_EQ(s.set(s.field("RETTIFICA IN"), rt::Value(2)), rt::Form::Leave::Done);
        ASSERT_TRUE(s.type("CODICE", "GAS"));
        ASSERT_EQ(s.leave(), rt::Form::Leave::Done);
        ASSERT_TRUE(s.type("QUANTITA'", "50"));
        ASSERT_TRUE(s.press("&SALVA"));
    });
    warehouse::RET_GET(lists::RecordMode::New, c);
    EXPECT_EQ(counter("GAS", "SCAQT"), "50"_dec);
    EXPECT_EQ(counter("GAS", "CARQT"), "100"_dec);
    EXPECT_EQ(counter("GAS", "KGCF"), kgcf);
    EXPECT_EQ(counter("GAS", "LTCF"), ltcf);
    EXPECT_TRUE(lines().empty());

    // Changed into a load of 20, then deleted.
    t->goTop();
    forms.then([](FormSession& s) {
        ASSERT_EQ(s.set(s.field("RETTIFICA IN"), rt::Value(1)), rt::Form::Leave::Done);
        ASSERT_TRUE(s.type("QUANTITA'", "20"));
        ASSERT_TRUE(s.press("&AGGIORNA"));
    });
    warehouse::RET_GET(lists::RecordMode::Modify, c);
    EXPECT_EQ(counter("GAS", "SCAQT"), rt::Decimal());
    EXPECT_EQ(counter("GAS", "CARQT"), "120"_dec);
    t->goTop();
    forms.then([](FormSession& s) { ASSERT_TRUE(s.press("&CANCELLA")); });
    warehouse::RET_GET(lists::RecordMode::Delete, c);
    EXPECT_EQ(counter("GAS", "CARQT"), "100"_dec);

    // Without a movement the row is kept and no counter moves.
    warehouse::AdjustmentBuffer blank = warehouse::adjustmentModule().blank();
    blank.ACODART = "GAS";
    blank.AQT = "5"_dec;
    ASSERT_TRUE(warehouse::saveAdjustment(lists::RecordMode::New, c, blank, true));
    EXPECT_EQ(counter("GAS", "CARQT"), "100"_dec);
    EXPECT_EQ(counter("GAS", "SCAQT"), rt::Decimal());
}

// A change or a delete whose row another workstation holds writes nothing and posts nothing.
TEST_F(IssuesTest, RefusedRowLockPostsNothing) {
    invoiceRow(7, "GAS", "100"_dec);
    appendRow(warehouse::kAdjustmentTable,
              {{"MOV", QStringLiteral("S")}, {"CODART", QStringLiteral("GAS")}, {"QT", 30}});
    AGG_ART(nullptr, posting("S+", "GAS", "30"_dec));
    const Line before = *line("S7");

    data::Table issues(warehouse::kIssueTable);
    data::Table adjustments(warehouse::kAdjustmentTable);
    data::Table otherIssues(warehouse::kIssueTable);
    data::Table otherAdjustments(warehouse::kAdjustmentTable);
    otherIssues->goTop();
    otherAdjustments->goTop();
    ASSERT_TRUE(otherIssues->lock());
    ASSERT_TRUE(otherAdjustments->lock());

    for (lists::RecordMode mode : {lists::RecordMode::Modify, lists::RecordMode::Delete}) {
        lists::Context c = contextAt(issues, "MSCA_", 7);
        warehouse::IssueBuffer b = warehouse::issueModule().blank();
        warehouse::issueModule().load(b, *issues);
        b.AQT = "1"_dec;
        b.ADOCTIP = " ";
        EXPECT_FALSE(warehouse::MSCA_REG(mode, c, b));

        lists::Context r = contextAt(adjustments, "RET_");
        warehouse::AdjustmentBuffer a = warehouse::adjustmentModule().blank();
        warehouse::adjustmentModule().load(a, *adjustments);
        a.AMOV = "C";
        EXPECT_FALSE(warehouse::saveAdjustment(mode, r, a));
    }
    EXPECT_EQ(counter("GAS", "SCAQT"), "130"_dec);
    EXPECT_EQ(counter("GAS", "CARQT"), rt::Decimal());
    ASSERT_TRUE(line("S7"));
    EXPECT_EQ(line("S7")->qtla, before.qtla);
    EXPECT_EQ(line("S7")->docType, before.docType);
    EXPECT_EQ(lines().size(), 1u);
}

// The register windows' filter and title: item, month and year, or a range of dates.
TEST_F(IssuesTest, RegisterWindowShowsTheRowsOfItsPeriodAndItem) {
    rt::MESE_A = {"GENNAIO", "FEBBRAIO", "MARZO",     "APRILE",  "MAGGIO",   "GIUGNO",
                  "LUGLIO",  "AGOSTO",   "SETTEMBRE", "OTTOBRE", "NOVEMBRE", "DICEMBRE"};
    for (const auto& [code, date] : {std::pair{"GAS", day(1)}, std::pair{"GAS ", day(31)},
                                     std::pair{"OLIO", day(15)}, std::pair{"GAS", day(1, 4)}})
        appendRow(warehouse::kIssueTable,
                  {{"CODART", QString::fromLatin1(code)}, {"DATAREG", date}});

    warehouse::RegisterPeriod month = warehouse::RegisterPeriod::current();
    month.option = warehouse::RegisterPeriod::Month;
    month.month = 3;
    month.year = 2024;
    month.ACODART = "GAS";
    month.ADESART = "GASOLIO AGRICOLO";
    warehouse::RegisterPeriod range = month;
    range.option = warehouse::RegisterPeriod::Range;
    range.from = day(15);
    range.to = day(1, 4);
    range.ACODART = QString(15, ' ');
    warehouse::RegisterPeriod all = range;
    all.option = warehouse::RegisterPeriod::UpToToday;

    struct Case {
        warehouse::RegisterPeriod period;
        const char* title;
        int rows;
    } cases[] = {{month, "SCHEDA SCARICO - (GAS) GASOLIO AGRICOLO - MESE DI MARZO 2024", 2},
                 {range, "SCHEDA SCARICO - DAL 15-03-2024 AL 01-04-2024", 3},
                 {all, "SCHEDA SCARICO", 4}};
    for (const Case& c : cases) {
        ASSERT_TRUE(warehouse::openIssueRegister(c.period));
        auto screen = frame.lastList();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->windowTitle(), QString::fromLatin1(c.title));
        int rows = 0;
        rt::ListModel& model = screen->context()->grid->model();
        for (model.goTop(); !model.atEnd();) {
            ++rows;
            if (model.skip(1) == 0) break;
        }
        EXPECT_EQ(rows, c.rows) << c.title;
        screen->closeWindow();
    }
}

// The list print of the window: its rows with the customer over the document reference, and
// the totals of quantity, amount, kilograms and litres.
TEST_F(IssuesTest, IssueRegisterPrintTotalsItsColumns) {
    for (int qty : {100, 50})
        appendRow(warehouse::kIssueTable, {{"CODART", QStringLiteral("GAS")},
                                           {"DATAREG", day(3)},
                                           {"QT", qty},
                                           {"IMP", qty * 2},
                                           {"DASKG", qty},
                                           {"DOCNUM", 125},
                                           {"DOCLET", QStringLiteral("A")},
                                           {"DOCDEL", day(3)},
                                           {"DESCLI", QStringLiteral("ROSSI SPA")}});
    warehouse::RegisterPeriod all = warehouse::RegisterPeriod::current();
    ASSERT_TRUE(warehouse::openIssueRegister(all));
    auto screen = frame.lastList();
    ASSERT_TRUE(screen);
    warehouse::MSCA_STA(std::static_pointer_cast<lists::BRW_CTX>(screen->context()), true);
    ASSERT_EQ(preview.pages.size(), 1u);
    const rt::RecordedPage& page = preview.pages.front();
    EXPECT_TRUE(page.findText("SCHEDA SCARICO")) << page.dump().toStdString();
    EXPECT_TRUE(page.findText("Documento"));
    EXPECT_TRUE(page.findTextContaining("125/A"));
    EXPECT_TRUE(page.findTextContaining("150,000")) << page.dump().toStdString();
    EXPECT_TRUE(page.findTextContaining("300,00"));
    screen->closeWindow();
}

}  // namespace
}  // namespace test
