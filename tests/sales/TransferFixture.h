#pragma once
#include <map>
#include <optional>
#include <string>

#include "sales/InvoiceFixture.h"
#include "sales/transfers/Transfer.h"

namespace test {

// The invoice fixture with a DAS series ("S", next 7, letter D): what a transfer save posts
// into, and the books of the stored transfers.
class TransferTest : public InvoiceTest {
  protected:
    void SetUp() override {
        InvoiceTest::SetUp();
        seriesS = addSeries("S", 1, 7, "D");
    }

    // A new transfer of the customer on that day as its dialog holds it: the number proposed
    // from the DAS series and left as it stands.
    sales::InvoiceBuffer transfer(int customer, const rt::Date& date, const sales::MOV_X& rows) {
        sales::InvoiceBuffer b = invoice(customer, date, rows);
        b.ATIPOFAT = " ";
        const tables::SeriesNumber n = tables::EMI_PRG("S").proposal();
        b.AEMIREC = n.row;
        b.AFATNUM = b.PFATNUM = static_cast<int>(n.number);
        b.AFATLET = b.PFATLET = rt::padRight(n.letter, 2);
        return b;
    }

    std::optional<std::pair<sales::InvoiceBuffer, sales::MOV_X>> loadTransfer(
        const sales::InvoiceIdentity& id, int customer) {
        data::Table t(sales::kTransferTable);
        t->selectTag(5);
        t->seek(rt::Value(sales::invoiceKey(id.date, id.number, customer)));
        for (; !t->eof(); t->skip()) {
            if (t->get("FATNUM").number().toInt() != id.number ||
                t->get("CODCLI").number().toInt() != customer || t->get("FATDEL").date() != id.date)
                break;
            if (rt::alltrim(t->get("FATLET").text()) != rt::alltrim(id.letter)) continue;
            sales::InvoiceBuffer b;
            sales::MOV_X rows;
            if (!sales::DTA_RIE(t.alias(), b, rows)) return std::nullopt;
            return std::pair{b, rows};
        }
        return std::nullopt;
    }

    std::vector<std::pair<sales::InvoiceIdentity, int>> transfers() {
        std::vector<std::pair<sales::InvoiceIdentity, int>> out;
        data::Table t(sales::kTransferTable);
        t->forEach([&](rt::WorkArea& r) {
            out.push_back({{static_cast<int>(r.get("FATNUM").number().toInt()),
                            r.get("FATLET").text(), r.get("FATDEL").date()},
                           static_cast<int>(r.get("CODCLI").number().toInt())});
        });
        return out;
    }

    // Issue rows of kind "X", stock counters and DAS unloads (cause 67) against what the
    // stored transfers add up to; every index against its rows.
    void expectBooksEqualTransfers(const std::string& where) {
        SCOPED_TRACE(where);
        std::map<QString, rt::Decimal> issued, kg, lt;
        int lineCount = 0, registerLines = 0;
        for (const auto& [id, customer] : transfers()) {
            const auto loaded = loadTransfer(id, customer);
            ASSERT_TRUE(loaded);
            for (const sales::DocumentRow& r : loaded->second) {
                ++lineCount;
                const QString code = rt::alltrim(r.CODART);
                issued[code] += r.QT;
                kg[code] += r.QTKG;
                lt[code] += r.QTLT15;
                registerLines += code == "GAS" || code == "GPL" ? 1 : 0;
            }
        }
        for (const char* code : {"GAS", "GPL", "OLIO"})
            EXPECT_EQ(counter(code, "SCAQT"), issued[code]) << code;
        EXPECT_EQ(count(warehouse::kIssueTable,
                        [](rt::WorkArea& r) { return rt::alltrim(r.get("DOCTIP").text()) == "X"; }),
                  lineCount);
        EXPECT_EQ(count(warehouse::kIssueTable), lineCount);
        const auto unloads = lines();
        EXPECT_EQ(static_cast<int>(unloads.size()), registerLines);
        for (const auto& l : unloads) {
            EXPECT_EQ(l.docType, "DAS");
            EXPECT_EQ(l.causal, 67);
        }
        EXPECT_EQ(totals("GASOLIO")["LTSCA"], lt["GAS"]);
        EXPECT_EQ(totals("GASOLIO")["KGSCA"], kg["GAS"]);
        EXPECT_EQ(totals("GPL")["KGSCA"], kg["GPL"]);
        for (const QString& table :
             {sales::kTransferTable, sales::kTransferLineTable, warehouse::kIssueTable,
              excise::kMovementTable, parties::kItemTable, QStringLiteral("ENERGIA")}) {
            data::Table t(table);
            EXPECT_EQ(t->table().verifyIndex(), "") << table.toStdString();
        }
    }

    // The next number of the DAS series as stored.
    int nextDas() { return seriesNext(seriesS); }
    // The next number of the DAS series set, as the series dialog sets it.
    void setSeriesNext(int next) {
        data::Table t(tables::kSeriesTable);
        t->goTo(static_cast<std::uint32_t>(seriesS));
        ASSERT_TRUE(t->lock());
        t->put("INIDOC", next);
        t->commit();
        t->unlock();
    }
    // The DAS series stands above every number a stored transfer holds, as it does while
    // every transfer is saved on its proposal (or renumbered from it).
    void expectSeriesAboveTransfers(const std::string& where) {
        SCOPED_TRACE(where);
        const int next = nextDas();
        for (const auto& [id, customer] : transfers()) EXPECT_LT(id.number, next);
    }

    int seriesS = 0;
};

}  // namespace test
