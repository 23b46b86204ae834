/*
 * Tests the DAS print of a stored invoice along its two paths. On the first it is drawn on a
 * printer device or preview from the positions in DAS.MEM; on the second it becomes text items and
 * then bytes sent to a file or an lp queue. DasPrintTest stores invoice 125/B with three lines and
 * writes the settings that pick the path, the port and the copies; each test writes a LayoutFile
 * placing items at rows and columns before it prints. StubLp puts a script named lp first on PATH,
 * which captures the queue's job and arguments and fails on demand. LinePrinter replays the text
 * bytes as a dot-matrix printer would, so random items can be checked at their row, column and
 * pitch.
 */
#include <QDir>
#include <QFile>
#include <random>

#include "data/Table.h"
#include "runtime/Failure.h"
#include "runtime/Registry.h"
#include "sales/PositionedFixture.h"
#include "sales/SalesModule.h"
#include "sales/printing/DasPort.h"
#include "sales/printing/DasPrint.h"
#include "sales/printing/DasText.h"

using rt::operator""_dec;

namespace test {
namespace {

// Returns an empty array when the file cannot be opened.
QByteArray dasFileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::string spaces(int n) {
    return std::string(std::size_t(n), ' ');
}

// A stored invoice 125/B with a gas oil line, a petrol line and the used-oil levy line, the
// DAS data, and the print's settings. Its total as the loader computes it: 1.015,50 at 22 %
// is 1.238,91.
class DasPrintTest : public PositionedTest {
  protected:
    // The transfer loader is cleared here and in TearDown, so only a test that sets its own can
    // load a transfer.
    void SetUp() override {
        PositionedTest::SetUp();
        sales::registerSales();
        data::GEN_DBF();
        appendRow(sales::kInvoiceTable, {{"FATNUM", 125},
                                         {"FATLET", "B"},
                                         {"FATDEL", day},
                                         {"CODCLI", 9},
                                         {"DESCLI", "ROSSI"},
                                         {"VIA", "VIA PO 1"},
                                         {"CAP", "43100"},
                                         {"CITTA", "PARMA"},
                                         {"PROV", "PR"},
                                         {"DASENE", "27101943"}});
        // The arguments are item, description, quantity, unit, kilograms, litres and density; the
        // quantities 1000 + 12.5 + 3 make the 1.015,50 of the class comment.
        addStoredLine("GAS", "GASOLIO", "1000", "LT", "1036", "1000", "0.835");
        addStoredLine("BZ", "BENZINA", "12.5", "LT", "9", "500", "0");
        // The levy line's 3 kg and 10 l stay out of the DAS totals: 1036 + 9 = 1.045 kg and 1000 +
        // 500 = 1.500 l.
        addStoredLine("COU", "CONTRIBUTO OLI USATI", "3", "KG", "3", "10", "0");
        sales::setTransferLoader({});
    }
    void TearDown() override {
        // Clearing the loader here also drops a lambda that captured a local of the finished test
        // by reference.
        sales::setTransferLoader({});
        PositionedTest::TearDown();
    }
    // With price 1 and the amount set to the quantity, each line's amount equals its quantity.
    void addStoredLine(const char* item, const char* description, const char* qt, const char* unit,
                       const char* kg, const char* lt, const char* density) {
        appendRow(sales::kInvoiceLineTable, {{"FATNUM", 125},
                                             {"FATLET", "B"},
                                             {"FATDEL", day},
                                             {"CODCLI", 9},
                                             {"CODART", item},
                                             {"DESART", description},
                                             {"UM", unit},
                                             {"QT", rt::Decimal::parseOrZero(qt)},
                                             {"PU", rt::Decimal::fromInt(1)},
                                             {"IMP", rt::Decimal::parseOrZero(qt)},
                                             {"DASKG", rt::Decimal::parseOrZero(kg)},
                                             {"DASLT", rt::Decimal::parseOrZero(lt)},
                                             {"DENSITA", rt::Decimal::parseOrZero(density)},
                                             {"CODIVA", 22}});
    }
    void settings(bool windows, const QString& port = QStringLiteral("WIN "), int copies = 2) {
        config::Settings c = config::Settings::read();
        // C_DASWIN true takes the printer path, whose job gets C_DASCOP copies; false takes the
        // text path to the port named in C_STADAS.
        c.set("C_DASWIN", windows);
        c.set("C_STADAS", port);
        c.set("C_DASCOP", copies);
        c.set("C_CITTA", QStringLiteral("PARMA"));
        c.save();
    }
    // The grid of the device the DAS went to, for at().
    void gridOfLastJob() {
        const rt::DeviceMetrics m = printers.last()->metrics();
        // The page is split into 60 rows and 80 columns: with a vertical resolution of 6000, one
        // row is 100 device units.
        s.rowUnit = m.vertRes / 60.0;
        s.colUnit = m.horzRes / 80.0;
    }
    // Prints the first stored invoice through its alias; kind is passed on unchanged, and
    // "trasferimento" asks for a transfer.
    bool printStored(bool preview, const QString& kind = {}) {
        data::Table head(sales::kInvoiceTable);
        head->goTop();
        return sales::DAS_PRINT(head.alias(), preview, std::nullopt, kind);
    }
    // The DAS of the state drawn on its layout.
    std::vector<rt::RecordedPage> drawDas() {
        // Draws on a fresh job between PRINTBEGIN and PRINTEND and returns the pages the last
        // printer recorded.
        auto p = print::PRINTBEGIN("Stampa DAS", false, false);
        sales::setPageGrid(*p, s);
        s.layout.reset();
        EXPECT_TRUE(sales::DAS_PRS(*p, s, "X"));
        print::PRINTEND();
        return printers.last()->pages();
    }

    const rt::Date day = rt::Date::fromYmd(2026, 5, 4);
};

// ---- on a printer ---------------------------------------------------------------------

TEST_F(DasPrintTest, EachBodyColumnGoesDownByItsOwnRows) {
    LayoutFile()
        .place("DES", 20, 10)
        .place("ART", 20, 2)
        .place("QTA", 20, 50)
        .place("IMP", 20, 70)
        .place("CENE", 8, 10)
        .write("DAS.MEM");
    // The gas oil line has a density and 8350 kg, so its description takes three rows under DES:
    // the name, the density and the kilograms in words.
    sales::DetailLine gas = detail("GASOLIO", "10000", "1", "10000", 22, "GAS");
    gas.density15 = "0.835"_dec;
    gas.kilograms = "8350"_dec;
    s.DET_X = {gas, detail("BENZINA", "12.5", "1", "12.5", 22, "BZ"),
               detail("CONTRIBUTO", "3", "1", "3", 22, "COU  ")};
    s.doc.ADASENE = "27101943  ";
    const auto pages = drawDas();
    ASSERT_EQ(pages.size(), 1u);
    const auto& p = pages[0];
    // Trace: DES goes 20 GASOLIO, 21 density, 22 kilograms, 23 BENZINA, while ART, QTA and IMP
    // step one row per line, so row 21 holds BZ beside the gas oil's density.
    EXPECT_EQ(at(p, 20, 10), "GASOLIO");
    EXPECT_EQ(at(p, 21, 10), QString::fromUtf8("DENSITA' 15°  0,8350"));
    EXPECT_EQ(at(p, 22, 10), "KG. Ottomilatrecentocinquanta");
    EXPECT_EQ(at(p, 23, 10), "BENZINA");
    EXPECT_EQ(rowTexts(p, 20), (QStringList{"GAS", "GASOLIO", "10.000", "10.000,00"}));
    EXPECT_EQ(rowTexts(p, 21),
              (QStringList{"BZ", QString::fromUtf8("DENSITA' 15°  0,8350"), "12,500", "12,50"}));
    // The levy item, given as "COU  " with trailing spaces, prints nowhere.
    EXPECT_EQ(p.findTextContaining("CONTRIBUTO"), nullptr);
    // CENE shows ADASENE with its trailing spaces dropped.
    EXPECT_EQ(at(p, 8, 10), "27101943");
}

TEST_F(DasPrintTest, APageBreakStartsEveryColumnAgainAtItsRow) {
    // With this layout the third line does not fit on the first page.
    LayoutFile()
        .place("DES", 20, 10)
        .place("QTA", 20, 50)
        .place("CNT", 50, 60)
        .place("CENE", 8, 10)
        .set("W_RIGHE", rt::Value(1))
        .write("DAS.MEM");
    s.doc.ADASENE = "27101943";
    sales::DetailLine gas = detail("GASOLIO", "1000");
    gas.density15 = "0.835"_dec;
    s.DET_X = {gas, detail("BENZINA", "5"), detail("GPL", "7")};
    const auto pages = drawDas();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(at(pages[0], 22, 10), "BENZINA");
    EXPECT_EQ(at(pages[0], 21, 50), "5");
    // The first page ends with "CONTINUA" at the CNT position.
    EXPECT_EQ(at(pages[0], 50, 60), "CONTINUA");
    // On the new page DES and QTA start again at row 20.
    EXPECT_EQ(at(pages[1], 20, 10), "GPL");
    EXPECT_EQ(at(pages[1], 20, 50), "7");
    EXPECT_EQ(pages[1].findText("27101943"), nullptr);  // the product code: first page only
}

TEST_F(DasPrintTest, TheStoredInvoiceOnTheDasPrinterWithItsReferenceAndLitres) {
    LayoutFile()
        .place("DES", 20, 10)
        .place("NUM", 5, 50)
        .place("RFTA", 45, 10)
        .place("PSLT", 46, 10)
        .place("PSNT", 47, 10)
        .write("DAS.MEM");
    // The customer row carries CODITTA; with this layout no "Cod.Ditta" text appears.
    appendRow(parties::kCustomerTable, {{"CODCLI", 9}, {"DESCLI", "ROSSI"}, {"CODITTA", "IT00A1"}});
    settings(true, "WIN ", 3);
    ASSERT_TRUE(printStored(false));
    // The printer job takes its copies from C_DASCOP, here 3; the preview at the end gets 1.
    EXPECT_EQ(printers.jobs().back().setup.copies, 3);
    EXPECT_EQ(printers.last()->jobs().value(0), "Stampa DAS");
    gridOfLastJob();
    const auto& p = printers.last()->pages()[0];
    // NUM shows the number and letter right-aligned in nine characters.
    EXPECT_EQ(at(p, 5, 50), "    125/B");
    // The reference gives the invoice number and its date in day-month-year order.
    EXPECT_EQ(at(p, 45, 10), "Rif. fatt. n. 125/B del 04-05-2026");
    // The levy line counts in neither total.
    EXPECT_EQ(at(p, 46, 10), "1.500");
    EXPECT_EQ(at(p, 47, 10), "1.045");
    EXPECT_EQ(p.findTextContaining("Cod.Ditta"), nullptr);

    // To the preview: one copy.
    ASSERT_TRUE(printStored(true));
    ASSERT_EQ(preview.shows, 1);
    EXPECT_EQ(printers.jobs().back().setup.copies, 1);
}

TEST_F(DasPrintTest, ATransferShowsNoNumberAndNoInvoiceReference) {
    LayoutFile().place("NUM", 5, 50).place("RFTA", 45, 10).place("DES", 20, 10).write("DAS.MEM");
    settings(true);
    // Without the transfers nothing loads a transfer.
    EXPECT_FALSE(printStored(true, "trasferimento"));
    // With no loader set, the transfer fails and nothing is shown.
    EXPECT_EQ(preview.shows, 0);

    QString loadedFrom;
    sales::setTransferLoader(
        [&loadedFrom](const QString& alias, sales::InvoiceBuffer& b, sales::MOV_X& rows) {
            loadedFrom = alias;
            b.AFATNUM = 17;  // the transfer's own number
            b.AFATLET = "S ";
            b.AFATDEL = rt::Date::fromYmd(2026, 5, 6);
            // The loader fills the buffer with the transfer's number, letter, date and customer,
            // plus one row.
            b.ADESCLI = "BIANCHI";
            sales::DocumentRow r;
            r.DESART = "GASOLIO";
            r.IMPORTO = "10"_dec;
            rows.push_back(r);
            return true;
        });
    // Called by name through the registry with the alias, the preview flag, an empty third
    // argument and the kind.
    ASSERT_TRUE(rt::callFunction("DAS_PRINT", {rt::Value("TRASFER"), rt::Value(true), rt::Value(),
                                               rt::Value("trasferimento")})
                    .logical());
    EXPECT_EQ(loadedFrom, "TRASFER");
    gridOfLastJob();
    ASSERT_EQ(preview.pages.size(), 1u);
    const auto& p = preview.pages[0];
    // A transfer leaves NUM empty and prints no "Rif." line.
    EXPECT_EQ(at(p, 5, 50), "");
    EXPECT_EQ(p.findTextContaining("Rif."), nullptr);
    EXPECT_EQ(at(p, 20, 10), "GASOLIO");
}

// ---- as text to a port ----------------------------------------------------------------

// The text DAS of the stored invoice, written out by hand: the customer, the title and the
// number condensed on row 2, the two goods lines without the levy line, the weight, the litres
// and the total to pay.
std::string handWrittenDas() {
    // SI switches to condensed pitch and DC2 back to normal, as LinePrinter reads them.
    const std::string SI = "\x0F", DC2 = "\x12", CR = "\r", LF = "\n";
    std::string b = "\x1B\x43\x0C" + DC2;  // 12 lines a page, normal pitch: 4 columns
    // Row 2, condensed: the customer, the title, the number.
    b += CR + LF + CR + LF + SI + CR + "ROSSI";
    b += spaces(35) + SI + CR + spaces(40) + "D A S";
    // "D A S" ends at column 45, and 15 spaces reach 60, where NUM, placed at 60.75, stands.
    b += spaces(15) + SI + CR + spaces(60) + "    125/B";
    // Rows 3 and 4: the rest of the customer block.
    b += CR + LF + SI + CR + "VIA PO 1";
    b += CR + LF + SI + CR + "43100  PARMA  PR";
    // Rows 6 and 7: quantity and description of the two goods lines; the levy line left out.
    b += CR + LF + CR + LF + spaces(50) + DC2 + CR + spaces(50) + "1000";
    b += CR + spaces(5) + DC2 + CR + spaces(5) + "GASOLIO";
    b += CR + LF + spaces(50) + DC2 + CR + spaces(50) + "12,50";
    b += CR + spaces(5) + DC2 + CR + spaces(5) + "BENZINA";
    // Row 9: the weight, at the whole width of its picture; row 10: the litres at 15
    // degrees, trimmed; row 11: the total to pay.
    b += CR + LF + CR + LF + spaces(20) + DC2 + CR + spaces(20) + "    1.045";
    b += CR + LF + spaces(5) + DC2 + CR + spaces(5) + "LT 15\xF8 1.500";
    b += CR + LF + spaces(30) + DC2 + CR + spaces(30) + "Totale Fattura: 1.238,91";
    // A form feed and a carriage return end the page.
    b += "\x0C" + CR;
    return b;
}

void writeDasTextLayout() {
    // The fourth argument 2 puts the three row-2 items in condensed pitch; TPAG at 11.9 lands on
    // row 11.
    LayoutFile()
        .place("DIT", 2, 0, 2)
        .place("DOC", 2, 40, 2)
        .place("NUM", 2, 60.75, 2)  // fractions dropped
        .place("DES", 6, 5)
        .place("QTA", 6, 50)
        .place("PSNT", 9, 20)
        .place("PSLT", 10, 5)
        .place("TPAG", 11.9, 30)
        .write("DAS.MEM");
}

// A stand-in for the print system's lp, first on PATH: it keeps its arguments and what it
// reads, and ends with the status it is told.
class StubLp {
  public:
    // The script writes its arguments one per line to args and reads the status file beside it,
    // taking 0 when the file is missing. On 9 it exits at once; otherwise it copies its input to
    // job, prints an error for a nonzero status and exits with it.
    StubLp() : oldPath_(qgetenv("PATH")) {
        QFile script(dir_.filePath("lp"));
        script.open(QIODevice::WriteOnly);
        script.write(
            "#!/bin/sh\n"
            "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n"
            "status=$(cat \"$(dirname \"$0\")/status\" 2>/dev/null || echo 0)\n"
            "if [ \"$status\" = 9 ]; then exit 0; fi\n"
            "cat > \"$(dirname \"$0\")/job\"\n"
            "if [ \"$status\" != 0 ]; then echo 'lp: The printer or class does not "
            "exist.' >&2; fi\n"
            "exit $status\n");
        script.close();
        // Only the owner may read, write and run the script.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The stub's directory goes first on PATH so lp is found there; the destructor puts the
        // old PATH back.
        qputenv("PATH", QFile::encodeName(dir_.path()) + ":" + oldPath_);
    }
    ~StubLp() { qputenv("PATH", oldPath_); }
    // 0 takes the job; another value fails; 9 ends at once without reading.
    void exitWith(int status) {
        // The status lives in a file that the script reads on each run, so a test can change it
        // between jobs.
        QFile f(dir_.filePath("status"));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::number(status));
    }
    QByteArray job() const { return dasFileBytes(dir_.filePath("job")); }
    QStringList args() const {
        // Splits into one argument per line, dropping empty lines.
        return QString::fromLocal8Bit(dasFileBytes(dir_.filePath("args")))
            .split('\n', Qt::SkipEmptyParts);
    }

  private:
    QTemporaryDir dir_;
    QByteArray oldPath_;
};

TEST_F(DasPrintTest, TheTextDasIsTheHandWrittenBytesInTheFileAndOnTheQueue) {
    writeDasTextLayout();
    const QByteArray expected = QByteArray::fromStdString(handWrittenDas());
    // The preview asked for: the text path prints straight to the port.
    settings(false, "win ");
    // The preview is asked for, but "win " names a file port: the bytes go to the file "win" in
    // the test directory and no preview is shown.
    ASSERT_TRUE(printStored(true));
    EXPECT_EQ(preview.shows, 0);
    EXPECT_TRUE(printers.jobs().empty());
    EXPECT_EQ(dasFileBytes(dir.file("win")), expected);
    // A file port reports one info message naming the file with native separators.
    ASSERT_EQ(ui.texts("info").size(), 1);
    EXPECT_TRUE(ui.texts("info")[0].contains(QDir::toNativeSeparators(dir.file("win"))));

    StubLp lp;
    settings(false, "lpt1");
    ASSERT_TRUE(printStored(false));
    EXPECT_EQ(lp.job(), expected);
    // "lpt1" goes to the queue as "LPT1", with -d and -o raw.
    EXPECT_EQ(lp.args(), (QStringList{"-d", "LPT1", "-o", "raw"}));
    EXPECT_EQ(ui.texts("info").size(), 1);  // a queue says nothing

    // No layout: the control bytes and the form feed alone.
    QFile::remove(dir.file("DAS.MEM"));
    // With DAS.MEM removed there are no items: only the page-length command, normal pitch, a form
    // feed and a carriage return.
    ASSERT_TRUE(printStored(false));
    EXPECT_EQ(lp.job(), QByteArray("\x1B\x43\x0C\x12\x0C\x0D"));
}

TEST_F(DasPrintTest, AQueueThatFailsIsRetriedAndAJobCutShortIsSaid) {
    writeDasTextLayout();
    StubLp lp;
    lp.exitWith(1);
    std::vector<rt::ErrorInfo> reported;
    // On the first failure the handler switches the stub to success and asks for Retry; on any
    // later failure it takes the default.
    rt::setFailureHandler([&](const rt::ErrorInfo& e) {
        reported.push_back(e);
        if (reported.size() > 1) return rt::FailureChoice::Default;
        lp.exitWith(0);  // the queue set up meanwhile: Retry
        return rt::FailureChoice::Retry;
    });
    settings(false, "COM2");
    EXPECT_TRUE(printStored(false));
    // One report is made: a retryable create error naming the port and carrying lp's own message.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].kind, rt::ErrorInfo::Kind::CreateError);
    EXPECT_TRUE(reported[0].canRetry);
    EXPECT_EQ(reported[0].fileName, "COM2");
    EXPECT_TRUE(reported[0].description.contains("does not exist"));
    EXPECT_EQ(lp.job(), QByteArray::fromStdString(handWrittenDas()));

    // Given up: nothing printed.
    lp.exitWith(1);
    reported.clear();
    // The dummy entry makes the handler's first call take the default, so the failing queue is
    // given up and printStored returns false.
    reported.push_back({});
    EXPECT_FALSE(printStored(false));

    // lp ends without reading a long job: the DAS did not print, and the user is told.
    rt::setFailureHandler({});
    lp.exitWith(9);
    ui.clear();
    // A 4 MiB job that lp never reads: sending returns false and shows one stop message about the
    // unprinted DAS.
    EXPECT_FALSE(
        sales::sendToDasPort({sales::DasPort::Kind::Queue, "LPT1"}, std::string(4 << 20, 'x')));
    ASSERT_EQ(ui.texts("stop").size(), 1);
    EXPECT_TRUE(ui.texts("stop")[0].startsWith(QString::fromUtf8("Il DAS non è stato stampato")));
}

TEST_F(DasPrintTest, PortNamesOtherThanLettersAndDigitsAreRefused) {
    writeDasTextLayout();
    // A slash, only spaces or an inner space gets the name refused with one stop message, and no
    // file is written.
    for (const char* name : {"../X", "A/B", "    ", "LP 1"}) {
        settings(false, name);
        ui.clear();
        EXPECT_FALSE(printStored(false)) << name;
        ASSERT_EQ(ui.texts("stop").size(), 1) << name;
    }
    for (const char* file : {"X", "A/B", "LP 1", "../X"})
        EXPECT_FALSE(QFile::exists(dir.file(file)));
    // In the cases shown, PRN is a queue, LPT0 a file, and trailing spaces are dropped from the
    // name.
    EXPECT_EQ(sales::dasPort("PRN")->kind, sales::DasPort::Kind::Queue);
    EXPECT_EQ(sales::dasPort("LPT0")->kind, sales::DasPort::Kind::File);
    EXPECT_EQ(sales::dasPort("COM9 ")->name, "COM9");
}

TEST_F(DasPrintTest, TheTextItemsOfTheDas) {
    // ART, placed at column -3, comes out at column 0.
    LayoutFile()
        .place("DIT", 1, 2)
        .place("PIV", 6, 2)
        .place("CFI", 7, 2)
        .place("PGN", 1, 70, 2)
        .place("LDST", 3, 40)
        .place("RFTA", 30, 2)
        .place("TMEZ", 31, 2)
        .place("ART", 12, -3)  // before the first column: the first
        .place("DES", 12, 10)
        .write("DAS.MEM");
    // The item's note of two CRLF-ended lines fills rows 12 and 13 under DES, pushing the next
    // line to row 14.
    addItemWithNote("OLIO", "riga uno\r\nriga due\r\n");
    s.doc.AFATNUM = 125;
    s.doc.AFATLET = "B";
    s.doc.APIVA = "01234567890";
    s.doc.AMEZZO = "M";
    s.DET_X = {detail("OLIO MOTORE", "1", "1", "1", 22, "OLIO"), detail("GASOLIO")};
    s.layout = sales::loadLayout("DAS.MEM");
    s.NNUMDOC = sales::documentNumberText(125, "B");
    const std::vector<sales::DasTextItem> items = sales::dasTextItems(s);
    auto find = [&](int row, int col) {
        for (const auto& i : items)
            if (i.row == row && i.col == col) return i.text;
        return QStringLiteral("<none>");
    };
    EXPECT_EQ(find(1, 2), "ROSSI TRASPORTI SRL");
    EXPECT_EQ(find(4, 2), "Partita IVA: 01234567890");  // in the block, placed or not
    EXPECT_EQ(find(6, 2), "Partita IVA: 01234567890");
    EXPECT_EQ(find(7, 2), "<none>");  // no fiscal code
    // The page number is padded to three characters.
    EXPECT_EQ(find(1, 70), "  1");
    EXPECT_EQ(find(3, 40), "LO STESSO");
    EXPECT_EQ(find(30, 2), "Rif. Fatt. N. 125/B del 14-03-2026");
    EXPECT_EQ(find(31, 2), "MITTENTE");
    EXPECT_EQ(find(12, 0), "OLIO");
    EXPECT_EQ(find(12, 10), "riga uno");
    EXPECT_EQ(find(13, 10), "riga due");
    EXPECT_EQ(find(14, 10), "GASOLIO");
    // The gas oil line has no item code, so its ART cell is empty.
    EXPECT_EQ(find(14, 0), "");
}

// ---- the bytes on a line printer --------------------------------------------------------

// What a dot-matrix printer does with the bytes: line feeds, carriage returns, the pitch
// bytes and the characters, each taking one column as the text path counts them.
struct LinePrinter {
    // One printed byte and the pitch it was printed in.
    struct Cell {
        char byte;
        bool condensed;
    };
    // Keyed by line and column, both counted from 0; a later byte at the same place overwrites the
    // earlier one.
    std::map<std::pair<int, int>, Cell> cells;
    bool pageLength12 = false, formFeed = false;

    explicit LinePrinter(const std::string& bytes) {
        std::size_t i = 0;
        int line = 0, col = 0;
        // ESC "C" n: the page length, a command of three bytes.
        if (bytes.compare(0, 3, "\x1B\x43\x0C") == 0) {
            // The three command bytes each take a column until the next carriage return resets it.
            pageLength12 = true;
            i = col = 3;
        }
        bool condensed = false;
        for (; i < bytes.size(); ++i) {
            const char b = bytes[i];
            if (b == '\r') {
                col = 0;
            } else if (b == '\n') {
                ++line;
            } else if (b == '\x0C') {
                // The form feed counts as the end only when exactly one byte, the closing carriage
                // return, follows it.
                formFeed = i + 2 == bytes.size();
                ++col;
            } else {
                if (b == '\x0F') condensed = true;
                if (b == '\x12') condensed = false;
                // Control bytes and spaces are not stored, but each still moves the column by one.
                if (static_cast<unsigned char>(b) >= 0x20 && b != ' ')
                    cells[{line, col}] = {b, condensed};
                ++col;
            }
        }
    }
};

TEST(DasTextBytes, EveryTextStandsAtItsRowAndColumnInItsPitch) {
    // A fixed seed makes the 200 rounds repeat the same items on every run.
    std::mt19937 random(20260314);
    for (int round = 0; round < 200; ++round) {
        std::vector<sales::DasTextItem> items;
        // Rows in any order; on a row, texts that do not overlap, in any order.
        const int rows = 1 + int(random() % 6);
        for (int r = 0; r < rows; ++r) {
            const int row = int(random() % 40);
            // A row already drawn is skipped, so all texts on a row come from one pass.
            if (std::any_of(items.begin(), items.end(),
                            [&](const auto& o) { return o.row == row; }))
                continue;
            std::vector<sales::DasTextItem> onRow;
            // Texts on a row start at columns 0 to 4, and each next one starts past the previous
            // end with a gap of 1 to 8, so none overlap.
            int col = int(random() % 5);
            const int count = 1 + int(random() % 4);
            for (int k = 0; k < count; ++k) {
                QString text;
                const int length = 1 + int(random() % 12);
                // After a capital letter come characters from a set holding spaces, a degree sign
                // and an accented letter, each one byte in code page 850.
                for (int c = 0; c < length; ++c)
                    text += c == 0 ? QChar('A' + int(random() % 26))
                                   : QString::fromUtf8("abc XYZ°é12,.")[int(random() % 13)];
                // The slot is 0 to 3; only slot 2 is expected to print condensed.
                onRow.push_back({row, col, text, int(random() % 4)});
                col += length + 1 + int(random() % 8);
            }
            std::shuffle(onRow.begin(), onRow.end(), random);
            items.insert(items.end(), onRow.begin(), onRow.end());
        }
        std::shuffle(items.begin(), items.end(), random);
        const LinePrinter printer(sales::dasTextBytes(items));
        ASSERT_TRUE(printer.pageLength12);
        ASSERT_TRUE(printer.formFeed);
        for (const auto& item : items) {
            // Compared as code-page bytes, one column each, skipping spaces because LinePrinter
            // keeps none.
            const std::string bytes = rt::toCp850(item.text);
            for (std::size_t c = 0; c < bytes.size(); ++c) {
                if (bytes[c] == ' ') continue;
                const auto cell = printer.cells.find({item.row, item.col + int(c)});
                ASSERT_NE(cell, printer.cells.end()) << round << " " << item.text.toStdString();
                EXPECT_EQ(cell->second.byte, bytes[c]);
                EXPECT_EQ(cell->second.condensed, item.slot == 2) << item.text.toStdString();
            }
        }
    }
}

TEST(DasTextBytes, NegativePositionsAndTextsOutsideTheCodePage) {
    // The item at row -2, column -5 prints at row 0, column 0 with no line feeds or spaces before
    // it; the euro sign, outside code page 850, becomes "?", and the text's newline becomes a
    // space.
    const std::string bytes = sales::dasTextBytes({{-2, -5, QString::fromUtf8("€ 5°\n"), 0}});
    EXPECT_EQ(bytes, std::string("\x1B\x43\x0C\x12\r\x12\r? 5\xF8 \x0C\r"));
}

}  // namespace
}  // namespace test
