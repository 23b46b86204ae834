#pragma once
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <map>
#include <string>
#include <vector>

#include "InvoiceFixture.h"
#include "data/GuardedRun.h"
#include "data/Numbering.h"
#include "data/YearClosing.h"
#include "xbase/TableInternal.h"

namespace test {

// A running year with a little of everything on both sides of 31-12-2024.
class YearClosingTest : public InvoiceTest {
  protected:
    using Date = rt::Date;
    using Decimal = rt::Decimal;
    static Decimal amount(const char* text) { return Decimal::parseOrZero(text); }
    static inline const Date kClosingDate = Date::fromYmd(2024, 12, 31);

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
};

}  // namespace test
