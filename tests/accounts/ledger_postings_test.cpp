/*
 * Tests how invoices and credit notes are posted into the customer ledger and the customer and
 * supplier schedules, and how the ledger and schedule tables are created and indexed. The fixture
 * seeds the payment-term table with three terms. Its helpers wrap AGG_CONT in new, changed and
 * deleted modes, and dump every live row as a sorted pipe-joined string, so the physical row order
 * never matters. The expected rows are rebuilt independently from the same Doc values by
 * ledgerRowOf and instalmentsOf, and compared with the dumps. Beyond fixed cases, the tests cover
 * a refused row lock with Cancel and Retry, random operation sequences, and two workstations
 * posting at the same time.
 */
#include <algorithm>
#include <map>
#include <random>

#include "accounts/AccountsModule.h"
#include "accounts/LedgerPostings.h"
#include "accounts/LedgerTables.h"
#include "accounts/PaymentTerms.h"
#include "data/Drivers.h"
#include "data/Table.h"
#include "data/TableAccess.h"
#include "lists/ListFixture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "support/AtOnce.h"

using accounts::InstalmentBlock;
using accounts::PostedDocument;
using rt::Date;
using rt::Decimal;

namespace test {
namespace ledger {
namespace {

Decimal dec(const char* text) {
    return Decimal::parseOrZero(text);
}
Date ymd(int y, int m, int d) {
    return Date::fromYmd(y, m, d);
}

// A document as the invoice and credit-note saves hand it over.
struct Doc {
    // "F" is the default kind; ledgerRowOf treats "N" as a credit note and negates its total in
    // the ledger.
    QString kind = "F";
    int number = 0;
    QString letter;
    Date date;
    // Customer code; name() derives the posted name from it, so code 7 gives "CLIENTE 7".
    int code = 0;
    Decimal total;
    // Code into kTerms; 0, or any code not listed there, gives no instalments in instalmentsOf.
    int term = 0;
    // After trimming and uppercasing, "CONTANTI" means the whole total is collected at once, so "
    // Contanti  " counts as cash too.
    QString payment;
    QString name() const { return QString("CLIENTE %1").arg(code); }
};

// The terms the tests use: two instalments at 30 and 60 days, cash (no day counts), and three
// instalments the first counted from the end of the month.
struct Term {
    int code;
    const char* kind;
    // Days per instalment slot; a 0 leaves a cash term with no due dates at all.
    int days[4];
    // "S" on a slot counts its days from the end of the month: a note of 10-02-2025 on term 3
    // first falls due on 30-03-2025, which is 28-02 plus 30 days.
    const char* flags[4];
};
const Term kTerms[] = {{1, "R", {30, 60, 0, 0}, {"N", "N", "", ""}},
                       {2, "C", {0, 0, 0, 0}, {"", "", "", ""}},
                       {3, "R", {30, 60, 90, 0}, {"S", "N", "N", ""}}};

// An empty date becomes an empty field and any other date becomes its dtos form, such as
// "20250115", so dumps and expectations compare as text.
QString day(Date d) {
    return d.isEmpty() ? QString() : QString::fromStdString(d.dtos());
}
// Two fixed decimals, so that 1000 is written "1000.00" and -200 is written "-200.00".
QString amount(const rt::Value& v) {
    return QString::fromStdString(v.number().toFixed(2));
}

class LedgerTest : public ListTest {
  protected:
    void SetUp() override {
        ListTest::SetUp();
        // Clears the registrations and registers the accounts functions again, which is what lets
        // callFunctionOn reach AGG_CONT and AGG_SCAD by name.
        data::clearRegistrations();
        accounts::registerAccounts();
        data::GEN_DBF();
        data::Table t(accounts::kPaymentTermTable);
        ASSERT_TRUE(t);
        for (const Term& term : kTerms) {
            ASSERT_TRUE(t->append());
            t->put("CODPAG", rt::Value(term.code));
            t->put("TIPPAG", rt::Value(term.kind));
            for (int k = 0; k < 4; ++k) {
                t->put(QString("GG%1").arg(k + 1), rt::Value(term.days[k]));
                // The four slots are written to the fields GG1..GG4 and FM1..FM4.
                t->put(QString("FM%1").arg(k + 1), rt::Value(term.flags[k]));
            }
            // Each term row is committed and unlocked at once, so that later postings can read it
            // and lock it.
            t->commit();
            t->unlock();
        }
        // Clears what the setup displayed, so each test sees only the messages and boxes it caused
        // itself.
        ui.clear();
    }

    static PostedDocument posted(const Doc& now, const Doc& before) {
        // The current identity comes from now and the previous one from before; add and remove
        // pass the same document twice, and the tests show a change replaces the rows of the
        // before identity.
        PostedDocument d;
        d.kind = now.kind;
        d.date = now.date;
        d.number = now.number;
        d.letter = now.letter;
        d.total = now.total;
        d.code = now.code;
        d.name = now.name();
        d.previousDate = before.date;
        d.previousNumber = before.number;
        d.previousLetter = before.letter;
        d.previousCode = before.code;
        return d;
    }

    // The save of a document: its block carries the term and the total to split.
    static bool post(int mode, const Doc& now, const Doc& before) {
        // Only the term and the total are set; the due-date and amount slots stay empty unless a
        // test fills them.
        InstalmentBlock block;
        block.ACODPAG = now.term;
        block.ATOTFAT = now.total;
        return accounts::AGG_CONT(mode, posted(now, before), now.payment, block);
    }
    static bool add(const Doc& d) { return post(accounts::kPostNew, d, d); }
    static bool change(const Doc& before, const Doc& after) {
        return post(accounts::kPostChanged, after, before);
    }
    static bool remove(const Doc& d) { return post(accounts::kPostDeleted, d, d); }

    // Every live ledger row: link|kind|number|letter|document date|registration date|code|
    // total|collected.
    static QStringList ledger() {
        // The fields are trimmed and the list sorted, so two dumps are equal whatever the physical
        // row order.
        QStringList out;
        data::Table t(accounts::kCustomerLedgerTable);
        for (t->goTop(); !t->eof(); t->skip())
            out << QStringList{rt::rtrim(t->get("LINK").text()),
                               rt::rtrim(t->get("DOCTIPO").text()),
                               t->get("DOCNUM").toString(),
                               rt::rtrim(t->get("DOCLET").text()),
                               day(t->get("DOCDEL").date()),
                               day(t->get("DATAREG").date()),
                               t->get("CODCLI").toString(),
                               amount(t->get("TOTDOC")),
                               amount(t->get("INCASSO"))}
                       .join('|');
        out.sort();
        return out;
    }
    // Every live instalment: kind|number|letter|document date|code|due|amount|total|paid|text.
    static QStringList schedule(const QString& table = accounts::kCustomerScheduleTable) {
        QStringList out;
        // The supplier schedule keeps the code in CODFOR rather than CODCLI.
        const QString code = table == accounts::kCustomerScheduleTable ? "CODCLI" : "CODFOR";
        data::Table t(table);
        for (t->goTop(); !t->eof(); t->skip())
            out << QStringList{rt::rtrim(t->get("DOCTIP").text()),
                               t->get("DOCNUM").toString(),
                               rt::rtrim(t->get("DOCLET").text()),
                               day(t->get("DOCDEL").date()),
                               t->get(code).toString(),
                               day(t->get("SCADENZA").date()),
                               amount(t->get("IMPORTO")),
                               amount(t->get("TOTDOC")),
                               day(t->get("DATAPAG").date()),
                               rt::rtrim(t->get("DES1").text())}
                       .join('|');
        out.sort();
        return out;
    }

    // What the ledger and schedule must hold for these documents, by the same rules.
    static QString ledgerRowOf(const Doc& d) {
        // Worked example: a cash invoice of 1000.00 gives
        // "X|F|12|A|20250115|20250115|7|1000.00|1000.00", while a credit note of 200.00 owes
        // -200.00 and collects 0.00.
        const Decimal owed = d.kind == "N" ? -d.total : d.total;
        const Decimal paid = d.payment.trimmed().toUpper() == "CONTANTI" ? d.total : Decimal();
        // A posted row always carries the link "X" and a registration date equal to the document
        // date.
        return QStringList{"X",
                           d.kind,
                           QString::number(d.number),
                           d.letter,
                           day(d.date),
                           day(d.date),
                           QString::number(d.code),
                           QString::fromStdString(owed.toFixed(2)),
                           QString::fromStdString(paid.toFixed(2))}
            .join('|');
    }
    static QStringList instalmentsOf(const Doc& d) {
        const Term* term = nullptr;
        for (const Term& t : kTerms)
            if (t.code == d.term) term = &t;
        QStringList out;
        // A document with no matching term expects no instalments at all, which is how term 0 is
        // modelled.
        if (!term) return out;
        accounts::InstalmentRules rules;
        for (int k = 0; k < 4; ++k) rules[k] = {term->days[k], term->flags[k]};
        const accounts::Instalments split = accounts::splitInstalments(d.date, d.total, rules);
        for (int k = 0; k < 4; ++k) {
            // Slots without a due date are left out; term 1 fills only the first two.
            if (split[k].due.isEmpty()) continue;
            // The paid date stays empty because a fresh posting opens every instalment, and the
            // total stays positive for credit notes too.
            out << QStringList{d.kind,
                               QString::number(d.number),
                               d.letter,
                               day(d.date),
                               QString::number(d.code),
                               day(split[k].due),
                               QString::fromStdString(split[k].amount.toFixed(2)),
                               QString::fromStdString(d.total.toFixed(2)),
                               QString(),
                               QString("%1^ rata al %2").arg(k + 1).arg(split[k].due.toDisplay())}
                       .join('|');
        }
        return out;
    }
    template <class Docs>
    static std::pair<QStringList, QStringList> expected(const Docs& docs) {
        // Only the mapped documents are read, and both lists are sorted exactly as the dumps are,
        // so the results can be compared directly.
        QStringList rows, instalments;
        for (const auto& entry : docs) {
            rows << ledgerRowOf(entry.second);
            instalments << instalmentsOf(entry.second);
        }
        rows.sort();
        instalments.sort();
        return {rows, instalments};
    }

    // Marks the first instalment of the document paid on that date.
    static void markPaid(const Doc& d, Date paid) {
        // Finds the first row in physical order that matches all five identity fields.
        data::Table t(accounts::kCustomerScheduleTable);
        for (t->goTop(); !t->eof(); t->skip())
            if (t->get("DOCNUM").number().toInt() == d.number &&
                t->get("CODCLI").number().toInt() == d.code && t->get("DOCDEL").date() == d.date &&
                rt::rtrim(t->get("DOCLET").text()) == d.letter &&
                rt::rtrim(t->get("DOCTIP").text()) == d.kind) {
                // Marking the row needs its lock; on failure the assertion ends the helper.
                ASSERT_TRUE(t.lockRow());
                t->put("DATAPAG", rt::Value(paid));
                t->commit();
                t->unlock();
                return;
            }
        // Reached only when no instalment matches, which fails the test.
        FAIL() << "no instalment of " << d.number;
    }

    // Term 1 with a non-cash payment: 1000.00 in two instalments of 500.00, due on 14-02-2025 (30
    // days) and 16-03-2025 (60 days).
    const Doc invoice{"F", 12, "A", ymd(2025, 1, 15), 7, dec("1000.00"), 1, "RIMESSA DIRETTA"};
};

TEST_F(LedgerTest, TablesAreCreatedWithTheirTagNamesAndBoxes) {
    // A folder of its own, so that the creation boxes are seen.
    TempDir fresh;
    // Pointing both folders at an empty directory makes the tables missing, so creating them shows
    // the boxes checked below.
    rt::PRG_ARC = rt::PRG_DIR = fresh.path() + '/';
    ui.clear();
    // The first call creates the table and returns 1; the second finds it there and returns 0.
    EXPECT_EQ(accounts::MCLI_DB(), 1);
    EXPECT_EQ(accounts::MCLI_DB(), 0);
    EXPECT_EQ(accounts::MFOR_DB(), 1);
    // 2 means both schedules were created; the boxes show the supplier schedule before the
    // customer one.
    EXPECT_EQ(accounts::SCAD_DB(), 2);
    EXPECT_EQ(accounts::SCAD_DB(), 0);
    EXPECT_EQ(ui.texts("boxmsg"),
              QStringList({"Generazione Archivio Movimenti Clienti in corso ...",
                           "Generazione Archivio Movimenti Fornitori in corso ...",
                           "Generazione Scadenzario Fornitori in corso ...",
                           "Generazione Scadenzario Clienti in corso ..."}));
    QStringList progress;
    data::Progress p;
    // Collects the progress texts so that their order can be checked.
    p.setText = [&progress](const QString& s) { progress << s; };
    EXPECT_EQ(accounts::MCLI_IDX(p), 0);
    EXPECT_EQ(accounts::MFOR_IDX(p), 0);
    // The schedule rebuild reports one result for each of its two tables.
    EXPECT_EQ(accounts::SCAD_IDX(p), std::make_pair(0, 0));
    EXPECT_EQ(progress, QStringList({"Ricostruzione Indice Movimenti Clienti in corso ...",
                                     "Ricostruzione Indice Movimenti Fornitori in corso ...",
                                     "Ricostruzione Indice Scadenzario Fornitori in corso ...",
                                     "Ricostruzione Indice Scadenzario Clienti in corso ..."}));
    const std::map<QString, std::vector<std::string>> names = {
        {"CONTACLI", {"DATAREG1", "CNTCLI2", "CONDOC3", "CONCLI4"}},
        {"CONTAFOR", {"DATAREG1", "CNTCLI2", "CONDOC3", "CONCLI4", "PROTNU5"}},
        {"SCADEFOR", {"SCADENZ1", "DATAPAG2", "ELEFORS3", "RICFDOC4"}},
        {"SCADECLI", {"SCADENZ1", "DATAPAG2", "ELECLIS3", "RICCDOC4"}}};
    for (const auto& [table, tags] : names) {
        auto t = shared(table);
        ASSERT_EQ(t->tagCount(), static_cast<int>(tags.size())) << table.toStdString();
        for (std::size_t i = 0; i < tags.size(); ++i)
            EXPECT_EQ(t->tagInfo(static_cast<int>(i + 1)).name, tags[i]);
    }
    EXPECT_EQ(shared("SCADECLI")->tagInfo(4).keyExpr,
              "DOCTIP-DTOS(DOCDEL)-Str(DOCNUM,6)-Str(CODCLI,6)");
    EXPECT_EQ(shared("CONTAFOR")->fieldCount(), 13);
    // Closes the tables opened on the temporary folder, so none stays open after the test.
    rt::closeAllAreas();
}

// The invoice save calls the posting by name, as the invoices below the accounts do.
TEST_F(LedgerTest, InvoiceWithTwoInstalmentsThroughTheCallByName) {
    // Positional arguments: mode, kind, date, number, letter, total, code, name, then the previous
    // date, number, letter and code, then the payment, the term and the total to split.
    rt::Args args = {rt::Value(1),
                     rt::Value("F"),
                     rt::Value(invoice.date),
                     rt::Value(12),
                     rt::Value("A"),
                     rt::Value(invoice.total),
                     rt::Value(7),
                     rt::Value("CLIENTE 7"),
                     rt::Value(invoice.date),
                     rt::Value(12),
                     rt::Value("A"),
                     rt::Value(7),
                     rt::Value("RIMESSA DIRETTA"),
                     rt::Value(1),
                     rt::Value(invoice.total)};
    EXPECT_TRUE(rt::callFunctionOn("AGG_CONT", args).logical());
    EXPECT_EQ(ledger(), QStringList({"X|F|12|A|20250115|20250115|7|1000.00|0.00"}));
    EXPECT_EQ(schedule(),
              QStringList({"F|12|A|20250115|7|20250214|500.00|1000.00||1^ rata al 14-02-2025",
                           "F|12|A|20250115|7|20250316|500.00|1000.00||2^ rata al 16-03-2025"}));
    // The caller's block gets the slots as posted.
    ASSERT_EQ(args.size(), 23u);
    // Slot one is due on 14-02-2025, and the second amount is 500, half of 1000.
    EXPECT_EQ(args[15].date(), ymd(2025, 2, 14));
    EXPECT_EQ(args[20].number(), dec("500"));
    // Term 1 has no third slot, so that date stays empty.
    EXPECT_TRUE(args[17].date().isEmpty());
    EXPECT_TRUE(ui.boxes().empty());

    // The supplier schedule by name: the instalments alone, under the supplier's code.
    rt::Args scad = {rt::Value(1),
                     rt::Value("F"),
                     rt::Value("F"),
                     rt::Value(4),
                     rt::Value(""),
                     rt::Value(invoice.date),
                     rt::Value(30),
                     rt::Value("FORNITORE"),
                     rt::Value(dec("90.00")),
                     rt::Value(invoice.date),
                     rt::Value(4),
                     rt::Value(30),
                     rt::Value(""),
                     rt::Value(1),
                     rt::Value(dec("90.00"))};
    EXPECT_TRUE(rt::callFunctionOn("AGG_SCAD", scad).logical());
    // The supplier document 4 of 90.00 under code 30 splits into 45.00 twice, on the same term-1
    // dates.
    EXPECT_EQ(schedule(accounts::kSupplierScheduleTable),
              QStringList({"F|4||20250115|30|20250214|45.00|90.00||1^ rata al 14-02-2025",
                           "F|4||20250115|30|20250316|45.00|90.00||2^ rata al 16-03-2025"}));
    // The customer schedule keeps only the invoice's two rows; the supplier posting did not add to
    // it.
    EXPECT_EQ(schedule().size(), 2);
}

TEST_F(LedgerTest, CashCreditNotesAndTheFirstMonthEnd) {
    Doc cash = invoice;
    // Lower case and trailing blanks still count as cash, so the invoice is collected in full.
    cash.payment = "contanti   ";
    // Term 2 has no day counts, so the cash invoice adds nothing to the schedule.
    cash.term = 2;
    ASSERT_TRUE(add(cash));
    Doc note{"N", 3, "", ymd(2025, 2, 10), 8, dec("200.00"), 3, ""};
    ASSERT_TRUE(add(note));
    // The note's instalments add up to 200.00, and the leftover cent falls on the last one: 66.67
    // + 66.67 + 66.66.
    EXPECT_EQ(ledger(), QStringList({"X|F|12|A|20250115|20250115|7|1000.00|1000.00",
                                     "X|N|3||20250210|20250210|8|-200.00|0.00"}));
    // The note's instalments are positive, dated from its own date; the first counts from
    // the end of February.
    EXPECT_EQ(schedule(),
              QStringList({"N|3||20250210|8|20250330|66.67|200.00||1^ rata al 30-03-2025",
                           "N|3||20250210|8|20250411|66.67|200.00||2^ rata al 11-04-2025",
                           "N|3||20250210|8|20250511|66.66|200.00||3^ rata al 11-05-2025"}));
}

// The identity of a document: a changed number replaces its rows; another customer's document
// with the same kind, date and number and a document of another series are never touched.
TEST_F(LedgerTest, NumberLetterAndCustomerKeepDocumentsApart) {
    Doc other = invoice;
    other.code = 9;
    Doc seriesB = invoice;
    seriesB.letter = "B";
    seriesB.total = dec("300.00");
    ASSERT_TRUE(add(invoice));
    ASSERT_TRUE(add(other));
    ASSERT_TRUE(add(seriesB));
    EXPECT_EQ(ledger().size(), 3);
    // Three documents on term 1, two instalments each.
    EXPECT_EQ(schedule().size(), 6);

    Doc renumbered = invoice;
    renumbered.number = 13;
    renumbered.total = dec("1200.00");
    // The change passes the old identity, number 12, so the rows posted under 12 must give way to
    // those of 13.
    ASSERT_TRUE(change(invoice, renumbered));
    std::map<int, Doc> now = {{1, renumbered}, {2, other}, {3, seriesB}};
    EXPECT_EQ(ledger(), expected(now).first);
    EXPECT_EQ(schedule(), expected(now).second);

    // The document passes to another customer and another date: its rows follow it.
    Doc moved = renumbered;
    moved.code = 9;
    moved.date = ymd(2025, 1, 20);
    // Code and date change together, so the old identity differs in two fields at once.
    ASSERT_TRUE(change(renumbered, moved));
    now[1] = moved;
    EXPECT_EQ(ledger(), expected(now).first);
    EXPECT_EQ(schedule(), expected(now).second);

    ASSERT_TRUE(remove(seriesB));
    now.erase(3);
    EXPECT_EQ(ledger(), expected(now).first);
    EXPECT_EQ(schedule(), expected(now).second);
}

TEST_F(LedgerTest, PaidInstalmentsGoWithTheirDocument) {
    ASSERT_TRUE(add(invoice));
    markPaid(invoice, ymd(2025, 2, 14));
    // The mark has to be in place before the resave, or the check below would prove nothing.
    ASSERT_EQ(schedule().filter("|20250214|1^").size(), 1);
    // Saved again: fresh open instalments, the payment mark is gone with the old ones.
    ASSERT_TRUE(change(invoice, invoice));
    // Equal to a fresh posting: both instalments open again, with an empty paid date.
    EXPECT_EQ(schedule(), instalmentsOf(invoice));
    EXPECT_EQ(ledger(), QStringList({ledgerRowOf(invoice)}));

    markPaid(invoice, ymd(2025, 2, 14));
    // A receipt entered by hand against the invoice is not the invoice's row.
    {
        // This row has neither the link nor a registration date, unlike the rows the posting
        // writes.
        data::Table t(accounts::kCustomerLedgerTable);
        ASSERT_TRUE(t->append());
        t->put("DOCTIPO", rt::Value("F"));
        t->put("DOCNUM", rt::Value(12));
        t->put("DOCLET", rt::Value("A"));
        t->put("DOCDEL", rt::Value(invoice.date));
        t->put("CODCLI", rt::Value(7));
        t->put("INCASSO", rt::Value(dec("500")));
        t->commit();
    }
    ASSERT_TRUE(remove(invoice));
    // Only the hand-entered receipt survives the removal, with its empty link and registration
    // date.
    EXPECT_EQ(ledger(), QStringList({"|F|12|A|20250115||7|0.00|500.00"}));
    EXPECT_TRUE(schedule().isEmpty());
}

// A term removed after the document was saved: the slots the document carries are posted.
TEST_F(LedgerTest, ATermNoLongerThereKeepsTheDocumentsSlots) {
    {
        data::Table t(accounts::kPaymentTermTable);
        // Tag 1 is searched by term code 1, and that row is deleted while locked.
        t->selectTag(1);
        ASSERT_TRUE(t->seek(rt::Value(1), false));
        ASSERT_TRUE(t.lockRow());
        t->deleteRow();
        t->commit();
    }
    InstalmentBlock block;
    block.ACODPAG = 1;
    block.ATOTFAT = invoice.total;
    // Only the second slot is filled, so the one instalment is posted as the second with its own
    // date and amount.
    block.ASCADE2 = ymd(2025, 4, 30);
    block.ASCDIMP2 = invoice.total;
    ASSERT_TRUE(accounts::AGG_CONT(accounts::kPostNew, posted(invoice, invoice), "", block));
    EXPECT_EQ(schedule(),
              QStringList({"F|12|A|20250115|7|20250430|1000.00|1000.00||2^ rata al 30-04-2025"}));
}

// A row to remove that another workstation keeps locked: Cancel leaves the ledger and the
// schedule exactly as they were and tells the user; Retry goes on once it is let go.
TEST_F(LedgerTest, ARefusedLockChangesNothing) {
    struct Case {
        const char* what;
        QString table;
        // With first posted before invoice, ledger row 2 is the invoice's row, and schedule rows 3
        // and 4 are its two instalments.
        int row;  // the n-th row of the table in physical order
    };
    const Case cases[] = {{"ledger row", accounts::kCustomerLedgerTable, 2},
                          {"second instalment", accounts::kCustomerScheduleTable, 4}};
    Doc first = invoice;
    first.number = 11;
    ASSERT_TRUE(add(first));
    ASSERT_TRUE(add(invoice));
    Doc changed = invoice;
    changed.total = dec("800.00");
    // Another total and another term, so a change that went through would show in both dumps.
    changed.term = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList rowsBefore = ledger(), instalmentsBefore = schedule();
        // A second handle on the same table acts as the other workstation and holds the row lock.
        auto other = shared(c.table);  // another workstation
        other->goTo(static_cast<std::uint32_t>(c.row));
        ASSERT_TRUE(other->lockRow());
        ui.clear();
        // The retry box is answered with Cancel, so the posting gives up at once.
        ui.answer(false);  // Cancel in the retry box
        EXPECT_FALSE(change(invoice, changed));
        // Nothing was removed or written even though the other rows were free: the change is all
        // or nothing.
        EXPECT_EQ(ledger(), rowsBefore);
        EXPECT_EQ(schedule(), instalmentsBefore);
        EXPECT_EQ(ui.texts("retry"), QStringList({"Il Record è occupato da un altro utente !"}));
        ASSERT_EQ(ui.texts("alert").size(), 1);
        EXPECT_EQ(ui.texts("alert")[0],
                  QString::fromUtf8("ATTENZIONE: la contabilità del documento F 12/A del "
                                    "15-01-2025 non è stata aggiornata perché un'altra postazione "
                                    "ne sta usando i movimenti o le scadenze.\nSalvando di nuovo "
                                    "il documento la contabilità verrà aggiornata."));
        // Frees the lock before the next case.
        other->close();
    }

    // Retry: the other workstation lets go while the box waits.
    auto other = shared(accounts::kCustomerScheduleTable);
    // Row 3 is the first instalment of the invoice.
    other->goTo(3);
    ASSERT_TRUE(other->lockRow());
    std::chrono::milliseconds clock{0};
    data::RetryClock virtualClock;
    // Time is virtual: each sleep only moves the clock forward, and after 300 ms the other handle
    // unlocks, so the retry succeeds without waiting in real time.
    virtualClock.now = [&clock] { return clock; };
    virtualClock.sleep = [&](std::chrono::milliseconds d) {
        clock += d;
        if (clock.count() >= 300) other->unlock();
    };
    data::setRetryClock(virtualClock);
    ui.clear();
    ui.answer(true);
    EXPECT_TRUE(change(invoice, changed));
    // Cleared again after the call, so later tests do not run on the virtual clock.
    data::setRetryClock({});
    EXPECT_TRUE(ui.texts("alert").isEmpty());
    const std::map<int, Doc> now = {{1, first}, {2, changed}};
    EXPECT_EQ(ledger(), expected(now).first);
    EXPECT_EQ(schedule(), expected(now).second);
    other->close();
}

// After any sequence of saves, changes and deletes, the ledger and the schedule hold exactly
// what the surviving documents post, whatever instalments were marked paid meanwhile.
TEST_F(LedgerTest, LedgerAndScheduleAlwaysMatchTheSurvivingDocuments) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        {
            // Both tables are emptied under exclusive access and closed at the end of the block,
            // before any posting opens them.
            data::Table a(accounts::kCustomerLedgerTable, data::Table::Access::Exclusive);
            a->zap();
            data::Table b(accounts::kCustomerScheduleTable, data::Table::Access::Exclusive);
            b->zap();
        }
        std::mt19937 random(seed);
        auto pick = [&random](int n) {
            // A fixed seed makes every run repeat the same sequence.
            return static_cast<int>(random() % static_cast<unsigned>(n));
        };
        // Small ranges, so that numbers, dates and letters collide across customers and series.
        auto randomDoc = [&] {
            Doc d;
            d.kind = pick(4) == 0 ? "N" : "F";
            d.number = 1 + pick(4);
            d.letter = QStringList{"", "A", "B"}[pick(3)];
            // Dates fall on the 1st, 14th or 27th of January or February.
            d.date = ymd(2025, 1 + pick(2), 1 + pick(3) * 13);
            d.code = 1 + pick(3);
            // The total ranges from 0.01 to 1000.00.
            d.total = Decimal::fromInt(1 + pick(100000)) / Decimal::fromInt(100);
            d.term = pick(4);  // 0: none
            d.payment = QStringList{"RIMESSA DIRETTA", " Contanti  ", ""}[pick(3)];
            return d;
        };
        // Two documents with these five fields equal would be one document to the ledger, so such
        // collisions are skipped.
        auto identity = [](const Doc& d) {
            return QStringList{d.kind, QString::number(d.number), d.letter, day(d.date),
                               QString::number(d.code)}
                .join('|');
        };
        std::map<int, Doc> docs;
        int nextId = 0;
        auto taken = [&](const Doc& d, int except) {
            for (const auto& [id, other] : docs)
                if (id != except && identity(other) == identity(d)) return true;
            return false;
        };
        for (int step = 0; step < 60; ++step) {
            // With no documents left, only an add is possible.
            const int op = docs.empty() ? 0 : pick(4);
            if (op == 0) {
                const Doc d = randomDoc();
                if (taken(d, -1)) continue;
                ASSERT_TRUE(add(d));
                docs[nextId++] = d;
            } else {
                auto it = std::next(docs.begin(), pick(static_cast<int>(docs.size())));
                if (op == 1) {
                    Doc after = randomDoc();
                    // The kind never changes, because identity() includes it and a change keeps
                    // the same document.
                    after.kind = it->second.kind;  // a document keeps its kind
                    if (taken(after, it->first)) continue;
                    ASSERT_TRUE(change(it->second, after));
                    it->second = after;
                } else if (op == 2) {
                    ASSERT_TRUE(remove(it->second));
                    docs.erase(it);
                } else if (!instalmentsOf(it->second).isEmpty()) {
                    markPaid(it->second, ymd(2025, 6, 1));
                    // Saved again unchanged: its instalments are open again.
                    ASSERT_TRUE(change(it->second, it->second));
                }
            }
            // The check runs after every step, so a failure names the first step that broke the
            // match.
            const auto want = expected(docs);
            ASSERT_EQ(ledger(), want.first) << "step " << step;
            ASSERT_EQ(schedule(), want.second) << "step " << step;
        }
        // Across a whole sequence, no posting may have warned that the accounts were left
        // unchanged.
        EXPECT_TRUE(ui.texts("alert").isEmpty());
    }
}

// Two workstations post at once: each its own documents, with the same numbers as the other's,
// and both change one shared document over and over. Every document ends with one ledger row
// and one set of instalments, and the indexes agree with the rows.
TEST_F(LedgerTest, TwoProcessesPostingAtOnceLeaveConsistentRows) {
    constexpr int kEach = 25;
    // Shared by both workstations, which change its total over and over.
    Doc common{"F", 500, "", ymd(2025, 3, 1), 9, dec("100.00"), 1, ""};
    ASSERT_TRUE(add(common));
    // Tables opened here are closed before the two workers start, so each opens its own.
    rt::closeAllAreas();
    auto docOf = [](int who, int i) {
        // Worker 0 uses code 1 and worker 1 uses code 2, with the same numbers 1..25; the term
        // cycles through 1, 2 and 3.
        return Doc{"F",         i, "", ymd(2025, 3, 1), 1 + who, Decimal::fromInt(100 + i),
                   1 + (i % 3), ""};
    };
    const std::vector<int> statuses = runAtOnce(2, [&](int who) {
        for (int i = 1; i <= kEach; ++i) {
            const Doc d = docOf(who, i);
            // Each status names the operation that failed, and 0 means all of them succeeded.
            if (!add(d)) return 10;
            Doc later = common;
            // The totals are distinct, so the surviving total reveals which save came last.
            later.total = Decimal::fromInt(1000 * (who + 1) + i);
            if (!change(common, later)) return 11;
            if (i % 3 == 0) {
                Doc renumbered = d;
                renumbered.number += 100;
                // Every third document is renumbered by 100; when i is also even, that is every
                // sixth, it is then removed.
                if (!change(d, renumbered)) return 12;
                if (i % 2 == 0 && !remove(renumbered)) return 13;
            }
        }
        rt::closeAllAreas();
        return 0;
    });
    EXPECT_EQ(statuses, std::vector<int>({0, 0}));

    std::map<int, Doc> want;
    for (int who = 0; who < 2; ++who)
        for (int i = 1; i <= kEach; ++i) {
            Doc d = docOf(who, i);
            if (i % 3 == 0) d.number += 100;
            // Worked example: worker 1 with i = 3 survives as number 103 under code 2, while i = 6
            // is removed and left out. The keys who * 1000 + i never collide.
            if (i % 6 != 0) want[who * 1000 + i] = d;
        }
    QStringList rows = ledger(), instalments = schedule();
    // The shared document: one row, and the two instalments of the same save.
    const QStringList sharedRows = rows.filter("|500|");
    ASSERT_EQ(sharedRows.size(), 1);
    // Field 7 is the total; whichever save won, its two instalments must match that same total.
    const QString total = sharedRows[0].section('|', 7, 7);
    Doc last = common;
    last.total = Decimal::parseOrZero(total.toStdString());
    EXPECT_EQ(instalments.filter("F|500|"), instalmentsOf(last));
    // With the shared document's rows taken out, what remains must be exactly the workers'
    // documents.
    for (const QString& r : sharedRows) rows.removeAll(r);
    for (const QString& r : instalmentsOf(last)) instalments.removeAll(r);
    EXPECT_EQ(rows, expected(want).first);
    EXPECT_EQ(instalments, expected(want).second);
    // An empty string from verifyIndex means the index agrees with the rows.
    for (const char* table : {"CONTACLI", "SCADECLI"}) EXPECT_EQ(shared(table)->verifyIndex(), "");
}

}  // namespace
}  // namespace ledger
}  // namespace test
