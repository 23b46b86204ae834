// The next number of a series after a save that took one is put back: never a number a stored
// document or a save in progress holds, whatever other workstations took meanwhile, and the
// same when the put-back is done twice. Other workstations are real processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <map>
#include <random>
#include <set>

#include "accounts/AccountsModule.h"
#include "data/DocumentSave.h"
#include "data/Journal.h"
#include "runtime/Registry.h"
#include "sales/VoucherFixture.h"
#include "sales/notes/CreditNote.h"
#include "sales/notes/CreditNoteSave.h"
#include "sales/transfers/Transfer.h"
#include "sales/vouchers/Withdrawals.h"
#include "support/AtOnce.h"
#include "support/CrashChild.h"
#include "support/StoppedSave.h"
#include "tables/Vat.h"
#include "xbase/Table.h"

namespace test {
namespace {

using sales::InvoiceBuffer;
using sales::MOV_X;

// Where the next number stands in a series row.
std::uint32_t nextAt = 0, nextWidth = 0;

// The numbers the saves of this process journaled as taken from each series row.
std::map<int, std::set<int>> ownTakes() {
    std::map<int, std::set<int>> out;
    auto next = [](const std::string& image) {
        return image.size() < nextAt + nextWidth ? 0 : std::stoi(image.substr(nextAt, nextWidth));
    };
    const QDir folder(QStringLiteral("JOURNAL"));
    for (const QString& name : folder.entryList({QStringLiteral("*.JNL")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const data::journal::Contents c = data::journal::parse(file.readAll());
        bool own = false;
        for (const data::journal::Record& r : c.records) {
            if (r.kind == data::journal::Kind::Begin) own = r.pid == getpid();
            if (own && r.kind == data::journal::Kind::Write &&
                QString::fromStdString(r.table).contains("EMIDOC", Qt::CaseInsensitive))
                for (int n = next(r.before); n < next(r.after); ++n)
                    out[static_cast<int>(r.recno)].insert(n);
        }
    }
    return out;
}

// A workstation stopped at its row write as crash::stopHook does, leaving word in TAKEN.TXT of
// the numbers its save in progress had taken: another workstation may put that save back
// before the test looks.
void stopTellingTakes(int) {
    if (++crash::writesSeen != crash::stopAt) return;
    QFile file(QStringLiteral("TAKEN.TXT"));
    if (file.open(QIODevice::Append))
        for (const auto& [row, numbers] : ownTakes())
            for (int n : numbers)
                file.write(QByteArray::number(row) + ' ' + QByteArray::number(n) + '\n');
    file.close();
    _exit(crash::kStopped);
}

// What the stopped workstations took, by series row; TAKEN.TXT is emptied.
std::map<int, std::set<int>> takenByStoppedSaves() {
    std::map<int, std::set<int>> out;
    QFile file(QStringLiteral("TAKEN.TXT"));
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2) out[parts[0].toInt()].insert(parts[1].toInt());
        }
    file.remove();
    return out;
}

class SeriesPutBackTest : public VoucherTest {
  protected:
    void SetUp() override {
        VoucherTest::SetUp();
        tables::registerVat();
        data::GEN_DBF();
        appendRow(tables::kVatTable, {{"CODIVA", 22}, {"ALIQUOTA", 22}, {"DESIVA", "IVA 22%"}});
        tables::IVA_PUB = {{22, dec("22"), "IVA 22%", ""}};
        seriesN = addSeries("N", 2, 1, "C");
        seriesS = addSeries("S", 3, 7, "D");
        data::Table series(tables::kSeriesTable);
        const xbase::Table& x = series->table();
        const xbase::FieldInfo& f = x.fields()[static_cast<std::size_t>(x.fieldIndex("INIDOC"))];
        nextAt = f.offset;
        nextWidth = f.width;
        ui.clear();
    }
    void TearDown() override {
        data::documentWriteHook = nullptr;
        tables::IVA_PUB.clear();
        rt::unregisterFunction("AGG_CONT");
        accounts::registerAccounts();
        VoucherTest::TearDown();
    }

    int saveInvoice(int customer, const rt::Date& date = day(3, 4)) {
        const MOV_X rows = grid({row("GAS", 10)});
        InvoiceBuffer b = invoice(customer, date, rows);
        const auto id = sales::FAT_REG(b, 1, rows, true, true);
        return id ? id->number : 0;
    }
    int saveNote(int customer) {
        sales::DocumentRow line = sales::blankRow();
        line.DESART = rt::padRight(QStringLiteral("RESO"), 50);
        line.CODIVA = 22;
        line.QT = dec("1");
        line.PU = dec("10");
        line.IMPORTO = dec("10");
        const MOV_X rows = grid({line});
        sales::CreditNoteBuffer b = sales::creditNoteModule().blank();
        b.ACODCLI = customer;
        b.ANOTDEL = day(3, 4);
        b.ACODPAG = 1;
        b.ADESPAG = QStringLiteral("RIMESSA 30/60");
        sales::NCALC_IVA(rows, b);
        const auto id = sales::NOT_REG(b, 1, rows, true);
        return id ? id->number : 0;
    }
    int saveTransfer(int customer) {
        const MOV_X rows = grid({row("GAS", 10)});
        InvoiceBuffer b = invoice(customer, day(3, 4), rows);
        b.ATIPOFAT = " ";
        const tables::SeriesNumber n = tables::EMI_PRG("S").proposal();
        b.AEMIREC = n.row;
        b.AFATNUM = b.PFATNUM = static_cast<int>(n.number);
        b.AFATLET = b.PFATLET = rt::padRight(n.letter, 2);
        const auto id = sales::DTA_REG(b, 1, rows, true, true);
        return id ? id->number : 0;
    }

    // The numbers stored in a document table, each as often as it is there.
    std::multiset<int> numbers(const QString& table, const char* field) {
        std::multiset<int> out;
        data::Table t(table);
        t->forEach([&](rt::WorkArea& r) {
            out.insert(static_cast<int>(r.get(QString::fromLatin1(field)).number().toInt()));
        });
        return out;
    }
    std::multiset<int> invoiceNumbers() { return numbers(sales::kInvoiceTable, "FATNUM"); }

    // Sets the next number of the series in that row by hand, as the series dialog does.
    void setNext(int seriesRow, int next) {
        data::Table t(tables::kSeriesTable);
        t->goTo(static_cast<std::uint32_t>(seriesRow));
        ASSERT_TRUE(t->lock());
        t->put("INIDOC", next);
        t->commit();
        t->unlock();
    }

    // No number of the series is held twice, and every one from `first` below its next one is
    // held, but those in `putBack` (taken by saves that were put back) may be missing.
    void expectEachNumberOnce(const std::multiset<int>& held, int first, int seriesRow,
                              const std::set<int>& putBack, const std::string& what) {
        SCOPED_TRACE(what);
        const int next = seriesNext(seriesRow);
        for (int n : held) {
            EXPECT_EQ(held.count(n), 1u) << "number " << n << " twice";
        }
        for (int n = first; n < next; ++n) {
            if (held.count(n) == 0) {
                EXPECT_TRUE(putBack.count(n)) << "number " << n << " skipped";
            }
        }
        if (!held.empty()) {
            EXPECT_LT(*held.rbegin(), next);
        }
    }

    int seriesN = 0, seriesS = 0;
};

// A save stopped after its journal named the take 201 -> 202, before the write reached the
// file: a workstation whose save had begun meanwhile waits for the series, takes 201 (the row
// still holds it) and stores invoice 201. The next save puts the stopped one back and finds
// the row at 202 as the stopped save would have left it: 201 is held, so the series stays.
TEST_F(SeriesPutBackTest, ATakeStoppedBeforeItsWriteLeavesTheNumberToTheWorkstationWaiting) {
    setNext(seriesA, 200);
    ASSERT_EQ(saveInvoice(1), 200);
    HeldChild stopped(2, [&] { return saveInvoice(2) > 0 ? 0 : 1; });
    ASSERT_TRUE(stopped.held());
    ASSERT_EQ(seriesNext(seriesA), 202);
    // The take's write never reached the file.
    setNext(seriesA, 201);
    {
        // The waiting workstation's save began while the stopped one still ran.
        data::DocumentSave waiting(QStringLiteral("Fattura in attesa"));
        ASSERT_TRUE(waiting);
        ASSERT_EQ(stopped.kill(), crash::kStopped);
        EXPECT_EQ(saveInvoice(1), 201);
        waiting.commit();
    }
    EXPECT_EQ(seriesNext(seriesA), 202);
    ui.clear();
    EXPECT_EQ(saveInvoice(2), 202);
    EXPECT_TRUE(told(ui, "riportato com'era")) << ui.texts().join("|").toStdString();
    expectEachNumberOnce(invoiceNumbers(), 200, seriesA, {}, "invoices");
    // The next start finds nothing more to put back, and nothing moves.
    EXPECT_TRUE(startAgain());
    EXPECT_EQ(seriesNext(seriesA), 203);
}

// A withdrawal whose invoice took 201 and whose ledger posting was refused: the invoice's save
// is put back (the series at 201 again), another workstation saves invoice 201, and then the
// withdrawal's own put-back meets the row at 202: the number it took is held, the row stays.
// Without another save in between, the second put-back changes nothing.
TEST_F(SeriesPutBackTest, AWithdrawalPutBackAfterItsInvoiceLeavesTheNumberSavedInBetween) {
    setNext(seriesA, 200);
    ASSERT_EQ(saveInvoice(1), 200);
    for (bool between : {false, true}) {
        SCOPED_TRACE(between ? "an invoice saved in between" : "nothing in between");
        const int first = seriesNext(seriesA);
        LaterChild other([&] { return saveInvoice(2) == first ? 0 : 1; });
        rt::registerFunction("AGG_CONT", [](const rt::Args&) { return rt::Value(false); });
        {
            data::DocumentSave withdrawal(QStringLiteral("Buono prelievo"));
            ASSERT_TRUE(withdrawal);
            EXPECT_EQ(save(VoucherTest::withdrawal(1, "P1", "GAS", "10")), 0);
            EXPECT_EQ(seriesNext(seriesA), first);
            if (between) {
                EXPECT_EQ(other.run(), 0);
            }
            withdrawal.rollback();
        }
        accounts::registerAccounts();
        EXPECT_EQ(seriesNext(seriesA), between ? first + 1 : first);
        EXPECT_EQ(saveInvoice(1), between ? first + 1 : first);
        expectEachNumberOnce(invoiceNumbers(), 200, seriesA, {}, "invoices");
        EXPECT_TRUE(withdrawals().empty());
    }
}

// A save put back in two halves (a row of it in use the first time) with another workstation's
// transfer saved in between on the number the first half gave back: the second half finds the
// series row as the save had left it, and leaves it, since a stored transfer holds the number.
TEST_F(SeriesPutBackTest, ASavePutBackInTwoHalvesLeavesTheNumberTakenInBetween) {
    LaterChild other([&] { return saveTransfer(2) == 7 ? 0 : 1; });
    {
        data::DocumentSave save(QStringLiteral("DAS Trasferimento"));
        ASSERT_TRUE(save);
        const tables::SeriesResult taken = tables::EMI_SELE("S", seriesS);
        ASSERT_EQ(taken.value().number, 7);
        data::Table customer(parties::kCustomerTable);
        customer->selectTag(1);
        customer->seek(rt::Value(1));
        ASSERT_TRUE(customer->lock());
        customer->put("CITTA", QStringLiteral("TORINO"));
        customer->commit();
        customer->unlock();
        // Another workstation holds that row while the save is put back.
        data::Table holder(parties::kCustomerTable);
        holder->goTo(customer->recno());
        ASSERT_TRUE(holder->lock());
        save.rollback();
        holder->unlock();
    }
    EXPECT_TRUE(told(ui, "Verrà completato al prossimo salvataggio"))
        << ui.texts().join("|").toStdString();
    EXPECT_EQ(seriesNext(seriesS), 7);
    ASSERT_EQ(other.run(), 0);
    EXPECT_EQ(seriesNext(seriesS), 8);
    // The next save of this workstation, an invoice, puts back the rest first.
    EXPECT_EQ(saveInvoice(1), 1);
    EXPECT_EQ(seriesNext(seriesS), 8);
    EXPECT_EQ(saveTransfer(1), 8);
    expectEachNumberOnce(numbers(sales::kTransferTable, "FATNUM"), 7, seriesS, {}, "transfers");
    data::Table customer(parties::kCustomerTable);
    customer->selectTag(1);
    customer->seek(rt::Value(1));
    EXPECT_EQ(rt::alltrim(customer->get("CITTA").text()), QStringLiteral("ROMA"));
}

// While a stopped save cannot be put back (a row of it in use), every save is refused with one
// word of it, then the stop box.
TEST_F(SeriesPutBackTest, ASaveRefusedBehindAStoppedOneSaysItOnce) {
    ASSERT_EQ(inChildStoppedAt(4, [&] { return saveInvoice(2) > 0 ? 0 : 1; }), crash::kStopped);
    {
        data::Table holder(tables::kSeriesTable);
        holder->goTo(static_cast<std::uint32_t>(seriesA));
        ASSERT_TRUE(holder->lock());
        for (int attempt : {1, 2}) {
            SCOPED_TRACE("save " + std::to_string(attempt));
            ui.clear();
            EXPECT_EQ(saveInvoice(1), 0);
            EXPECT_EQ(ui.texts("alert").join("|").count("non ha potuto essere ripristinato ora"), 1)
                << ui.texts().join("|").toStdString();
            EXPECT_TRUE(told(ui, "deve prima essere ripristinato"));
        }
        holder->unlock();
    }
    ui.clear();
    EXPECT_EQ(saveInvoice(1), 1);
    EXPECT_TRUE(told(ui, "riportato com'era")) << ui.texts().join("|").toStdString();
}

// Workstations saving invoices, withdrawals (each with its invoice) and credit notes at once:
// without a stop every number is given once and none is skipped; stopped at random row
// writes, the numbers missing are just those the stopped saves had taken and were put back.
TEST_F(SeriesPutBackTest, WorkstationsAtOnceGiveEveryNumberOnce) {
    data::setRetryClock({});
    const int rounds = crash::rounds(2);
    std::mt19937 random(6302);
    std::set<int> invoicesBack, notesBack;
    for (int round = 0; round < rounds; ++round) {
        for (int count : {2, 3}) {
            for (bool stop : {false, true}) {
                SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(count) +
                             " workstations" + (stop ? ", stopped" : ""));
                auto saves = [this, stop](unsigned seed) {
                    for (int i = 0; i < 200; ++i) ui.answer(true);  // Retry at every box
                    if (stop) data::documentWriteHook = stopTellingTakes;
                    std::mt19937 r(seed);
                    for (int step = 0; step < 4; ++step) {
                        const unsigned what = r() % 3;
                        const int customer = 1 + static_cast<int>(r() % 2);
                        if (what == 0) saveInvoice(customer);
                        if (what == 1) saveNote(customer);
                        if (what == 2) save(withdrawal(1, "P2", "GAS", "1"));
                    }
                };
                if (stop) {
                    stopWorkstations(count, random, 60, saves);
                    for (const auto& [row, taken] : takenByStoppedSaves()) {
                        std::set<int>& back = row == seriesA ? invoicesBack : notesBack;
                        back.insert(taken.begin(), taken.end());
                    }
                    ui.clear();
                    ASSERT_TRUE(startAgain()) << ui.texts().join("|").toStdString();
                } else {
                    for (int status : runAtOnce(count, [&](int who) {
                             saves(random() + static_cast<unsigned>(who));
                             return 0;
                         }))
                        ASSERT_EQ(status, 0);
                }
                expectEachNumberOnce(invoiceNumbers(), 1, seriesA, invoicesBack, "invoices");
                expectEachNumberOnce(numbers(sales::kCreditNoteTable, "NOTNUM"), 1, seriesN,
                                     notesBack, "credit notes");
                if (HasFailure()) return;
            }
        }
    }
}

}  // namespace
}  // namespace test
