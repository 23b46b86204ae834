// The print of a stored credit note: loaded with its stored totals, on the default printer or
// the preview, with the note's title, number, date, lines over two pages and total.
#include <QDir>
#include <QTemporaryDir>

#include "print/PrintFixture.h"
#include "print/TPrinter.h"
#include "runtime/Registry.h"
#include "sales/CreditNoteFixture.h"
#include "sales/printing/CreditNotePrint.h"

namespace test {
namespace {

class CreditNotePrintTest : public CreditNoteTest {
  protected:
    void SetUp() override {
        CreditNoteTest::SetUp();
        printers.setPrinters({{"Stampante", "winspool,LPT1:"}, {"Fatture", "winspool,LPT2:"}});
        printers.setDefaultPrinter("Fatture");
        printers.install();
        qputenv("TEMP", temp.path().toLocal8Bit());
        qunsetenv("TMP");
    }
    void TearDown() override {
        qunsetenv("TEMP");
        CreditNoteTest::TearDown();
    }
    static bool anywhere(const std::vector<rt::RecordedPage>& pages, const QString& text) {
        for (const rt::RecordedPage& p : pages)
            if (p.findText(text)) return true;
        return false;
    }

    QTemporaryDir temp;
    print::RecordingPrinterSystem printers;
    RecordingPreview preview;
};

TEST_F(CreditNotePrintTest, AStoredNotePrintsItsStoredTotalsOverTwoPages) {
    sales::MOV_X rows;
    for (int i = 1; i <= 30; ++i)
        rows.push_back(noteRow(QStringLiteral("RIGA %1").arg(i), "1", "10"));
    const auto id = saveNote(1, rows);
    ASSERT_TRUE(id);
    // The rate changed since: the print keeps what the note stored.
    tables::IVA_PUB = {{22, dec("10"), "IVA 10%", ""}};
    data::Table head(sales::kCreditNoteTable);
    head->goTop();

    // Straight to the default printer, with the printer's own copies.
    ASSERT_TRUE(sales::NOT_PRINT(head.alias(), false));
    const auto& job = printers.jobs().back();
    EXPECT_EQ(job.setup.printer, "Fatture");  // the default printer, not the first
    EXPECT_EQ(job.setup.copies, 1);
    EXPECT_EQ(printers.last()->jobs().value(0), "Nota Credito");
    const std::vector<rt::RecordedPage> pages = printers.last()->pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].findText("NOTA DI CREDITO"), nullptr);
    EXPECT_NE(pages[0].findText("     01/C"), nullptr);
    EXPECT_NE(pages[0].findText("04-03-2024"), nullptr);
    EXPECT_NE(pages[0].findText("CONTINUA"), nullptr);
    EXPECT_NE(pages[0].findText("RIGA 1"), nullptr);
    EXPECT_NE(pages[1].findText("RIGA 30"), nullptr);
    EXPECT_TRUE(anywhere(pages, "366,00"));   // the stored total: 300 + 22 %
    EXPECT_FALSE(anywhere(pages, "330,00"));  // not recomputed at today's rate
    EXPECT_NE(pages[1].findText("ROSSI SRL"), nullptr);

    // Copies only when given; by name to the preview always one.
    ASSERT_TRUE(sales::NOT_PRINT(head.alias(), false, 3));
    EXPECT_EQ(printers.jobs().back().setup.copies, 3);
    EXPECT_TRUE(
        rt::callFunction("NOT_PRINT", {rt::Value(head.alias()), rt::Value(true), rt::Value(3)})
            .logical());
    EXPECT_EQ(preview.shows, 1);
    EXPECT_EQ(preview.pages.size(), 2u);
    EXPECT_EQ(printers.jobs().back().setup.copies, 1);

    // At the end of the table nothing is printed.
    const std::size_t jobs = printers.jobs().size();
    head->skip();
    ASSERT_TRUE(head->eof());
    EXPECT_FALSE(sales::NOT_PRINT(head.alias(), true));
    EXPECT_EQ(printers.jobs().size(), jobs);
}

TEST_F(CreditNotePrintTest, WithoutTheVatBoxTheTotalIsTheNotesOwn) {
    setting("C_STAIVA", rt::Value(false));
    const auto id = saveNote(1, {noteRow("RESO", "2", "50")});
    ASSERT_TRUE(id);
    data::Table head(sales::kCreditNoteTable);
    head->goTop();
    ASSERT_TRUE(sales::NOT_PRINT(head.alias(), false));
    const std::vector<rt::RecordedPage> pages = printers.last()->pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].findText("TOTALE NOTA CREDITO   "), nullptr);
    EXPECT_EQ(pages[0].findText("TOTALE FATTURA   "), nullptr);
    EXPECT_NE(pages[0].findText("122,00"), nullptr);
}

}  // namespace
}  // namespace test
