/*
 * Checks the regeneration run over invoices, regenerateInvoices, which saves every stored invoice
 * again. Three invoices are saved first: 12/A, 12/B and 13/A, from two series that share the
 * number 12. An instalment is then paid and two register lines are marked sent. The tests check
 * that the run saves each invoice once and keeps payments and sent lines. They check that a save
 * refused by a locked issue row stops the run with a message naming that invoice. They check that
 * the VER_FATSCA function asks for the run code and reports the count. The helpers read the
 * schedule and movement tables into sorted text lists, so before and after can be compared
 * whatever order the rows come back in.
 */
#include <gtest/gtest.h>

#include "config/Keys.h"
#include "data/GuardedRun.h"
#include "sales/invoices/InvoiceRegeneration.h"
#include "support/FormDriver.h"
#include "xbase/File.h"
#include "xbase/Locks.h"

#include "sales/InvoiceFixture.h"

namespace test {
namespace {

using sales::InvoiceBuffer;
using sales::MOV_X;

class InvoiceRegenerationTest : public InvoiceTest {
  protected:
    void TearDown() override {
        // Closes what startPresence opened in the configuration test before the parent fixture
        // tears down.
        data::endPresence();
        InvoiceTest::TearDown();
    }
    // 12/A and 12/B of customer 1 on one day, and 13/A of customer 2.
    void saveInvoices() {
        {
            data::Table t(tables::kSeriesTable);
            // Series A's starting number is set to 12 under the row lock, so a, and then c, take
            // 12 and 13 from it.
            t->goTo(static_cast<std::uint32_t>(seriesA));
            ASSERT_TRUE(t->lock());
            t->put("INIDOC", 12);
            t->commit();
            t->unlock();
        }
        // Series B also starts at 12, with letter B, so 12/A and 12/B of customer 1 share one day.
        const int seriesB = addSeries("F", 2, 12, "B");
        const MOV_X rowsA = grid({row("GAS", 10)}), rowsB = grid({row("GPL", 20), row("GAS", 1)});
        InvoiceBuffer a = invoice(1, day(4, 1), rowsA), b = invoice(1, day(4, 1), rowsB),
                      c = invoice(2, day(4, 2), rowsA);
        a.AEMIREC = seriesA;
        b.AEMIREC = seriesB;
        c.AEMIREC = seriesA;
        ASSERT_TRUE(sales::FAT_REG(a, 1, rowsA, true, true));
        ASSERT_TRUE(sales::FAT_REG(b, 1, rowsB, true, true));
        ASSERT_TRUE(sales::FAT_REG(c, 1, rowsA, true, true));
        // Drops the save messages, so only the run's own messages are checked.
        ui.clear();
    }
    // Paid the first instalment of the invoice of this number and letter.
    void pay(int number, const char* letter, const rt::Date& paid) {
        data::Table t(accounts::kCustomerScheduleTable);
        bool done = false;
        t->forEach([&](rt::WorkArea& r) {
            // Only the first matching instalment is paid; the letter is compared trimmed.
            if (done || r.get("DOCNUM").number().toInt() != number ||
                rt::alltrim(r.get("DOCLET").text()) != QString::fromLatin1(letter))
                return;
            ASSERT_TRUE(r.lock());
            r.put("DATAPAG", rt::Value(paid));
            r.commit();
            r.unlock();
            done = true;
        });
        ASSERT_TRUE(done);
    }
    // Due dates and payments of every instalment, as text.
    QStringList schedule() {
        QStringList out;
        data::Table t(accounts::kCustomerScheduleTable);
        t->forEach([&](rt::WorkArea& r) {
            out << QString::number(r.get("DOCNUM").number().toInt()) +
                       rt::alltrim(r.get("DOCLET").text()) + QLatin1Char(' ') +
                       r.get("SCADENZA").date().toDisplay() + QLatin1Char(' ') +
                       r.get("IMPORTO").number().toString().c_str() + QLatin1Char(' ') +
                       r.get("DATAPAG").date().toDisplay();
        });
        out.sort();
        return out;
    }
    // Marks sent the register line of the first issue row of the invoice's number and item.
    void markSent(int number, const char* letter, const char* code, int prog) {
        long long idreg = 0;
        {
            data::Table t(warehouse::kIssueTable);
            t->forEach([&](rt::WorkArea& r) {
                if (!idreg && r.get("DOCNUM").number().toInt() == number &&
                    rt::alltrim(r.get("DOCLET").text()) == QString::fromLatin1(letter) &&
                    rt::alltrim(r.get("CODART").text()) == QString::fromLatin1(code))
                    idreg = r.get("IDREG").number().toInt();
            });
        }
        ASSERT_NE(idreg, 0);
        data::Table t(excise::kMovementTable);
        t->selectTag(4);
        t->seek(rt::Value(QStringLiteral("S") + QString::number(idreg)));
        ASSERT_FALSE(t->eof());
        ASSERT_TRUE(t.lockRow());
        t->put("TRACK", rt::Value(true));
        t->put("PROG", rt::Value(prog));
        t->commit();
        t->unlock();
    }
    // The sent lines: item and line number.
    QStringList sentLines() {
        QStringList out;
        data::Table t(excise::kMovementTable);
        t->forEach([&](rt::WorkArea& r) {
            // Only lines with TRACK set count, listed as number and PROG, e.g. "12/B 7".
            if (r.get("TRACK").logical())
                out << rt::alltrim(r.get("NUMDOC").text()) + QLatin1Char(' ') +
                           QString::number(r.get("PROG").number().toInt());
        });
        out.sort();
        return out;
    }
};

TEST_F(InvoiceRegenerationTest, EveryInvoiceOnceWithItsPaymentsAndSentLinesKept) {
    saveInvoices();
    pay(12, "B", day(5, 1));
    markSent(12, "B", "GAS", 7);
    markSent(13, "A", "GAS", 8);
    const QStringList due = schedule(), sent = sentLines();
    ASSERT_EQ(sent, (QStringList{"12/B 7", "13/A 8"}));

    const sales::InvoiceRegeneration r = sales::regenerateInvoices();
    EXPECT_TRUE(r.whole);
    EXPECT_EQ(r.saved, 3);
    // Any invoice the run reports as changed is printed with the failure.
    EXPECT_TRUE(r.changed.isEmpty()) << r.changed.join('\n').toStdString();
    EXPECT_EQ(count(sales::kInvoiceTable), 3);
    EXPECT_EQ(schedule(), due);
    EXPECT_EQ(sentLines(), sent);
    expectBooksEqualInvoices("after the run");
    EXPECT_TRUE(load({12, "A", day(4, 1)}, 1));
    EXPECT_EQ(load({12, "B", day(4, 1)}, 1)->second.size(), 2u);
}

TEST_F(InvoiceRegenerationTest, ASaveThatWroteNothingStopsTheRunNamingTheInvoice) {
    saveInvoices();
    // Another workstation keeps an issue row of 13/A: its save is refused.
    long long recno = 0;
    {
        data::Table t(warehouse::kIssueTable);
        t->forEach([&](rt::WorkArea& r) {
            if (r.get("DOCNUM").number().toInt() == 13) recno = r.recno();
        });
    }
    // A second handle on the issue table holds 13/A's row exclusively, so the run's save of that
    // invoice is refused.
    xbase::File other = xbase::File::open("SCARICO.DBF", xbase::File::Mode::ReadWrite);
    ASSERT_TRUE(other.tryLock(xbase::locks::row(static_cast<std::uint32_t>(recno)), 1,
                              xbase::File::LockType::Exclusive));
    const sales::InvoiceRegeneration r = sales::regenerateInvoices();
    EXPECT_FALSE(r.whole);
    EXPECT_EQ(r.saved, 2);
    const QString stop = ui.texts("stop").join('\n');
    EXPECT_TRUE(stop.contains("PROCEDURA INTERROTTA !")) << stop.toStdString();
    EXPECT_TRUE(
        stop.contains(QString::fromUtf8("La fattura 13/A del 02-04-2024 non è stata salvata.")))
        << stop.toStdString();
    other.close();
    expectBooksEqualInvoices("after the stop");
}

TEST_F(InvoiceRegenerationTest, TheConfigurationButtonRunsItWithTheCodeAndTellsTheCount) {
    saveInvoices();
    // The password typed into the form below must match this run code for the run to start.
    ASSERT_TRUE(config::setRunCode(config::RunCode::Regeneration, QStringLiteral("RIG123")));
    ASSERT_TRUE(data::startPresence());
    FormDriver forms;
    forms.then([](FormSession& s) {
        s.type(QStringLiteral("Digitare la Password"), QStringLiteral("RIG123"));
        s.press(QStringLiteral("&CONFERMA"));
    });
    // Answers yes to the confirmation asked before the run.
    ui.answer(true);
    ASSERT_TRUE(rt::hasFunction(QStringLiteral("VER_FATSCA")));
    EXPECT_TRUE(rt::callFunction(QStringLiteral("VER_FATSCA")).logical());
    EXPECT_TRUE(
        ui.shown(QStringLiteral("RIGENERAZIONE SCARICHI DA FATTURE EMESSE COMPLETATA !\n"
                                "Scarichi da fatture aggiornate: 3")));
    // The restore folder must be gone after a completed run.
    EXPECT_FALSE(QDir(data::kRestoreFolder).exists());
    expectBooksEqualInvoices("after the run");
}

}  // namespace
}  // namespace test
