// DAS transfers: the tables in the invoices' shape, the save with its numbering, issue rows of
// kind "X" posted as DAS unloads, reload, delete, and the refusals.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <set>

#include "data/Table.h"
#include "data/TableAccess.h"
#include "parties/Items.h"
#include "sales/TransferFixture.h"
#include "sales/printing/DasPrint.h"
#include "support/CrashChild.h"
#include "tables/Vat.h"

namespace test {
namespace {

using sales::DTA_REG;
using sales::InvoiceIdentity;
using sales::MOV_X;

QByteArray dbfFieldDescriptors(const QString& table) {
    QFile f(QString::fromStdString(data::tablePath(table)));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray head = f.read(32);
    if (head.size() < 32) return {};
    const int headerLength =
        static_cast<unsigned char>(head[8]) | (static_cast<unsigned char>(head[9]) << 8);
    // Header length and record length, then every descriptor through the terminator.
    return head.mid(8, 4) + f.read(headerLength - 32);
}

class TransferSaveTest : public TransferTest {
  protected:
    void SetUp() override {
        TransferTest::SetUp();
        tables::IVA_PUB = {{22, dec("22"), "IVA 22%", "22"}, {10, dec("10"), "IVA 10%", "10"}};
    }
    void TearDown() override {
        tables::IVA_PUB.clear();
        TransferTest::TearDown();
    }
    InvoiceIdentity saveNew(int customer, const MOV_X& lines, const rt::Date& date = day(3, 4)) {
        const MOV_X rows = grid(lines);
        sales::InvoiceBuffer b = transfer(customer, date, rows);
        const auto id = DTA_REG(b, 1, rows, true, true);
        EXPECT_TRUE(id);
        return id.value_or(InvoiceIdentity{});
    }
};

TEST_F(TransferSaveTest, TheTablesAreTheInvoicesUnderTheirOwnNames) {
    const QByteArray invoice = dbfFieldDescriptors(sales::kInvoiceTable);
    ASSERT_GT(invoice.size(), 32 * 89);
    EXPECT_EQ(dbfFieldDescriptors(sales::kTransferTable), invoice);
    EXPECT_EQ(dbfFieldDescriptors(sales::kTransferLineTable),
              dbfFieldDescriptors(sales::kInvoiceLineTable));
    EXPECT_EQ(sales::DTA_DB(), 0);
    xbase::OpenOptions o;
    auto head = xbase::Table::open(path("TRASFER"), o);
    const char* tags[] = {"ELEFAT1", "ELENUM2", "ELETOT3", "ELECLI4", "SRCFAT5"};
    ASSERT_EQ(head->tagCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(head->tagInfo(i + 1).name, tags[i]);
    head.reset();
    auto lines = xbase::Table::open(path("TRASFER2"), o);
    ASSERT_EQ(lines->tagCount(), 1);
    EXPECT_EQ(lines->tagInfo(1).name, "SRCFAT1");
}

TEST_F(TransferSaveTest, AnEditedNumberIsKeptAndTheSeriesStillAdvances) {
    const MOV_X rows = grid({row("GAS", 100)});
    sales::InvoiceBuffer b = transfer(1, day(3, 4), rows);
    EXPECT_EQ(b.AFATNUM, 7);
    b.AFATNUM = 50;
    ui.answers({false});  // the print question
    const auto id = DTA_REG(b, 1, rows);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->number, 50);
    EXPECT_EQ(rt::alltrim(id->letter), "D");
    EXPECT_EQ(nextDas(), 8);
    EXPECT_EQ(ui.texts(), (QStringList{"DAS Trasferimento SALVATO !",
                                       "Stampare DAS Trasferimento n. 50/D del 04-03-2024 ?"}));
    // Untouched, the next proposal is the series' number at the save.
    const InvoiceIdentity next = saveNew(2, {row("GPL", 10)});
    EXPECT_EQ(next.number, 8);
    EXPECT_EQ(nextDas(), 9);
}

TEST_F(TransferSaveTest, AProposalTakenMeanwhileGetsTheSeriesNumberAndSaysSo) {
    const MOV_X rows = grid({row("GAS", 10)});
    sales::InvoiceBuffer first = transfer(1, day(3, 4), rows);
    sales::InvoiceBuffer second = transfer(1, day(3, 4), rows);
    ASSERT_TRUE(DTA_REG(first, 1, rows, true, true));
    ui.clear();
    const auto id = DTA_REG(second, 1, rows, true, true);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->number, 8);
    EXPECT_TRUE(ui.texts().join("|").contains("salvato con il numero 8/D"))
        << ui.texts().join("|").toStdString();
    EXPECT_EQ(transfers().size(), 2u);
    expectBooksEqualTransfers("two transfers");
}

// The shown number stands while no stored transfer holds it: a number typed and saved on this
// workstation or another one moves the series on, not this transfer, and the series stays
// where it is (the proposal was its number, handed out before). A transfer saved on another
// workstation with the shown number makes this one take the series' number, saying so.
TEST_F(TransferSaveTest, TheShownNumberStandsUnlessAStoredTransferHoldsIt) {
    const MOV_X rows = grid({row("GAS", 10)});
    auto typedFifty = [&rows, this](int customer) {
        sales::InvoiceBuffer b = transfer(customer, day(3, 4), rows);
        b.AFATNUM = 50 + customer;
        return DTA_REG(b, 1, rows, true, true).has_value();
    };
    for (const bool elsewhere : {false, true}) {
        SCOPED_TRACE(elsewhere ? "two workstations" : "one workstation");
        sales::InvoiceBuffer a = transfer(1, day(3, 4 + int(elsewhere)), rows);
        const int shown = a.AFATNUM;
        if (elsewhere)
            ASSERT_EQ(inChild([&typedFifty] { return typedFifty(2) ? 0 : 1; }), 0);
        else
            ASSERT_TRUE(typedFifty(1));
        ui.clear();
        const auto id = DTA_REG(a, 1, rows, true, true);
        ASSERT_TRUE(id);
        EXPECT_EQ(id->number, shown);
        EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join("|").toStdString();
    }
    EXPECT_EQ(nextDas(), 9);  // 7 and 8 kept by the transfers that showed them

    sales::InvoiceBuffer late = transfer(1, day(3, 6), rows);
    ASSERT_EQ(late.AFATNUM, 9);
    ASSERT_EQ(inChild([&rows, this] {
                  sales::InvoiceBuffer b = transfer(2, day(3, 6), rows);
                  const auto id = DTA_REG(b, 1, rows, true, true);
                  return id && id->number == 9 ? 0 : 1;
              }),
              0);
    ui.clear();
    const auto id = DTA_REG(late, 1, rows, true, true);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->number, 10);
    EXPECT_EQ(nextDas(), 11);
    EXPECT_EQ(ui.texts(), QStringList{QString::fromUtf8(
                              "Il numero 9/D era già stato dato a un altro DAS Trasferimento: "
                              "questo DAS Trasferimento è stato salvato con il numero 10/D.")});
    EXPECT_EQ(transfers().size(), 6u);
    expectBooksEqualTransfers("numbers kept");
}

// A number typed ahead of the series is passed over once: the transfer left on that proposal
// is renumbered past it, and its series moves past the number it got, so the next transfer
// keeps its proposal instead of being renumbered at every save.
TEST_F(TransferSaveTest, ARenumberedTransferLeavesItsSeriesAboveItsNumber) {
    const MOV_X rows = grid({row("GAS", 10)});
    sales::InvoiceBuffer ahead = transfer(1, day(3, 4), rows);
    ahead.AFATNUM = 8;
    ASSERT_TRUE(DTA_REG(ahead, 1, rows, true, true));
    EXPECT_EQ(nextDas(), 8);
    ui.clear();
    EXPECT_EQ(saveNew(1, {row("GAS", 20)}).number, 9);
    EXPECT_TRUE(ui.texts().join("|").contains("salvato con il numero 9/D"))
        << ui.texts().join("|").toStdString();
    EXPECT_EQ(nextDas(), 10);
    ui.clear();
    EXPECT_EQ(saveNew(1, {row("GAS", 30)}).number, 10);
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join("|").toStdString();
    EXPECT_EQ(nextDas(), 11);
}

// The numbering starts again each year: a transfer of last year still in the folder does not
// hold this year's proposal, which is kept, and the series moves on by one.
TEST_F(TransferSaveTest, LastYearsTransfersHoldNoneOfThisYearsNumbers) {
    const MOV_X rows = grid({row("GAS", 10)});
    sales::InvoiceBuffer old = transfer(1, rt::Date::fromYmd(2023, 12, 20), rows);
    old.AFATNUM = 7;
    ASSERT_TRUE(DTA_REG(old, 1, rows, true, true));
    ASSERT_EQ(nextDas(), 8);
    setSeriesNext(7);  // the series started again for the new year
    ui.clear();
    EXPECT_EQ(saveNew(1, {row("GAS", 20)}, day(1, 5)).number, 7);
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join("|").toStdString();
    EXPECT_EQ(nextDas(), 8);
}

TEST_F(TransferSaveTest, WithoutADasSeriesNothingAdvancesAndNumberZeroIsRefused) {
    {
        data::Table t(tables::kSeriesTable);
        t->goTo(static_cast<std::uint32_t>(seriesS));
        ASSERT_TRUE(t->lock());
        t->deleteRow();
        t->commit();
        t->unlock();
    }
    const MOV_X rows = grid({row("GAS", 10)});
    sales::InvoiceBuffer b = transfer(1, day(3, 4), rows);
    EXPECT_EQ(b.AEMIREC, 0);
    EXPECT_EQ(b.AFATNUM, 0);
    EXPECT_FALSE(DTA_REG(b, 1, rows, true, true));
    EXPECT_TRUE(ui.texts().join("|").contains("Nessun Emittente Documento per i DAS"));
    EXPECT_TRUE(transfers().empty());
    expectBooksEqualTransfers("refused");
    b.AFATNUM = 12;
    const auto id = DTA_REG(b, 1, rows, true, true);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->number, 12);
    EXPECT_EQ(nextDas(), 7);  // the invoice series row, untouched
}

// A dialog whose look at the DAS series was cancelled at its busy box shows no number: the
// save looks at the series again and takes its number, or, with the series still busy and
// the box cancelled again, saves nothing; never "no DAS series" while there is one.
TEST_F(TransferSaveTest, ASeriesLookCancelledAtTheDialogIsTakenAgainAtTheSave) {
    const MOV_X rows = grid({row("GAS", 10)});
    sales::InvoiceBuffer b;
    {
        data::Table busy(tables::kSeriesTable, data::Table::Access::Exclusive);
        ASSERT_TRUE(busy);
        b = transfer(1, day(3, 4), rows);  // the retry box: Cancel
        ASSERT_EQ(b.AEMIREC, 0);
        ASSERT_EQ(b.AFATNUM, 0);
        ui.clear();
        EXPECT_FALSE(DTA_REG(b, 1, rows, true, true));  // still busy: Cancel again
        EXPECT_EQ(ui.texts("retry").size(), 1) << ui.texts().join("|").toStdString();
        EXPECT_FALSE(told(ui, "Nessun Emittente")) << ui.texts().join("|").toStdString();
    }
    EXPECT_TRUE(transfers().empty());
    ui.clear();
    const auto id = DTA_REG(b, 1, rows, true, true);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->number, 7);
    EXPECT_EQ(rt::alltrim(id->letter), "D");
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join("|").toStdString();
    EXPECT_EQ(nextDas(), 8);
    expectBooksEqualTransfers("saved");
}

// A new transfer whose save stops at a busy box after it took its number (the clerk's Cancel)
// gives the number back to the series when nobody took one since; when another workstation
// did, the dialog keeps it (the number a renumbered save had taken included) and its next save
// stores it: no number is passed over either way.
TEST_F(TransferSaveTest, ACancelledSaveGivesItsNumberBackOrKeepsItForTheNextSave) {
    struct Case {
        const char* what;
        bool renumbered;  // a transfer saved elsewhere held the proposal before this save
        bool otherSaves;  // another workstation saves a transfer while the box is up
        int kept, next;   // the number this transfer gets at its next save; the series' next
    };
    const Case cases[] = {{"nobody else", false, false, 7, 8},
                          {"another saves meanwhile", false, true, 7, 9},
                          {"renumbered, another saves meanwhile", true, true, 8, 10}};
    int year = 2024;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setSeriesNext(7);
        const rt::Date date = rt::Date::fromYmd(year++, 3, 4);
        const MOV_X rows = grid({row("GAS", 10)});
        const MOV_X other = grid({row("OLIO", 1)});
        sales::InvoiceBuffer b = transfer(1, date, rows);
        const sales::InvoiceBuffer elsewhere = transfer(2, date, other);
        if (c.renumbered) saveNew(3, {row("OLIO", 2)}, date);
        const std::size_t before = transfers().size();
        std::function<void()> meanwhile;
        if (c.otherSaves) {
            auto later = std::make_shared<LaterChild>([&] {
                sales::InvoiceBuffer x = elsewhere;
                return DTA_REG(x, 1, other, true, true) ? 0 : 1;
            });
            meanwhile = [later] { EXPECT_EQ(later->run(), 0); };
        }
        // The item's row held by another workstation: the save's posting asks to retry.
        data::Table items(parties::kItemTable);
        items->selectTag(1);
        items->seek(rt::Value("GAS"));
        ASSERT_TRUE(items->lock());
        std::chrono::milliseconds now{0};
        data::setRetryClock({std::chrono::milliseconds(5000), std::chrono::milliseconds(100),
                             [&now] { return now; },
                             [&now, &meanwhile](std::chrono::milliseconds d) {
                                 if (meanwhile) std::exchange(meanwhile, {})();
                                 now += d;
                             }});
        ui.clear();
        ui.answers({true, false});  // Retry once, then Cancel
        EXPECT_FALSE(DTA_REG(b, 1, rows, true, true));
        EXPECT_TRUE(told(ui, "in uso su un'altra postazione"))
            << ui.texts().join("|").toStdString();
        items->unlock();
        items.close();
        EXPECT_EQ(transfers().size(), before + (c.otherSaves ? 1 : 0));
        ui.clear();
        const auto id = DTA_REG(b, 1, rows, true, true);
        ASSERT_TRUE(id);
        EXPECT_EQ(id->number, c.kept);
        EXPECT_EQ(nextDas(), c.next);
        std::set<int> numbers;
        for (const auto& [t, customer] : transfers())
            if (t.date == date) EXPECT_TRUE(numbers.insert(t.number).second) << t.number;
        EXPECT_EQ(numbers.size(), static_cast<std::size_t>(c.next - 7));
        EXPECT_EQ(*numbers.rbegin(), c.next - 1);
        expectBooksEqualTransfers("saved again");
    }
}

// A journal of another workstation that cannot be read appears while a transfer waits to be
// renumbered (here at the series' busy box): whether a number is free cannot be told, so the
// save ends with that journal's message, nothing stored, the series as it was and its own
// journal no larger.
TEST_F(TransferSaveTest, AJournalThatCannotBeReadEndsARenumberingWithItsMessage) {
    const MOV_X rows = grid({row("GAS", 10)});
    sales::InvoiceBuffer b = transfer(1, day(3, 4), rows);
    saveNew(2, {row("OLIO", 1)});  // holds the proposal: the save must renumber
    const qint64 before = journalFilesSize();
    auto series = std::make_unique<data::Table>(tables::kSeriesTable);
    std::chrono::milliseconds now{0};
    bool appeared = false;
    data::setRetryClock({std::chrono::milliseconds(5000), std::chrono::milliseconds(100),
                         [&now] { return now; },
                         [&](std::chrono::milliseconds d) {
                             if (!appeared) {
                                 appeared = QDir().mkpath(QStringLiteral("JOURNAL/MMM-2.JNL"));
                                 series.reset();
                             }
                             now += d;
                         }});
    ui.clear();
    ui.answers({true});  // the series' busy box: Retry
    EXPECT_FALSE(DTA_REG(b, 1, rows, true, true));
    ASSERT_TRUE(appeared);
    EXPECT_LE(now, std::chrono::milliseconds(5000));
    const QString said = ui.texts("stop").join("|");
    EXPECT_TRUE(said.contains(
        QString::fromUtf8("Il giornale dei salvataggi JOURNAL/MMM-2.JNL non può essere letto")))
        << ui.texts().join("|").toStdString();
    EXPECT_TRUE(said.contains(QString::fromUtf8("Il DAS Trasferimento non è stato salvato")))
        << said.toStdString();
    EXPECT_LE(journalFilesSize(), before);
    EXPECT_EQ(transfers().size(), 1u);
    EXPECT_EQ(nextDas(), 8);
    QDir(QStringLiteral("JOURNAL/MMM-2.JNL")).removeRecursively();
    ui.clear();
    const auto id = DTA_REG(b, 1, rows, true, true);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->number, 8);
    expectBooksEqualTransfers("saved once the journal went");
}

TEST_F(TransferSaveTest, LinesBecomeDasUnloadsWithCause67AndADeleteGivesTheStockBack) {
    sales::DocumentRow at10 = row("GPL", 20);
    at10.CODIVA = 10;
    const InvoiceIdentity id = saveNew(1, {row("GAS", 100), at10, row("OLIO", 5), text("NOTA")});
    int kindX = 0;
    {
        data::Table t(warehouse::kIssueTable);
        t->forEach([&](rt::WorkArea& r) {
            kindX += rt::alltrim(r.get("DOCTIP").text()) == "X" ? 1 : 0;
            EXPECT_EQ(r.get("DOCNUM").number().toInt(), id.number);
        });
    }
    EXPECT_EQ(kindX, 4);  // the text row too, as for invoices
    const auto unloads = lines();
    ASSERT_EQ(unloads.size(), 2u);  // GAS and GPL keep registers
    for (const auto& l : unloads) {
        EXPECT_EQ(l.docType, "DAS");
        EXPECT_EQ(l.causal, 67);
    }
    EXPECT_EQ(counter("GAS", "SCAQT"), dec("100"));
    expectBooksEqualTransfers("saved");
    // No ledger row: a transfer is not invoiced.
    EXPECT_EQ(count(accounts::kCustomerLedgerTable), 0);

    auto loaded = *loadTransfer(id, 1);
    ASSERT_TRUE(DTA_REG(loaded.first, 3, loaded.second, true, true));
    EXPECT_TRUE(transfers().empty());
    EXPECT_EQ(counter("GAS", "SCAQT"), dec("0"));
    EXPECT_EQ(counter("GPL", "SCAQT"), dec("0"));
    EXPECT_EQ(count(warehouse::kIssueTable), 0);
    expectBooksEqualTransfers("deleted");
}

TEST_F(TransferSaveTest, AStoredTransferReloadsWithBankFieldsLinesAndTotals) {
    setting("C_IVACON", true);
    sales::DocumentRow carriage = text("TRASPORTO", "24.40");
    carriage.CODIVA = 22;
    const MOV_X rows = grid({row("GAS", 100, "1.22"), carriage});
    sales::InvoiceBuffer b = transfer(1, day(3, 4), rows);
    b.ABANCA1 = "BANCA DI ROMA";
    b.AIBAN = "IT60X0542811101000000123456";
    b.ARITENU = dec("20");
    b.ARITIMP = dec("50");
    b.ADASATB1 = "AUTOCISTERNA AB123CD";
    b.AFIRMA = "MARIO ROSSI";
    const auto id = DTA_REG(b, 1, rows, true, true);
    ASSERT_TRUE(id);
    const auto loaded = loadTransfer(*id, 1);
    ASSERT_TRUE(loaded);
    const sales::InvoiceBuffer& l = loaded->first;
    EXPECT_EQ(rt::alltrim(l.ABANCA1), "BANCA DI ROMA");
    EXPECT_EQ(rt::alltrim(l.AIBAN), "IT60X0542811101000000123456");
    EXPECT_EQ(rt::alltrim(l.ADASATB1), "AUTOCISTERNA AB123CD");
    EXPECT_EQ(rt::alltrim(l.AFIRMA), "MARIO ROSSI");
    EXPECT_EQ(rt::alltrim(l.ADESCLI), "ROSSI SRL");  // refreshed from the customers
    EXPECT_EQ(rt::alltrim(l.ATIPOFAT), "");
    ASSERT_EQ(loaded->second.size(), 2u);
    EXPECT_EQ(loaded->second[0].QT, dec("100"));
    EXPECT_EQ(rt::alltrim(loaded->second[1].DESART), "TRASPORTO");
    // 146.40 with VAT included: 120.00 taxable, 26.40 VAT; withholding 20 % of half the
    // taxable, 12.00.
    EXPECT_EQ(l.ATOTIMP.toFixed(2), "120.00");
    EXPECT_EQ(l.ATOTIVA.toFixed(2), "26.40");
    EXPECT_EQ(l.ATOTRIT.toFixed(2), "12.00");
    EXPECT_EQ(l.ATOTFAT.toFixed(2), "134.40");
    // The DAS print reaches it through DTA_RIE.
    QString printed;
    data::Table t(sales::kTransferTable);
    t->goTop();
    sales::InvoiceBuffer viaPrint;
    MOV_X printRows;
    EXPECT_TRUE(sales::DTA_RIE(t.alias(), viaPrint, printRows));
    EXPECT_EQ(viaPrint.AFATNUM, id->number);
}

TEST_F(TransferSaveTest, AKeyAnotherTransferHoldsIsRefused) {
    const InvoiceIdentity first = saveNew(1, {row("GAS", 10)});
    const MOV_X rows = grid({row("GAS", 20)});
    sales::InvoiceBuffer b = transfer(1, day(3, 4), rows);
    b.AFATNUM = first.number;  // typed over the proposal
    ui.clear();
    EXPECT_FALSE(DTA_REG(b, 1, rows, true, true));
    EXPECT_TRUE(ui.texts().join("|").contains("Esiste già il DAS Trasferimento n. 7/D"))
        << ui.texts().join("|").toStdString();
    EXPECT_EQ(transfers().size(), 1u);
    EXPECT_EQ(nextDas(), 8);  // the take was put back with the rest
    expectBooksEqualTransfers("refused");
}

TEST_F(TransferSaveTest, AStoredRowHeldElsewhereChangesNothing) {
    const InvoiceIdentity id = saveNew(1, {row("GAS", 100), row("GPL", 5)});
    auto loaded = *loadTransfer(id, 1);
    for (const QString& table :
         {sales::kTransferTable, sales::kTransferLineTable, warehouse::kIssueTable}) {
        SCOPED_TRACE(table.toStdString());
        data::Table other(table);
        other->goTop();
        ASSERT_TRUE(other->lock());
        ui.clear();
        ui.answers({false});  // the lock's retry box: give up
        for (int mode : {2, 3}) {
            auto copy = loaded;
            copy.second = grid({row("GAS", 1)});
            EXPECT_FALSE(DTA_REG(copy.first, mode, copy.second, true, true));
            ui.answers({false});
        }
        other->unlock();
        EXPECT_EQ(transfers().size(), 1u);
        EXPECT_EQ(counter("GAS", "SCAQT"), dec("100"));
        expectBooksEqualTransfers("held");
    }
    // The DAS series held elsewhere: no number taken, no transfer written.
    {
        data::Table series(tables::kSeriesTable);
        ui.clear();
        const MOV_X rows = grid({row("GAS", 5)});
        sales::InvoiceBuffer b = transfer(2, day(3, 5), rows);
        EXPECT_FALSE(DTA_REG(b, 1, rows, true, true));
    }
    EXPECT_EQ(transfers().size(), 1u);
    EXPECT_EQ(nextDas(), 8);
    expectBooksEqualTransfers("series held");
}

}  // namespace
}  // namespace test
