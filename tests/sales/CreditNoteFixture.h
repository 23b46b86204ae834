#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "sales/InvoiceFixture.h"
#include "sales/notes/CreditNoteSave.h"
#include "tables/Vat.h"

namespace test {

// The invoice fixture with a credit-note series ("N", code 1, next number 1, letter "C") and
// the VAT codes 22 and 10 at their rates: what a credit-note save numbers and posts into.
class CreditNoteTest : public InvoiceTest {
  protected:
    void SetUp() override {
        InvoiceTest::SetUp();
        tables::registerVat();
        data::GEN_DBF();
        appendRow(tables::kVatTable, {{"CODIVA", 22}, {"ALIQUOTA", 22}, {"DESIVA", "IVA 22%"}});
        appendRow(tables::kVatTable, {{"CODIVA", 10}, {"ALIQUOTA", 10}, {"DESIVA", "IVA 10%"}});
        tables::IVA_PUB = {{22, dec("22"), "IVA 22%", ""}, {10, dec("10"), "IVA 10%", ""}};
        noteSeries = addSeries("N", 1, 1, "C");
        ui.clear();
    }
    void TearDown() override {
        tables::IVA_PUB.clear();
        InvoiceTest::TearDown();
    }

    // A note's row: quantity, price, the amount they give, VAT code.
    static sales::DocumentRow noteRow(const QString& description, const char* qty,
                                      const char* price, int vat = 22) {
        sales::DocumentRow r = sales::blankRow();
        r.DESART = rt::padRight(description, 50);
        r.CODIVA = vat;
        r.QT = dec(qty);
        r.PU = dec(price);
        r.IMPORTO = (r.QT * r.PU).round(2);
        return r;
    }
    // A new note of the customer on that day, its totals computed as the grid computes them.
    static sales::CreditNoteBuffer note(int customer, const rt::Date& date,
                                        const sales::MOV_X& rows) {
        sales::CreditNoteBuffer b = sales::creditNoteModule().blank();
        b.ACODCLI = customer;
        b.ADESCLI = QStringLiteral("NOME VECCHIO");
        b.ANOTDEL = date;
        b.ACODPAG = 1;
        b.ADESPAG = QStringLiteral("RIMESSA 30/60");
        sales::NCALC_IVA(rows, b);
        return b;
    }
    std::optional<sales::CreditNoteIdentity> saveNote(int customer, const sales::MOV_X& lines,
                                                      const rt::Date& date = day(3, 4)) {
        const sales::MOV_X rows = grid(lines);
        sales::CreditNoteBuffer b = note(customer, date, rows);
        return sales::NOT_REG(b, 1, rows, true);
    }

    // The stored note loaded as the dialog loads it.
    std::optional<std::pair<sales::CreditNoteBuffer, sales::MOV_X>> loadNote(
        const sales::CreditNoteIdentity& id, int customer) {
        data::Table t(sales::kCreditNoteTable);
        t->selectTag(5);
        t->seek(rt::Value(sales::creditNoteKey(id.date, id.number, customer)));
        for (; !t->eof(); t->skip()) {
            if (t->get("NOTNUM").number().toInt() != id.number ||
                t->get("CODCLI").number().toInt() != customer || t->get("NOTDEL").date() != id.date)
                break;
            if (rt::alltrim(t->get("NOTLET").text()) != rt::alltrim(id.letter)) continue;
            sales::CreditNoteBuffer b = sales::creditNoteModule().blank();
            sales::MOV_X rows;
            if (!sales::NOT_RIE(t.alias(), b, rows)) return std::nullopt;
            return std::pair{b, rows};
        }
        return std::nullopt;
    }

    // Every note as stored: identity and customer.
    std::vector<std::pair<sales::CreditNoteIdentity, int>> notes() {
        std::vector<std::pair<sales::CreditNoteIdentity, int>> out;
        data::Table t(sales::kCreditNoteTable);
        t->forEach([&](rt::WorkArea& r) {
            out.push_back({{static_cast<int>(r.get("NOTNUM").number().toInt()),
                            r.get("NOTLET").text(), r.get("NOTDEL").date()},
                           static_cast<int>(r.get("CODCLI").number().toInt())});
        });
        return out;
    }

    // The ledger rows of kind "N", their sum and the sum of their due dates.
    struct NoteBooks {
        int ledgerRows = 0;
        rt::Decimal ledger, due;
    };
    NoteBooks noteBooks() {
        NoteBooks out;
        data::Table t(accounts::kCustomerLedgerTable);
        t->forEach([&](rt::WorkArea& r) {
            if (rt::alltrim(r.get("DOCTIPO").text()) != "N") return;
            ++out.ledgerRows;
            out.ledger += r.get("TOTDOC").number();
        });
        data::Table s(accounts::kCustomerScheduleTable);
        s->forEach([&](rt::WorkArea& r) {
            if (rt::alltrim(r.get("DOCTIP").text()) == "N") out.due += r.get("IMPORTO").number();
        });
        return out;
    }

    // The books against what the stored notes add up to, and every index against its rows:
    // one negative ledger row per note, the due dates summing to the notes' totals, the lines
    // of every note and none else.
    void expectBooksEqualNotes(const std::string& where) {
        SCOPED_TRACE(where);
        rt::Decimal total;
        int lineCount = 0;
        const auto stored = notes();
        for (const auto& [id, customer] : stored) {
            const auto loaded = loadNote(id, customer);
            ASSERT_TRUE(loaded);
            total += loaded->first.ATOTNOT;
            lineCount += static_cast<int>(loaded->second.size());
        }
        const NoteBooks books = noteBooks();
        EXPECT_EQ(books.ledgerRows, static_cast<int>(stored.size()));
        EXPECT_EQ(books.ledger, -total);
        EXPECT_EQ(books.due.abs(), total);
        EXPECT_EQ(count(sales::kCreditNoteLineTable), lineCount);
        for (const QString& table :
             {sales::kCreditNoteTable, sales::kCreditNoteLineTable, accounts::kCustomerLedgerTable,
              accounts::kCustomerScheduleTable}) {
            data::Table t(table);
            EXPECT_EQ(t->table().verifyIndex(), "") << table.toStdString();
        }
    }

    int noteSeries = 0;
};

}  // namespace test
