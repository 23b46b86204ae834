/*
 * Tests the printout of the excise load and unload register. Helpers build `RegisterRow` movements
 * and a March 2024 `RegisterPrint`. `collectRegister` orders, numbers and totals the rows into
 * that print state. `printRegister` then draws the sheets on a printer whose pages the preview
 * records. The fixture reads the texts back by grid line and column, with 100 lines per page
 * height and 220 columns per page width. The file also checks the formatting helpers (`RGS_QTA`,
 * `startPage`, `REGI_INT`), the DAS document look-up `DOCFDAS` and `chooseRegister` on their own.
 */
#include <gtest/gtest.h>

#include "excise/movements/RegisterPrint.h"
#include "excise/telematic/Formatters.h"
#include "print/PrintFixture.h"
#include "print/TPrinter.h"
#include "runtime/Globals.h"

namespace {

using excise::RegisterLine;
using excise::RegisterPrint;
using excise::RegisterRow;
using rt::Decimal;

// Month and year default to March 2024, so day(5) is 5 March 2024 and day(20, 2) is 20 February
// 2024, which falls before the register's period.
rt::Date day(int d, int m = 3, int y = 2024) {
    return rt::Date::fromYmd(y, m, d);
}

// Litres and ambient litres default to an empty Decimal, and the document date repeats the
// registration date. Only kinds "C" and "S" get a party; the "S" province is lower case, and the
// row text test expects it printed as "LE".
RegisterRow row(const char* kind, rt::Date date, Decimal kg, Decimal lt = {}, Decimal la = {},
                const char* document = "") {
    RegisterRow r;
    r.MOV = QString::fromLatin1(kind);
    r.DATAREG = date;
    r.QTKG = kg;
    r.QTLT = lt;
    r.QTLA = la;
    r.NUMDOC = QString::fromLatin1(document);
    r.DATDOC = date;
    r.DENSITA = Decimal::parseOrZero("0.8355");
    r.DENSLA = Decimal::parseOrZero("0.8402");
    // The comma operator lets one if set all three party fields.
    if (r.MOV == "C") r.DESNOM = "PETROLI SUD SPA", r.CITTA = "BARI", r.PROV = "BA";
    if (r.MOV == "S") r.DESNOM = "Trasporti Bianchi", r.CITTA = "Lecce", r.PROV = "le";
    return r;
}

Decimal n(long long v) {
    return Decimal::fromInt(v);
}

// The register A1 of March 2024, headings on.
RegisterPrint march(const QString& unit = {}) {
    // AREGUM stays empty unless a caller passes "KG", which turns the sheet into the kg-only
    // layout checked below; NINTESTA true prints the page headings that
    // HeadingsOffNameOnlyTheRegister turns off.
    RegisterPrint s;
    s.ACODACC = "IT00BAA00001X";
    s.ACODPRT = "A1";
    s.ACODENE = "27102011";
    s.ADESREG = "Gasolio autotrazione";
    s.AREGUM = unit;
    s.AINIZ = day(1);
    s.AFINE = day(31);
    s.NINTESTA = true;
    s.company = {"DEPOSITO ROSSI", "SRL",        "VIA ROMA 1", "TARANTO", "TA",
                 "01234567890",    "01234567890"};
    return s;
}

// The six totals as the sheet prints them after a caption.
QString totals(std::initializer_list<Decimal> six) {
    QString out;
    // Each quantity takes nine positions plus a closing bar, so six totals make 60 characters, the
    // width the kg test takes with right(60).
    for (Decimal q : six) out += excise::RGS_QTA(q) + "│";
    return out;
}

class RegisterPrintTest : public test::PrintTest {
  protected:
    // Prints the register; the pages the preview was given.
    std::vector<rt::RecordedPage> print(RegisterPrint& s, const std::vector<RegisterRow>& rows) {
        // The register is collected before it is printed, and the metrics are read afterwards
        // because printers.last() is the printer that printRegister opened.
        excise::collectRegister(s, rows);
        EXPECT_TRUE(excise::printRegister(s));
        metrics = printers.last()->metrics();
        return preview.pages;
    }

    // The text drawn at a line of the grid (every text of that line joined), and its column.
    QString at(const rt::RecordedPage& page, int line) const {
        QString out;
        for (const rt::TextCall* t : page.textsAtRow(line * metrics.vertRes / 100)) out += t->text;
        return out;
    }
    int columnAt(const rt::RecordedPage& page, int line) const {
        auto texts = page.textsAtRow(line * metrics.vertRes / 100);
        // -1 means nothing was drawn on that line.
        return texts.empty() ? -1 : texts.front()->col;
    }
    // The sheet is 220 columns wide, so column(4) is 4/220 of horzRes.
    int column(int c) const { return c * metrics.horzRes / 220; }
    // Row texts of a page: the lines that start with a bar and a two-digit row number.
    QStringList rowsOf(const rt::RecordedPage& page) const {
        QStringList out;
        for (int line = 16; line < 100; ++line) {
            const QString t = at(page, line);
            if (t.startsWith("│") && t.size() > 3 && t[1].isDigit()) out << t;
        }
        return out;
    }

    // Set by print() or by the tests that call printRegister themselves; at, columnAt and column
    // use it, so they hold only after a print.
    rt::DeviceMetrics metrics;
};

// Integers get thousand dots, fractions get three decimals after a comma and no dots, zero is
// blank. A value longer than nine positions becomes asterisks: 10000000 needs "10.000.000", ten
// characters. For 100000.5 only the digits turn to stars, so the comma keeps its place.
TEST_F(RegisterPrintTest, QuantitiesFitNinePositionsOrShowAsterisks) {
    const struct {
        const char* value;
        const char* text;
    } cases[] = {
        {"0", "         "},        {"1234", "    1.234"},   {"9999999", "9.999.999"},
        {"10000000", "*********"}, {"1234.5", " 1234,500"}, {"99999.999", "99999,999"},
        {"100000.5", "*****,***"}, {"-250", "     -250"},   {"0.001", "    0,001"},
    };
    for (const auto& c : cases) {
        const QString t = excise::RGS_QTA(Decimal::parseOrZero(c.value));
        EXPECT_EQ(t, c.text) << c.value;
        EXPECT_EQ(t.size(), 9) << c.value;
    }
}

// For an unload, the quantities fill the last three columns (ambient litres 10120, litres 10000,
// kg 8355) and the three load columns stay blank. The party name is cut to 23 positions and
// upper-cased, and the city is upper-cased in 18.
TEST_F(RegisterPrintTest, RowTextIsOneHundredSixtySevenCharactersUnderItsHeadings) {
    RegisterPrint s = march();
    s.N_RI = 7;
    RegisterRow r = row("S", day(5), n(8355), n(10000), n(10120), "4711");
    r.BUONUM = 1234;  // more than its three positions
    r.CODITTA = "IT123";
    r.DESNOM = "Una ragione sociale molto più lunga del campo";
    const QString text = excise::registerRowText(s, excise::registerLine(r, 1));
    ASSERT_EQ(text.size(), 167);
    EXPECT_EQ(
        text,
        "│07│05-03-24│LE│***│IT123  │UNA RAGIONE SOCIALE MOL│LECCE             │4711        "
        "│05-03-24│0,8402│0,8355│         │         │         │   10.120│   10.000│    8.355│");
    // Every bar stands where the heading box and the row boxes have their column lines.
    const QString top = QStringLiteral(
        "┌──┬────────┬──┬───┬───────┬───────────────────────┬──────────────────┬────────────┬──"
        "──────┬──────┬──────┼─────────┼─────────┼─────────┼─────────┼─────────┼─────────┤");
    ASSERT_EQ(top.size(), 167);
    // Each position must hold a bar exactly where the heading box has a column line, so any width
    // change in one field breaks the match.
    for (int i = 0; i < 167; ++i)
        EXPECT_EQ(text[i] == QChar(u'│'), QString("┌┬┼┤").contains(top[i])) << "position " << i;
}

// Both rows lie in February, before AINIZ, so the sheet has no rows and only the carried stock:
// 1010-101=909, 1000-100=900 and 800-80=720 in ambient litres, litres and kg. Two lines numbered
// before the period give page 02. The 72-character title is centred in 168 positions at
// (168-72)/2=48. An empty row box (top at 15, bottom at 16) comes before the end foot.
TEST_F(RegisterPrintTest, NoRowsPrintOneSheetWithTheCarriedLineAndTheEndFoot) {
    RegisterPrint s = march();
    // Before the period: a load and an unload.
    auto pages = print(s, {row("C", day(20, 2), n(800), n(1000), n(1010)),
                           row("S", day(25, 2), n(80), n(100), n(101))});
    ASSERT_EQ(pages.size(), 1u);
    const rt::RecordedPage& p = pages[0];
    EXPECT_EQ(printers.last()->metrics().orientation, 2);
    EXPECT_EQ(at(p, 3).trimmed(),
              "REGISTRO DI CARICO E SCARICO PRODOTTO: 27102011  -  Gasolio autotrazione");
    EXPECT_EQ(at(p, 3).indexOf("REGISTRO"), (168 - 72) / 2);
    EXPECT_EQ(at(p, 4), "Pagina    02");  // two lines numbered before the period
    EXPECT_EQ(columnAt(p, 4), column(197));
    EXPECT_EQ(at(p, 6), excise::DATOC("DEPOSITO ROSSI SRL", 90) +
                            excise::DATOC("CODICE ACCISA: IT00BAA00001X", 50));
    EXPECT_EQ(at(p, 7),
              excise::DATOC("VIA ROMA 1 - TARANTO", 90) + excise::DATOC("PROTOCOLLO N. A1", 50));
    EXPECT_EQ(columnAt(p, 6), column(4));
    EXPECT_TRUE(at(p, 9).startsWith("┌──┬"));
    EXPECT_TRUE(at(p, 12).startsWith("│N.│  MOV."));
    const QString stock = totals({n(909), n(900), n(720), {}, {}, {}});
    EXPECT_EQ(at(p, 14), QString(78, ' ') + "RIMANENZA FOGLIO PRECEDENTE │" + stock);
    EXPECT_TRUE(at(p, 15).startsWith("┌──┬────────┬"));
    EXPECT_TRUE(at(p, 16).startsWith("└──┴────────┴"));
    EXPECT_EQ(at(p, 17), QString(84, ' ') + "TOTALI DI FINE FOGLIO │" + stock);
    EXPECT_EQ(at(p, 18),
              QString(106, ' ') + "├─────────┼─────────┼─────────┼─────────┼─────────┼─────────┤");
    EXPECT_EQ(at(p, 19), QString(72, ' ') + "DA RIPORTARE AL FOGLIO SUCCESSIVO │" + stock);
    EXPECT_EQ(at(p, 20),
              QString(106, ' ') + "└─────────┴─────────┴─────────┴─────────┴─────────┴─────────┘");
    EXPECT_TRUE(at(p, 21).isEmpty());
    for (int line : {9, 14, 15, 16, 17, 18, 19, 20}) {
        EXPECT_EQ(at(p, line).size(), 167) << line;
        EXPECT_EQ(columnAt(p, line), column(3)) << line;
    }
    // Every text in the register's font: a line of the sheet high, as wide as at 8 points.
    for (const rt::TextCall* t : p.texts()) {
        EXPECT_EQ(t->font.face, "Lucida Console");
        EXPECT_EQ(t->font.height, metrics.vertRes / 100);
        EXPECT_EQ(t->font.width, std::lround(0.6 * 8 * metrics.logPixelY / 72));
    }
}

// The February book stock is carried, not printed, so the 40 March unloads are the only rows;
// day(1 + i / 2) puts two on each day.
TEST_F(RegisterPrintTest, FortyRowsFillOneSheetAndCarryTheStockToTheNext) {
    RegisterPrint s = march();
    std::vector<RegisterRow> rows = {row("G", day(29, 2), n(5000), n(6000), n(6050))};
    for (int i = 1; i <= 40; ++i)
        rows.push_back(row("S", day(1 + i / 2), n(10), n(12), n(13), "1"));
    auto pages = print(s, rows);
    ASSERT_EQ(pages.size(), 2u);

    const QStringList first = rowsOf(pages[0]);
    // Rows sit on every second line from 16 to 92 with separators between, so a sheet holds
    // (92-16)/2+1=39 rows. The 40th row opens the second sheet, renumbered from 01.
    ASSERT_EQ(first.size(), 39);
    EXPECT_TRUE(first[0].startsWith("│01│"));
    EXPECT_TRUE(first[38].startsWith("│39│"));
    EXPECT_TRUE(at(pages[0], 17).startsWith("├──┼"));  // separators between rows
    EXPECT_EQ(at(pages[0], 92), first[38]);
    EXPECT_TRUE(at(pages[0], 93).startsWith("└──┴"));
    EXPECT_EQ(at(pages[0], 94),
              QString(84, ' ') + "TOTALI DI FINE FOGLIO │" +
                  totals({n(6050), n(6000), n(5000), n(39 * 13), n(39 * 12), n(39 * 10)}));
    const QString carried =
        totals({n(6050 - 39 * 13), n(6000 - 39 * 12), n(5000 - 39 * 10), {}, {}, {}});
    EXPECT_EQ(at(pages[0], 96), QString(72, ' ') + "DA RIPORTARE AL FOGLIO SUCCESSIVO │" + carried);
    EXPECT_EQ(at(pages[0], 4), "Pagina    02");  // the book stock before numbered one line

    const QStringList second = rowsOf(pages[1]);
    ASSERT_EQ(second.size(), 1);
    EXPECT_TRUE(second[0].startsWith("│01│"));
    EXPECT_EQ(at(pages[1], 4), "Pagina    03");
    // The second sheet opens with the stock carried from the first, 6050-507=5543 ambient litres.
    // Its single row at 16 is followed by the bottom at 17, totals at 18, separator at 19 and the
    // carried line at 20.
    EXPECT_EQ(at(pages[1], 14), QString(78, ' ') + "RIMANENZA FOGLIO PRECEDENTE │" + carried);
    EXPECT_EQ(at(pages[1], 16), second[0]);
    EXPECT_TRUE(at(pages[1], 17).startsWith("└──┴"));  // the end foot right after the row
    EXPECT_EQ(at(pages[1], 20),
              QString(72, ' ') + "DA RIPORTARE AL FOGLIO SUCCESSIVO │" +
                  totals({n(6050 - 40 * 13), n(6000 - 40 * 12), n(5000 - 40 * 10), {}, {}, {}}));
}

TEST_F(RegisterPrintTest, StartPageCountsTwentySixLinesPerSheet) {
    // Each sheet counts 26 lines: none before gives page 1, 1 to 26 give page 2 and 27 give page
    // 3.
    EXPECT_EQ(excise::startPage(0), 1);
    EXPECT_EQ(excise::startPage(1), 2);
    EXPECT_EQ(excise::startPage(26), 2);
    EXPECT_EQ(excise::startPage(27), 3);

    RegisterPrint s = march();
    std::vector<RegisterRow> rows;
    // 30 February loads (i % 28 keeps the day within 1..28) come before the period. The March load
    // is therefore numbered 31 and the sheet starts at page 3.
    for (int i = 0; i < 30; ++i) rows.push_back(row("C", day(1 + i % 28, 2), n(1), n(1), n(1)));
    rows.push_back(row("C", day(4), n(1)));
    auto pages = print(s, rows);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(s.REG_X.front().number, 31);
    EXPECT_EQ(at(pages[0], 4), "Pagina    03");
    // From ten on the number stands right-aligned in its five positions.
    RegisterPrint late = march();
    late.NPAG = 12;
    // REGI_INT is driven directly on a printer opened with PRINTBEGIN, and each StartPage gives it
    // a fresh page to write the heading on.
    auto p = print::PRINTBEGIN("x", false, false);
    p->StartPage();
    excise::REGI_INT(*p, late);
    EXPECT_EQ(printers.last()->pages().back().findTextContaining("Pagina")->text, "Pagina    12");
    // A page number wider than its positions shows as asterisks, never as its last digits.
    late.NPAG = 123456;
    p->StartPage();
    excise::REGI_INT(*p, late);
    EXPECT_EQ(printers.last()->pages().back().findTextContaining("Pagina")->text, "Pagina *****");
    print::PRINTEND();
}

TEST_F(RegisterPrintTest, BookStockBeforeThePeriodReplacesTheCarriedLoads) {
    RegisterPrint s = march();
    // Stored order: a load, an unload, then the book stock, a later load and unload.
    excise::collectRegister(
        s, {row("C", day(1, 1), n(100), n(110), n(120)), row("S", day(2, 1), n(30), n(33), n(36)),
            row("G", day(31, 1), n(500), n(550), n(600)), row("C", day(10, 2), n(50), n(55), n(60)),
            row("S", day(12, 2), n(20), n(22), n(24)), row("C", day(3), n(7), n(7), n(7))});
    EXPECT_EQ(s.PC_KG, n(550));
    EXPECT_EQ(s.PC_15, n(605));
    EXPECT_EQ(s.PC_LT, n(660));
    // The unloads before the book stock stay in the carried unloads.
    EXPECT_EQ(s.PS_KG, n(50));
    EXPECT_EQ(s.PS_15, n(55));
    EXPECT_EQ(s.PS_LT, n(60));
    // All five earlier lines are numbered 1 to 5. startPage(5) gives page 2, and the only March
    // row gets number 6.
    EXPECT_EQ(s.NPROG, 6);
    EXPECT_EQ(s.NPAG, 2);
    ASSERT_EQ(s.REG_X.size(), 1u);
    EXPECT_EQ(s.REG_X[0].number, 6);

    EXPECT_TRUE(excise::printRegister(s));
    metrics = printers.last()->metrics();
    ASSERT_EQ(preview.pages.size(), 1u);
    // The carried line is loads less unloads, printed ambient first: 660-60=600, 605-55=550,
    // 550-50=500.
    EXPECT_EQ(at(preview.pages[0], 14), QString(78, ' ') + "RIMANENZA FOGLIO PRECEDENTE │" +
                                            totals({n(600), n(550), n(500), {}, {}, {}}));
}

TEST_F(RegisterPrintTest, SameDayPrintsLoadsThenBookStocksThenUnloads) {
    RegisterPrint s = march();
    RegisterRow late = row("S", day(6), n(5), {}, {}, "12");
    late.BUONUM = 7;
    RegisterRow early = row("S", day(6), n(5), {}, {}, "12");
    early.BUONUM = 3;
    // Stored order as tag 1 keeps it: loads, unloads, book stocks.
    excise::collectRegister(
        s, {row("C", day(6), n(10), {}, {}, "900"), row("C", day(6), n(10), {}, {}, "90"), late,
            early, row("S", day(6), n(5), {}, {}, "2"), row("G", day(6), n(100)),
            row("S", day(5), n(1), {}, {}, "99")});
    QStringList order;
    QList<int> numbers;
    for (const RegisterLine& l : s.REG_X) {
        order << l.kind + QString::number(l.documentValue) + "/" + QString::number(l.withdrawal);
        numbers << l.number;
    }
    EXPECT_EQ(order, QStringList({"S99/0", "C90/0", "C900/0", "G0/0", "S2/0", "S12/3", "S12/7"}));
    EXPECT_EQ(numbers, QList<int>({7, 2, 1, 6, 5, 4, 3}));  // numbered in stored order

    EXPECT_TRUE(excise::printRegister(s));
    metrics = printers.last()->metrics();
    const QStringList rows = rowsOf(preview.pages.at(0));
    ASSERT_EQ(rows.size(), 7);
    // A book stock row shows its date in full in place of the party.
    EXPECT_TRUE(rows[3].contains("GIACENZA AL 06-03-2024"));
    // Row 5 is the unload with withdrawal number 3, printed right-aligned in its three positions
    // after the province.
    EXPECT_TRUE(rows[5].contains("│LE│  3│"));
}

TEST_F(RegisterPrintTest, KgRegisterPrintsNoLitresNorDensities) {
    RegisterPrint s = march("KG");
    auto pages = print(s, {row("G", day(1, 2), n(1000), n(1200), n(1210)),
                           row("C", day(4), n(300), n(360), n(362), "5"),
                           row("S", day(5), n(100), n(120), n(121), "6")});
    ASSERT_EQ(pages.size(), 1u);
    const QStringList rows = rowsOf(pages[0]);
    ASSERT_EQ(rows.size(), 2);
    const QString none = "         ";
    EXPECT_TRUE(rows[0].endsWith("│      │      │" + none + "│" + none + "│      300│" + none +
                                 "│" + none + "│" + none + "│"));
    EXPECT_TRUE(rows[1].endsWith("│      │      │" + none + "│" + none + "│" + none + "│" + none +
                                 "│" + none + "│      100│"));
    EXPECT_EQ(at(pages[0], 14).right(60), totals({{}, {}, n(1000), {}, {}, {}}));
    EXPECT_EQ(at(pages[0], 20).right(60), totals({{}, {}, n(1300), {}, {}, n(100)}));
    EXPECT_EQ(at(pages[0], 22).right(60), totals({{}, {}, n(1200), {}, {}, {}}));
}

// An unload with a DAS number prints that number and FATDEL in the document columns; without one,
// it prints NUMDOC and DATDOC.
TEST_F(RegisterPrintTest, InvoiceUnloadShowsItsDasNumberAndDate) {
    RegisterPrint s = march();
    RegisterRow unload = row("S", day(8), n(100), n(120), n(121), "345");
    unload.DASNUM = "DAS/2024/77";
    unload.FATDEL = day(7);
    RegisterRow plain = row("S", day(9), n(100), n(120), n(121), "346");
    plain.DATDOC = day(2);
    auto pages = print(s, {unload, plain});
    const QStringList rows = rowsOf(pages.at(0));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].contains("│DAS/2024/77 │07-03-24│")) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].contains("│346         │02-03-24│")) << rows[1].toStdString();
    EXPECT_EQ(s.REG_X[0].documentValue, 345);  // sorted by the movement's own number
}

TEST_F(RegisterPrintTest, DocumentOfAnUnloadComesFromTheInvoiceOfItsIssue) {
    int issueLookups = 0;
    excise::DasLookups lookups;
    // Link "S12" asks for issue 12. The issue's customer, number and date then select the invoice
    // whose DAS number and date replace the movement's own.
    lookups.issue = [&](long long id) -> std::optional<excise::WarehouseIssue> {
        ++issueLookups;
        if (id == 12) return excise::WarehouseIssue{40, 345, "A", day(7)};
        if (id == 13) return excise::WarehouseIssue{41, 346, "", day(7)};  // invoice without DAS
        if (id == 14) return excise::WarehouseIssue{0, 347, "", day(7)};   // no customer
        return std::nullopt;
    };
    lookups.invoice = [](rt::Date date, long long number,
                         int customer) -> std::optional<excise::DasInvoice> {
        if (date == day(7) && number == 345 && customer == 40)
            return excise::DasInvoice{"DAS77", day(7)};
        if (date == day(7) && number == 346 && customer == 41)
            return excise::DasInvoice{"          ", day(7)};
        return std::nullopt;
    };
    // Part 1 asks for the document text and part 2 for its date.
    EXPECT_EQ(excise::DOCFDAS("S12", 1, rt::Value("345"), lookups).text(), "DAS77");
    EXPECT_EQ(excise::DOCFDAS("S12", 2, rt::Value(day(8)), lookups).date(), day(7));
    // The movement's own value is kept when the invoice's DAS is blank (13), the issue has no
    // customer (14), no issue is found (99), or the link is empty or carries no id.
    for (const char* link : {"S13", "S14", "S99", "", "S"}) {
        EXPECT_EQ(excise::DOCFDAS(link, 1, rt::Value("own"), lookups).text(), "own") << link;
        EXPECT_EQ(excise::DOCFDAS(link, 2, rt::Value(day(8)), lookups).date(), day(8)) << link;
    }
    issueLookups = 0;
    excise::DOCFDAS("", 1, rt::Value("own"), lookups);
    EXPECT_EQ(issueLookups, 0);  // a movement entered by hand points to no issue
}

TEST_F(RegisterPrintTest, HeadingsOffNameOnlyTheRegister) {
    RegisterPrint s = march();
    s.NINTESTA = false;
    auto pages = print(s, {row("C", day(4), n(1), n(1), n(1))});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(at(pages[0], 3).isEmpty());
    EXPECT_TRUE(at(pages[0], 4).isEmpty());
    EXPECT_TRUE(at(pages[0], 6).isEmpty());
    EXPECT_EQ(at(pages[0], 7), "REGISTRO N. A1");
    EXPECT_EQ(columnAt(pages[0], 7), column(154));
    EXPECT_TRUE(at(pages[0], 9).startsWith("┌──┬"));
}

// With no printers and no default, printRegister reports failure, no preview is shown and no
// current printer is left open.
TEST_F(RegisterPrintTest, WithoutAPrinterNothingIsPrinted) {
    printers.setPrinters({});
    printers.setDefaultPrinter({});
    RegisterPrint s = march();
    excise::collectRegister(s, {row("C", day(4), n(1))});
    EXPECT_FALSE(excise::printRegister(s));
    EXPECT_EQ(preview.shows, 0);
    EXPECT_EQ(print::currentPrinter(), nullptr);
}

TEST_F(RegisterPrintTest, RegisterFieldsComeFromTheRegisterList) {
    // Fields are taken by position. The code, the tracking code, the description, the protocol
    // (kept with its padding), the product code and the register name are copied; the unit "KG"
    // makes kgRegister true.
    const excise::RegisterEntry e = {"IT00BAA00001X",
                                     "OLIMDA",
                                     "IT00BAA00001X/A1 - Gasolio",
                                     "M",
                                     "2024",
                                     "A1        ",
                                     "01X/A1",
                                     "27102011",
                                     "GASOLIO",
                                     "KG",
                                     "Gasolio",
                                     0,
                                     "S"};
    RegisterPrint s;
    excise::chooseRegister(s, e);
    EXPECT_EQ(s.ACODACC, "IT00BAA00001X");
    EXPECT_EQ(s.ACODPRT, "A1        ");
    EXPECT_EQ(s.ACODTRK, "OLIMDA");
    EXPECT_EQ(s.ADESACC, "IT00BAA00001X/A1 - Gasolio");
    EXPECT_EQ(s.ADESREG, "Gasolio");
    EXPECT_EQ(s.ACODENE, "27102011");
    EXPECT_TRUE(s.kgRegister());
}

}  // namespace
