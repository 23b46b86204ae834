/*
 * Tests the sales summaries: the VAT summary of a month, quarter or year, the monthly turnover of
 * a year, and the turnover analysis filtered by town, item or customer. The fixture extends
 * InvoiceTest, sets the Italian month names, builds the tables and appends invoice and credit-note
 * headers and lines with amounts given as text. Each test fills rows, checks what the row-building
 * functions return, then prints through RIE2_IVA, RIE2_FAT or ANA2_FAT and looks at the recorded
 * preview pages or the messages shown.
 */
#include "data/TableAccess.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "sales/InvoiceFixture.h"
#include "sales/notes/CreditNote.h"
#include "sales/summaries/SalesSummaries.h"

namespace test {
namespace {

// Lets test amounts stay written as text, such as "33.40", and turns them into decimals.
rt::Decimal sumN(const char* v) {
    return rt::Decimal::parseOrZero(v);
}

class SalesSummariesTest : public InvoiceTest {
  protected:
    void SetUp() override {
        InvoiceTest::SetUp();
        // The titles and the turnover print take their month names from this list, so "MARZO" and
        // "DICEMBRE" can be checked.
        rt::MESE_A = {"GENNAIO", "FEBBRAIO", "MARZO",     "APRILE",  "MAGGIO",   "GIUGNO",
                      "LUGLIO",  "AGOSTO",   "SETTEMBRE", "OTTOBRE", "NOVEMBRE", "DICEMBRE"};
        data::GEN_DBF();
        // addNoteLine appends to this table, so the tests stop here if it was not created.
        ASSERT_TRUE(data::tableExists(sales::kCreditNoteLineTable));
    }
    // Stores a credit-note header with letter C for customer 1. Taxable and total default to "0"
    // when only the VAT matters.
    void addNote(int number, const rt::Date& d, const char* name, const char* vat,
                 const char* taxable = "0", const char* total = "0") {
        appendRow(sales::kCreditNoteTable, {{"NOTNUM", number},
                                            {"NOTLET", QStringLiteral("C")},
                                            {"NOTDEL", d},
                                            {"CODCLI", 1},
                                            {"DESCLI", QString::fromLatin1(name)},
                                            {"TOTIVA", sumN(vat)},
                                            {"TOTIMP", sumN(taxable)},
                                            {"TOTNOT", sumN(total)}});
    }
    void addNoteLine(const rt::Date& d, int customer, const char* code, const char* town,
                     const char* qty, const char* amount) {
        // Description is set to the code, so analysis rows sorted by description follow the item
        // codes.
        appendRow(sales::kCreditNoteLineTable, {{"NOTDEL", d},
                                                {"CODCLI", customer},
                                                {"CODART", QString::fromLatin1(code)},
                                                {"DESART", QString::fromLatin1(code)},
                                                {"CITTA", QString::fromUtf8(town)},
                                                {"QT", sumN(qty)},
                                                {"IMP", sumN(amount)}});
    }
    // Every header goes to customer 1. Only the name varies, and the VAT summary sorts by that
    // name.
    void addHeader(int number, const char* letter, const rt::Date& d, const char* name,
                   const char* vat, const char* taxable = "0", const char* total = "0") {
        appendRow(sales::kInvoiceTable, {{"FATNUM", number},
                                         {"FATLET", QString::fromLatin1(letter)},
                                         {"FATDEL", d},
                                         {"CODCLI", 1},
                                         {"DESCLI", QString::fromLatin1(name)},
                                         {"TOTIVA", sumN(vat)},
                                         {"TOTIMP", sumN(taxable)},
                                         {"TOTFAT", sumN(total)}});
    }
    // Invoice lines vary in customer and town, which the analysis filters select on.
    void addLine(const rt::Date& d, int customer, const char* code, const char* town,
                 const char* qty, const char* amount) {
        appendRow(sales::kInvoiceLineTable, {{"FATDEL", d},
                                             {"CODCLI", customer},
                                             {"CODART", QString::fromLatin1(code)},
                                             {"DESART", QString::fromLatin1(code)},
                                             {"CITTA", QString::fromUtf8(town)},
                                             {"QT", sumN(qty)},
                                             {"IMP", sumN(amount)}});
    }
    // Every date not given in full falls in March 2026.
    static rt::Date march(int day) { return rt::Date::fromYmd(2026, 3, day); }
};

// Invoice 8 is dated April, so it is left out of the March summary and is the only row of the
// second quarter.
TEST_F(SalesSummariesTest, VatSummaryOfAMonthSortedByName) {
    addHeader(5, "A", march(3), "ZETA SRL", "33.40");
    addHeader(6, "", march(4), "ALFA SPA", "10");
    addHeader(7, "", march(5), "ZETA SRL", "1");
    addHeader(8, "", rt::Date::fromYmd(2026, 4, 1), "ALFA SPA", "99");
    sales::VatSummaryRequest r{2026, sales::VatSummaryRequest::Monthly, 3, 0};
    EXPECT_EQ(sales::vatSummaryTitle(r), "Riepilogo I.V.A. del Mese di MARZO 2026");
    const auto rows = sales::vatSummaryRows(r);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name.trimmed(), "ALFA SPA");
    EXPECT_EQ(rows[1].number, 5);  // equal names keep their reading order
    EXPECT_EQ(rows[2].number, 7);
    // Row 1 is invoice 5 with letter A. Its label pads the number and writes the date with dashes.
    EXPECT_EQ(sales::INF_RIVA(rows, 1), "Fatt. N.        05/A del 03-03-2026");
    EXPECT_EQ(sales::INF_RIVA({{"I", "", 0, "", {}, {}}}, 0), "Incasso");

    r = {2026, sales::VatSummaryRequest::Quarterly, 0, 2};
    EXPECT_EQ(sales::vatSummaryTitle(r), "Riepilogo I.V.A. del 2^ Trimestre 2026");
    EXPECT_EQ(sales::vatSummaryRows(r).size(), 1u);
    // 2026 has invoices, so one print is shown. 2025 has none, so the call returns false and shows
    // a message instead.
    ASSERT_TRUE(sales::RIE2_IVA({2026, sales::VatSummaryRequest::Yearly, 0, 0}));
    EXPECT_EQ(preview.shows, 1);
    EXPECT_FALSE(sales::RIE2_IVA({2025, sales::VatSummaryRequest::Yearly, 0, 0}));
    EXPECT_TRUE(ui.shown("Nessun Riepilogo I.V.A. Annuale 2025 disponibile !"));
}

// March holds invoice 5 with VAT 33.40 and note 2 with VAT 4.40. Note 3 is dated April and is left
// out. The note's VAT comes back negated, so the month nets 33.40 - 4.40 = 29.00.
TEST_F(SalesSummariesTest, ACreditNoteGivesBackItsVatUnderItsCustomer) {
    addNote(2, march(20), "ZETA SRL", "4.40");
    addHeader(5, "A", march(3), "ZETA SRL", "33.40");
    addNote(3, rt::Date::fromYmd(2026, 4, 2), "ZETA SRL", "1");
    const auto rows = sales::vatSummaryRows({2026, sales::VatSummaryRequest::Monthly, 3, 0});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].kind, "F");  // invoices first, then the notes, whatever their order
    EXPECT_EQ(rows[1].kind, "N");
    EXPECT_EQ(rows[1].vat, sumN("-4.40"));
    EXPECT_EQ(sales::INF_RIVA(rows, 1), "N.C. N.        02/C del 20-03-2026");
    EXPECT_EQ(rows[0].vat + rows[1].vat, sumN("29.00"));
    ASSERT_TRUE(sales::RIE2_IVA({2026, sales::VatSummaryRequest::Monthly, 3, 0}));
    const rt::RecordedPage& page = preview.pages.back();
    // Printed amounts use a decimal comma.
    EXPECT_NE(page.findTextContaining("29,00"), nullptr);
    EXPECT_NE(page.findTextContaining("-4,40"), nullptr);
}

// 1234567.89 has more integer digits than the picture holds, so the transform shows asterisks
// rather than a cut-down figure.
TEST_F(SalesSummariesTest, AVatTotalBeyondItsColumnIsNeverCut) {
    EXPECT_EQ(
        rt::transform(rt::Value(sumN("1234567.89")), "@E 999,999.99").trimmed().count('*') > 0,
        true);
}

TEST_F(SalesSummariesTest, TurnoverHasTwelveMonthsThatAddUpToTheYear) {
    auto empty = sales::turnoverRows(2026);
    // Before any row is stored, all twelve months are still returned, each with a zero total.
    for (const auto& m : empty) EXPECT_TRUE(m.total.isZero());
    addHeader(1, "", march(3), "A", "22", "100", "122");
    addHeader(2, "", march(30), "B", "2.2", "10", "12.2");
    addHeader(3, "", rt::Date::fromYmd(2026, 12, 31), "C", "1", "1", "2");
    // Dated 2025, so it is left out of the 2026 months, like the 2025 note below.
    addHeader(4, "", rt::Date::fromYmd(2025, 12, 31), "C", "1", "1", "2");
    addNote(1, march(15), "A", "2.2", "10", "12.2");
    addNote(2, rt::Date::fromYmd(2025, 3, 15), "A", "22", "100", "122");
    const auto rows = sales::turnoverRows(2026);
    // March: 110 taxable, 24.2 VAT, 134.2 in all, less the note of 10 + 2.2.
    EXPECT_EQ(rows[2].taxable, sumN("100"));
    EXPECT_EQ(rows[2].vat, sumN("22"));
    EXPECT_EQ(rows[2].total, sumN("122"));
    rt::Decimal taxable, vat, total;
    for (const auto& m : rows) {
        taxable += m.taxable;
        vat += m.vat;
        total += m.total;
    }
    // The year adds December's 1, 1, 2 to March's 100, 22, 122.
    EXPECT_EQ(taxable, sumN("101"));
    EXPECT_EQ(vat, sumN("23"));
    EXPECT_EQ(total, sumN("124"));
    EXPECT_EQ(taxable + vat, total);
    ASSERT_TRUE(sales::RIE2_FAT(2026));
    EXPECT_NE(preview.pages[0].findTextContaining("DICEMBRE"), nullptr);
    // The year's totals in the amounts' picture, as the months are.
    QStringList printed;
    for (const rt::TextCall* t : preview.pages[0].texts()) printed << t->text.trimmed();
    // The three year totals come just before the last text printed on the page.
    EXPECT_EQ(printed.mid(printed.size() - 4, 3), QStringList({"101,00", "23,00", "124,00"}))
        << printed.join('|').toStdString();
}

TEST_F(SalesSummariesTest, AnalysisByTownPrefixCustomerAndItem) {
    addLine(march(2), 1, "GAS", "ROMA", "10", "15");
    addLine(march(1), 2, "OLIO", "Romano di Lombardia", "1", "5");
    addLine(march(3), 1, "GAS", "MILANO", "2", "3");
    addLine(rt::Date::fromYmd(2026, 4, 1), 1, "GAS", "ROMA", "1", "1");
    sales::AnalysisRequest r;
    r.AINIZ = march(1);
    r.AFINE = march(31);
    r.NSEL = sales::AnalysisRequest::ByTown;
    // Lower case with a trailing space still matches "ROMA" and "Romano di Lombardia", but not
    // "MILANO". The April line falls outside AFINE, so 2 rows remain.
    r.ACITTA = QStringLiteral("rom ");
    auto rows = sales::analysisRows(r);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].description.trimmed(), "GAS");  // by description
    EXPECT_EQ(rows[1].name.trimmed(), "BIANCHI SPA");
    // A town of blanks sets no town filter, so all three March lines return.
    r.ACITTA = QString(30, ' ');
    EXPECT_EQ(sales::analysisRows(r).size(), 3u);

    r.NSEL = sales::AnalysisRequest::All;
    rows = sales::analysisRows(r);
    ASSERT_EQ(rows.size(), 3u);
    // With no filter, rows sort by date, so the OLIO line of 1 March comes first.
    EXPECT_EQ(rows[0].date, march(1));  // by date

    // A credit-note line counts against the invoices: negative quantity and amount.
    addNoteLine(march(2), 1, "GAS", "ROMA", "4", "6");
    rows = sales::analysisRows(r);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].kind, "NC");  // after the invoice line of the same day
    EXPECT_EQ(rows[2].quantity, sumN("-4"));
    EXPECT_EQ(rows[2].amount, sumN("-6"));
    ASSERT_TRUE(sales::ANA2_FAT(r));
    // The totals: 10 + 1 + 2 - 4 pieces, 15 + 5 + 3 - 6 euro.
    QStringList printed;
    for (const rt::TextCall* t : preview.pages.back().texts()) printed << t->text.trimmed();
    ASSERT_GE(printed.size(), 3);
    // Quantity prints with three decimals and the amount with none. Both come from the texts just
    // before the last one.
    EXPECT_EQ(printed.mid(printed.size() - 3, 2), QStringList({"9,000", "17"}));
    r.NSEL = sales::AnalysisRequest::ByItem;
    r.NCODART = QStringLiteral("GAS            ");
    // Two invoice lines for GAS in March and the credit-note line make 3. The code is padded to 15
    // characters.
    EXPECT_EQ(sales::analysisRows(r).size(), 3u);
    r.NSEL = sales::AnalysisRequest::ByCustomer;
    r.NCODCLI = 2;
    r.NDESCLI = QStringLiteral("BIANCHI SPA");
    EXPECT_EQ(sales::analysisTitle(r),
              "Analisi Fatturato dal 01-03-2026 al 31-03-2026 - Cliente: 2 - BIANCHI SPA");
    ASSERT_TRUE(sales::ANA2_FAT(r));
    // The second print shown, after the one above.
    EXPECT_EQ(preview.shows, 2);
    r.NCODCLI = 9;
    // Customer 9 has no lines, so nothing prints and the message is shown.
    EXPECT_FALSE(sales::ANA2_FAT(r));
    EXPECT_TRUE(ui.shown("Nessun dato trovato !"));
}

}  // namespace
}  // namespace test
