#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <cstring>
#include <map>
#include <set>

#include "InvoiceFixture.h"
#include "config/Keys.h"
#include "data/GuardedRun.h"
#include "data/Numbering.h"
#include "data/YearClosing.h"
#include "parties/Items.h"
#include "sales/TeamReceipt.h"
#include "sales/export/TeamExport.h"
#include "shell/ArchiveClosing.h"
#include "shell/ArchiveSelection.h"
#include "xbase/File.h"
#include "xbase/Table.h"
#include "xbase/TableInternal.h"

namespace test {
namespace {

using rt::Date;
using rt::Decimal;

Decimal amount(const char* text) {
    return Decimal::parseOrZero(text);
}

const Date kClosingDate = Date::fromYmd(2024, 12, 31);

// A running year with a little of everything on both sides of 31-12-2024.
class YearClosingTest : public InvoiceTest {
  protected:
    void SetUp() override {
        InvoiceTest::SetUp();
        // The ledgers: two partial payments on one invoice, a customer settled to the cent, a
        // supplier with cents left, and rows of the new year.
        ledger("CONTACLI", 1, "ROSSI SRL", Date::fromYmd(2024, 11, 10), "100.00", "0", 1);
        ledger("CONTACLI", 1, "ROSSI SRL", Date::fromYmd(2024, 11, 20), "0", "30.00", 1);
        ledger("CONTACLI", 1, "ROSSI SRL", Date::fromYmd(2024, 12, 5), "0", "20.00", 1);
        ledger("CONTACLI", 2, "BIANCHI SPA", Date::fromYmd(2024, 6, 1), "80.10", "0", 2);
        ledger("CONTACLI", 2, "BIANCHI SPA", Date::fromYmd(2024, 7, 1), "0", "80.10", 2);
        ledger("CONTACLI", 2, "BIANCHI SPA", Date::fromYmd(2025, 1, 7), "40.00", "0", 9);
        ledger("CONTACLI", 3, "ALFA SNC", Date::fromYmd(2024, 12, 20), "10.00", "0", 3);
        ledger("CONTAFOR", 5, "FORNITORE UNO", Date::fromYmd(2024, 3, 3), "200.10", "0", 7);
        ledger("CONTAFOR", 5, "FORNITORE UNO", Date::fromYmd(2024, 4, 3), "0", "0.10", 7);
        appendRow("SCADECLI", {{"SCADENZA", Date::fromYmd(2024, 12, 31)}, {"CODCLI", 1}});
        appendRow("SCADECLI", {{"SCADENZA", Date::fromYmd(2025, 2, 28)}, {"CODCLI", 1}});
        appendRow("FATTURE", {{"FATDEL", Date::fromYmd(2024, 11, 10)}, {"FATNUM", 1}});
        appendRow("FATTURE", {{"FATDEL", Date::fromYmd(2025, 1, 7)}, {"FATNUM", 1}});
        appendRow("MOVBUO", {{"BUODEL", Date()}});  // no date: belongs to the closed year

        // The warehouse: GAS 1000 + 500 - 300 by the end of the year, GPL back to 0, OLIO in
        // pieces without an unload; a load of the new year.
        addOpening(1, "GAS", amount("1000"), {}, {});
        addOpening(2, "GPL", amount("10"), {}, {});
        addOpening(3, "OLIO", amount("5"), {}, {});
        appendRow("CARICO", {{"DATAREG", Date::fromYmd(2024, 5, 2)},
                             {"CODART", QStringLiteral("GAS")},
                             {"QT", amount("500")},
                             {"PU", amount("1.1")}});
        // An item deleted after its load: its stock cannot be carried, the user is told.
        appendRow("CARICO", {{"DATAREG", Date::fromYmd(2024, 5, 3)},
                             {"CODART", QStringLiteral("VECCHIO")},
                             {"QT", amount("7")}});
        appendRow("CARICO", {{"DATAREG", Date::fromYmd(2025, 1, 5)},
                             {"CODART", QStringLiteral("GAS")},
                             {"QT", amount("100")},
                             {"PU", amount("1.2")}});
        issue(Date::fromYmd(2024, 6, 2), "GAS", "100", "0.8300", "0.8250");
        issue(Date::fromYmd(2024, 9, 2), "GAS", "200", "0.8400", "0.8350");
        issue(Date::fromYmd(2024, 9, 3), "GPL", "10", "0.5100", "0.5050");
        // The registers: the gas oil one fed by GAS, one kept by hand only.
        line("G", Date::fromYmd(2024, 1, 1), "IT00LT", "1000", "990");
        line("C", Date::fromYmd(2024, 5, 2), "IT00LT", "500", "495");
        line("S", Date::fromYmd(2024, 9, 2), "IT00LT", "300", "297");
        line("G", Date::fromYmd(2024, 1, 1), "IT00XX", "400", "380");
        line("C", Date::fromYmd(2025, 1, 5), "IT00LT", "100", "99");
        rt::closeAllAreas();
        ui.clear();
    }
    void TearDown() override {
        data::setClosingStepHook({});
        xbase::packStepHook = nullptr;
        data::endPresence();
        InvoiceTest::TearDown();
    }

    void ledger(const QString& table, int code, const char* name, Date date, const char* owed,
                const char* paid, int doc) {
        const bool customer = table == QLatin1String("CONTACLI");
        appendRow(table, {{"DATAREG", date},
                          {customer ? "CODCLI" : "CODFOR", code},
                          {customer ? "DESCLI" : "DESFOR", QString::fromLatin1(name)},
                          {"TOTDOC", amount(owed)},
                          {customer ? "INCASSO" : "PAGATO", amount(paid)},
                          {"DOCTIPO", QStringLiteral("F")},
                          {"DOCNUM", doc},
                          {"DOCLET", QStringLiteral("A")},
                          {"DOCDEL", Date::fromYmd(2024, 11, 10)}});
    }
    void issue(Date date, const char* code, const char* qt, const char* d15, const char* dam) {
        appendRow("SCARICO", {{"DATAREG", date},
                              {"CODART", QString::fromLatin1(code)},
                              {"QT", amount(qt)},
                              {"DENSITA", amount(d15)},
                              {"DENSLA", amount(dam)}});
    }
    void line(const char* kind, Date date, const char* reg, const char* kg, const char* lt) {
        appendRow(excise::kMovementTable, {{"DATAREG", date},
                                           {"MOV", QString::fromLatin1(kind)},
                                           {"CODACC", QString::fromLatin1(reg)},
                                           {"PROTO", QStringLiteral("A1")},
                                           {"CODENE", QStringLiteral("GASOLIO")},
                                           {"QTKG", amount(kg)},
                                           {"QTLT", amount(lt)}});
    }

    QString program() const { return dir.path() + QLatin1Char('/'); }
    QString archive() const { return program() + QStringLiteral("2024/"); }

    // A row by the values of its fields, a memo by its text: a purge gives the rows new
    // numbers and their memos new blocks.
    static std::string rowKey(const rt::WorkArea& r) {
        const xbase::Table& t = r.table();
        std::string key;
        for (int i = 0; i < static_cast<int>(t.fields().size()); ++i) {
            if (t.fields()[i].type == 'M')
                key += t.memo(i);
            else
                key += t.fieldBytes(i);
            key += '\x1f';
        }
        return key;
    }
    // The visible rows of a table, each with its date field and how many rows are the same.
    struct Dated {
        Date date;
        int count = 0;
    };
    static std::map<std::string, Dated> visible(const QString& path, const QString& dateField) {
        std::map<std::string, Dated> rows;
        if (!data::tableExists(path)) return rows;
        data::Table t(path);
        t->selectTag(0);
        t->forEach([&](rt::WorkArea& r) {
            Dated& d = rows[rowKey(r)];
            d.date = r.get(dateField).date();
            ++d.count;
        });
        return rows;
    }

    // What a folder's tables show: for every table its rows in the order of each tag, the
    // physical order (tag 0) first.
    using Books = std::map<QString, std::vector<std::vector<std::string>>>;
    static Books books(const QString& folder) {
        Books out;
        for (const QFileInfo& file : QDir(folder).entryInfoList({"*.DBF", "*.dbf"}, QDir::Files)) {
            data::Table t(folder + file.completeBaseName());
            EXPECT_TRUE(t) << file.filePath().toStdString();
            if (!t) continue;
            auto& orders = out[file.completeBaseName()];
            for (int tag = 0; tag <= t->table().tagCount(); ++tag) {
                t->selectTag(tag);
                orders.emplace_back();
                t->forEach([&](rt::WorkArea& r) { orders.back().push_back(rowKey(r)); });
            }
        }
        return out;
    }
    // The rows marked deleted in the tables a closing trims.
    static std::uint32_t deletedRows(const QString& folder) {
        std::uint32_t deleted = 0;
        for (const data::TrimmedTable& t : data::trimmedTables()) {
            data::Table table(folder + t.table);
            if (!table) continue;
            std::uint32_t seen = 0;
            table->selectTag(0);
            table->forEach([&](rt::WorkArea&) { ++seen; });
            deleted += table->lastRec() - seen;
        }
        return deleted;
    }
    // The next row numbers of the warehouse tables: issues, loads, opening stock.
    static std::vector<qint64> nextIdregs(const QString& folder) {
        std::vector<qint64> out;
        for (const auto& [table, tag] :
             {std::pair{warehouse::kIssueTable, 6},
              {warehouse::kLoadTable, warehouse::kLoadIdregTag},
              {warehouse::kOpeningStockTable, warehouse::kOpeningIdregTag}}) {
            data::Table t(folder + table);
            out.push_back(data::peekNextCode(t, QStringLiteral("IDREG"), tag));
        }
        return out;
    }

    // Every data file of the program folder and of its sub-folders (but the safety copies and
    // the save journal) by name, with a digest of its bytes.
    std::map<QString, QByteArray> snapshot() const {
        std::map<QString, QByteArray> out;
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = QDir(dir.path()).relativeFilePath(path);
            if (name.startsWith("JOURNAL") || name.startsWith("RIPRISTINO") ||
                name == data::kPresenceFile)
                continue;
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            out[name] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
        }
        return out;
    }

    // The carried ledger rows of the running year: party → (owed, paid, description).
    struct Carried {
        Decimal owed, paid;
        QString text;
        int rows = 0;
    };
    std::map<int, Carried> carried(const QString& table) {
        const bool customer = table == QLatin1String("CONTACLI");
        std::map<int, Carried> out;
        data::Table t(table);
        t->forEach([&](rt::WorkArea& r) {
            if (r.get("DATAREG").date() != kClosingDate) return;
            Carried& c =
                out[static_cast<int>(r.get(customer ? "CODCLI" : "CODFOR").number().toInt())];
            c.owed += r.get("TOTDOC").number();
            c.paid += r.get(customer ? "INCASSO" : "PAGATO").number();
            c.text = rt::alltrim(r.get("DES1").text());
            ++c.rows;
        });
        return out;
    }
    // The balance of each party over the archive's ledger.
    std::map<int, Decimal> archiveBalances(const QString& table) {
        const bool customer = table == QLatin1String("CONTACLI");
        std::map<int, Decimal> out;
        data::Table t(archive() + table);
        t->forEach([&](rt::WorkArea& r) {
            out[static_cast<int>(r.get(customer ? "CODCLI" : "CODFOR").number().toInt())] +=
                r.get("TOTDOC").number() - r.get(customer ? "INCASSO" : "PAGATO").number();
        });
        return out;
    }
    struct Opening {
        Decimal qt, kg, lt, d15, dam;
    };
    std::map<QString, Opening> openingRows() {
        std::map<QString, Opening> out;
        data::Table t(warehouse::kOpeningStockTable);
        t->forEach([&](rt::WorkArea& r) {
            out[rt::alltrim(r.get("CODART").text())] = {
                r.get("QT").number(), r.get("DASKG").number(), r.get("DASLT").number(),
                r.get("DENSITA").number(), r.get("DENSLA").number()};
        });
        return out;
    }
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

    // CHIUSURA.MEM as the closing wrote it, or as a folder closed otherwise holds it.
    enum class Note { Written, DateAlone, Removed, Blank, Damaged };
    void setNote(Note note, const QByteArray& written) {
        const QString path = program() + data::kClosingMarkFile;
        QFile::remove(path);
        rt::MemVars vars;
        switch (note) {
            case Note::Written: {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(written);
                break;
            }
            case Note::DateAlone:  // an earlier version's
                vars.set("CH_DATA", rt::Value(kClosingDate));
                rt::saveMem(path, vars, "CH_");
                break;
            case Note::Removed:
                break;
            case Note::Blank:
                vars.set("CH_DATA", rt::Value(Date()));
                rt::saveMem(path, vars, "CH_");
                break;
            case Note::Damaged: {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(QByteArray(40, 'x'));
                break;
            }
        }
    }

    // After a closing of either kind the positions it carried are no receipts, whatever they are
    // called and whatever its note says, while the payments stay in the archive's export and the
    // new year's rows, one described as an invoice, in the running one; so does a payment dated
    // on the closing day entered afterwards.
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
        QFile mem(program() + data::kClosingMarkFile);
        ASSERT_TRUE(mem.open(QIODevice::ReadOnly));
        const QByteArray written = mem.readAll();
        mem.close();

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
        for (Note note :
             {Note::Written, Note::DateAlone, Note::Removed, Note::Blank, Note::Damaged}) {
            SCOPED_TRACE(static_cast<int>(note));
            setNote(note, written);
            ui.clear();
            // The closing day alone holds only what the closing carried.
            EXPECT_EQ(recordsDiffer(exported(kClosingDate, kClosingDate), QByteArray()), "");
            EXPECT_TRUE(ui.shown("ATTENZIONE: NESSUN DATO DA EXPORTARE !"));
            EXPECT_EQ(ui.texts("alert").filter("CHIUSURA.MEM").size(),
                      note == Note::Damaged ? 1 : 0)
                << ui.texts("alert").join('|').toStdString();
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
        for (Note note :
             {Note::Written, Note::DateAlone, Note::Removed, Note::Blank, Note::Damaged}) {
            SCOPED_TRACE(static_cast<int>(note));
            setNote(note, written);
            EXPECT_EQ(recordsDiffer(exported(kClosingDate, kClosingDate), late), "");
            EXPECT_EQ(recordsDiffer(exported(december, january), invoices + late + receipts), "");
        }
        // Described as the closing describes its rows: only the count of its note tells it.
        addCustomerRow(kClosingDate, 1, "Riporto Saldo al 31-12-2024", "5",
                       {{"TOTDOC", amount("5")}});
        setNote(Note::Written, written);
        EXPECT_EQ(recordsDiffer(exported(kClosingDate, kClosingDate),
                                late + handReceiptRecord({"31122024", "        ", "0", "500"})),
                  "");
    }
};

TEST_F(YearClosingTest, AfterAClosingByOpenItemsTheExportLeavesTheCarriedItemsOut) {
    expectExportsAfterClosing(data::Carry::OpenItems);
}

TEST_F(YearClosingTest, AfterAClosingByBalancesTheExportLeavesTheCarriedBalancesOut) {
    expectExportsAfterClosing(data::Carry::Balances);
}

// Each dated row ends in one folder only; the balances and the stock carried are the archive's.
TEST_F(YearClosingTest, ByOpenItemsEveryRowIsInOneFolderAndTheCarriedFiguresAreTheArchives) {
    std::map<QString, std::map<std::string, Dated>> before;
    for (const data::TrimmedTable& t : data::trimmedTables())
        before[t.table] = visible(t.table, t.dateField);
    rt::closeAllAreas();

    const data::ClosingResult result = data::closeYear(kClosingDate, data::Carry::OpenItems);
    ASSERT_TRUE(result.done) << ui.texts().join("|").toStdString();
    EXPECT_TRUE(QDir(archive()).exists());
    EXPECT_FALSE(QDir(program() + data::kClosingFolder).exists());
    EXPECT_FALSE(QDir(program() + data::kRestoreFolder).exists());

    // The rows the carry-overs add are new ones: every row there before is in one folder.
    for (const data::TrimmedTable& t : data::trimmedTables()) {
        const auto kept = visible(archive() + t.table, t.dateField);
        const auto running = visible(t.table, t.dateField);
        for (const auto& [key, row] : before[t.table]) {
            const bool later = !row.date.isEmpty() && row.date > kClosingDate;
            const auto inArchive = kept.find(key), inRunning = running.find(key);
            EXPECT_EQ(inArchive == kept.end() ? 0 : inArchive->second.count, later ? 0 : row.count)
                << t.table.toStdString() << " " << row.date.toDisplay().toStdString();
            EXPECT_EQ(inRunning == running.end() ? 0 : inRunning->second.count,
                      later ? row.count : 0)
                << t.table.toStdString() << " " << row.date.toDisplay().toStdString();
        }
    }

    // One row per open document, with its total and both payments; nothing for a balance of 0.
    for (const char* table : {"CONTACLI", "CONTAFOR"}) {
        const auto rows = carried(table);
        std::map<int, Decimal> carriedBalances;
        for (const auto& [code, c] : rows) carriedBalances[code] = c.owed - c.paid;
        std::map<int, Decimal> expected;
        for (const auto& [code, balance] : archiveBalances(table))
            if (!balance.round(2).isZero()) expected[code] = balance;
        EXPECT_EQ(carriedBalances, expected) << table;
    }
    const auto customers = carried("CONTACLI");
    ASSERT_EQ(customers.count(1), 1u);
    EXPECT_EQ(customers.at(1).rows, 1);
    EXPECT_EQ(customers.at(1).owed, amount("100"));
    EXPECT_EQ(customers.at(1).paid, amount("50"));
    EXPECT_TRUE(customers.at(1).text.startsWith("Fatt. N.")) << customers.at(1).text.toStdString();
    EXPECT_EQ(customers.count(2), 0u);
    // The carried documents come by name.
    QStringList names;
    {
        data::Table t(QStringLiteral("CONTACLI"));
        t->selectTag(0);
        t->forEach([&](rt::WorkArea& r) {
            if (r.get("DATAREG").date() == kClosingDate)
                names << rt::alltrim(r.get("DESCLI").text());
        });
    }
    EXPECT_EQ(names, (QStringList{"ALFA SNC", "ROSSI SRL"}));
    EXPECT_EQ(carried("CONTAFOR").at(5).owed, amount("200.10"));

    // The stock at the date: GAS with the densities of its last unload, OLIO with none, GPL at
    // zero not carried; the counters of the running year start from it.
    const auto opening = openingRows();
    EXPECT_EQ(opening.size(), 2u);
    ASSERT_EQ(opening.count("GAS"), 1u);
    EXPECT_EQ(opening.at("GAS").qt, amount("1200"));
    EXPECT_EQ(opening.at("GAS").d15, amount("0.8400"));
    EXPECT_EQ(opening.at("GAS").dam, amount("0.8350"));
    EXPECT_EQ(opening.at("GAS").kg, amount("1002"));
    EXPECT_EQ(opening.at("GAS").lt, amount("1193"));
    ASSERT_EQ(opening.count("OLIO"), 1u);
    EXPECT_EQ(opening.at("OLIO").qt, amount("5"));
    EXPECT_EQ(opening.at("OLIO").d15, Decimal());
    EXPECT_EQ(opening.at("OLIO").dam, Decimal());
    EXPECT_EQ(counter("GAS", "INIQT"), amount("1200"));
    EXPECT_EQ(counter("GAS", "CARQT"), amount("100"));
    {
        data::Table t(archive() + parties::kItemTable);
        t->selectTag(1);
        t->seek(rt::Value(QStringLiteral("GAS")));
        EXPECT_EQ(parties::ESI_QT(*t), amount("1200"));
    }

    // The register's book stock on the day after, the hand-kept register told.
    const auto books = lines();
    const auto book = std::find_if(books.begin(), books.end(), [](const Line& l) {
        return l.kind == "G" && l.code == "IT00LT";
    });
    ASSERT_NE(book, books.end());
    EXPECT_EQ(book->date, Date::fromYmd(2025, 1, 1));
    EXPECT_EQ(book->qtla, amount("1200"));
    EXPECT_EQ(
        std::count_if(books.begin(), books.end(), [](const Line& l) { return l.kind == "G"; }), 1);
    EXPECT_TRUE(result.notes.join("\n").contains("IT00XX A1"))
        << result.notes.join("\n").toStdString();
    EXPECT_FALSE(result.notes.join("\n").contains("IT00LT"));
    EXPECT_TRUE(result.notes.join("\n").contains("VECCHIO: 7"));
}

// The closing ends with the rebuild of every table it trims that holds rows marked deleted
// (by its trims or before), in both folders: no deleted row is left, and the books are those it
// made before that rebuild, every row of every table in the order of every tag (the balances and
// the stock carried, the counters, the book stock). The next warehouse row number is still drawn
// from the rows kept: a past row of the running folder with the highest IDREG counts no more after
// its purge than before.
TEST_F(YearClosingTest, TheClosingPurgesTheRowsItDeletedAndKeepsTheBooks) {
    appendRow("SCARICO", {{"DATAREG", Date::fromYmd(2025, 1, 8)},
                          {"CODART", QStringLiteral("GAS")},
                          {"QT", amount("5")},
                          {"IDREG", 4}});
    appendRow("SCARICO", {{"DATAREG", Date::fromYmd(2024, 12, 30)},
                          {"CODART", QStringLiteral("GAS")},
                          {"QT", amount("5")},
                          {"IDREG", 9}});
    // A transfer of the closed year deleted before the closing: the archive's trim marks
    // nothing in its table, which is purged all the same.
    appendRow("TRASFER", {{"FATDEL", Date::fromYmd(2024, 3, 1)}, {"FATNUM", 1}});
    appendRow("TRASFER", {{"FATDEL", Date::fromYmd(2024, 4, 1)}, {"FATNUM", 2}});
    {
        data::Table t(QStringLiteral("TRASFER"));
        t->goTo(t->lastRec());
        ASSERT_TRUE(t->lock());
        t->deleteRow();
        t->commit();
        t->unlock();
    }
    rt::closeAllAreas();
    const QString building = program() + data::kClosingFolder + QLatin1Char('/');
    Books runningBefore, archiveBefore;
    std::vector<qint64> runningNext, archiveNext;
    std::uint32_t runningDeleted = 0, archiveDeleted = 0;
    data::setClosingStepHook([&](const QString& step) {
        if (step != QLatin1String("compattazione")) return;
        runningBefore = books(program());
        archiveBefore = books(building);
        runningNext = nextIdregs(program());
        archiveNext = nextIdregs(building);
        runningDeleted = deletedRows(program());
        archiveDeleted = deletedRows(building);
        rt::closeAllAreas();
    });
    const data::ClosingResult result = data::closeYear(kClosingDate, data::Carry::OpenItems);
    ASSERT_TRUE(result.done) << ui.texts().join("|").toStdString();
    EXPECT_GT(runningDeleted, 0u);
    EXPECT_GT(archiveDeleted, 0u);

    EXPECT_EQ(deletedRows(program()), 0u);
    EXPECT_EQ(deletedRows(archive()), 0u);
    EXPECT_EQ(books(program()), runningBefore);
    EXPECT_EQ(books(archive()), archiveBefore);
    EXPECT_EQ(nextIdregs(program()), runningNext);
    EXPECT_EQ(nextIdregs(archive()), archiveNext);
    EXPECT_EQ(runningNext.front(), 5);
    EXPECT_EQ(archiveNext.front(), 10);
    ASSERT_FALSE(result.notes.isEmpty());
    EXPECT_EQ(result.notes.front(), QStringLiteral("Archivi compattati e indici ricostruiti nella "
                                                   "gestione in corso e nella cartella 2024."));
}

// An item kept in pieces carries the kilograms and litres of its pieces by its own figures per
// package (4,5 kg and 5 L at 15 °C each: 5 pieces are 22,5 kg and 25 L), and keeps them.
TEST_F(YearClosingTest, AnItemInPiecesCarriesTheWeightOfItsPieces) {
    {
        data::Table t(parties::kItemTable);
        t->selectTag(1);
        t->seek(rt::Value(QStringLiteral("OLIO")));
        ASSERT_FALSE(t->eof());
        ASSERT_TRUE(t->lock());
        t->put("KGCF", amount("4.5"));
        t->put("LTCF", amount("5"));
        t->commit();
        t->unlock();
    }
    rt::closeAllAreas();
    ASSERT_TRUE(data::closeYear(kClosingDate, data::Carry::Balances).done);
    const auto opening = openingRows();
    ASSERT_EQ(opening.count("OLIO"), 1u);
    EXPECT_EQ(opening.at("OLIO").qt, amount("5"));
    EXPECT_EQ(opening.at("OLIO").kg, amount("22.5"));
    EXPECT_EQ(opening.at("OLIO").lt, amount("25"));
    EXPECT_EQ(opening.at("OLIO").d15, amount("0.9"));
    EXPECT_EQ(opening.at("OLIO").dam, amount("0.9"));
    EXPECT_EQ(counter("OLIO", "KGCF"), amount("4.5"));
    EXPECT_EQ(counter("OLIO", "LTCF"), amount("5"));
    EXPECT_EQ(counter("OLIO", "INIQT"), amount("5"));
}

TEST_F(YearClosingTest, ByBalancesOneRowPerPartyWithAnOpenBalance) {
    ASSERT_TRUE(data::closeYear(kClosingDate, data::Carry::Balances).done);
    const auto customers = carried("CONTACLI");
    ASSERT_EQ(customers.size(), 2u);
    EXPECT_EQ(customers.at(1).owed, amount("100"));
    EXPECT_EQ(customers.at(1).paid, amount("50"));
    EXPECT_EQ(customers.at(1).text, QStringLiteral("Riporto Saldo al 31-12-2024"));
    EXPECT_EQ(carried("CONTAFOR").at(5).text, QStringLiteral("Riporto Saldo al 31-12-2024"));
}

// Refusals change nothing and say why: the year closed already, another workstation in the
// program, a table another program holds, no date.
TEST_F(YearClosingTest, RefusalsChangeNothing) {
    const auto before = snapshot();
    struct Case {
        const char* what;
        std::function<std::function<void()>()> arrange;  // gives what undoes it
        Date date;
        QString told;
    };
    const Case cases[] = {
        {"second closing",
         [this] {
             QDir(program()).mkdir("2024");
             return [this] { QDir(program()).rmdir("2024"); };
         },
         kClosingDate, QString::fromUtf8("già stata chiusa")},
        {"busy workstation",
         [] {
             auto other = std::make_shared<xbase::File>(
                 xbase::File::exists("PRESENZA.LCK")
                     ? xbase::File::open("PRESENZA.LCK", xbase::File::Mode::ReadWrite)
                     : xbase::File::create("PRESENZA.LCK"));
             other->tryLock(0, 1, xbase::File::LockType::Shared);
             return [other] { other->close(); };
         },
         kClosingDate, data::kOthersInText},
        {"table held elsewhere",
         [] {
             xbase::OpenOptions o;
             o.exclusive = true;
             std::shared_ptr<xbase::Table> held = xbase::Table::open("FATTURE.DBF", o);
             return [held]() mutable { held.reset(); };
         },
         kClosingDate, QStringLiteral("L'Archivio FATTURE")},
        {"disk short of space",
         [] {
             data::setClosingFreeSpace([] { return std::uintmax_t(1) << 20; });
             return [] { data::setClosingFreeSpace({}); };
         },
         kClosingDate, QStringLiteral("Spazio su disco insufficiente")},
        {"empty date", [] { return [] {}; }, Date(),
         QStringLiteral("CHIUSURA GESTIONE ANNULLATA !")},
    };
    for (const Case& c : cases) {
        ui.clear();
        const auto undo = c.arrange();
        EXPECT_FALSE(data::closeYear(c.date, data::Carry::OpenItems).done) << c.what;
        undo();
        EXPECT_TRUE(ui.texts().join("|").contains(c.told))
            << c.what << ": " << ui.texts().join("|").toStdString();
        EXPECT_EQ(snapshot(), before) << c.what;
    }
}

// A closing stopped at any step, by a crash or by a failed write, leaves both folders as before;
// once it stands they are as after.
TEST_F(YearClosingTest, AStopAtAnyStepLeavesTheFoldersAsBeforeOrAsAfter) {
    const auto before = snapshot();
    const QStringList steps = {"copia",     "archivio",      "corrente",  "riporti",
                               "magazzino", "compattazione", "scrittura", "nome"};
    for (const QString& step : steps) {
        // A failed write (a full disk): put back at once and told.
        ui.clear();
        data::setClosingStepHook([step](const QString& reached) {
            if (reached == step) throw std::runtime_error("spazio su disco esaurito");
        });
        EXPECT_FALSE(data::closeYear(kClosingDate, data::Carry::OpenItems).done);
        EXPECT_EQ(snapshot(), before) << "write failed at " << step.toStdString();
        EXPECT_EQ(ui.texts("stop").size(), 1);

        // A crash: put back by the next start.
        data::setClosingStepHook({});
        rt::closeAllAreas();
        const pid_t child = fork();
        if (child == 0) {
            data::setClosingStepHook([step](const QString& reached) {
                if (reached == step) _exit(0);
            });
            data::closeYear(kClosingDate, data::Carry::OpenItems);
            _exit(3);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_EQ(WEXITSTATUS(status), 0) << step.toStdString();
        ASSERT_TRUE(data::startPresence());
        data::endPresence();
        EXPECT_EQ(snapshot(), before) << "killed at " << step.toStdString();
    }
    rt::closeAllAreas();
    const pid_t child = fork();
    if (child == 0) {
        data::setClosingStepHook([](const QString& reached) {
            if (reached == QLatin1String("fine")) _exit(0);
        });
        data::closeYear(kClosingDate, data::Carry::OpenItems);
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const auto after = snapshot();
    ASSERT_TRUE(data::startPresence());
    EXPECT_EQ(snapshot(), after);
    EXPECT_TRUE(QDir(archive()).exists());
    EXPECT_EQ(openingRows().at("GAS").qt, amount("1200"));
}

// The third pack of a closing's purge stops at the step named: with the process ended there (a
// crash), or with a failed write.
const char* gPackStop = nullptr;
int gPacksReached = 0;
bool gPackCrash = false;
void stopThirdPack(const char* step) {
    if (!gPackStop || std::strcmp(step, gPackStop) != 0 || ++gPacksReached != 3) return;
    if (gPackCrash) _exit(0);
    throw std::runtime_error("spazio su disco esaurito");
}

// A closing stopped inside its purge, before or after a packed table became the table, leaves
// both folders as before: the tables packed already and the one stopped are put back, and no
// work file of the pack is left for the next open to put in place of the copy put back.
TEST_F(YearClosingTest, AStopInsideThePurgeLeavesTheFoldersAsBefore) {
    const auto before = snapshot();
    for (const char* step : {"indice scritto", "compattazione confermata", "indice al suo posto"}) {
        ui.clear();
        gPackStop = step;
        gPacksReached = 0;
        gPackCrash = false;
        xbase::packStepHook = stopThirdPack;
        EXPECT_FALSE(data::closeYear(kClosingDate, data::Carry::OpenItems).done);
        xbase::packStepHook = nullptr;
        EXPECT_EQ(gPacksReached, 3) << step;
        EXPECT_EQ(snapshot(), before) << "write failed at " << step;
        EXPECT_EQ(ui.texts("stop").size(), 1);

        rt::closeAllAreas();
        const pid_t child = fork();
        if (child == 0) {
            gPacksReached = 0;
            gPackCrash = true;
            xbase::packStepHook = stopThirdPack;
            data::closeYear(kClosingDate, data::Carry::OpenItems);
            _exit(3);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_EQ(WEXITSTATUS(status), 0) << step;
        ASSERT_TRUE(data::startPresence());
        data::endPresence();
        EXPECT_EQ(snapshot(), before) << "killed at " << step;
    }
    gPackStop = nullptr;
}

// The menu's closing: code, questions, date, then the year to select with its frame name.
TEST_F(YearClosingTest, TheUserClosesTheYearAndSelectsIt) {
    // Without a code set the user is told how to set one; a wrong code or a cancel stops
    // without a word, asking nothing further.
    shell::CMB_GES();
    ASSERT_EQ(ui.texts("alert").size(), 1);
    EXPECT_TRUE(ui.texts("alert")[0].contains("quilmar-chiavi chiusura"));
    ASSERT_TRUE(config::setRunCode(config::RunCode::Closing, QStringLiteral("CHI456")));
    ui.clear();
    forms.then([](FormSession& s) {
        s.type(QStringLiteral("Digitare la Password"), QStringLiteral("SBAGLI"));
        s.press(QStringLiteral("&CONFERMA"));
    });
    shell::CMB_GES();
    forms.then([](FormSession&) {});  // the prompt closed: a cancel
    shell::CMB_GES();
    EXPECT_EQ(forms.titles(), (QStringList{"PASSWORD", "PASSWORD"}));
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join("|").toStdString();
    EXPECT_FALSE(QDir(archive()).exists());
    ui.clear();
    forms.then([](FormSession& s) {
        s.type(QStringLiteral("Digitare la Password"), QStringLiteral("CHI456"));
        s.press(QStringLiteral("&CONFERMA"));
    });
    forms.then([](FormSession& s) {
        s.type(QStringLiteral("CAMBIO GESTIONE AL"), QStringLiteral("31122024"));
        s.press(QStringLiteral("&CONFERMA"));
    });
    ui.answers({true, true, true});
    shell::CMB_GES();
    EXPECT_EQ(forms.titles(), (QStringList{"PASSWORD", "PASSWORD", "PASSWORD", "Cambio Gestione"}));
    EXPECT_EQ(ui.texts("yesno").mid(0, 2),
              (QStringList{"PROCEDERE LA CHIUSURA GESTIONE ?",
                           "CONFERMI CHIUSURA GESTIONE AL 31-12-2024 ?"}));
    ASSERT_EQ(ui.texts("info").size(), 1);
    EXPECT_TRUE(ui.texts("info")[0].startsWith("CHIUSURA GESTIONE EFFETTUATA !"));
    EXPECT_TRUE(QFile::exists(archive() + "CONFIG.MEM") ||
                !QFile::exists(program() + "CONFIG.MEM"));
    EXPECT_FALSE(QFile::exists(archive() + "CHIAVI.MEM"));

    // A cancelled date stops with its box.
    ui.clear();
    forms.then([](FormSession& s) {
        s.type(QStringLiteral("Digitare la Password"), QStringLiteral("CHI456"));
        s.press(QStringLiteral("&CONFERMA"));
    });
    forms.then([](FormSession& s) { s.press(QStringLiteral("&ANNULLA")); });
    ui.answers({true});
    shell::CMB_GES();
    EXPECT_EQ(ui.texts("stop"), QStringList{"CHIUSURA GESTIONE ANNULLATA !"});

    // The year closed: refused as soon as its date is given, before any question.
    ui.clear();
    forms.then([](FormSession& s) {
        s.type(QStringLiteral("Digitare la Password"), QStringLiteral("CHI456"));
        s.press(QStringLiteral("&CONFERMA"));
    });
    forms.then([](FormSession& s) {
        s.type(QStringLiteral("CAMBIO GESTIONE AL"), QStringLiteral("31122024"));
        s.press(QStringLiteral("&CONFERMA"));
    });
    ui.answers({true, true, true});
    shell::CMB_GES();
    EXPECT_EQ(ui.texts("yesno"), QStringList{"PROCEDERE LA CHIUSURA GESTIONE ?"});
    ASSERT_EQ(ui.texts("stop").size(), 1);
    EXPECT_TRUE(ui.texts("stop")[0].contains(QString::fromUtf8("già stata chiusa")));

    const auto list = shell::archiveList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].label, QStringLiteral("GESTIONE 2024"));
}

}  // namespace
}  // namespace test
