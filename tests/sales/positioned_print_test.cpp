/*
 * Tests positioned invoice printing, where a layout file such as FATTURA.MEM places named elements
 * at a row and column with a font slot, and the fixture's drawPositioned renders the current
 * document `s` to recorded pages. Each test writes a layout into the fixture's directory, adjusts
 * the document, its detail lines `s.DET_X` or its settings, then reads texts, fonts, alignment and
 * background metafile operations back by row and column. The checks cover paging, the body lines,
 * VAT buckets, header and transport elements, fonts, the background form and the settings' choice
 * of layout. A test that writes FATTURA.MEM again before drawing replaces the earlier layout,
 * because each draw reads the file anew.
 */
#include <cstring>

#include "runtime/Registry.h"
#include "sales/PositionedFixture.h"
#include "sales/printing/InvoicePrint.h"

using rt::operator""_dec;

namespace test {
namespace {

// Adds nothing to PositionedTest; each test works through the fixture's document, layout directory
// and recording printers.
class PositionedPrintTest : public PositionedTest {};

// With no layout file the customer block alone is drawn from row 0, column 0, one line a row, the
// company code line last at row 3; the detail lines and the ADES1 destination do not appear.
TEST_F(PositionedPrintTest, WithoutALayoutFileOnlyTheCustomerBlockPrintsAtTheCorner) {
    s.DET_X = {detail("GASOLIO"), detail("BENZINA")};
    s.doc.ACODITTA = "IT00A1";
    s.doc.ADES1 = "MAGAZZINO";
    const auto pages = drawPositioned();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(allTexts(pages[0]), (QStringList{"ROSSI TRASPORTI SRL", "VIA EMILIA 12",
                                               "43100  PARMA  PR", "Cod.Ditta: IT00A1"}));
    EXPECT_EQ(at(pages[0], 0, 0), "ROSSI TRASPORTI SRL");
    EXPECT_EQ(at(pages[0], 3, 0), "Cod.Ditta: IT00A1");
    EXPECT_EQ(pages[0].count(rt::DrawOp::Metafile), 0);  // no FATTURA.EMF either
}

// Twelve details at eleven a page give two pages: 'riga 1' at row 20, 'riga 11' at row 30 (20 +
// 10), and 'riga 12' opening page 2 at row 20. PGN prints the page number right-aligned in three
// characters.
TEST_F(PositionedPrintTest, ElevenLinesAPageAndContinuaOnlyWhereItIsPlaced) {
    LayoutFile layout;
    layout.place("DES", 20, 10).place("PGN", 5, 70).place("TDOC", 55, 76);
    layout.write("FATTURA.MEM");
    for (int i = 1; i <= 12; ++i) s.DET_X.push_back(detail(QStringLiteral("riga %1").arg(i)));
    auto pages = drawPositioned();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(at(pages[0], 20, 10), "riga 1");
    EXPECT_EQ(at(pages[0], 30, 10), "riga 11");
    EXPECT_EQ(at(pages[1], 20, 10), "riga 12");
    EXPECT_EQ(at(pages[0], 5, 70), "  1");
    EXPECT_EQ(at(pages[1], 5, 70), "  2");
    EXPECT_EQ(pages[0].findText("CONTINUA"), nullptr);
    // The footer closes the last page only.
    EXPECT_EQ(pages[0].findText("1.220,00"), nullptr);
    EXPECT_EQ(at(pages[1], 55, 76), "1.220,00");
    EXPECT_EQ(callAt(pages[1], 55, 76)->align, rt::kSayRight);
    // Every page carries the header again.
    EXPECT_EQ(at(pages[1], 0, 0), "ROSSI TRASPORTI SRL");

    // Once CNT has a place, CONTINUA is drawn on every page but the last; without it nothing is
    // drawn.
    layout.place("CNT", 50, 60).write("FATTURA.MEM");
    pages = drawPositioned();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(at(pages[0], 50, 60), "CONTINUA");
    EXPECT_EQ(pages[1].findText("CONTINUA"), nullptr);

    // Fewer than no body rows is one a page, not an empty first page.
    layout.set("W_RIGHE", rt::Value(-3)).write("FATTURA.MEM");
    s.DET_X.resize(2);
    pages = drawPositioned();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(at(pages[0], 20, 10), "riga 1");
    EXPECT_EQ(at(pages[1], 20, 10), "riga 2");
}

// The note's three lines take the DES column on rows 20 to 22, with no row for the trailing CRLF.
// The next detail therefore starts at row 23, and the invoice note ANOTEFAT follows on row 24,
// after the last detail.
TEST_F(PositionedPrintTest, AnItemNoteStandsForTheDescriptionOneRowALine) {
    addItemWithNote("OLIO5W30", "prima riga\r\nseconda riga\r\nterza riga\r\n");
    LayoutFile().place("DES", 20, 10).place("QTA", 20, 50).place("ART", 20, 2).write("FATTURA.MEM");
    s.DET_X = {detail("OLIO MOTORE", "12", "5", "60", 22, "OLIO5W30"), detail("GASOLIO", "1500")};
    s.doc.ANOTEFAT = "consegna al mattino";
    const auto pages = drawPositioned();
    ASSERT_EQ(pages.size(), 1u);
    const auto& p = pages[0];
    // Code and quantity share the note's first row, and the detail's own description is not
    // printed at all.
    EXPECT_EQ(rowTexts(p, 20), (QStringList{"OLIO5W30", "prima riga", "12"}));
    EXPECT_EQ(at(p, 21, 10), "seconda riga");
    EXPECT_EQ(at(p, 22, 10), "terza riga");
    EXPECT_EQ(p.findText("OLIO MOTORE"), nullptr);
    EXPECT_EQ(rowTexts(p, 23), (QStringList{"GASOLIO", "1.500"}));
    EXPECT_EQ(at(p, 24, 10), "consegna al mattino");
}

// With C_PULT set, a line in pieces also shows its kilograms (three decimals, 'KG') and litres
// ('LT'), right-aligned. A line in litres shows only its quantity.
TEST_F(PositionedPrintTest, PiecesOfOilShowTheirKilogramsAndLitresWithThePerPieceSetting) {
    LayoutFile()
        .place("DES", 20, 10)
        .place("QTA", 20, 40)
        .place("QTKG", 20, 55)
        .place("QTLT", 20, 65)
        .place("UM", 20, 30)
        .write("FATTURA.MEM");
    sales::DetailLine pieces = detail("OLIO 5W30 1 LT", "12", "5", "60", 22, "OLIO", "PZ");
    pieces.kilograms = "10.8"_dec;
    pieces.litres15 = "12"_dec;
    sales::DetailLine litres = detail("GASOLIO", "1000", "1", "1000", 22, "GAS", "LT");
    litres.kilograms = "835"_dec;
    litres.litres15 = "1000"_dec;
    s.DET_X = {pieces, litres};
    s.settings.C_PULT = true;
    auto pages = drawPositioned();
    EXPECT_EQ(rowTexts(pages[0], 20),
              (QStringList{"OLIO 5W30 1 LT", "PZ", "12", "10,800 KG", "12 LT"}));
    EXPECT_EQ(callAt(pages[0], 20, 55)->align, rt::kSayRight);
    EXPECT_EQ(rowTexts(pages[0], 21), (QStringList{"GASOLIO", "LT", "1.000"}));

    // Off, the same line in pieces drops its kilograms and litres.
    s.settings.C_PULT = false;
    pages = drawPositioned();
    EXPECT_EQ(rowTexts(pages[0], 20), (QStringList{"OLIO 5W30 1 LT", "PZ", "12"}));
}

// EMI_LET is replaced so that letter B is series 3 and any other letter is series 1. An
// accompanying invoice (ATIPOFAT 'A') of series B, with C_OLEIMM on and C_EMIO 3, prints on the
// immediate invoice's FATTURA.MEM and FATTURA.EMF. The number there is '03/B'.
TEST_F(PositionedPrintTest, AnOilAccompanyingInvoicePrintsOnTheImmediateFormUnderItsOwnTitle) {
    rt::registerFunction("EMI_LET", [](const rt::Args& a) {
        const QString letter = a.empty() ? QString() : rt::alltrim(a[0].text());
        return rt::Value(letter == QLatin1String("B") ? 3 : 1);
    });
    LayoutFile().place("DOC", 2, 2).write("FATTACC.MEM");
    LayoutFile().place("DOC", 4, 4).place("NUM", 5, 5).write("FATTURA.MEM");
    writeFormPicture(dir.file("FATTURA.EMF"));
    writeFormPicture(dir.file("FattAcc.emf"));  // found whatever the case of its name
    s.doc.ATIPOFAT = "A";
    s.doc.AFATLET = "B ";
    s.settings.C_PRINT = s.settings.C_OLEIMM = true;
    s.settings.C_EMIO = 3;
    auto pages = drawPositioned();
    EXPECT_EQ(at(pages[0], 4, 4), "FATTURA ACCOMPAGNATORIA");
    EXPECT_EQ(at(pages[0], 5, 5), "     03/B");
    ASSERT_EQ(pages[0].count(rt::DrawOp::Metafile), 1);
    EXPECT_TRUE(pages[0].ops[0].source.endsWith("FATTURA.EMF"));

    // Another series, or the routing off: the accompanying invoice's own form.
    for (const char* letter : {"A", "B"}) {
        s.doc.AFATLET = letter;
        // 'A' keeps the routing on but its series 1 differs from 3; 'B' matches the series but has
        // the routing off. Both fall back to FATTACC.MEM and FattAcc.emf.
        s.settings.C_OLEIMM = QLatin1String(letter) == QLatin1String("A");
        pages = drawPositioned();
        EXPECT_EQ(at(pages[0], 2, 2), "FATTURA ACCOMPAGNATORIA") << letter;
        EXPECT_EQ(pages[0].findTextContaining("03/"), nullptr);
        EXPECT_TRUE(pages[0].ops[0].source.endsWith("FattAcc.emf"));
    }
    // No series of that letter is no oil series, even with the setting left at 0.
    rt::registerFunction("EMI_LET", [](const rt::Args&) { return rt::Value(0); });
    s.settings.C_OLEIMM = true;
    s.settings.C_EMIO = 0;
    EXPECT_FALSE(sales::PERS_IMM("B", 0));
    pages = drawPositioned();
    EXPECT_EQ(at(pages[0], 2, 2), "FATTURA ACCOMPAGNATORIA");
    // Unregistered so that later tests see no EMI_LET of this test's making.
    rt::unregisterFunction("EMI_LET");

    // The credit note has its own title and file.
    LayoutFile().place("DOC", 7, 7).write("NOTACRE.MEM");
    // A credit note reads NOTACRE.MEM and prints its own title there.
    pages = drawPositioned(sales::kCreditNoteKind);
    EXPECT_EQ(at(pages[0], 7, 7), "NOTA DI CREDITO");
}

// Row 40 is the first bucket as the fixture gives it. Each following bucket takes its own row:
// code 22 with rate 10 gives no exemption text, while codes 41 and 42, at rate 0, each print their
// own exemption text in RESE.
TEST_F(PositionedPrintTest, EachVatBucketTestsItsOwnRateForItsExemption) {
    LayoutFile()
        .place("RCOD", 40, 10)
        .place("RIMP", 40, 25)
        .place("RALI", 40, 30)
        .place("RIVA", 40, 40)
        .place("RESE", 40, 45)
        .place("BASE", 50, 20)
        .place("LORD", 51, 20)
        .write("FATTURA.MEM");
    s.doc.AICOD2 = 22;
    s.doc.AIALI2 = "10"_dec;
    s.doc.AIIMP2 = "100"_dec;
    s.doc.AIIVA2 = "10"_dec;
    s.doc.AICOD3 = 41;
    s.doc.AIIMP3 = "200"_dec;
    s.doc.AICOD4 = 42;
    s.doc.AIIMP4 = "50"_dec;
    s.DET_X = {detail("GASOLIO", "1", "1350", "1350")};
    s.AIMPORTO = "1350"_dec;
    auto pages = drawPositioned();
    const auto& p = pages[0];
    EXPECT_EQ(rowTexts(p, 40), (QStringList{"22", "1.000,00", "22", "220,00"}));
    EXPECT_EQ(rowTexts(p, 41), (QStringList{"22", "100,00", "10", "10,00"}));
    EXPECT_EQ(rowTexts(p, 42), (QStringList{"41", "200,00", "0", "0,00", "ESENTE ART. 10"}));
    EXPECT_EQ(rowTexts(p, 43), (QStringList{"42", "50,00", "0", "0,00", "NON IMPONIBILE ART. 8"}));
    EXPECT_EQ(at(p, 43, 45), "NON IMPONIBILE ART. 8");
    // BASE prints AIMPORTO, 1350; LORD prints 0,00.
    EXPECT_EQ(at(p, 50, 20), "1.350,00");
    EXPECT_EQ(at(p, 51, 20), "0,00");  // no gross total on these documents

    // Without the rate's place there is no exemption text.
    LayoutFile().place("RCOD", 40, 10).place("RESE", 40, 45).write("FATTURA.MEM");
    pages = drawPositioned();
    EXPECT_EQ(pages[0].findText("ESENTE ART. 10"), nullptr);
}

TEST_F(PositionedPrintTest, HeaderAndTransportElements) {
    LayoutFile()
        .place("NUM", 5, 50)
        .place("DEL", 5, 30)
        .place("COD", 5, 10)
        .place("PIV", 6, 10)
        .place("LDST", 10, 40)
        .place("TMEZ", 45, 10)
        .place("MITX", 46, 10)
        .place("DESX", 46, 20)
        .place("VETX", 46, 30)
        .place("RFTA", 47, 10)
        .place("LFAT", 48, 10)
        .place("BON", 12, 5)
        .write("FATTURA.MEM");
    s.doc.APIVA = "01234567890";
    s.doc.ABANCA1 = "BANCA  ";
    s.doc.AIBAN = "IT60X0542811101000000123456";
    s.doc.AMEZZO = " ";
    auto pages = drawPositioned();
    auto p = pages[0];
    // NUM and COD keep their leading spaces as stored.
    EXPECT_EQ(at(p, 5, 50), "     03");  // untrimmed
    EXPECT_EQ(at(p, 5, 30), "14-03-2026");
    EXPECT_EQ(at(p, 5, 10), "   42");
    EXPECT_EQ(at(p, 6, 10), "01234567890");
    // With its own place the VAT number leaves the customer block.
    EXPECT_EQ(p.findText("Partita IVA: 01234567890"), nullptr);
    // With ADES1 blank, LDST prints 'LO STESSO'; once it is set, the destination's lines follow,
    // ADES3 two rows lower at row 12.
    EXPECT_EQ(at(p, 10, 40), "LO STESSO");
    // The bank's trailing spaces are dropped; row 13 stays an empty text, and the IBAN goes on row
    // 14.
    EXPECT_EQ(at(p, 12, 5), "BANCA");
    EXPECT_EQ(at(p, 13, 5), "");
    EXPECT_EQ(at(p, 14, 5), "IT60X0542811101000000123456");
    // A blank carrier: neither its word nor any cross.
    EXPECT_EQ(rowTexts(p, 45), QStringList());
    EXPECT_EQ(rowTexts(p, 46), QStringList());
    EXPECT_EQ(at(p, 47, 10), "Rif. fatt. n. 03 del 14-03-2026");
    EXPECT_EQ(at(p, 48, 10), "PARMA, 14-03-2026");

    // Carrier 'V' writes VETTORE at TMEZ and a single X at VETX, leaving MITX and DESX empty.
    s.doc.AMEZZO = "V";
    s.doc.ADES1 = "DEPOSITO NORD";
    s.doc.ADES3 = "PARMA";
    pages = drawPositioned();
    p = pages[0];
    EXPECT_EQ(at(p, 45, 10), "VETTORE");
    EXPECT_EQ(rowTexts(p, 46), QStringList{"X"});
    EXPECT_EQ(at(p, 46, 30), "X");
    EXPECT_EQ(at(p, 10, 40), "DEPOSITO NORD");
    EXPECT_EQ(at(p, 12, 40), "PARMA");
}

// Slots 0 and 1, and any slot beyond 9 such as 12, take font 1. Slot 7 has no font defined, so it
// gets the printer's COURIER. Heights go from points to 1/600 inch with integer arithmetic: -12
// becomes -100, and 14 becomes 116.
TEST_F(PositionedPrintTest, SlotsZeroAndOneShareTheFirstFontAndABlankSlotIsThePrintersOwn) {
    LayoutFile()
        .place("DES", 20, 10, 0)
        .place("ART", 20, 2, 1)
        .place("QTA", 20, 50, 7)
        .place("NUM", 5, 50, 12)
        .place("DOC", 4, 4, 2)
        .font(1, "Arial .bold .italic", -12)
        .font(2, "Times New Roman .underline", 14)
        .write("FATTURA.MEM");
    s.DET_X = {detail("GASOLIO", "5", "1", "5", 22, "GAS")};
    const auto pages = drawPositioned();
    const auto& p = pages[0];
    const rt::Font first = callAt(p, 20, 10)->font;
    EXPECT_EQ(first.face, "Arial");
    EXPECT_EQ(first.height, -12 * 600 / 72);  // a character height keeps its sign
    // '.bold' in the face name gives weight 700.
    EXPECT_EQ(first.weight, 700);
    EXPECT_TRUE(first.italic);
    EXPECT_FALSE(first.underline);
    EXPECT_EQ(callAt(p, 20, 2)->font, first);
    EXPECT_EQ(callAt(p, 5, 50)->font, first);  // a slot beyond 9 is the first
    const rt::Font second = callAt(p, 4, 4)->font;
    EXPECT_EQ(second.face, "Times New Roman");
    EXPECT_EQ(second.height, 14 * 600 / 72);
    EXPECT_TRUE(second.underline);
    const rt::Font own = callAt(p, 20, 50)->font;
    EXPECT_EQ(own.face, "COURIER");
    EXPECT_EQ(own.height, -12 * 600 / 72);
    // The customer block's slot 0 is the first font too.
    EXPECT_EQ(callAt(p, 0, 0)->font, first);
}

// The W_EMF margins are in device units: the background spans from (100, 300) to the device's
// resolution less 200 across and less 400 down.
TEST_F(PositionedPrintTest, TheBackgroundFillsTheMarginsAndADamagedOneIsLeftOut) {
    LayoutFile()
        .set("W_EMFLFT", rt::Value(100))
        .set("W_EMFRGT", rt::Value(200))
        .set("W_EMFTOP", rt::Value(300))
        .set("W_EMFBOT", rt::Value(400))
        .write("FATTURA.MEM");
    writeFormPicture(dir.file("FATTURA.EMF"));
    auto pages = drawPositioned();
    const rt::DeviceMetrics m = printers.last()->metrics();
    ASSERT_EQ(pages[0].count(rt::DrawOp::Metafile), 1);
    const rt::DrawOp& op = pages[0].ops[0];
    EXPECT_EQ(op.left, 100);
    EXPECT_EQ(op.top, 300);
    EXPECT_EQ(op.right, m.horzRes - 200);
    EXPECT_EQ(op.bottom, m.vertRes - 400);

    // A damaged picture is skipped without stopping the page; the customer block still prints.
    writeFormPicture(dir.file("FATTURA.EMF"), true);
    pages = drawPositioned();
    EXPECT_EQ(pages[0].count(rt::DrawOp::Metafile), 0);
    EXPECT_NE(pages[0].findText("ROSSI TRASPORTI SRL"), nullptr);
}

// The half sheet lays the A4 form on the portrait half of the landscape page, its margins
// in 1/600 inch whatever the printer's resolution.
TEST_F(PositionedPrintTest, TheHalfSheetBackgroundAtSixHundredAndThreeHundredDots) {
    // C_FATMEZ prints landscape (orientation 2); the same expected rectangle is checked at 600 and
    // 300 dots.
    writeFormPicture(dir.file("FATTURA.EMF"));
    s.settings.C_FATMEZ = true;
    for (int dpi : {600, 300}) {
        print::RecordingPrinterSystem device({{"Stampante", "winspool,LPT1:"}}, dpi);
        device.install();
        const auto pages = drawPositioned(sales::kInvoiceKind, &device);
        const rt::DeviceMetrics m = device.last()->metrics();
        ASSERT_EQ(m.orientation, 2);
        ASSERT_EQ(pages[0].count(rt::DrawOp::Metafile), 1) << dpi;
        const rt::DrawOp& op = pages[0].ops[0];
        const double across = 0.7047619047619048, down = 0.7070707070707071;
        // At 300 dots unit is 0.5, so the left margin is lround(150 * across * 0.5); the page size
        // is converted back to 1/600 inch by dividing by unit.
        const double unit = dpi / 600.0;
        // The page in 1/600 inch: at 600 dots the device units as they stand.
        const double width = m.vertRes / unit, height = m.horzRes / unit;
        EXPECT_EQ(op.left, std::lround(150 * across * unit)) << dpi;
        EXPECT_EQ(op.top, std::lround(150 * down * unit)) << dpi;
        EXPECT_NEAR(op.right, (150 + (width - 300)) * across * unit, 1) << dpi;
        EXPECT_NEAR(op.bottom, (150 + (height - 300)) * down * unit, 1) << dpi;
        // The portrait half on the left of the page.
        EXPECT_LT(op.right, m.horzRes / 2 + 1);
        // Puts the fixture's printer system back so later drawing, and printers.last(), use it
        // again.
        printers.install();
    }
}

// Printing a stored invoice by the settings file's choice of layout.
class PositionedSettingsTest : public PositionedTest {
  protected:
    // Reads the settings file, sets only the two layout switches and saves, so the file's other
    // settings stay as they were.
    void settingsFile(bool standard, bool positioned) {
        config::Settings c = config::Settings::read();
        c.set("C_FATSTD", standard);
        c.set("C_FATPER", positioned);
        c.save();
    }
    bool print() {
        s.doc.ACODCLI = 0;
        return sales::printInvoice(s.doc, {}, false);
    }
};

// With the positioned layout chosen, the title comes from FATTURA.MEM; with neither layout chosen,
// the fixed layout prints instead of an empty job.
TEST_F(PositionedSettingsTest, TheSettingsChooseTheLayoutAndADamagedLayoutStopsThePrint) {
    LayoutFile().place("DOC", 4, 4).write("FATTURA.MEM");
    settingsFile(false, true);
    ASSERT_TRUE(print());
    EXPECT_NE(printers.last()->pages()[0].findText("FATTURA IMMEDIATA"), nullptr);

    // Neither layout named: the fixed one, not an empty job.
    settingsFile(false, false);
    ASSERT_TRUE(print());
    EXPECT_NE(printers.last()->pages()[0].findText("F A T T U R A"), nullptr);

    settingsFile(false, true);
    // A text record whose data the file does not hold.
    QByteArray header(32, '\0');
    std::memcpy(header.data(), "W_FF1", 5);
    header[11] = char(0xC3);
    header[16] = char(100);
    QFile damaged(dir.file("FATTURA.MEM"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(header + "Arial");
    damaged.close();
    // The job count taken here shows that the failed print starts no job; it returns false and
    // gives one stop message naming the file.
    const std::size_t jobs = printers.jobs().size();
    ui.clear();
    EXPECT_FALSE(print());
    EXPECT_EQ(printers.jobs().size(), jobs);
    ASSERT_EQ(ui.texts("stop").size(), 1);
    EXPECT_TRUE(ui.texts("stop")[0].contains("FATTURA.MEM"));
}

}  // namespace
}  // namespace test
