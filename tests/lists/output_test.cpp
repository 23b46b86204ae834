/*
 * Tests the list print and the spreadsheet export on a customers table of three rows, opened
 * through XBRW_DB. SetUp builds the table, and open() shows the list and returns the frame's last
 * list screen. Print tests install a recording printer system before printing and read its
 * recorded pages. Export tests take the file path the frame was asked to open, and one test reads
 * the worksheet back through a Python script with xlrd.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "config/Settings.h"
#include "lists/Browse.h"
#include "lists/ListFixture.h"
#include "print/FileXls.h"
#include "print/PrinterSystem.h"

namespace {

// The list print and the export of a small list of customers.
class OutputTest : public test::ListTest {
  protected:
    void SetUp() override {
        ListTest::SetUp();
        // Fields go code, name, credit (10 digits, 2 decimals), with tags on the code and the
        // name; setNumber and setFieldBytes below use the same order by index.
        createTable("CLIENTI",
                    {{"CODCLI", 'N', 6, 0}, {"DESCLI", 'C', 30, 0}, {"FIDO", 'N', 10, 2}},
                    {"CODCLI", "DESCLI"});
        auto t = exclusive("CLIENTI");
        struct Row {
            int code;
            const char* name;
            double fido;
        } rows[] = {{1, "BIANCHI", 100}, {2, "ROSSI & FIGLI", 12.5}, {3, "VERDI", 0}};
        for (const Row& r : rows) {
            t->append();
            t->setNumber(0, r.code);
            t->setFieldBytes(1, r.name);
            t->setNumber(2, r.fido);
        }
    }

    // printColumns holds 1-based column positions: {2} keeps only "Ragione Sociale", and empty
    // prints every column.
    std::shared_ptr<lists::ListScreen> open(std::vector<int> printColumns = {}) {
        lists::Columns columns{{"Codice", "CODCLI", 10, true, 1, {}},
                               {"Ragione Sociale", "DESCLI", 50, false, 2, {}},
                               {"Fido", "FIDO", 20, true, 0, {}}};
        lists::XBRW_DB("CLIENTI", columns, "CLI", "Cliente/i", "N1/C2", printColumns);
        return frame.lastList();
    }

    print::RecordingPrinterSystem printers;
};

TEST_F(OutputTest, ListPrintTitlesColumnsAndRows) {
    printers.install();
    auto list = open();
    list->grid().goBottom();
    // The list's button 6 starts the print, from wherever the cursor is.
    EXPECT_TRUE(list->press(6));
    std::vector<rt::RecordedPage> pages = printers.printedPages();
    ASSERT_EQ(pages.size(), 1u);
    const rt::RecordedPage& page = pages.front();
    // The title counts the rows ("3 Clienti"), the credit 12.5 prints with its two decimals as
    // "12.50", and the page number is padded.
    for (const char* text : {"Clienti - [ 3 Clienti ]", "Codice", "Ragione Sociale", "Fido",
                             "BIANCHI", "ROSSI & FIGLI", "VERDI", "12.50", "Pag.    1"})
        EXPECT_TRUE(page.findTextContaining(QString::fromUtf8(text))) << text << "\n"
                                                                      << page.dump().toStdString();
    EXPECT_TRUE(page.findTextContaining(QStringLiteral("Data: ") + rt::Date::today().toDisplay()));
    EXPECT_FALSE(page.findTextContaining(QStringLiteral("&&")));
    // The rows come in the grid's order, and afterwards the grid is back on its first row.
    EXPECT_LT(page.findText(QStringLiteral("BIANCHI"))->row,
              page.findText(QStringLiteral("VERDI"))->row);
    // After goBottom and the print, column 1 shows the first row again.
    EXPECT_EQ(test::cellOf(list->grid(), 1), QStringLiteral("BIANCHI"));
}

TEST_F(OutputTest, ListPrintTakesTheCompanyFromTheSettingsAndOnlyItsColumns) {
    // The company names are saved before the list opens. The test expects the print to trim both
    // and join them with one space: "  DEPOSITO ROSSI   " and "S.R.L.   " give "DEPOSITO ROSSI
    // S.R.L.".
    config::Settings s = config::Settings::read();
    s.set(QStringLiteral("C_RAG1"), QStringLiteral("  DEPOSITO ROSSI   "));
    s.set(QStringLiteral("C_RAG2"), QStringLiteral("S.R.L.   "));
    s.save();
    printers.install();
    auto list = open({2});
    // XBRW_REPORT is called directly, with the list's own printColumns, so only column 2 prints.
    EXPECT_TRUE(lists::XBRW_REPORT(list->context(), false, list->printColumns()));
    const rt::RecordedPage page = printers.printedPages().front();
    EXPECT_TRUE(page.findText(QStringLiteral("DEPOSITO ROSSI S.R.L.")))
        << page.dump().toStdString();
    EXPECT_TRUE(page.findTextContaining(QStringLiteral("Ragione Sociale")));
    EXPECT_FALSE(page.findTextContaining(QStringLiteral("Codice")));
    EXPECT_FALSE(page.findTextContaining(QStringLiteral("12.50")));
}

TEST_F(OutputTest, ListPrintWithoutPrinterPrintsNothing) {
    // A recorder with an empty printer list: the report returns false and records no page.
    print::RecordingPrinterSystem none(QList<print::PrinterInfo>{});
    none.install();
    auto list = open();
    EXPECT_FALSE(lists::XBRW_REPORT(list->context(), false, {}));
    EXPECT_TRUE(none.printedPages().empty());
}

TEST_F(OutputTest, ExportWritesAWorksheetAndOpensIt) {
    auto list = open();
    list->grid().goDown();
    // Button 11 exports. goDown put the cursor on the second row, and the cell check below shows
    // the export leaves it there.
    ASSERT_TRUE(list->press(11));
    ASSERT_EQ(frame.opened.size(), 1);
    const QString path = frame.opened.front();
    EXPECT_TRUE(path.endsWith(QStringLiteral(".XLS")));
    EXPECT_EQ(test::cellOf(list->grid(), 1), QStringLiteral("ROSSI && FIGLI"));

    // The check needs python3 with xlrd, and the test is skipped without them.
    if (QProcess::execute("/usr/bin/python3", {"-c", "import xlrd"}) != 0)
        GTEST_SKIP() << "xlrd is not installed";
    QProcess py;
    // Each sheet row prints as the repr of its cells joined by '|'. Numbers therefore come back as
    // floats (1.0), the header row comes first, and the name keeps a single '&'.
    py.start("/usr/bin/python3", {"-c",
                                  "import os, sys, xlrd\n"
                                  "quiet = open(os.devnull, 'w')\n"
                                  "book = xlrd.open_workbook(sys.argv[1], logfile=quiet)\n"
                                  "s = book.sheet_by_index(0)\n"
                                  "for r in range(s.nrows):\n"
                                  "    print('|'.join(repr(c.value) for c in s.row(r)))\n",
                                  path});
    ASSERT_TRUE(py.waitForFinished());
    const QString out = QString::fromUtf8(py.readAllStandardOutput()).trimmed();
    EXPECT_EQ(out, QStringLiteral("'Codice'|'Ragione Sociale'|'Fido'\n"
                                  "1.0|'BIANCHI'|100.0\n"
                                  "2.0|'ROSSI & FIGLI'|12.5\n"
                                  "3.0|'VERDI'|0.0"))
        << out.toStdString() << py.readAllStandardError().toStdString();
    // The exported file is removed, since each run writes a new one.
    QFile::remove(path);
}

// A list longer than a worksheet holds stops at the sheet's last row and says how many rows
// it holds; the worksheet writer has nothing left out to report.
TEST_F(OutputTest, ExportStopsAtTheLastRowOfTheSheet) {
    {
        // Rows 4 to kXlsMaxRows get only a code, which brings the table to kXlsMaxRows rows. The
        // block's end drops the exclusive handle before open() runs.
        auto t = exclusive("CLIENTI");
        for (int i = 4; i <= print::kXlsMaxRows; ++i) {
            t->append();
            t->setNumber(0, i);
        }
    }
    auto list = open();
    ASSERT_TRUE(list->press(11));
    // The export still succeeds and opens the file, and it reports the cut in one alert.
    EXPECT_EQ(ui.texts("alert"),
              QStringList{"Il foglio di calcolo contiene solo le prime 16383 righe."});
    ASSERT_EQ(frame.opened.size(), 1);
    QFile::remove(frame.opened.front());
}

}  // namespace
