#include <QFile>
#include <vector>

#include "YearClosingFixture.h"
#include "accounts/LedgerSides.h"
#include "accounts/LedgerTexts.h"
#include "runtime/MemFile.h"
#include "sales/TeamReceipt.h"
#include "sales/export/TeamExport.h"
#include "support/TempDir.h"

namespace test {
namespace {

// The accounting export of a folder a year-end closing carried into: which rows of the customer
// ledger are the closing's and which are receipts, whatever the clerk does afterwards and
// whatever the folder's note of the closing holds.
class ClosingExportTest : public YearClosingTest {
  protected:
    // The records of a period in the folder in use (the archive's when given) as the accounting
    // export writes them; empty when it writes none.
    QByteArray exported(const Date& from, const Date& to,
                        int kind = sales::TeamRequest::InvoicesAndReceipts,
                        const QString& folder = {}) {
        const QString before = QDir::currentPath();
        if (!folder.isEmpty()) QDir::setCurrent(folder);
        ui.answers({false});
        const bool written = sales::TRK_TEAM({from, to, kind});
        rt::closeAllAreas();
        QDir::setCurrent(before);
        QFile f(sales::teamFile());
        if (!written || !f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }
    void addCustomerRow(const Date& date, int code, const char* text, const char* paid,
                        std::vector<std::pair<QString, rt::Value>> more = {}) {
        std::vector<std::pair<QString, rt::Value>> v = {{"DATAREG", date},
                                                        {"CODCLI", code},
                                                        {"DES1", QString::fromLatin1(text)},
                                                        {"INCASSO", amount(paid)}};
        v.insert(v.end(), more.begin(), more.end());
        appendRow("CONTACLI", v);
        rt::closeAllAreas();
    }

    QString notePath() const { return program() + data::kClosingMarkFile; }
    QByteArray noteBytes() const {
        QFile f(notePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeNote(const QByteArray& bytes) {
        QFile f(notePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // CHIUSURA.MEM as the closing wrote it, as earlier versions wrote it, or as a folder closed
    // otherwise holds it.
    enum class Note { Written, Counted, DateAlone, Removed, Blank, Damaged };
    void setNote(Note note, const QByteArray& written) {
        QFile::remove(notePath());
        rt::MemVars vars;
        switch (note) {
            case Note::Written:
                writeNote(written);
                break;
            case Note::Counted:  // the date and the count, without the mark
                vars = rt::parseMem(
                    std::string_view(written.constData(), static_cast<std::size_t>(written.size())),
                    notePath());
                vars.remove("CH_PROTCLI");
                rt::saveMem(notePath(), vars, "CH_");
                break;
            case Note::DateAlone:
                vars.set("CH_DATA", rt::Value(kClosingDate));
                rt::saveMem(notePath(), vars, "CH_");
                break;
            case Note::Removed:
                break;
            case Note::Blank:
                vars.set("CH_DATA", rt::Value(Date()));
                rt::saveMem(notePath(), vars, "CH_");
                break;
            case Note::Damaged:
                writeNote(QByteArray(40, 'x'));
                break;
        }
    }

    // The customer-ledger rows the closing appended, by their numbers, and what each holds in
    // PROTNUM: a folder closed by an earlier version has them without the mark.
    std::vector<std::uint32_t> carriedRecnos() {
        std::vector<std::uint32_t> out;
        data::Table t(accounts::kCustomerLedgerTable);
        t->selectTag(0);
        t->forEach([&out](rt::WorkArea& r) {
            if (r.get("DATAREG").date() == kClosingDate) out.push_back(r.recno());
        });
        return out;
    }
    void markRows(const std::vector<std::uint32_t>& recnos, bool marked) {
        data::Table t(accounts::kCustomerLedgerTable);
        for (const std::uint32_t recno : recnos) {
            t->goTo(recno);
            ASSERT_TRUE(t->lock());
            t->put("PROTNUM", rt::Value(marked ? 20241231 : 0));
            t->commit();
            t->unlock();
        }
        rt::closeAllAreas();
    }

    // After a closing of either kind the positions it carried are no receipts, whatever they are
    // called and whatever its note says, while the payments stay in the archive's export and the
    // new year's rows, one described as an invoice, in the running one; so does a payment dated
    // on the closing day entered afterwards. Marked rows are the closing's whatever the note
    // lacks, and a note that lacks their mark is said first; a folder closed by an earlier
    // version (its rows not marked) keeps the rules of its note.
    void expectExportsAfterClosing(data::Carry carry) {
        addCustomerRow(Date::fromYmd(2025, 1, 10), 2, "Fattura N. 9/A del 10-11-2024", "40",
                       {{"DOCTIPO", QStringLiteral("F")},
                        {"DOCNUM", 9},
                        {"DOCLET", QStringLiteral("A")},
                        {"DOCDEL", Date::fromYmd(2024, 11, 10)}});
        // A payment of no document: carried by open items as an item of its own, described blank.
        addCustomerRow(Date::fromYmd(2024, 12, 10), 2, "Bonifico", "17");
        ASSERT_TRUE(data::closeYear(kClosingDate, carry).done);
        EXPECT_EQ(data::carriedAt(), kClosingDate);
        EXPECT_EQ(data::carriedAt(archive()), Date());
        const std::map<int, Carried> rows = carried("CONTACLI");
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(data::readClosingNote().customerRows, 3);
        EXPECT_EQ(data::readClosingNote().mark, 20241231);
        const QByteArray written = noteBytes();
        const std::vector<std::uint32_t> recnos = carriedRecnos();
        ASSERT_EQ(recnos.size(), 3u);

        const Date december = Date::fromYmd(2024, 12, 1);
        const Date january = Date::fromYmd(2025, 1, 31);
        EXPECT_EQ(recordsDiffer(
                      exported(december, kClosingDate, sales::TeamRequest::ReceiptsOnly, archive()),
                      handReceiptRecord({"05122024", "10112024", "1/A", "2000"}) +
                          handReceiptRecord({"10122024", "        ", "0", "1700"}) +
                          handReceiptRecord({"20122024", "10112024", "3/A", "000"})),
                  "");
        const QByteArray invoices = handInvoiceRecord({"07012025", "1", "000"});
        const QByteArray receipts = handReceiptRecord({"07012025", "10112024", "9/A", "000"}) +
                                    handReceiptRecord({"10012025", "10112024", "9/A", "4000"});
        const QByteArray late = handReceiptRecord({"31122024", "        ", "0", "1234"});
        struct State {
            Note note;
            bool marked;  // false: the rows of a folder closed by an earlier version
        };
        const State states[] = {{Note::Written, true},   {Note::Counted, true},
                                {Note::DateAlone, true}, {Note::Removed, true},
                                {Note::Blank, true},     {Note::Damaged, true},
                                {Note::Counted, false},  {Note::Damaged, false}};
        for (const State& s : states) {
            SCOPED_TRACE(static_cast<int>(s.note) * 10 + s.marked);
            markRows(recnos, s.marked);
            setNote(s.note, written);
            ui.clear();
            // The closing day alone holds only what the closing carried.
            EXPECT_EQ(recordsDiffer(exported(kClosingDate, kClosingDate), QByteArray()), "");
            EXPECT_TRUE(ui.shown("ATTENZIONE: NESSUN DATO DA EXPORTARE !"));
            const QStringList said = ui.texts("alert").filter("CHIUSURA.MEM");
            const char* why = s.note == Note::Damaged   ? "danneggiato"
                              : !s.marked               ? nullptr
                              : s.note == Note::Removed ? " manca, mentre"
                              : s.note != Note::Written ? "non concorda"
                                                        : nullptr;
            EXPECT_EQ(said.size(), why ? 1 : 0) << ui.texts("alert").join('|').toStdString();
            if (!said.isEmpty()) {
                EXPECT_TRUE(said[0].contains(QString::fromUtf8(why))) << said[0].toStdString();
                EXPECT_EQ(said[0].contains(s.marked ? "dal segno" : "dalla loro descrizione"), true)
                    << said[0].toStdString();
            }
            EXPECT_EQ(recordsDiffer(exported(december, january), invoices + receipts), "");
            EXPECT_EQ(recordsDiffer(exported(december, january, sales::TeamRequest::InvoicesOnly),
                                    invoices),
                      "");
            EXPECT_EQ(recordsDiffer(exported(december, january, sales::TeamRequest::ReceiptsOnly),
                                    receipts),
                      "");
        }
        // A bank transfer of 31-12 recorded after the closing is a receipt of the closing day.
        addCustomerRow(kClosingDate, 1, "Bonifico del 31-12", "12.34");
        for (const State& s : states) {
            SCOPED_TRACE(static_cast<int>(s.note) * 10 + s.marked);
            markRows(recnos, s.marked);
            setNote(s.note, written);
            EXPECT_EQ(recordsDiffer(exported(kClosingDate, kClosingDate), late), "");
            EXPECT_EQ(recordsDiffer(exported(december, january), invoices + late + receipts), "");
        }
        // Described as the closing describes its rows: the mark tells it, and so does the count
        // of an earlier version's note; the description alone cannot.
        addCustomerRow(kClosingDate, 1, "Riporto Saldo al 31-12-2024", "5",
                       {{"TOTDOC", amount("5")}});
        for (const State& s : states) {
            SCOPED_TRACE(static_cast<int>(s.note) * 10 + s.marked);
            markRows(recnos, s.marked);
            setNote(s.note, written);
            const bool told = s.marked || s.note == Note::Counted;
            EXPECT_EQ(
                recordsDiffer(exported(kClosingDate, kClosingDate),
                              late + (told ? handReceiptRecord({"31122024", "        ", "0", "500"})
                                           : QByteArray())),
                "");
        }
    }

    // What the clerk does to a carried row after the closing, through the customer ledger's
    // own screens.
    enum class Edit { None, Description, Amounts, Date, Deleted };
    void editCarried(Edit edit, std::uint32_t recno) {
        const accounts::LedgerSide& side = accounts::customerSide();
        {
            data::Table t(accounts::kCustomerLedgerTable);
            t->goTo(recno);
            ASSERT_TRUE(t->lock());
            if (edit == Edit::Deleted) {
                t->deleteRow();
            } else {
                accounts::LedgerEntry e = accounts::loadEntry(side, *t);
                if (edit == Edit::Description) e.ADES1 = QStringLiteral("Saldo corretto a mano");
                if (edit == Edit::Amounts) {
                    e.ATOTDOC = amount("95");
                    e.APAID = amount("45.50");
                }
                if (edit == Edit::Date) e.ADATAREG = Date::fromYmd(2025, 1, 2);
                ASSERT_TRUE(accounts::entryFits(side, e));
                accounts::writeEntry(side, *t, e, false);
            }
            t->commit();
            t->unlock();
        }
        rt::closeAllAreas();
        // A deleted row is purged as the index rebuild purges it: the rows take new numbers.
        if (edit == Edit::Deleted) {
            data::Table t(accounts::kCustomerLedgerTable, data::Table::Access::Exclusive);
            ASSERT_TRUE(t);
            t->pack();
        }
        rt::closeAllAreas();
    }
    // A receipt of the closing day entered in the customer ledger's screen.
    void enterReceipt(int code, const QString& text, const char* paid,
                      const accounts::DocumentRef& ref = {}) {
        const accounts::LedgerSide& side = accounts::customerSide();
        accounts::LedgerEntry e = accounts::blankEntry(side);
        e.ADATAREG = kClosingDate;
        e.ACODE = code;
        e.ADES1 = text;
        e.APAID = amount(paid);
        e.ADOCTIPO = ref.kind;
        e.ADOCNUM = static_cast<int>(ref.number);
        e.ADOCLET = ref.letter;
        e.ADOCDEL = ref.date;
        data::Table t(accounts::kCustomerLedgerTable);
        ASSERT_TRUE(t->append());
        accounts::writeEntry(side, *t, e, true);
        t->commit();
        t->unlock();
        t.close();
        rt::closeAllAreas();
    }

    // Every export kind of the closing day and of December to January, after a closing of the
    // kind given, for each thing the clerk may do to the carried row of customer 1 (50,00
    // collected of 100,00) and with hand receipts of the closing day: one of no description,
    // one with the text (and, by open items, the reference) of that carried row, one of another
    // text. Whatever was done, the receipts are exactly the hand-entered rows, with the note as
    // the closing wrote it and with a note that lost the mark: cut at any length, its mark's
    // name with a bit flipped, rewritten with the date alone, each said first. By open items
    // with the row's description changed, no single flipped bit of the note exports anything
    // else, and a note that no longer tells the mark is said.
    void expectCarriedRowsKnownByTheirMark(data::Carry carry) {
        ASSERT_TRUE(data::closeYear(kClosingDate, carry).done);
        const QByteArray written = noteBytes();
        ASSERT_EQ(written.size(), 121);  // three records of 40 bytes and the end byte
        std::uint32_t rossi = 0;
        QString rossiText;
        accounts::DocumentRef rossiRef;
        {
            data::Table t(accounts::kCustomerLedgerTable);
            t->forEach([&](rt::WorkArea& r) {
                if (r.get("DATAREG").date() != kClosingDate ||
                    r.get("CODCLI").number().toInt() != 1)
                    return;
                rossi = r.recno();
                rossiText = rt::alltrim(r.get("DES1").text());
                rossiRef = accounts::ledgerRef(r);
            });
        }
        ASSERT_NE(rossi, 0u);
        if (carry == data::Carry::OpenItems)
            ASSERT_TRUE(rossiText.startsWith("Fatt. N. ") &&
                        rossiText.endsWith("1/A del 10-11-2024"))
                << rossiText.toStdString();
        else
            ASSERT_EQ(rossiText, QStringLiteral("Riporto Saldo al 31-12-2024"));
        rt::closeAllAreas();
        // The ledger as the closing left it, put back before each thing the clerk does.
        const QStringList files = QDir(program()).entryList({"CONTACLI.*"}, QDir::Files);
        ASSERT_FALSE(files.isEmpty());
        for (const QString& f : files)
            ASSERT_TRUE(QFile::copy(program() + f, program() + "kept-" + f));

        const QByteArray day = handReceiptRecord({"31122024", "        ", "0", "1234"}) +
                               (carry == data::Carry::OpenItems
                                    ? handReceiptRecord({"31122024", "10112024", "1/A", "4000"})
                                    : handReceiptRecord({"31122024", "        ", "0", "4000"})) +
                               handReceiptRecord({"31122024", "        ", "0", "5000"});
        const QByteArray invoices = handInvoiceRecord({"07012025", "1", "000"});
        const QByteArray january = handReceiptRecord({"07012025", "10112024", "9/A", "000"});
        const Date december = Date::fromYmd(2024, 12, 1), end = Date::fromYmd(2025, 1, 31);

        // The notes, and what is said of each before the export.
        struct Kept {
            QString what;
            QByteArray bytes;
            const char* said;  // nullptr: nothing
        };
        std::vector<Kept> notes = {{"whole", written, nullptr}};
        // Cut at the end of each record, inside each, before its end byte.
        for (const int cut : {0, 20, 40, 60, 77, 80, 100, 120})
            notes.push_back({QStringLiteral("cut at %1").arg(cut), written.left(cut),
                             "CHIUSURA.MEM è danneggiato: "});
        QByteArray flipped = written;
        const qsizetype name = flipped.indexOf("CH_PROTCLI");
        ASSERT_GE(name, 0);
        flipped[name + 5] = static_cast<char>(flipped[name + 5] ^ 0x01);  // CH_PRNTCLI
        notes.push_back({"the mark's name flipped", flipped, "CHIUSURA.MEM non concorda"});
        rt::MemVars dated;
        dated.set("CH_DATA", rt::Value(kClosingDate));
        const std::string alone = rt::encodeMem(dated, {});
        notes.push_back({"the date alone", QByteArray(alone.data(), qsizetype(alone.size())),
                         "CHIUSURA.MEM non concorda"});

        for (const Edit edit :
             {Edit::None, Edit::Description, Edit::Amounts, Edit::Date, Edit::Deleted}) {
            rt::closeAllAreas();
            for (const QString& f : files) {
                QFile::remove(program() + f);
                ASSERT_TRUE(QFile::copy(program() + "kept-" + f, program() + f));
            }
            editCarried(edit, rossi);
            enterReceipt(1, {}, "12.34");
            enterReceipt(1, rossiText, "40", rossiRef);
            enterReceipt(3, QStringLiteral("Bonifico"), "50");
            for (const Kept& note : notes) {
                SCOPED_TRACE(QStringLiteral("modifica %1, nota: %2")
                                 .arg(static_cast<int>(edit))
                                 .arg(note.what)
                                 .toStdString());
                writeNote(note.bytes);
                for (const int kind :
                     {sales::TeamRequest::InvoicesAndReceipts, sales::TeamRequest::InvoicesOnly,
                      sales::TeamRequest::ReceiptsOnly}) {
                    const bool receipts = kind != sales::TeamRequest::InvoicesOnly;
                    const bool bills = kind != sales::TeamRequest::ReceiptsOnly;
                    ui.clear();
                    EXPECT_EQ(recordsDiffer(exported(kClosingDate, kClosingDate, kind),
                                            receipts ? day : QByteArray()),
                              "")
                        << kind;
                    // Said once, before anything else, when the note matters to the export.
                    const QStringList shown = ui.texts();
                    const bool said = !shown.isEmpty() && note.said &&
                                      shown[0].startsWith("Il file ") &&
                                      shown[0].contains(QString::fromUtf8(note.said)) &&
                                      shown[0].contains("dal segno");
                    EXPECT_EQ(said, note.said && receipts) << shown.join('|').toStdString();
                    EXPECT_EQ(shown.filter("CHIUSURA.MEM").size(), note.said && receipts ? 1 : 0);
                    EXPECT_EQ(recordsDiffer(exported(december, end, kind),
                                            (bills ? invoices : QByteArray()) +
                                                (receipts ? day + january : QByteArray())),
                              "")
                        << kind;
                }
            }
            if (edit == Edit::Description && carry == data::Carry::OpenItems)
                expectNoFlipExportsWrongSilently(written, day);
        }
    }

    // Every single bit of the note flipped in turn: the closing day's receipts are the
    // hand-entered rows, and a note that no longer tells the mark is said before them.
    void expectNoFlipExportsWrongSilently(const QByteArray& written, const QByteArray& day) {
        int lost = 0;
        for (qsizetype bit = 0; bit < written.size() * 8; ++bit) {
            QByteArray bytes = written;
            bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (1 << (bit % 8)));
            writeNote(bytes);
            const data::ClosingNote note = data::readClosingNote(program());
            const bool markLost = note.mark != data::carriedRowMark(kClosingDate);
            lost += markLost;
            ui.clear();
            const QByteArray file =
                exported(kClosingDate, kClosingDate, sales::TeamRequest::ReceiptsOnly);
            const QStringList shown = ui.texts();
            const bool said = !shown.isEmpty() && shown[0].contains("CHIUSURA.MEM") &&
                              shown[0].contains("dal segno");
            EXPECT_EQ(recordsDiffer(file, day), "") << "bit " << bit;
            EXPECT_EQ(said, markLost) << "bit " << bit << ": " << shown.join('|').toStdString();
        }
        // The sweep reaches the flips that lose the mark: those in the mark's own name alone
        // are some seventy, and the other names, the types, the values and the end byte add to
        // them.
        EXPECT_GT(lost, 80);
        writeNote(written);
    }
};

TEST_F(ClosingExportTest, AfterAClosingByOpenItemsTheExportLeavesTheCarriedItemsOut) {
    expectExportsAfterClosing(data::Carry::OpenItems);
}

TEST_F(ClosingExportTest, AfterAClosingByBalancesTheExportLeavesTheCarriedBalancesOut) {
    expectExportsAfterClosing(data::Carry::Balances);
}

TEST_F(ClosingExportTest, ByOpenItemsTheCarriedRowsAreKnownWhateverTheClerkDoes) {
    expectCarriedRowsKnownByTheirMark(data::Carry::OpenItems);
}

TEST_F(ClosingExportTest, ByBalancesTheCarriedRowsAreKnownWhateverTheClerkDoes) {
    expectCarriedRowsKnownByTheirMark(data::Carry::Balances);
}

// The note of a closing is read whole or said damaged: its records follow one another to the
// end byte, and hold together (a date, a count beside it, the mark of that date beside both).
// Earlier versions' notes are read as they were written.
TEST(ClosingNoteFile, ANoteIsReadWholeOrSaidDamaged) {
    const TempDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QString path = folder + data::kClosingMarkFile;
    const rt::Date date = rt::Date::fromYmd(2024, 12, 31);
    auto bytesOf = [](std::initializer_list<std::pair<const char*, rt::Value>> vars) {
        rt::MemVars v;
        for (const auto& [name, value] : vars) v.set(name, value);
        const std::string b = rt::encodeMem(v, {});
        return QByteArray(b.data(), static_cast<qsizetype>(b.size()));
    };
    auto read = [&](const QByteArray& bytes) {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        f.close();
        return data::readClosingNote(folder);
    };
    const std::string closing = rt::encodeMem(data::closingNoteOf(folder, date), {});
    const QByteArray whole(closing.data(), static_cast<qsizetype>(closing.size()));
    ASSERT_EQ(whole.size(), 121);

    struct Read {
        const char* what;
        QByteArray bytes;
        rt::Date date;
        int rows;
        std::int64_t mark;
    };
    const Read good[] = {
        {"the closing's", whole, date, 0, 20241231},
        {"date and count", bytesOf({{"CH_DATA", rt::Value(date)}, {"CH_RIGCLI", rt::Value(3)}}),
         date, 3, 0},
        {"date alone", bytesOf({{"CH_DATA", rt::Value(date)}}), date, -1, 0},
        {"blank date", bytesOf({{"CH_DATA", rt::Value(rt::Date())}}), rt::Date(), -1, 0},
        {"a record of a later version",
         bytesOf({{"CH_DATA", rt::Value(date)}, {"CH_ALTRO", rt::Value(QStringLiteral("x"))}}),
         date, -1, 0},
    };
    for (const Read& r : good) {
        const data::ClosingNote note = read(r.bytes);
        EXPECT_EQ(note.unreadable, QString()) << r.what;
        EXPECT_EQ(note.date, r.date) << r.what;
        EXPECT_EQ(note.customerRows, r.rows) << r.what;
        EXPECT_EQ(note.mark, r.mark) << r.what;
    }

    const QString damaged = QStringLiteral("Il file ") + QDir::toNativeSeparators(path) +
                            QString::fromUtf8(" è danneggiato: ");
    struct Bad {
        QString what;
        QByteArray bytes;
        const char* said;
    };
    std::vector<Bad> bad;
    for (int cut = 0; cut < whole.size(); ++cut)
        bad.push_back({QStringLiteral("cut at %1").arg(cut), whole.left(cut),
                       cut == 0        ? "il file è vuoto"
                       : cut % 40 == 0 ? "manca il segno di fine file"
                       : cut % 40 < 32 ? "l'ultimo dato è troncato"
                                       : "è troncato"});
    const QByteArray record = whole.left(40);
    bad.push_back({"data after the end byte", whole + "x", "ci sono dati dopo il segno di fine"});
    bad.push_back({"a record twice", record + whole, "il dato CH_DATA compare due volte"});
    bad.push_back({"no record of a known type", QByteArray(40, 'x'), "tipo sconosciuto"});
    bad.push_back({"the end byte alone", QByteArray(1, '\x1a'), "manca la data della chiusura"});
    bad.push_back({"a date as text", bytesOf({{"CH_DATA", rt::Value(QStringLiteral("31-12"))}}),
                   "(CH_DATA) non è una data"});
    bad.push_back({"a count below 0",
                   bytesOf({{"CH_DATA", rt::Value(date)}, {"CH_RIGCLI", rt::Value(-1)}}),
                   "(CH_RIGCLI)"});
    bad.push_back({"a count not whole",
                   bytesOf({{"CH_DATA", rt::Value(date)},
                            {"CH_RIGCLI", rt::Value(rt::Decimal::parseOrZero("2.5"))}}),
                   "(CH_RIGCLI)"});
    bad.push_back({"a count without a date",
                   bytesOf({{"CH_DATA", rt::Value(rt::Date())}, {"CH_RIGCLI", rt::Value(3)}}),
                   "(CH_RIGCLI)"});
    bad.push_back({"the mark of another date",
                   bytesOf({{"CH_DATA", rt::Value(date)},
                            {"CH_RIGCLI", rt::Value(3)},
                            {"CH_PROTCLI", rt::Value(20231231)}}),
                   "(CH_PROTCLI)"});
    bad.push_back({"a mark without the count",
                   bytesOf({{"CH_DATA", rt::Value(date)}, {"CH_PROTCLI", rt::Value(20241231)}}),
                   "(CH_PROTCLI)"});
    for (const Bad& b : bad) {
        const data::ClosingNote note = read(b.bytes);
        EXPECT_TRUE(note.unreadable.startsWith(damaged))
            << b.what.toStdString() << ": " << note.unreadable.toStdString();
        EXPECT_TRUE(note.unreadable.contains(QString::fromUtf8(b.said)))
            << b.what.toStdString() << ": " << note.unreadable.toStdString();
        EXPECT_TRUE(note.date.isEmpty()) << b.what.toStdString();
        EXPECT_EQ(note.customerRows, -1) << b.what.toStdString();
        EXPECT_EQ(note.mark, 0) << b.what.toStdString();
    }
}

}  // namespace
}  // namespace test
