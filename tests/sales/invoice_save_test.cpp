#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>
#include <map>

#include "data/DocumentSave.h"
#include "runtime/Cp850.h"
#include "sales/InvoiceFixture.h"
#include "sales/notes/CreditNote.h"
#include "sales/transfers/Transfer.h"
#include "support/CrashChild.h"
#include "shell/ErrorSys.h"
#include "xbase/File.h"
#include "xbase/OtherProgram.h"
#include "xbase/Table.h"

namespace test {
namespace {

using sales::DocumentRow;
using sales::FAT_REG;
using sales::InvoiceBuffer;
using sales::InvoiceIdentity;
using sales::MOV_X;

// The program's own error handler, as the running program has it after its start, recording the
// error reports it would show and the ends it would make.
struct ProgramHandler {
    QStringList reports;
    std::vector<int> ended;
    ProgramHandler() {
        shell::ERRORSYS();
        shell::setStartupFinished(true);
        shell::setErrorView([this](const shell::ErrorDialogData& d) {
            reports << d.errorLine;
            return shell::ErrorChoice::Terminate;
        });
        shell::setTerminateHook([this](int code) { ended.push_back(code); });
        shell::setReleaseHook([] {});
    }
    ~ProgramHandler() {
        shell::setErrorView(nullptr);
        shell::setTerminateHook([](int) {});
        shell::setStartupFinished(false);
        rt::setFailureHandler(nullptr);
    }
    ProgramHandler(const ProgramHandler&) = delete;
    ProgramHandler& operator=(const ProgramHandler&) = delete;
};

class InvoiceSaveTest : public InvoiceTest {
  protected:
    // Issue rows of SCARICO: IDREG by item code, for the rows of one invoice number.
    std::vector<std::pair<QString, long long>> issues(int number) {
        std::vector<std::pair<QString, long long>> out;
        data::Table t(warehouse::kIssueTable);
        t->selectTag(6);
        t->forEach([&](rt::WorkArea& r) {
            if (r.get("DOCNUM").number().toInt() == number)
                out.emplace_back(rt::alltrim(r.get("CODART").text()),
                                 r.get("IDREG").number().toInt());
        });
        return out;
    }
    int ledgerRows(int number) {
        return count(accounts::kCustomerLedgerTable, [number](rt::WorkArea& r) {
            return r.get("DOCNUM").number().toInt() == number;
        });
    }
    int dueDates(int number) {
        return count(accounts::kCustomerScheduleTable, [number](rt::WorkArea& r) {
            return r.get("DOCNUM").number().toInt() == number;
        });
    }
};

TEST_F(InvoiceSaveTest, TablesTagsAndRebuild) {
    EXPECT_EQ(sales::FAT_DB(), 0);
    xbase::OpenOptions o;
    auto head = xbase::Table::open(path("FATTURE"), o);
    EXPECT_EQ(head->fieldCount(), 89);
    const char* tags[] = {"ELEFAT1", "ELENUM2", "ELETOT3", "ELECLI4", "SRCFAT5", "ORDFAT6"};
    ASSERT_EQ(head->tagCount(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(head->tagInfo(i + 1).name, tags[i]);
    head.reset();
    auto lines = xbase::Table::open(path("FATTURE2"), o);
    EXPECT_EQ(lines->fieldCount(), 16);
    ASSERT_EQ(lines->tagCount(), 1);
    EXPECT_EQ(lines->tagInfo(1).name, "SRCFAT1");
    lines.reset();

    // Two invoices on one day: tag 6 gives the later number first.
    InvoiceBuffer b1 = invoice(1, day(3, 1), {row("GAS", 10)});
    ASSERT_TRUE(FAT_REG(b1, 1, {row("GAS", 10)}, true, true));
    InvoiceBuffer b2 = invoice(2, day(3, 1), {row("GAS", 5)});
    ASSERT_TRUE(FAT_REG(b2, 1, {row("GAS", 5)}, true, true));

    QStringList texts;
    std::vector<double> meter;
    data::Progress p{[&](const QString& s) { texts << s; }, [&](double v) { meter.push_back(v); }};
    EXPECT_EQ(sales::FAT_IDX(p), 2);
    EXPECT_EQ(texts, (QStringList{"Ricostruzione Indice Testata Fatture in corso ...",
                                  "Ricostruzione Indice Dettaglio Fatture in corso ..."}));
    ASSERT_GE(meter.size(), 8u);
    for (int k = 1; k <= 7; ++k)
        EXPECT_NEAR(meter[static_cast<std::size_t>(k)], 100.0 * k / 7, 1e-9);
    {
        data::Table t(sales::kInvoiceTable);
        t->selectTag(6);
        t->goTop();
        EXPECT_EQ(t->get("FATNUM").number().toInt(), 2);
    }
    QFile::remove(dir.file("FATTURE2.CDX"));
    EXPECT_EQ(sales::FAT_DB(), 1);
}

// A new invoice: number from the series, customer refreshed, the rows worth storing become
// lines and issue rows, stock and register follow, the ledger and due dates are written, and
// the loader brings it all back.
TEST_F(InvoiceSaveTest, SaveAndLoad) {
    DocumentRow oil = row("OLIO", 2, "7");
    oil.UM = "PZ";
    const MOV_X rows =
        grid({row("GAS", 100), text("CONSEGNA URGENTE"), text("", "12.50"), text(""), oil});
    InvoiceBuffer b = invoice(1, day(2, 1), rows);
    b.AEMIREC = 0;
    ui.answers({true, false});  // print, no DAS
    const auto saved = FAT_REG(b, 1, rows);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, (InvoiceIdentity{1, "A ", day(2, 1)}));
    EXPECT_EQ(ui.texts(),
              (QStringList{"FATTURA SALVATA !", "Stampare la Fattura n. 1/A del 01-02-2024 ?",
                           "Stampare DAS ?"}));
    EXPECT_EQ(invoicesPrinted, QStringList{"1A"});
    EXPECT_EQ(b.NOK, 2);
    EXPECT_EQ(b.ADOCNUM, 1);

    // Four lines (the blank rows and the empty text dropped), four issue rows, numbered.
    EXPECT_EQ(count(sales::kInvoiceLineTable), 4);
    const auto stored = issues(1);
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0], (std::pair<QString, long long>{"GAS", 1}));
    EXPECT_EQ(stored[3], (std::pair<QString, long long>{"OLIO", 4}));
    EXPECT_EQ(counter("GAS", "SCAQT"), dec("100"));
    EXPECT_EQ(counter("OLIO", "SCAQT"), dec("2"));
    EXPECT_EQ(item("GAS", "ULTSCA").date(), day(2, 1));
    const auto line = this->line("S1");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->number, "1/A");
    EXPECT_EQ(line->qtla, dec("100"));
    EXPECT_EQ(ledgerRows(1), 1);
    EXPECT_EQ(dueDates(1), 2);

    {
        data::Table end(sales::kInvoiceTable);
        end->goBottom();
        end->skip();
        InvoiceBuffer nothing;
        MOV_X none;
        EXPECT_FALSE(sales::FAT_RIE(end.alias(), nothing, none));
        EXPECT_TRUE(none.empty());
        EXPECT_EQ(nothing.AFATNUM, 0);
    }
    const auto loaded = load(*saved, 1);
    ASSERT_TRUE(loaded);
    const auto& [l, lrows] = *loaded;
    EXPECT_EQ(rt::rtrim(l.ADESCLI), "ROSSI SRL");  // refreshed from the customer file
    EXPECT_EQ(rt::rtrim(l.ACITTA), "ROMA");
    EXPECT_EQ(l.ASRCPAG, "    1");
    EXPECT_EQ(l.OFATNUM, 1);
    EXPECT_EQ(rt::alltrim(l.OFATLET), "A");
    EXPECT_EQ(l.OCODCLI, 1);
    EXPECT_EQ(l.OFATDEL, day(2, 1));
    ASSERT_EQ(lrows.size(), 4u);
    EXPECT_EQ(rt::rtrim(lrows[0].CODART), "GAS");
    EXPECT_EQ(lrows[0].QTKG, dec("84"));
    EXPECT_EQ(rt::rtrim(lrows[1].DESART), "CONSEGNA URGENTE");
    EXPECT_EQ(lrows[2].IMPORTO, dec("12.5"));
    EXPECT_EQ(l.ATOTKG, dec("85.68"));  // totals recomputed on the rows
    EXPECT_EQ(l.ATOTCOL, dec("3"));
}

// The DAS question follows the first grid row only: a fuel asks it, a blank first row or an
// oil does not, whatever follows.
TEST_F(InvoiceSaveTest, DasQuestionFollowsTheFirstRow) {
    struct Case {
        MOV_X rows;
        bool asked;
    } cases[] = {{grid({row("GAS", 10)}), true},
                 {grid({row("GPL", 10)}), true},
                 {grid({sales::blankRow(), row("GAS", 10)}), false},
                 {grid({row("OLIO", 1), row("GAS", 10)}), false}};
    for (Case& c : cases) {
        ui.clear();
        InvoiceBuffer b = invoice(1, day(2, 2), c.rows);
        ASSERT_TRUE(FAT_REG(b, 1, c.rows));
        EXPECT_EQ(ui.shown("Stampare DAS ?"), c.asked);
    }
}

// Date and customer changed: everything under the old key goes, everything comes again under
// the new one, with the same number. Deleting then removes every posting.
TEST_F(InvoiceSaveTest, ModifyMovesEverythingAndDeleteRemovesIt) {
    const MOV_X rows = grid({row("GAS", 100), row("GPL", 50)});
    InvoiceBuffer b = invoice(1, day(2, 1), rows);
    const auto saved = FAT_REG(b, 1, rows, true, true);
    ASSERT_TRUE(saved);

    auto [l, lrows] = *load(*saved, 1);
    l.AFATDEL = day(2, 10);
    l.ACODCLI = 2;
    lrows[0].QT = lrows[0].QTLT15 = dec("60");
    lrows[0].IMPORTO = dec("90");
    total(l, lrows);
    ui.answer(false);
    const auto moved = FAT_REG(l, 2, lrows);
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, (InvoiceIdentity{1, "A ", day(2, 10)}));
    EXPECT_EQ(ui.texts(), (QStringList{"FATTURA AGGIORNATA !",
                                       "Ristampare la Fattura n. 1/A del 10-02-2024 ?"}));
    EXPECT_FALSE(load(*saved, 1));
    const auto now = load(*moved, 2);
    ASSERT_TRUE(now);
    EXPECT_EQ(rt::rtrim(now->first.ADESCLI), "BIANCHI SPA");
    EXPECT_EQ(count(sales::kInvoiceTable), 1);
    EXPECT_EQ(count(sales::kInvoiceLineTable), 2);
    EXPECT_EQ(issues(1).size(), 2u);
    EXPECT_EQ(count(warehouse::kIssueTable,
                    [](rt::WorkArea& r) {
                        return r.get("CODCLI").number().toInt() == 2 &&
                               r.get("DOCDEL").date() == rt::Date::fromYmd(2024, 2, 10);
                    }),
              2);
    EXPECT_EQ(counter("GAS", "SCAQT"), dec("60"));
    EXPECT_EQ(counter("GPL", "SCAQT"), dec("50"));
    ASSERT_EQ(lines().size(), 2u);
    for (const Line& line : lines()) {
        EXPECT_EQ(line.date, day(2, 10));
        EXPECT_EQ(line.counterpart, 2);
    }
    EXPECT_EQ(ledgerRows(1), 1);
    EXPECT_EQ(count(accounts::kCustomerLedgerTable,
                    [](rt::WorkArea& r) { return r.get("CODCLI").number().toInt() == 2; }),
              1);
    EXPECT_EQ(dueDates(1), 2);

    ui.clear();
    auto [d, drows] = *load(*moved, 2);
    ASSERT_TRUE(FAT_REG(d, 3, drows));
    EXPECT_EQ(ui.texts(), QStringList{"FATTURA CANCELLATA !"});  // no print question
    EXPECT_EQ(count(sales::kInvoiceTable), 0);
    EXPECT_EQ(count(sales::kInvoiceLineTable), 0);
    EXPECT_EQ(count(warehouse::kIssueTable), 0);
    EXPECT_EQ(counter("GAS", "SCAQT"), dec("0"));
    EXPECT_EQ(counter("GPL", "SCAQT"), dec("0"));
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(totals("GASOLIO")["LTSCA"], dec("0"));
    EXPECT_EQ(ledgerRows(1), 0);
    EXPECT_EQ(dueDates(1), 0);
}

// Two series share the number 12: 12/A and 12/B of one customer on one day are two invoices,
// each changed and deleted alone; a save onto a key and letter already held is refused.
TEST_F(InvoiceSaveTest, LettersKeepInvoicesApart) {
    {
        data::Table t(tables::kSeriesTable);
        t->goTo(static_cast<std::uint32_t>(seriesA));
        ASSERT_TRUE(t->lock());
        t->put("INIDOC", 12);
        t->commit();
        t->unlock();
    }
    const int seriesB = addSeries("F", 2, 12, "B");
    const MOV_X rowsA = grid({row("GAS", 10)}), rowsB = grid({row("GPL", 20), row("GAS", 1)});
    InvoiceBuffer a = invoice(1, day(4, 1), rowsA), b = invoice(1, day(4, 1), rowsB);
    a.AEMIREC = seriesA;
    b.AEMIREC = seriesB;
    const auto idA = FAT_REG(a, 1, rowsA, true, true);
    ui.answers({true, false});  // the print of the invoice just saved, not of 12/A
    const auto idB = FAT_REG(b, 1, rowsB, true, false);
    ASSERT_TRUE(idA && idB);
    EXPECT_EQ(invoicesPrinted, QStringList{"12B"});
    EXPECT_EQ(idA->number, 12);
    EXPECT_EQ(idB->number, 12);
    EXPECT_EQ(load(*idA, 1)->second.size(), 1u);
    EXPECT_EQ(load(*idB, 1)->second.size(), 2u);
    EXPECT_EQ(ledgerRows(12), 2);

    // Changing 12/A leaves 12/B's lines, issue rows and stock alone.
    auto [la, lrows] = *load(*idA, 1);
    lrows[0].QT = dec("15");
    ASSERT_TRUE(FAT_REG(la, 2, lrows, true, true));
    EXPECT_EQ(load(*idB, 1)->second.size(), 2u);
    EXPECT_EQ(issues(12).size(), 3u);
    EXPECT_EQ(counter("GAS", "SCAQT"), dec("16"));

    // The series A put back to 12: the next 12/A is refused, nothing written.
    {
        data::Table t(tables::kSeriesTable);
        t->goTo(static_cast<std::uint32_t>(seriesA));
        ASSERT_TRUE(t->lock());
        t->put("INIDOC", 12);
        t->commit();
        t->unlock();
    }
    ui.clear();
    InvoiceBuffer again = invoice(1, day(4, 1), rowsA);
    again.AEMIREC = seriesA;
    EXPECT_FALSE(FAT_REG(again, 1, rowsA));
    EXPECT_EQ(ui.texts("stop"),
              QStringList{"Esiste già la fattura n. 12/A del 01-04-2024 del cliente 1 !\n"
                          "La fattura non è stata salvata."});
    EXPECT_EQ(count(sales::kInvoiceTable), 2);
    EXPECT_EQ(issues(12).size(), 3u);
    EXPECT_EQ(counter("GAS", "SCAQT"), dec("16"));

    // Deleting 12/B keeps 12/A whole.
    auto [lb, brows] = *load(*idB, 1);
    ASSERT_TRUE(FAT_REG(lb, 3, brows, true, true));
    EXPECT_TRUE(load(*idA, 1));
    EXPECT_EQ(issues(12).size(), 1u);
    EXPECT_EQ(counter("GAS", "SCAQT"), dec("15"));
    EXPECT_EQ(counter("GPL", "SCAQT"), dec("0"));
    EXPECT_EQ(ledgerRows(12), 1);
}

// A stored row held by another workstation stops a change with nothing changed; a number
// that cannot be taken stops a new invoice before anything is written.
TEST_F(InvoiceSaveTest, RefusedLocksAndNumbersChangeNothing) {
    const MOV_X rows = grid({row("GAS", 100), row("GPL", 5)});
    InvoiceBuffer b = invoice(1, day(2, 1), rows);
    const auto saved = FAT_REG(b, 1, rows, true, true);
    ASSERT_TRUE(saved);
    auto [l, lrows] = *load(*saved, 1);
    lrows[0].QT = dec("1");
    for (const QString& table :
         {sales::kInvoiceTable, sales::kInvoiceLineTable, warehouse::kIssueTable}) {
        SCOPED_TRACE(table.toStdString());
        data::Table other(table);
        other->goTo(other->lastRec());
        ASSERT_TRUE(other->lock());
        ui.clear();
        ui.answer(false);  // Cancel at the retry box
        for (int mode : {2, 3}) EXPECT_FALSE(FAT_REG(l, mode, lrows, true, true));
        EXPECT_EQ(ui.texts("stop").size(), 2u);
        EXPECT_TRUE(ui.texts("stop").front().startsWith(QString::fromUtf8(
            "La fattura n. 1/A del 01-02-2024 è in uso su un'altra postazione.")));
        EXPECT_EQ(count(sales::kInvoiceTable), 1);
        EXPECT_EQ(count(sales::kInvoiceLineTable), 2);
        EXPECT_EQ(issues(1).size(), 2u);
        EXPECT_EQ(counter("GAS", "SCAQT"), dec("100"));
        EXPECT_EQ(ledgerRows(1), 1);
    }

    // The series table held elsewhere, or no invoice series at all: no number, no invoice.
    {
        data::Table series(tables::kSeriesTable);
        ui.clear();
        InvoiceBuffer n = invoice(1, day(2, 3), rows);
        EXPECT_FALSE(FAT_REG(n, 1, rows, true, true));
    }
    {
        data::Table series(tables::kSeriesTable);
        series->goTo(static_cast<std::uint32_t>(seriesA));
        ASSERT_TRUE(series->lock());
        series->deleteRow();
        series->commit();
        series->unlock();
    }
    ui.clear();
    InvoiceBuffer n = invoice(1, day(2, 3), rows);
    EXPECT_FALSE(FAT_REG(n, 1, rows, true, true));
    EXPECT_EQ(ui.texts("stop").size(), 1u);
    EXPECT_EQ(count(sales::kInvoiceTable), 1);
    EXPECT_EQ(issues(1).size(), 2u);
    EXPECT_EQ(counter("GAS", "SCAQT"), dec("100"));
}

// Another program holding the invoices' table whole (its table lock while it writes) past the
// lock wait: the new invoice, which is in use nowhere, is refused naming the busy table, and
// nothing changes, its number included. A lock let go within the wait is waited for (the engine's
// append does, like every short lock).
TEST_F(InvoiceSaveTest, ATableLockedPastTheWaitIsSaidAsSuch) {
    const MOV_X rows = {row("GAS", 10)};
    InvoiceBuffer first = invoice(1, day(3, 1), rows);
    ASSERT_TRUE(FAT_REG(first, 1, rows, true, true));
    const int next = seriesNext(seriesA);
    constexpr std::uint64_t kLength = 0x07FFFFFF, kFrom = 0x7FFFFFFE - kLength;
    xbase::File other = xbase::File::open(
        QFile::encodeName(rt::PRG_ARC + sales::kInvoiceTable + QStringLiteral(".DBF"))
            .toStdString(),
        xbase::File::Mode::ReadWrite);
    ASSERT_TRUE(other.tryLock(kFrom, kLength, xbase::File::LockType::Exclusive));
    rt::setEngineLockWait(std::chrono::milliseconds(0));
    ui.clear();
    InvoiceBuffer second = invoice(1, day(3, 2), rows);
    EXPECT_FALSE(FAT_REG(second, 1, rows, true, true));
    rt::setEngineLockWait(xbase::locks::kShortWait);
    EXPECT_EQ(ui.texts("stop"),
              QStringList{QString::fromUtf8(
                  "L'archivio FATTURE è occupato da un altro utente: la fattura non è stata "
                  "salvata, nulla è stato modificato. Riprovare più tardi.")});
    EXPECT_EQ(seriesNext(seriesA), next);
    EXPECT_EQ(count(sales::kInvoiceTable), 1);
    other.unlock(kFrom, kLength);
    EXPECT_TRUE(FAT_REG(second, 1, rows, true, true));
    expectBooksEqualInvoices("after the lock");
}

// An index that does not hold, met while a new invoice is written (the header's, the issue
// rows', the register's), with the program's own error handler: no failure ends the program,
// the save ends put back with the damage named, and the rebuild gives the index back.
TEST_F(InvoiceSaveTest, ASaveOverADamagedIndexEndsPutBack) {
    const MOV_X rows = {row("GAS", 10)};
    InvoiceBuffer first = invoice(1, day(3, 1), rows);
    ASSERT_TRUE(FAT_REG(first, 1, rows, true, true));
    const ProgramHandler handler;
    const QStringList& reports = handler.reports;
    const std::vector<int>& ended = handler.ended;
    // The root page of the table's last tag zeroed: nothing the save reads goes through it,
    // the write of the new row's keys does.
    auto damageLastTag = [](const QString& table) {
        std::string key;
        {
            data::Table t(table);
            key = t->table().tagInfo(t->table().tagCount()).keyExpr;
        }
        QFile f(rt::PRG_ARC + table + QStringLiteral(".CDX"));
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray b = f.readAll();
        const int header =
            b.indexOf(QByteArray(key.c_str(), static_cast<int>(key.size()) + 1), 1024) - 512;
        ASSERT_GT(header, 0);
        std::uint32_t root = 0;
        for (int i = 3; i >= 0; --i) root = root << 8 | static_cast<unsigned char>(b[header + i]);
        f.seek(root);
        f.write(QByteArray(512, '\0'));
    };
    for (const QString& table :
         {sales::kInvoiceTable, warehouse::kIssueTable, excise::kMovementTable}) {
        SCOPED_TRACE(table.toStdString());
        const QString index = rt::PRG_ARC + table + QStringLiteral(".CDX");
        const QString copy = index + QStringLiteral(".buono");
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(index, copy));
        damageLastTag(table);
        ui.clear();
        InvoiceBuffer second = invoice(2, day(3, 2), rows);
        try {
            FAT_REG(second, 1, rows, true, true);
            ADD_FAILURE() << "saved";
        } catch (const rt::Failure& f) {
            EXPECT_TRUE(data::damagedFileFailure(f.info())) << f.what();
            EXPECT_TRUE(f.info().fileName.endsWith(table + QStringLiteral(".CDX"))) << f.what();
        }
        EXPECT_TRUE(ended.empty());
        EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
        // Put back there and then, past the damaged index too (its rows by their numbers): the
        // box about the damage says so first, and nothing is left for a later look to put back.
        const QString undone = data::DocumentSave::takeUndoneByFailure();
        EXPECT_TRUE(undone.startsWith(
            QString::fromUtf8("Il salvataggio di \"Nuova fattura del 02-03-2024 al cliente 2\" "
                              "non è riuscito")))
            << undone.toStdString();
        EXPECT_EQ(ui.texts("alert"), QStringList());
        for (const QFileInfo& j :
             QDir(rt::PRG_ARC + QStringLiteral("JOURNAL")).entryInfoList({"*.JNL"}, QDir::Files))
            EXPECT_EQ(j.size(), 0) << j.fileName().toStdString();
        // The damaged index back as it was before the damage, and then nothing of the second
        // invoice is there: the rows it wrote are deleted, the counters as after the first.
        QFile::remove(index);
        ASSERT_TRUE(QFile::rename(copy, index));
        EXPECT_EQ(count(sales::kInvoiceTable), 1);
        EXPECT_EQ(count(sales::kInvoiceLineTable), 1);
        EXPECT_EQ(issues(2).size(), 0u);
        EXPECT_EQ(counter("GAS", "SCAQT"), dec("10"));
        EXPECT_EQ(ledgerRows(2), 0);
    }
}

// Every page of the invoices' index zeroed in turn while the program runs, with an invoice saved
// over it as a clerk saves one: the save stands where it does not go through that page, and
// otherwise gets the box "Archivio danneggiato" and is put back there and then, whether the clerk
// has the index rebuilt as the box offers or leaves it to the next start. Never the error report;
// no journal and no row of a refused save are left; the next start has nothing to put back and
// nothing to say of the save; and the books then agree with the invoices, every index with its
// rows.
TEST_F(InvoiceSaveTest, EveryPageOfTheInvoiceIndexZeroedUnderARunningSave) {
    // Enough invoices for the tags of long keys to have more than one level of pages.
    constexpr int kStored = 90;
    const MOV_X rows = {row("GAS", 1)};
    for (int n = 1; n <= kStored; ++n) {
        InvoiceBuffer b = invoice(1 + n % 2, day(1 + n % 12, 1 + n % 28), rows);
        b.ANOTEFAT = QStringLiteral("CONSEGNA ") + QString::number(n);
        ASSERT_TRUE(FAT_REG(b, 1, rows, true, true));
    }
    rt::closeAllAreas();
    const QString folder = rt::PRG_ARC.isEmpty() ? QStringLiteral(".") : rt::PRG_ARC;
    auto isTableFile = [](const QString& f) {
        return f.endsWith(".DBF") || f.endsWith(".FPT") || f.endsWith(".CDX");
    };
    std::map<QString, QByteArray> good;
    for (const QString& f : QDir(folder).entryList(QDir::Files)) {
        QFile in(folder + '/' + f);
        if (isTableFile(f) && in.open(QIODevice::ReadOnly)) good[f] = in.readAll();
    }
    const QString index = sales::kInvoiceTable + QStringLiteral(".CDX");
    ASSERT_TRUE(good.count(index));
    const int pages = static_cast<int>(good[index].size() / 512);
    const ProgramHandler handler;
    int refused = 0;
    for (int page = 0; page < pages; ++page) {
        SCOPED_TRACE(page);
        rt::closeAllAreas();
        for (const QString& f : QDir(folder).entryList(QDir::Files))
            if (!good.count(f) && (isTableFile(f) || f.contains(".resto") || f.contains(".danno")))
                QFile::remove(folder + '/' + f);
        for (const auto& [f, b] : good) {
            QByteArray bytes = b;
            if (f == index) bytes.replace(page * 512, 512, QByteArray(512, '\0'));
            QFile out(folder + '/' + f);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
        }
        ui.clear();
        // The rebuild the box offers, taken or left for the next start.
        const bool rebuildNow = page % 2 == 0;
        ui.answer(rebuildNow);
        InvoiceBuffer b = invoice(1, day(12, 30), rows);
        b.ANOTEFAT = QStringLiteral("CONSEGNA URGENTE");
        bool saved = false;
        try {
            saved = FAT_REG(b, 1, rows, true, true).has_value();
        } catch (...) {
            // What the guard of every event does with what escapes it.
            shell::reportEscaped(std::current_exception());
        }
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(handler.reports.isEmpty()) << handler.reports.join('\n').toStdString();
        EXPECT_TRUE(handler.ended.empty());
        for (const QFileInfo& j :
             QDir(folder + QStringLiteral("/JOURNAL")).entryInfoList({"*.JNL"}, QDir::Files))
            EXPECT_EQ(j.size(), 0) << j.fileName().toStdString();
        if (!saved) {
            ++refused;
            const auto& boxes = ui.boxes();
            EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const auto& box) {
                return box.title == QStringLiteral("Archivio danneggiato");
            })) << ui.texts().join('\n').toStdString();
        }
        // The next start: nothing to put back, and nothing said of the save.
        rt::closeAllAreas();
        ui.clear();
        EXPECT_TRUE(data::recoverStoppedSaves(data::DamagedIndex::Rebuild));
        data::GEN_DBF();
        const QString said = ui.texts().join('\n');
        EXPECT_FALSE(said.contains("interrott")) << said.toStdString();
        if (!saved && rebuildNow) EXPECT_TRUE(said.isEmpty()) << said.toStdString();
        EXPECT_EQ(count(sales::kInvoiceTable), kStored + (saved ? 1 : 0));
        expectBooksEqualInvoices("page " + std::to_string(page));
    }
    // Pages the save goes through were met.
    EXPECT_GT(refused, 0);
}

// The invoices' table file missing at start beside its memo and index files, in a folder that can
// be written: the table is created empty, and nothing is recomputed from it, so the customer
// ledger keeps the rows of every invoice; the message says what to do. Once the files are put
// back from a copy, the books agree with the invoices again with nothing else done.
TEST_F(InvoiceSaveTest, AMissingInvoiceTableRecomputesNothingFromTheEmptyOneMadeInItsPlace) {
    const MOV_X rows = {row("GAS", 10)};
    for (int n = 1; n <= 3; ++n) {
        InvoiceBuffer b = invoice(1, day(3, n), rows);
        b.ANOTEFAT = QStringLiteral("NOTA ") + QString::number(n);
        ASSERT_TRUE(FAT_REG(b, 1, rows, true, true));
    }
    rt::closeAllAreas();
    const QString table = rt::PRG_ARC + sales::kInvoiceTable;
    for (const char* ext : {".DBF", ".FPT", ".CDX"}) {
        QFile::remove(table + ext + QStringLiteral(".copia"));
        ASSERT_TRUE(QFile::copy(table + ext, table + ext + QStringLiteral(".copia")));
    }
    ASSERT_TRUE(QFile::remove(table + QStringLiteral(".DBF")));
    ui.clear();
    data::GEN_DBF();
    EXPECT_EQ(count(sales::kInvoiceTable), 0);
    EXPECT_EQ(ledgerRows(1) + ledgerRows(2) + ledgerRows(3), 3);
    const QString said = ui.texts("info").join('\n');
    EXPECT_TRUE(said.contains(QString::fromUtf8("Mancava il file FATTURE.DBF: l'archivio")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QString::fromUtf8(
        "Nulla è stato ricalcolato da un archivio creato vuoto: i totali degli altri archivi "
        "restano com'erano. Riprendere da una copia FATTURE.DBF con i file che lo accompagnano "
        "e solo dopo eseguire Utility → Verifica Archivi.")))
        << said.toStdString();
    rt::closeAllAreas();
    for (const char* ext : {".DBF", ".FPT", ".CDX"}) {
        QFile::remove(table + ext);
        ASSERT_TRUE(QFile::rename(table + ext + QStringLiteral(".copia"), table + ext));
    }
    ui.clear();
    data::GEN_DBF();
    EXPECT_EQ(ui.texts(), QStringList());
    EXPECT_EQ(count(sales::kInvoiceTable), 3);
    expectBooksEqualInvoices("put back");
}

// A document's header table missing in a data folder this user cannot write: the start says that
// the file is missing and cannot be made, and nothing more: no index is counted for a rebuild
// of a table that is not there, so no word of a rebuild that could not be done follows.
TEST_F(InvoiceSaveTest, AMissingHeaderTableInAFolderThatCannotBeWrittenIsSaidAlone) {
    const MOV_X rows = {row("GAS", 10)};
    InvoiceBuffer b = invoice(1, day(3, 1), rows);
    ASSERT_TRUE(FAT_REG(b, 1, rows, true, true));
    data::GEN_DBF();
    const struct {
        QString table, title;
    } cases[] = {{sales::kInvoiceTable, QStringLiteral("Testata Fatture")},
                 {sales::kCreditNoteTable, QStringLiteral("Testata Note Credito")},
                 {sales::kTransferTable, QStringLiteral("Testata DAS Trasferimento")}};
    const bool root = ::geteuid() == 0;
    const QString folder = rt::PRG_ARC.isEmpty() ? QDir::currentPath() : rt::PRG_ARC;
    const QByteArray path = QFile::encodeName(QDir(folder).absolutePath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        rt::closeAllAreas();
        const QString table = rt::PRG_ARC + c.table + QStringLiteral(".DBF");
        const QByteArray kept = [&] {
            QFile f(table);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        ASSERT_TRUE(QFile::remove(table));
        // Root writes whatever the modes: the child becomes nobody, to whom the folder is
        // another user's.
        ASSERT_EQ(::chmod(path.constData(), root ? 0755 : 0555), 0);
        for (const QString& file : QDir(folder).entryList(QDir::Files))
            ASSERT_EQ(::chmod(QFile::encodeName(QDir(folder).filePath(file)).constData(), 0644), 0);
        const int status = ::test::inChild([&] {
            if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
            // The program works in its data folder, and tells a folder it cannot write by it.
            if (!QDir::setCurrent(folder)) return 11;
            ui.clear();
            data::GEN_DBF();
            const QStringList info = ui.texts("info");
            // One message of one line: the missing file and why it cannot be made.
            if (info.size() != 1 || info.front().contains(QLatin1Char('\n'))) return 12;
            return info.front().startsWith(QStringLiteral("Manca il file ") + c.table +
                                           QStringLiteral(".DBF dell'archivio ") + c.title)
                       ? 0
                       : 13;
        });
        ASSERT_EQ(::chmod(path.constData(), 0755), 0);
        EXPECT_EQ(status, 0);
        QFile f(table);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kept);
    }
}

// The memo file cut inside the note of the invoice saved first, while the program runs: the next
// invoice with a note is refused before it writes anything, naming the damage, and every file of
// the data folder stays byte for byte as it was (the number it had taken is put back); only the
// note of the damage is added beside the memo file.
TEST_F(InvoiceSaveTest, AMemoFileCutBetweenTwoSavesRefusesTheNextWithEveryFileKept) {
    const MOV_X rows = {row("GAS", 10)};
    InvoiceBuffer first = invoice(1, day(3, 1), rows);
    first.ANOTEFAT = QStringLiteral("CONSEGNA AL MAGAZZINO NORD ENTRO LE 12");
    ASSERT_TRUE(FAT_REG(first, 1, rows, true, true));
    const QString memo = rt::PRG_ARC + sales::kInvoiceTable + QStringLiteral(".FPT");
    ASSERT_TRUE(QFile::resize(memo, QFileInfo(memo).size() - 64 + 10));
    auto everyFile = [] {
        std::map<QString, QByteArray> out;
        QDirIterator it(rt::PRG_ARC.isEmpty() ? QStringLiteral(".") : rt::PRG_ARC, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly)) out[f.fileName()] = f.readAll();
        }
        return out;
    };
    const std::map<QString, QByteArray> before = everyFile();
    rt::setFailureHandler([](const rt::ErrorInfo& e) {
        if (data::damagedFileFailure(e)) throw rt::Failure(e);
        return rt::FailureChoice::Default;
    });
    InvoiceBuffer second = invoice(2, day(3, 2), rows);
    second.ANOTEFAT = QStringLiteral("SECONDA NOTA");
    try {
        FAT_REG(second, 1, rows, true, true);
        ADD_FAILURE() << "saved";
    } catch (const rt::Failure& f) {
        EXPECT_TRUE(data::damagedFileFailure(f.info())) << f.what();
        EXPECT_TRUE(f.info().description.contains(QStringLiteral("FATTURE.FPT"))) << f.what();
    }
    rt::setFailureHandler(nullptr);
    std::map<QString, QByteArray> after = everyFile();
    EXPECT_EQ(after.erase(memo + QStringLiteral(".danno")), 1u);
    for (const auto& [file, b] : before) EXPECT_EQ(after[file], b) << file.toStdString();
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(count(sales::kInvoiceTable), 1);
}

// Another xBase program appends, rewrites and empties the notes of the invoices, with its own list
// of free blocks (the old blocks freed and taken again before the row's new pointer is written,
// under the row's lock), while this program saves invoices with notes: no save is refused, no note
// of damage is written, and every memo of the table holds afterwards.
// QUILMAR_OTHER_NOTES_SAVES sets the number of saves (30 by default).
TEST_F(InvoiceSaveTest, NotesAnotherProgramEditsBesideTheSavesRefuseNoSave) {
    const MOV_X rows = {row("GAS", 10)};
    int number = 0;
    auto save = [&] {
        InvoiceBuffer b = invoice(1 + number % 2, day(3, 1 + number % 28), rows);
        b.ANOTEFAT = QStringLiteral("CONSEGNA N. %1 AL MAGAZZINO NORD").arg(++number);
        return FAT_REG(b, 1, rows, true, true);
    };
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(save());
    const std::string dbf = rt::toCp850(rt::PRG_ARC + sales::kInvoiceTable + ".DBF");
    const std::string fpt = rt::toCp850(rt::PRG_ARC + sales::kInvoiceTable + ".FPT");
    std::uint64_t headerSize = 0, recordSize = 0, noteAt = 0;
    {
        xbase::OpenOptions o;
        o.readOnly = true;
        auto t = xbase::Table::open(dbf, o);
        headerSize = t->header().headerSize;
        recordSize = t->header().recordSize;
        noteAt = t->fields()[static_cast<std::size_t>(t->fieldIndex("NOTEFAT"))].offset;
    }
    int stop[2];
    ASSERT_EQ(pipe(stop), 0);
    rt::closeAllAreas();
    const pid_t other = fork();
    if (other == 0) {
        ::close(stop[1]);
        ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
        const std::string texts[] = {"", "NOTA BREVE", std::string(300, 'L')};
        char c;
        for (std::uint32_t k = 0; read(stop[0], &c, 1) < 0; ++k) {
            std::uint8_t count[4];
            const int fd = ::open(dbf.c_str(), O_RDONLY);
            if (fd < 0 || pread(fd, count, 4, 4) != 4) _exit(2);
            ::close(fd);
            const std::uint32_t rows = count[0] | count[1] << 8 | count[2] << 16 |
                                       static_cast<std::uint32_t>(count[3]) << 24;
            const std::uint32_t r = k * 7 % rows + 1;
            xbase::test::TheirMemoEdit(dbf, fpt, r, headerSize + (r - 1) * recordSize + noteAt,
                                       texts[k % 3])
                .commit();
        }
        _exit(0);
    }
    ::close(stop[0]);
    rt::setFailureHandler([](const rt::ErrorInfo& e) {
        if (data::damagedFileFailure(e)) throw rt::Failure(e);
        return rt::FailureChoice::Default;
    });
    const char* env = std::getenv("QUILMAR_OTHER_NOTES_SAVES");
    const int saves = env ? std::atoi(env) : 30;
    int refused = 0;
    for (int k = 0; k < saves; ++k) {
        try {
            if (!save()) ++refused;
        } catch (const rt::Failure& f) {
            ADD_FAILURE() << f.what();
            ++refused;
        }
    }
    rt::setFailureHandler(nullptr);
    ::close(stop[1]);
    int status = -1;
    waitpid(other, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(refused, 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(fpt) + QStringLiteral(".danno")));
    xbase::OpenOptions o;
    o.readOnly = true;
    EXPECT_EQ(xbase::Table::open(dbf, o)->verifyMemos(), "");
    EXPECT_EQ(count(sales::kInvoiceTable), 3 + saves);
}

}  // namespace
}  // namespace test
