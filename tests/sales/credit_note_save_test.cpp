// Credit-note saves: the note with its lines, its number from the credit-note series, its
// negative ledger row and due dates, a change that moves it and a delete that removes all of
// it; the refusals that leave everything as it was.
#include <gtest/gtest.h>

#include "sales/CreditNoteFixture.h"

namespace test {
namespace {

using sales::CreditNoteBuffer;
using sales::CreditNoteIdentity;
using sales::MOV_X;
using sales::NOT_REG;

class CreditNoteSaveTest : public CreditNoteTest {
  protected:
    rt::Decimal ledgerOf(int customer) {
        rt::Decimal sum;
        data::Table t(accounts::kCustomerLedgerTable);
        t->forEach([&](rt::WorkArea& r) {
            if (rt::alltrim(r.get("DOCTIPO").text()) == "N" &&
                r.get("CODCLI").number().toInt() == customer)
                sum += r.get("TOTDOC").number();
        });
        return sum;
    }
    int nextNoteNumber() {
        data::Table t(tables::kSeriesTable);
        t->goTo(static_cast<std::uint32_t>(noteSeries));
        return static_cast<int>(t->get("INIDOC").number().toInt());
    }
    bool told(const QString& part) const { return ui.texts().join('\n').contains(part); }
};

TEST_F(CreditNoteSaveTest, ANoteIsStoredNumberedAndPostedAndComesBackOnReopening) {
    const MOV_X lines = {noteRow("RESO GASOLIO", "100", "1.5"), noteRow("SCONTO", "1", "50")};
    const MOV_X rows = grid(lines);
    CreditNoteBuffer b = note(1, day(3, 4), rows);
    ui.clear();
    const auto id = NOT_REG(b, 1, rows);
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, (CreditNoteIdentity{1, "C ", day(3, 4)}));
    EXPECT_EQ(ui.texts("info"), QStringList{"NOTA CREDITO SALVATA !"});
    EXPECT_EQ(nextNoteNumber(), 2);

    const auto loaded = loadNote(*id, 1);
    ASSERT_TRUE(loaded);
    const auto& [n, back] = *loaded;
    EXPECT_EQ(n.ANOTNUM, 1);
    EXPECT_EQ(rt::alltrim(n.ANOTLET), "C");
    EXPECT_EQ(n.ANOTDEL, day(3, 4));
    EXPECT_EQ(n.ONOTNUM, 1);
    EXPECT_EQ(n.OCODCLI, 1);
    EXPECT_EQ(rt::rtrim(n.ADESCLI), "ROSSI SRL");  // refreshed from the customer at the save
    EXPECT_EQ(n.ATOTIMP, dec("200"));
    EXPECT_EQ(n.ATOTIVA, dec("44"));
    EXPECT_EQ(n.ATOTNOT, dec("244"));
    EXPECT_EQ(n.ATOTFAT, dec("244"));
    EXPECT_EQ(n.AFATDEL, day(3, 4));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(rt::rtrim(back[0].DESART), "RESO GASOLIO");
    EXPECT_EQ(back[0].QT, dec("100"));
    EXPECT_EQ(back[0].PU, dec("1.5"));
    EXPECT_EQ(back[0].IMPORTO, dec("150"));
    EXPECT_EQ(back[1].CODIVA, 22);
    {
        data::Table t(sales::kCreditNoteLineTable);
        t->forEach([](rt::WorkArea& r) {
            EXPECT_EQ(r.get("NOTNUM").number().toInt(), 1);
            EXPECT_EQ(rt::alltrim(r.get("NOTLET").text()), "C");
            EXPECT_EQ(r.get("NOTDEL").date(), day(3, 4));
            EXPECT_EQ(rt::rtrim(r.get("CITTA").text()), "ROMA");
        });
    }
    // The ledger carries the note negative, its due dates the whole total.
    EXPECT_EQ(ledgerOf(1), dec("-244"));
    EXPECT_EQ(noteBooks().due.abs(), dec("244"));
    expectBooksEqualNotes("saved");
}

TEST_F(CreditNoteSaveTest, RatesOfTwoCodesGoToTwoBucketsAndTheTotalIsNeverReduced) {
    const MOV_X rows = grid(
        {noteRow("A", "1", "100", 22), noteRow("B", "1", "50", 10), noteRow("C", "1", "100", 22)});
    CreditNoteBuffer b = note(1, day(3, 4), rows);
    b.ARITENU = dec("20");  // no withholding on a note, whatever the buffer held
    b.ARITIMP = dec("100");
    sales::NCALC_IVA(rows, b);
    EXPECT_EQ(b.AICOD1, 22);
    EXPECT_EQ(b.AIIMP1, dec("200"));
    EXPECT_EQ(b.AIIVA1, dec("44"));
    EXPECT_EQ(b.AICOD2, 10);
    EXPECT_EQ(b.AIIMP2, dec("50"));
    EXPECT_EQ(b.AIIVA2, dec("5"));
    EXPECT_EQ(b.AICOD3, 0);
    EXPECT_EQ(b.ATOTNOT, dec("299"));
    EXPECT_EQ(b.ATOTFAT, dec("299"));
    // VAT is never taken as included in a note's amounts.
    setting("C_IVACON", rt::Value(true));
    sales::NCALC_IVA(rows, b);
    EXPECT_EQ(b.ATOTIMP, dec("250"));
    EXPECT_EQ(b.ATOTNOT, dec("299"));
}

TEST_F(CreditNoteSaveTest, AnUntouchedReSavePostsTheStoredTotalAndDate) {
    const auto id = saveNote(1, {noteRow("RESO", "1", "200")});
    ASSERT_TRUE(id);
    auto [b, rows] = *loadNote(*id, 1);
    // The rate changed since: the stored totals stand until the grid is touched.
    tables::IVA_PUB = {{22, dec("10"), "IVA 10%", ""}};
    ASSERT_TRUE(NOT_REG(b, 2, rows, true));
    EXPECT_EQ(ledgerOf(1), dec("-244"));
    EXPECT_EQ(loadNote(*id, 1)->first.ATOTNOT, dec("244"));
    EXPECT_EQ(noteBooks().due.abs(), dec("244"));
    expectBooksEqualNotes("re-saved");
}

TEST_F(CreditNoteSaveTest, AnotherCustomerMovesTheNoteAndItsLedgerRow) {
    const auto id = saveNote(1, {noteRow("RESO", "2", "100")});
    ASSERT_TRUE(id);
    auto [b, rows] = *loadNote(*id, 1);
    b.ACODCLI = 2;  // "&CLIENTE"
    ASSERT_TRUE(NOT_REG(b, 2, rows, true));
    EXPECT_FALSE(loadNote(*id, 1));
    const auto moved = loadNote(*id, 2);
    ASSERT_TRUE(moved);
    EXPECT_EQ(rt::rtrim(moved->first.ADESCLI), "BIANCHI SPA");
    EXPECT_EQ(rt::rtrim(moved->second[0].DESART), "RESO");
    EXPECT_EQ(ledgerOf(1), dec("0"));
    EXPECT_EQ(ledgerOf(2), dec("-244"));
    EXPECT_EQ(nextNoteNumber(), 2);  // a change takes no number
    expectBooksEqualNotes("moved");
}

TEST_F(CreditNoteSaveTest, ADeleteRemovesHeaderLinesLedgerRowAndDueDates) {
    const auto keep = saveNote(2, {noteRow("ALTRA", "1", "10")});
    const auto id = saveNote(1, {noteRow("RESO", "1", "100"), noteRow("BIS", "1", "5")});
    ASSERT_TRUE(keep && id);
    auto [b, rows] = *loadNote(*id, 1);
    ui.clear();
    ASSERT_TRUE(NOT_REG(b, 3, rows));
    EXPECT_EQ(ui.texts("info"), QStringList{"NOTA CREDITO CANCELLATA !"});
    EXPECT_EQ(notes().size(), 1u);
    EXPECT_EQ(count(sales::kCreditNoteLineTable), 1);
    EXPECT_EQ(ledgerOf(1), dec("0"));
    EXPECT_EQ(noteBooks().due.abs(), dec("12.2"));
    expectBooksEqualNotes("deleted");
}

// What stops a save before it writes anything: the user is told and the books stay.
TEST_F(CreditNoteSaveTest, RefusalsLeaveEverythingAsItWas) {
    const auto first = saveNote(1, {noteRow("RESO", "1", "100")});
    ASSERT_TRUE(first);
    const int linesBefore = count(sales::kCreditNoteLineTable);

    // Another note already holds the key a new one would get (the series was put back by
    // hand): the letter is compared, so the same number of another series is no clash.
    {
        data::Table t(tables::kSeriesTable);
        t->goTo(static_cast<std::uint32_t>(noteSeries));
        ASSERT_TRUE(t->lock());
        t->put("INIDOC", 1);
        t->commit();
        t->unlock();
    }
    ui.clear();
    EXPECT_FALSE(saveNote(1, {noteRow("DOPPIA", "1", "1")}));
    EXPECT_TRUE(told("Esiste già la nota di credito n. 1/C del 04-03-2024"));
    // The rest is put back, but the series is not set back to a number a stored note holds.
    EXPECT_EQ(nextNoteNumber(), 2);
    addSeries("N", 2, 1, "D");       // behind series 1 in code order: no effect yet
    EXPECT_EQ(notes().size(), 1u);

    // No credit-note series at all: refused, never number 0.
    {
        data::Table t(tables::kSeriesTable);
        t->forEach([](rt::WorkArea& r) {
            if (rt::alltrim(r.get("TIPDOC").text()) != "N") return;
            ASSERT_TRUE(r.lock());
            r.deleteRow();
            r.commit();
            r.unlock();
        });
    }
    ui.clear();
    EXPECT_FALSE(saveNote(1, {noteRow("SENZA", "1", "1")}));
    EXPECT_TRUE(told("Nessun Emittente Documento per le Note di Credito"));

    // A line of the stored note kept locked by another workstation: the change and the delete
    // give up at the retry box with nothing removed.
    auto [b, rows] = *loadNote(*first, 1);
    {
        data::Table held(sales::kCreditNoteLineTable);
        held->goTop();
        ASSERT_TRUE(held->lock());
        ui.answers({false, false});
        rows = grid({noteRow("NUOVA", "3", "3")});
        EXPECT_FALSE(NOT_REG(b, 2, rows, true));
        EXPECT_FALSE(NOT_REG(b, 3, rows, true));
        EXPECT_TRUE(told("è in uso su un'altra postazione"));
    }
    EXPECT_EQ(count(sales::kCreditNoteLineTable), linesBefore);
    EXPECT_EQ(loadNote(*first, 1)->second[0].DESART.trimmed(), "RESO");
    expectBooksEqualNotes("after the refusals");
}

// A ledger the note's row cannot be posted to: only a row of it another workstation keeps is
// "in use"; a ledger missing or unreadable is named with what failed. Nothing of the note
// stays either way.
TEST_F(CreditNoteSaveTest, ALedgerThatCannotBePostedToIsToldForWhatFailed) {
    const auto first = saveNote(1, {noteRow("RESO", "1", "100")});
    ASSERT_TRUE(first);
    auto [b, rows] = *loadNote(*first, 1);
    {
        data::Table held(accounts::kCustomerLedgerTable);
        held->goTop();
        ASSERT_TRUE(held->lock());
        ui.clear();
        ui.answers({false, false, false});
        EXPECT_FALSE(NOT_REG(b, 2, grid({noteRow("NUOVA", "3", "3")}), true));
        EXPECT_TRUE(
            told("i movimenti contabili o le scadenze del cliente sono in uso su "
                 "un'altra postazione"))
            << ui.texts().join('\n').toStdString();
    }
    rt::closeAllAreas();
    const QString ledger = dir.path() + QStringLiteral("/CONTACLI.DBF");
    ASSERT_TRUE(QFile::rename(ledger, ledger + QStringLiteral(".SAV")));
    ui.clear();
    EXPECT_FALSE(saveNote(1, {noteRow("SENZA", "1", "1")}));
    EXPECT_EQ(ui.texts("stop"),
              QStringList{QString::fromUtf8("La nota di credito n. 2/C del 04-03-2024: l'archivio "
                                            "CONTACLI.DBF non esiste.\nNon è stata salvata: nulla "
                                            "è stato modificato.")});

    QFile damaged(ledger);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("non una tabella");
    damaged.close();
    int reported = 0;
    rt::setFailureHandler([&reported](const rt::ErrorInfo&) {
        ++reported;
        return rt::FailureChoice::Default;
    });
    ui.clear();
    EXPECT_FALSE(saveNote(1, {noteRow("ROTTA", "1", "1")}));
    rt::setFailureHandler({});
    EXPECT_GE(reported, 1);  // the error handler heard of it, and the message says what failed
    EXPECT_TRUE(told("l'archivio CONTACLI.DBF non si può leggere"))
        << ui.texts().join('\n').toStdString();
    EXPECT_FALSE(told("in uso"));
    rt::closeAllAreas();
    ASSERT_TRUE(QFile::remove(ledger));
    ASSERT_TRUE(QFile::rename(ledger + QStringLiteral(".SAV"), ledger));
    EXPECT_EQ(notes().size(), 1u);
    EXPECT_EQ(loadNote(*first, 1)->second[0].DESART.trimmed(), "RESO");
    expectBooksEqualNotes("after the refusals");
}

// A note changed or deleted elsewhere after it was opened: the stale change is refused.
TEST_F(CreditNoteSaveTest, AStaleChangeOrDeleteIsRefused) {
    const auto id = saveNote(1, {noteRow("RESO", "1", "100")});
    ASSERT_TRUE(id);
    auto a = *loadNote(*id, 1);
    auto b = *loadNote(*id, 1);
    a.second = grid({noteRow("PRIMA", "1", "300")});
    sales::NCALC_IVA(a.second, a.first);
    ASSERT_TRUE(NOT_REG(a.first, 2, a.second, true));
    ui.clear();
    EXPECT_FALSE(NOT_REG(b.first, 2, b.second, true));
    EXPECT_TRUE(told("è stata modificata da un'altra postazione"));
    EXPECT_FALSE(NOT_REG(b.first, 3, b.second, true));
    auto c = *loadNote(*id, 1);
    ASSERT_TRUE(NOT_REG(c.first, 3, c.second, true));
    ui.clear();
    EXPECT_FALSE(NOT_REG(a.first, 3, a.second, true));
    EXPECT_TRUE(told("era già stata cancellata da un'altra postazione"));
    expectBooksEqualNotes("after the stale saves");
}

}  // namespace
}  // namespace test
