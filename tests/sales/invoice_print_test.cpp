/*
 * Checks the printed layout of sales invoices and credit notes by drawing them on a recording
 * printer and comparing each text's grid position, font, alignment, boxes and page breaks with
 * fixed expectations. The fixture sets up a data folder, a recording printer and preview, a fixed
 * VAT table and a document header with one VAT bucket: 1000 taxable at 22%, 220 VAT, 1220 total.
 * Each test adds detail lines or changes settings, then calls draw. That call runs PRINTBEGIN,
 * setPageGrid, DOC_STD and PRINTEND in that order and returns the last printer's pages. The
 * helpers turn grid rows and columns into device units through the rowUnit and colUnit the layout
 * leaves in s. A derived fixture stores an invoice with its lines in the tables and prints it
 * through FAT_PRINT, both by name and directly, to the preview or to the printer.
 */
#include <QFile>
#include <QtEndian>

#include "config/Settings.h"
#include "parties/Items.h"
#include "parties/PartiesFixture.h"
#include "print/PrintFixture.h"
#include "print/TPrinter.h"
#include "sales/SalesModule.h"
#include "sales/printing/DocumentPrint.h"
#include "sales/printing/InvoicePrint.h"
#include "tables/Vat.h"

using rt::operator""_dec;
using sales::DocumentPrint;

namespace test {
namespace {

// A data folder with the customers and items, a recording printer and preview, and an
// invoice to draw on the fixed layout.
class InvoicePrintTest : public PartiesTest {
  protected:
    void SetUp() override {
        PartiesTest::SetUp();
        printers.install();
        // Points TEMP at the fixture's own temporary directory; TearDown unsets it again.
        qputenv("TEMP", temp.path().toLocal8Bit());
        parties::registerItems();
        data::GEN_DBF();
        // A unit-price picture with four decimal places; the price checks below expect four
        // decimals, as 1,2345.
        rt::PZ_PU = QStringLiteral("@ZE 99999.9999");
        // The global VAT table is replaced for the test and put back in TearDown, so other tests
        // see it unchanged.
        savedVat = tables::IVA_PUB;
        // Code 22 has a rate; codes 41 and 42 have no rate, only a description, and the VAT box
        // prints that description for them.
        tables::IVA_PUB = {{22, "22"_dec, "IVA 22%", {}},
                           {41, {}, "ESENTE ART. 10", {}},
                           {42, {}, "NON IMPONIBILE ART. 8", {}}};
        s.settings = sales::documentPrintSettings(config::Settings());
        // Number 7 with letter "A " prints as "     07/A" in the frame.
        s.doc.AFATNUM = 7;
        s.doc.AFATLET = "A ";
        s.doc.AFATDEL = rt::Date::fromYmd(2026, 3, 14);
        s.doc.ADESCLI = "ROSSI TRASPORTI SRL";
        s.doc.AVIA = "VIA EMILIA 12";
        s.doc.ACAP = "43100";
        s.doc.ACITTA = "PARMA";
        s.doc.APROV = "PR";
        // A single bucket that agrees with the totals below: 1000 at 22% gives 220, and 1000 + 220
        // = 1220.
        s.doc.AICOD1 = 22;
        s.doc.AIALI1 = "22"_dec;
        s.doc.AIIMP1 = "1000"_dec;
        s.doc.AIIVA1 = "220"_dec;
        s.doc.ATOTIMP = "1000"_dec;
        s.doc.ATOTIVA = "220"_dec;
        s.doc.ATOTFAT = "1220"_dec;
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp, before the parent fixture tears down the data
        // folder.
        tables::IVA_PUB = savedVat;
        qunsetenv("TEMP");
        PartiesTest::TearDown();
    }

    // The number arguments are parsed with parseOrZero, so "" or any text that is not a number
    // becomes zero. The defaults give one unit at 10 for 10 with VAT code 22 and no item.
    static sales::DetailLine line(const QString& description, const char* quantity = "1",
                                  const char* price = "10", const char* amount = "10", int vat = 22,
                                  const QString& item = {}) {
        sales::DetailLine l;
        l.description = description;
        l.quantity = rt::Decimal::parseOrZero(quantity);
        l.price = rt::Decimal::parseOrZero(price);
        l.amount = rt::Decimal::parseOrZero(amount);
        l.vatCode = vat;
        l.itemCode = item;
        return l;
    }
    void addLines(int count) {
        // Descriptions "riga 1" to "riga N", so each line can be found on its page by its text.
        for (int i = 1; i <= count; ++i) s.DET_X.push_back(line(QStringLiteral("riga %1").arg(i)));
    }

    std::vector<rt::RecordedPage> draw(const QString& kind = sales::kInvoiceKind) {
        // Each call is a new job named "Fattura"; setPageGrid must run before DOC_STD, and
        // afterwards s.rowUnit and s.colUnit hold the units that x and y use.
        auto p = print::PRINTBEGIN("Fattura", false, false);
        sales::setPageGrid(*p, s);
        EXPECT_TRUE(sales::DOC_STD(*p, s, kind));
        print::PRINTEND();
        return printers.last()->pages();
    }

    // Rounds a grid row to device units, e.g. row 24.3 at a rowUnit of 100 gives 2430. Comparisons
    // are exact, so the result must round the same way as the printing code.
    int y(double row) const { return int(std::lround(row * s.rowUnit)); }
    int x(double col) const { return int(std::lround(col * s.colUnit)); }
    // The text drawn at this grid position, or "<none>".
    QString at(const rt::RecordedPage& page, double row, double col) const {
        for (const rt::TextCall* t : page.textsAtRow(y(row)))
            if (t->col == x(col)) return t->text;
        return QStringLiteral("<none>");
    }
    // The non-blank texts of a grid row.
    QStringList rowTexts(const rt::RecordedPage& page, double row) const {
        QStringList out;
        for (const rt::TextCall* t : page.textsAtRow(y(row)))
            if (!rt::isBlank(t->text)) out << t->text;
        return out;
    }

    // A total of the VAT box layout: ending at its column, in its font, under the labels and
    // inside the totals box (rows 54.5 to 57 with T = B = 0).
    void expectTotal(const rt::RecordedPage& page, const QString& text, double col, int font) {
        const rt::TextCall* found = nullptr;
        for (const rt::TextCall* t : page.texts())
            if (t->text == text && t->col == x(col)) found = t;
        ASSERT_NE(found, nullptr) << text.toStdString();
        EXPECT_EQ(found->align, rt::kSayRight);
        EXPECT_EQ(found->font, s.fonts[font]);
        EXPECT_GT(found->row, y(55.5));
        EXPECT_LE(found->row + rt::approxTextHeight(found->font), y(57));
    }

    // The NOTE field holds CRLF-separated lines; the notes test shows each one printed as a body
    // row in place of the description.
    void addItem(const QString& code, const QString& note) {
        appendRow(parties::kItemTable, {{"CODART", code}, {"DESART", "OLIO"}, {"NOTE", note}});
    }

    QTemporaryDir temp;
    print::RecordingPrinterSystem printers;
    RecordingPreview preview;
    std::vector<tables::VatEntry> savedVat;
    // The print state passed to every DOC_STD call; settings and doc are changed by the tests
    // between draws.
    DocumentPrint s;
};

// The number is zero-padded to two digits and right-aligned in seven characters. The letter is
// trimmed and follows a slash. A blank letter drops the slash, and number 0 gives an empty text.
TEST(DocumentNumber, PictureAndLetter) {
    const struct {
        int number;
        const char* letter;
        const char* text;
    } cases[] = {{7, "A ", "     07/A"}, {125, "  ", "    125"},   {5, "", "     05"},
                 {10, "B", "     10/B"}, {1234567, "", "1234567"}, {0, "A", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(sales::documentNumberText(c.number, c.letter), c.text) << c.number;
}

// 24 lines: the first page holds 23, one per row from 24.3 to 46.3. The 24th starts page 2 back at
// 24.3, and only the first page carries CONTINUA.
TEST_F(InvoicePrintTest, TwentyThreeRowsThenContinuaOnTheVatBoxLayout) {
    addLines(24);
    const auto pages = draw();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(at(pages[0], 24.3, 5), "riga 1");
    EXPECT_EQ(at(pages[0], 46.3, 5), "riga 23");
    EXPECT_EQ(at(pages[0], 59, 64), "CONTINUA");
    EXPECT_EQ(at(pages[1], 24.3, 5), "riga 24");
    EXPECT_EQ(pages[1].findText("CONTINUA"), nullptr);
    // Every page has the frame and its own page number; the totals are on the last one only.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(at(pages[i], 13.7, 64), "     07/A");
        // The page number, right-aligned in three characters: "  1", "  2".
        EXPECT_EQ(at(pages[i], 13.7, 72), QStringLiteral("  %1").arg(i + 1));
        EXPECT_EQ(at(pages[i], 13.7, 6), "F A T T U R A");
        EXPECT_EQ(at(pages[i], 13.7, 39), "14-03-2026");
        EXPECT_NE(pages[i].findText("TOTALE DOCUMENTO"), nullptr);
    }
    // The label is on every page, but the amount is printed on the last page only.
    EXPECT_EQ(pages[0].findText("1.220,00"), nullptr);
    expectTotal(pages[1], "1.220,00", 73.6, 3);
}

// Without the VAT box the body has 29 rows, 24.3 to 52.3. The totals are printed as label and
// value pairs at columns 62 and 76, one pair every 1.4 rows.
TEST_F(InvoicePrintTest, WithoutTheVatBoxTwentyNineRowsAndTheTotalBoxes) {
    s.settings.C_STAIVA = false;
    addLines(30);
    const auto pages = draw();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(at(pages[0], 52.3, 5), "riga 29");
    EXPECT_EQ(at(pages[0], 57.7, 66.7), "CONTINUA");
    EXPECT_EQ(pages[0].findText("C.IVA"), nullptr);
    const auto& last = pages[1];
    EXPECT_EQ(at(last, 54.8, 62), "TOTALE IMPONIBILE   ");
    EXPECT_EQ(at(last, 54.8, 76), "1.000,00");
    EXPECT_EQ(at(last, 56.2, 62), "+ I.V.A. 22 %   ");
    EXPECT_EQ(at(last, 56.2, 76), "220,00");
    EXPECT_EQ(at(last, 57.6, 62), "TOTALE FATTURA   ");
    EXPECT_EQ(at(last, 57.6, 76), "1.220,00");
    // The header's three boxes on every page, drawn again under the values on the last.
    EXPECT_EQ(pages[0].count(rt::DrawOp::Box), 1 + 3);
    EXPECT_EQ(last.count(rt::DrawOp::Box), 1 + 3 + 3);
}

TEST_F(InvoicePrintTest, LetterheadMarginsMoveTheFrameAndShortenTheBody) {
    s.settings.C_STDINT = true;
    s.settings.C_STDTOP = 2;
    s.settings.C_STDBOT = 3;
    s.settings.C_RAG1 = "DEPOSITO SPA";
    addLines(20);
    const auto pages = draw();
    // E = 44.5, NTRIG = 44.5 - 25.3 - 2 = 17.2: 18 rows a page, from row 26.3.
    ASSERT_EQ(pages.size(), 2u);
    // The top margin of 2 moves the body from 24.3 to 26.3 and the customer box from 2.7 to 4.7.
    // The bottom margin of 3 moves CONTINUA from 59 to 56.
    EXPECT_EQ(at(pages[0], 26.3, 5), "riga 1");
    EXPECT_EQ(at(pages[0], 43.3, 5), "riga 18");
    EXPECT_EQ(at(pages[0], 56, 64), "CONTINUA");
    EXPECT_EQ(pages[0].findText("DEPOSITO SPA"), nullptr);  // the paper carries the heading
    EXPECT_EQ(at(pages[0], 4.7, 41.2), "Spett.le");
}

TEST_F(InvoicePrintTest, NotesBreakAcrossPagesAndStandForTheDescription) {
    // A four-line item note, each line ended by CRLF.
    addItem("OLIO5W30", "prima riga della nota\r\nseconda riga\r\nterza riga\r\nquarta riga\r\n");
    // 21 lines fill rows 24.3 to 44.3, so the note starts at 45.3. Two of its lines fit in the
    // page's 23 rows, and the other two go to page 2.
    addLines(21);
    s.DET_X.push_back(line("OLIO MOTORE", "12", "5", "60", 22, "OLIO5W30"));
    s.DET_X.push_back(line("", "0", "0", "0", 0));  // a blank row: nothing, not even a page
    // 91 characters: 60 x, a space, 30 y. Wrapping at 79 breaks at the space, giving rows of 60
    // and 30.
    s.doc.ANOTEFAT = QString(60, 'x') + " " + QString(30, 'y');
    const auto pages = draw();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(at(pages[0], 45.3, 5), "prima riga della nota");
    EXPECT_EQ(at(pages[0], 45.3, 54), "12");  // the line's values beside its first note line
    EXPECT_EQ(at(pages[0], 46.3, 5), "seconda riga");
    EXPECT_EQ(pages[0].findText("OLIO MOTORE"), nullptr);
    EXPECT_EQ(at(pages[0], 59, 64), "CONTINUA");
    EXPECT_EQ(at(pages[1], 24.3, 5), "terza riga");
    EXPECT_EQ(at(pages[1], 25.3, 5), "quarta riga");
    // The document's notes follow, wrapped at 79 characters.
    EXPECT_EQ(at(pages[1], 26.3, 5), QString(60, 'x'));
    EXPECT_EQ(at(pages[1], 27.3, 5), QString(30, 'y'));
    // The blank detail line added last prints no row after the notes.
    EXPECT_EQ(rowTexts(pages[1], 28.3), QStringList());
    // Notes run across the column lines on a white cell, so no line strikes through them.
    EXPECT_TRUE(pages[1].findText("terza riga")->opaque);
    EXPECT_FALSE(pages[0].findText("riga 1")->opaque);
}

TEST_F(InvoicePrintTest, QuantitiesPricesAndAmountsAndBlankZeros) {
    // The quantity shows decimals only when it has them: "1.500" for 1500, "12,500" for 12.5. Zero
    // values are left blank, so TRASPORTO prints its description alone.
    s.DET_X = {line("GASOLIO", "1500", "1.2345", "1851.75", 22),
               line("OLIO", "12.5", "3", "37.5", 41), line("TRASPORTO", "0", "0", "0", 0)};
    const auto pages = draw();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(rowTexts(pages[0], 24.3),
              (QStringList{"GASOLIO", "1.500", "1,2345", "1.851,75", "22"}));
    EXPECT_EQ(at(pages[0], 24.3, 54), "1.500");
    EXPECT_EQ(at(pages[0], 24.3, 63.3), "1,2345");
    EXPECT_EQ(at(pages[0], 24.3, 72.2), "1.851,75");
    EXPECT_EQ(at(pages[0], 24.3, 76), "22");
    EXPECT_EQ(at(pages[0], 25.3, 54), "12,500");
    EXPECT_EQ(rowTexts(pages[0], 26.3), QStringList{"TRASPORTO"});
    // Every value cell of the body row is right-aligned in font 2; only the description at column
    // 5 is exempt.
    for (const rt::TextCall* t : pages[0].textsAtRow(y(24.3)))
        if (t->col != x(5)) {
            EXPECT_EQ(t->align, rt::kSayRight) << t->text.toStdString();
            EXPECT_EQ(t->font, s.fonts[2]);
        }

    // A value or a description wider than its column is condensed to stay inside its lines.
    const QString longName = QString(50, 'W');
    s.DET_X = {line(longName, "1234.5", "1.2345", "1523.99", 22)};
    const auto tight = draw();
    const rt::TextCall* quantity = tight[0].findText("1234,500");
    ASSERT_NE(quantity, nullptr);
    EXPECT_GT(quantity->font.width, 0);
    // The condensed quantity has a nonzero font width; its left edge, found by subtracting its
    // approximate width from its right edge, stays right of column 48.
    EXPECT_GT(quantity->col - rt::approxTextWidth(quantity->text, quantity->font), x(48));
    const rt::TextCall* name = tight[0].findText(longName);
    ASSERT_NE(name, nullptr);
    EXPECT_LT(name->col + rt::approxTextWidth(name->text, name->font), x(48));
    EXPECT_EQ(tight[0].findText("1,2345")->font, s.fonts[2]);  // what fits keeps its font

    // Quantity alone stands at column 63; nothing else is printed in the body.
    s.settings.C_STDPRE = s.settings.C_STDIMP = false;
    s.settings.C_STAIVA = false;
    s.DET_X = {line("GASOLIO", "1500", "1.2345", "1851.75", 22)};
    const auto alone = draw();
    EXPECT_EQ(rowTexts(alone[0], 24.3), (QStringList{"GASOLIO", "1.500"}));
    EXPECT_EQ(at(alone[0], 24.3, 63), "1.500");
}

TEST_F(InvoicePrintTest, TwoVatCodesGetTheVatBoxAndExemptCodesTheirDescription) {
    s.settings.C_STAIVA = false;
    // More than one VAT code brings the VAT box back even with C_STAIVA off.
    s.doc.AICOD2 = 41;
    s.doc.AIIMP2 = "200"_dec;
    s.doc.AICOD3 = 22;  // a rate, so no description, whatever bucket 4 does
    s.doc.AIALI3 = "10"_dec;
    s.doc.AIIMP3 = "0"_dec;  // not printed, but its row is kept
    s.doc.AICOD4 = 42;
    s.doc.AIIMP4 = "50"_dec;
    s.DET_X = {line("GASOLIO")};
    const auto pages = draw();
    ASSERT_EQ(pages.size(), 1u);
    const auto& p = pages[0];
    EXPECT_NE(p.findText("C.IVA"), nullptr);
    EXPECT_EQ(at(p, 24.3, 76), "22");  // the VAT code column of the body
    // One VAT box row per bucket from 49.5, each one row apart: code, taxable, rate, VAT.
    EXPECT_EQ(rowTexts(p, 49.5), (QStringList{"22", "1.000,00", "22", "220,00"}));
    EXPECT_EQ(rowTexts(p, 50.5), (QStringList{"41", "200,00", "0", "0,00", "ESENTE ART. 10"}));
    // Bucket 3 has a zero taxable, so its row stays empty but keeps its place, and bucket 4 lands
    // on 52.5.
    EXPECT_EQ(rowTexts(p, 51.5), QStringList());
    EXPECT_EQ(rowTexts(p, 52.5),
              (QStringList{"42", "50,00", "0", "0,00", "NON IMPONIBILE ART. 8"}));
    EXPECT_EQ(at(p, 52.5, 37.5), "NON IMPONIBILE ART. 8");
    // The box totals are taxable at 19, VAT at 37.4 and a third total of 0,00 at 55.8, all in font
    // 2. The document total is at 73.6 in font 3.
    expectTotal(p, "1.000,00", 19, 2);
    expectTotal(p, "220,00", 37.4, 2);
    expectTotal(p, "0,00", 55.8, 2);
    expectTotal(p, "1.220,00", 73.6, 3);
}

TEST_F(InvoicePrintTest, CompanyHeadingAndCustomerBox) {
    // Trailing spaces are trimmed before printing, as the heading below shows.
    s.settings.C_RAG1 = "DEPOSITO CARBURANTI SPA   ";
    s.settings.C_VIA = "VIA DEL PORTO 1";
    s.settings.C_CAP = "43100";
    s.settings.C_CITTA = "PARMA";
    s.settings.C_PROV = "PR";
    s.settings.C_PIVA = "01234567890";
    s.settings.C_CF = "01234567890     ";
    s.settings.C_TEL = "0521 123456";
    s.settings.C_FAX = "0521 123456";
    s.settings.C_EMAIL = "info@deposito.it";
    const auto pages = draw();
    const auto& p = pages[0];
    // Heading lines at column 5, one row apart from 2.4.
    const double rows[] = {2.4, 3.4, 4.4, 5.4, 6.4, 7.4};
    const QStringList heading = {
        "DEPOSITO CARBURANTI SPA", "VIA DEL PORTO 1",
        "43100  PARMA  PR",        "Partita IVA e Codice Fiscale: 01234567890",
        "Tel./Fax 0521 123456",    "e-mail: info@deposito.it"};
    for (int i = 0; i < heading.size(); ++i) EXPECT_EQ(at(p, rows[i], 5), heading[i]);
    // With equal VAT number and fiscal code, the two are printed together on one line, and no
    // separate "Partita IVA" line appears.
    EXPECT_EQ(p.findTextContaining("Partita IVA: "), nullptr);
    EXPECT_EQ(p.findText("DEPOSITO CARBURANTI SPA")->font, s.fonts[1]);
    // The customer without VAT number and fiscal code: no such lines.
    EXPECT_EQ(at(p, 2.7, 41.2), "Spett.le");
    EXPECT_EQ(at(p, 3.9, 41.2), "ROSSI TRASPORTI SRL");
    EXPECT_EQ(at(p, 5.1, 41.2), "VIA EMILIA 12");
    EXPECT_EQ(at(p, 6.3, 41.2), "43100  PARMA  PR");
    EXPECT_EQ(rowTexts(p, 7.5), QStringList());

    // A fiscal code unlike the VAT number gets its own line, and an empty fax leaves "Tel." alone.
    // The customer's VAT number fills row 7.5.
    s.settings.C_CF = "RSSMRA80A01G337X";
    s.settings.C_FAX = "";
    s.doc.APIVA = "09876543210";
    const auto other = draw();
    EXPECT_EQ(at(other[0], 5.4, 5), "Partita IVA: 01234567890");
    EXPECT_EQ(at(other[0], 6.4, 5), "Codice Fiscale: RSSMRA80A01G337X");
    EXPECT_EQ(at(other[0], 7.4, 5), "Tel. 0521 123456");
    EXPECT_EQ(at(other[0], 7.5, 41.2), "Partita IVA: 09876543210");
}

TEST_F(InvoicePrintTest, CreditNoteDiffersByTitleAndTotalLabel) {
    s.settings.C_STAIVA = false;
    s.DET_X = {line("RESO GASOLIO")};
    const auto invoice = draw(sales::kInvoiceKind);
    const auto note = draw(sales::kCreditNoteKind);
    ASSERT_EQ(note.size(), 1u);
    EXPECT_EQ(at(note[0], 13.7, 6), "NOTA DI CREDITO");
    EXPECT_EQ(at(note[0], 57.6, 62), "TOTALE NOTA CREDITO   ");
    EXPECT_EQ(note[0].findText("TOTALE FATTURA"), nullptr);
    // Everything else is the invoice's.
    QStringList a, b;
    for (const rt::TextCall* t : invoice[0].texts()) a << t->text;
    for (const rt::TextCall* t : note[0].texts()) b << t->text;
    a.replace(a.indexOf("F A T T U R A"), "NOTA DI CREDITO");
    a.replace(a.indexOf("TOTALE FATTURA   "), "TOTALE NOTA CREDITO   ");
    EXPECT_EQ(a, b);
}

TEST_F(InvoicePrintTest, ADocumentWithoutLinesPrintsOnePageWithTheStoredTotals) {
    const auto pages = draw();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(rowTexts(pages[0], 24.3), QStringList());
    expectTotal(pages[0], "1.220,00", 73.6, 3);
    // Four rounded boxes on a document with no lines.
    EXPECT_EQ(pages[0].count(rt::DrawOp::RoundBox), 4);
}

// An enhanced metafile of a header record alone; damaged: cut short.
void writeMetafile(const QString& path, bool damaged) {
    QByteArray head(88, '\0');
    auto put = [&](int at, quint32 v) { qToLittleEndian(v, head.data() + at); };
    put(0, 1);
    put(4, 88);
    put(40, 0x464D4520);
    put(48, damaged ? 400 : 108);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(head);
    if (!damaged) {
        QByteArray eof(20, '\0');
        qToLittleEndian<quint32>(14, eof.data());
        qToLittleEndian<quint32>(20, eof.data() + 4);
        f.write(eof);
    }
}

// With the logo setting on, the heading text is left out even when the logo cannot be read; the
// customer box is still printed.
TEST_F(InvoicePrintTest, TheLogoStandsForTheHeadingAndAMissingOrDamagedOneIsLeftOut) {
    s.settings.C_RAG1 = "DEPOSITO SPA";
    s.settings.C_STDEMF = true;
    s.settings.C_EMFLFT = 250;
    s.settings.C_EMFTOP = 250;
    s.settings.C_EMFWDT = 1800;
    s.settings.C_EMFHGH = 1100;
    const QString good = temp.filePath("logo.emf"), bad = temp.filePath("rotto.emf");
    writeMetafile(good, false);
    writeMetafile(bad, true);
    EXPECT_TRUE(sales::readableMetafile(good));
    for (const QString& file : {bad, temp.filePath("manca.emf")}) {
        s.settings.C_EMFARC = file;
        const auto pages = draw();
        EXPECT_FALSE(sales::readableMetafile(file));
        EXPECT_EQ(pages[0].count(rt::DrawOp::Metafile), 0) << file.toStdString();
        EXPECT_EQ(pages[0].findText("DEPOSITO SPA"), nullptr);
        EXPECT_NE(pages[0].findText("Spett.le"), nullptr);
    }
    // Trailing spaces in the file name are trimmed: the drawn source equals good.
    s.settings.C_EMFARC = good + "   ";
    const auto pages = draw();
    ASSERT_EQ(pages[0].count(rt::DrawOp::Metafile), 1);
    for (const rt::DrawOp& op : pages[0].ops)
        if (op.kind == rt::DrawOp::Metafile) {
            EXPECT_EQ(op.source, good);
            // 1/600 inch on a 600-unit device, less nothing.
            EXPECT_EQ(op.left, 250);
            EXPECT_EQ(op.top, 250);
            // Right edge = left + width = 250 + 1800; bottom = top + height = 250 + 1100.
            EXPECT_EQ(op.right, 2050);
            EXPECT_EQ(op.bottom, 1350);
        }
}

// The half sheet prints in landscape, orientation 2, on a grid of 160 columns and 60 rows.
TEST_F(InvoicePrintTest, TheHalfSheetTurnsToLandscapeWithHalfColumnsAndSmallerFonts) {
    s.settings.C_FATMEZ = true;
    s.DET_X = {line("GASOLIO")};
    const auto pages = draw();
    const rt::DeviceMetrics m = printers.last()->metrics();
    EXPECT_EQ(m.orientation, 2);
    EXPECT_DOUBLE_EQ(s.colUnit, m.horzRes / 160.0);
    EXPECT_DOUBLE_EQ(s.rowUnit, m.vertRes / 60.0);
    // A 10-point font at 600 units per inch: 10 * 600 / 72 = 83 by integer division.
    EXPECT_EQ(s.fonts[3].height, 10 * 600 / 72);
    EXPECT_EQ(at(pages[0], 24.3, 5), "GASOLIO");
    for (const rt::DrawOp& op : pages[0].ops) {
        if (op.kind == rt::DrawOp::RoundBox) EXPECT_EQ(op.cornerWidth, 50);
    }
}

// ---- the print of a stored invoice ------------------------------------------------------

class StoredInvoicePrintTest : public InvoicePrintTest {
  protected:
    // Registers the sales tables and creates them with a second GEN_DBF before rows are added to
    // them.
    void SetUp() override {
        InvoicePrintTest::SetUp();
        sales::registerSales();
        data::GEN_DBF();
        appendRow(parties::kCustomerTable,
                  {{"CODCLI", 9}, {"DESCLI", "ROSSI"}, {"CODITTA", "IT00A1"}});
        // The stored total of 999 must not reach the print; the totals are recomputed from the
        // lines.
        appendRow(sales::kInvoiceTable, {{"FATNUM", 12},
                                         {"FATLET", "B"},
                                         {"FATDEL", day},
                                         {"CODCLI", 9},
                                         {"DESCLI", "ROSSI TRASPORTI SRL"},
                                         {"TOTFAT", 999}});
        addStoredLine("B", "GASOLIO", "1000", "1.5", "1500");
        // Same number, date and customer, but letter A: it belongs to another series and must be
        // left off invoice 12/B.
        addStoredLine("A", "DI UN'ALTRA SERIE", "1", "1", "1");
        addStoredLine("B", "BENZINA", "10", "2", "20");
    }
    void addStoredLine(const char* letter, const char* description, const char* qt, const char* pu,
                       const char* amount) {
        appendRow(sales::kInvoiceLineTable, {{"FATNUM", 12},
                                             {"FATLET", letter},
                                             {"FATDEL", day},
                                             {"CODCLI", 9},
                                             {"DESART", description},
                                             {"QT", rt::Decimal::parseOrZero(qt)},
                                             {"PU", rt::Decimal::parseOrZero(pu)},
                                             {"IMP", rt::Decimal::parseOrZero(amount)},
                                             {"CODIVA", 22}});
    }
    const rt::Date day = rt::Date::fromYmd(2026, 5, 4);
};

TEST_F(StoredInvoicePrintTest, PrintsTheStoredInvoiceWithItsOwnLinesAndRecomputedTotals) {
    data::Table head(sales::kInvoiceTable);
    ASSERT_TRUE(head);
    head->goTop();

    // By name, to the preview: one copy, the pages shown there.
    EXPECT_TRUE(
        rt::callFunction("FAT_PRINT", {rt::Value(head.alias()), rt::Value(true), rt::Value(3)})
            .logical());
    ASSERT_EQ(preview.shows, 1);
    ASSERT_EQ(preview.pages.size(), 1u);
    EXPECT_EQ(printers.jobs().back().setup.copies, 1);
    const auto& page = preview.pages[0];
    EXPECT_NE(page.findText("     12/B"), nullptr);
    EXPECT_NE(page.findText("GASOLIO"), nullptr);
    EXPECT_EQ(page.findText("DI UN'ALTRA SERIE"), nullptr);
    // 1500 + 20 = 1520 taxable, plus 22% (334,40) makes 1854,40, printed in place of the stored
    // 999.
    EXPECT_NE(page.findText("1.854,40"), nullptr);

    // Straight to the printer with the copies asked for.
    EXPECT_TRUE(sales::FAT_PRINT(head.alias(), false, 3));
    EXPECT_EQ(printers.jobs().back().setup.copies, 3);
    EXPECT_EQ(printers.last()->jobs().value(0), "Fattura");
    EXPECT_EQ(preview.shows, 1);

    // At the end of the table nothing is printed.
    const std::size_t jobs = printers.jobs().size();
    // One skip past the only header row reaches the end of the table.
    head->skip();
    ASSERT_TRUE(head->eof());
    EXPECT_FALSE(sales::FAT_PRINT(head.alias(), true));
    EXPECT_EQ(printers.jobs().size(), jobs);
}

TEST_F(StoredInvoicePrintTest, NoPrinterMeansNoPrint) {
    printers.setPrinters({});
    data::Table head(sales::kInvoiceTable);
    head->goTop();
    EXPECT_FALSE(sales::FAT_PRINT(head.alias(), false));
}

}  // namespace
}  // namespace test
