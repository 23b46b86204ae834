// A positioned invoice over a form picture made here, and a DAS on its layout, printed on the
// PDF printer of a machine without printers. The files stay in the build folder
// (tests/layout-pdf/) to be looked at.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QtEndian>

#include "config/Settings.h"
#include "gui/DesktopOpen.h"
#include "gui/PrinterSystemQt.h"
#include "print/PrinterSystem.h"
#include "runtime/Globals.h"
#include "runtime/MemFile.h"
#include "sales/printing/DasPrint.h"
#include "sales/printing/InvoicePrint.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "tables/Vat.h"

using rt::operator""_dec;

namespace {

// An enhanced metafile drawn record by record: boxes and lines of a pre-printed form, on a
// reference device of an A4 sheet at 600 dots per inch.
class FormPicture {
  public:
    FormPicture() { records_ = 0; }
    // Each record is its type, its byte length and then the given 32-bit values. A box takes left,
    // top, right and bottom.
    void box(int left, int top, int right, int bottom) { record(43, {left, top, right, bottom}); }
    // A line takes two records, a start point and then an end point, so it adds two to the record
    // count.
    void line(int x1, int y1, int x2, int y2) {
        record(27, {x1, y1});
        record(54, {x2, y2});
    }
    // A grey fill for the boxes that follow; plain again with plain().
    void grey() {
        record(39, {1, 0, int(0xE0E0E0), 0});
        record(37, {1});
    }
    void plain() { record(37, {int(0x80000005)}); }
    // Appends one closing record, then builds a 108-byte little-endian header in front of the
    // body. The length at offset 48 is header plus body, and the count at 52 is the body's records
    // plus one, so the header counts as a record. Returns false if the file cannot be opened or
    // not every byte is written.
    bool write(const QString& path) {
        record(14, {0, 16, 20});
        QByteArray head(108, '\0');
        auto put = [&](int at, quint32 v) { qToLittleEndian(v, head.data() + at); };
        put(0, 1);
        put(4, 108);
        // 210 mm at 600 dots per inch is about 4960.6 dots and 297 mm is about 7015.7, so the
        // bounds stop at 4959 and 7015, one short of the device sizes 4960 and 7016 below.
        put(16, 4959);  // bounds
        put(20, 7015);
        put(32, 21000);  // frame, hundredths of a millimetre
        put(36, 29700);
        put(40, 0x464D4520);
        put(44, 0x10000);
        put(48, quint32(108 + body_.size()));
        put(52, quint32(records_ + 1));
        qToLittleEndian<quint16>(2, head.data() + 56);
        put(72, 4960);  // the reference device
        put(76, 7016);
        put(80, 210);
        put(84, 297);
        put(100, 210000);
        put(104, 297000);
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(head + body_) == head.size() + body_.size();
    }

  private:
    // Appends one record: a 32-bit type, the record's own size (8 plus 4 per value, so 24 bytes
    // for a box), then each value as a signed 32-bit little-endian integer.
    void record(quint32 type, std::initializer_list<int> values) {
        QByteArray r(int(8 + 4 * values.size()), '\0');
        qToLittleEndian<quint32>(type, r.data());
        qToLittleEndian<quint32>(quint32(r.size()), r.data() + 4);
        int at = 8;
        for (int v : values) {
            qToLittleEndian<qint32>(v, r.data() + at);
            at += 4;
        }
        body_ += r;
        ++records_;
    }
    QByteArray body_;
    // Counts the records in body_, including the closing one that write() appends; the header is
    // added only in the header's own count.
    int records_;
};

// The invoice form: a heading band, the customer box, the document box, the body with its
// column lines, the totals boxes.
void drawInvoiceForm(const QString& path) {
    // Coordinates lie within the 4960 by 7016 reference sheet. The grey fill applies only to the
    // heading band, because plain() follows it at once.
    FormPicture p;
    p.grey();
    p.box(150, 150, 2300, 900);
    p.plain();
    p.box(2500, 250, 4700, 1200);  // customer
    p.box(150, 1350, 4700, 1750);  // document: kind, date, number, page
    for (int x : {1500, 2700, 3900}) p.line(x, 1350, x, 1750);
    p.box(150, 2000, 4700, 5300);  // body
    p.line(150, 2150, 4700, 2150);
    for (int x : {2700, 3300, 3900, 4450}) p.line(x, 2000, x, 5300);
    p.box(150, 5450, 4700, 6100);  // VAT
    p.box(150, 6250, 4700, 6700);  // totals
    for (int x : {1300, 2450, 3600}) p.line(x, 6250, x, 6700);
    // The ASSERT returns from this helper only, so the calling test goes on even if the picture
    // was not written.
    ASSERT_TRUE(p.write(path));
}

// For each place, the first number goes to W_X<code>, the second to W_Y<code> and the slot to
// W_F<code>. The tests pass slots 1 to 3, the same numbers as the font rows W_FF1/W_FD1 to
// W_FF3/W_FD3 set below, and W_RIGHE is fixed at 20.
void writePlaces(const QString& file,
                 std::initializer_list<std::tuple<const char*, double, double, int>> places) {
    rt::MemVars vars;
    for (const auto& [code, row, col, slot] : places) {
        vars.set(QStringLiteral("W_X") + code, rt::Value(rt::Decimal::fromDouble(row)));
        vars.set(QStringLiteral("W_Y") + code, rt::Value(rt::Decimal::fromDouble(col)));
        vars.set(QStringLiteral("W_F") + code, rt::Value(slot));
    }
    vars.set("W_RIGHE", rt::Value(20));
    vars.set("W_FF1", rt::Value(QStringLiteral("Arial")));
    vars.set("W_FD1", rt::Value(-9));
    vars.set("W_FF2", rt::Value(QStringLiteral("Arial .bold")));
    vars.set("W_FD2", rt::Value(-11));
    vars.set("W_FF3", rt::Value(QStringLiteral("Courier New")));
    vars.set("W_FD3", rt::Value(-9));
    rt::saveMem(file, vars, QString());
}

// The amount is quantity times price rounded to cents, for example 1234.5 × 1.4325 = 1768.42125,
// kept as 1768.42. QTKG is the quantity times the density 0.835, rounded to a whole number.
sales::DocumentRow formLine(const QString& description, const char* qt, const char* pu) {
    sales::DocumentRow r;
    r.CODART = QStringLiteral("GASOLIO");
    r.DESART = description;
    r.UM = QStringLiteral("LT");
    r.QT = rt::Decimal::parseOrZero(qt);
    r.PU = rt::Decimal::parseOrZero(pu);
    r.IMPORTO = (r.QT * r.PU).round(2);
    r.CODIVA = 22;
    r.QTLT15 = r.QT;
    r.DENS15 = "0.835"_dec;
    r.QTKG = (r.QT * r.DENS15).round(0);
    return r;
}

// Fills the header fields only and leaves the totals to the caller. The single VAT row, code 22 at
// 22, matches the one-row table the test installs.
sales::InvoiceBuffer formDocument() {
    sales::InvoiceBuffer b;
    b.AFATNUM = 125;
    b.AFATLET = QStringLiteral("B");
    b.ATIPOFAT = QStringLiteral("I");
    b.AFATDEL = rt::Date::fromYmd(2026, 12, 15);
    b.ACODCLI = 9;
    b.ADESCLI = QStringLiteral("ROSSI TRASPORTI SRL");
    b.AVIA = QStringLiteral("VIA EMILIA EST 112");
    b.ACAP = QStringLiteral("41121");
    b.ACITTA = QStringLiteral("MODENA");
    b.APROV = QStringLiteral("MO");
    b.APIVA = QStringLiteral("09876543210");
    b.ADESPAG = QStringLiteral("BONIFICO BANCARIO 30 GG D.F.");
    b.ADASENE = QStringLiteral("27101943");
    b.ADASATB1 = QStringLiteral("AUTOTRASPORTI VERDI SRL");
    b.ADASATB2 = QStringLiteral("AUTOCISTERNA AB123CD");
    b.AIMPRE1 = QStringLiteral("DEPOSITO PADANO SPA");
    b.AIMPRE2 = QStringLiteral("TEL. 0521 998877");
    b.AFIRMA = QStringLiteral("MARIO BIANCHI");
    b.AMEZZO = QStringLiteral("V");
    b.ARITDEL = b.AFATDEL;
    b.AICOD1 = 22;
    b.AIALI1 = "22"_dec;
    return b;
}

// Counts page objects by matching "/Type /Page" followed by any character but "s", so the "/Pages"
// node is left out. Reads the file as Latin-1 and returns -1 if it cannot be opened.
int pdfPages(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return int(QString::fromLatin1(f.readAll())
                   .count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

TEST(LayoutPdf, APositionedInvoiceOverItsFormAndADasOnItsLayout) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "printers installed";
    test::TempDir data;
    qputenv("TEMP", data.path().toLocal8Bit());
    const QString program = QStringLiteral(QUILMAR_BINARY_DIR "/tests/layout-pdf");
    QDir().mkpath(program);
    rt::PRG_DIR = program + QLatin1Char('/');
    // Earlier outputs are removed so the checks below see only this run's files. Both DAS names
    // are cleared because the check accepts whichever single PDF besides Fattura.pdf appears.
    for (const char* f : {"/Fattura.pdf", "/Stampa_DAS.pdf", "/Stampa DAS.pdf"})
        QFile::remove(program + QString::fromLatin1(f));
    test::ScriptedUi ui;
    // Opening a printed file is replaced by a function that opens nothing and returns false.
    gui::setDesktopOpener([](const QString&) { return false; });
    gui::QtPrinterSystem system;
    // system is a local, so the printer system is set back to nullptr before the test returns.
    print::setPrinterSystem(&system);
    rt::PZ_PU = QStringLiteral("@ZE 99999.9999");
    // The VAT table is saved here and put back at the end; printing runs against a one-row table
    // for code 22.
    const auto savedVat = tables::IVA_PUB;
    tables::IVA_PUB = {{22, "22"_dec, "IVA 22%", {}}};

    config::Settings s = config::Settings::read();
    s.set("C_FATSTD", false);
    s.set("C_FATPER", true);
    s.set("C_DASWIN", true);
    s.set("C_CITTA", QStringLiteral("PARMA"));
    s.save();
    drawInvoiceForm(data.file("FATTURA.EMF"));
    writePlaces(data.file("FATTURA.MEM"), {{"DIT", 3.5, 42, 2},
                                           {"DOC", 14.2, 3, 2},
                                           {"DEL", 14.2, 21, 1},
                                           {"NUM", 14.2, 37, 1},
                                           {"PGN", 14.2, 66, 1},
                                           {"PAG", 10, 3, 1},
                                           {"DES", 18.5, 3, 1},
                                           {"QTA", 18.5, 52, 3},
                                           {"PRE", 18.5, 62, 3},
                                           {"IMP", 18.5, 71, 3},
                                           {"IVA", 18.5, 76, 3},
                                           {"CNT", 43, 60, 2},
                                           {"RCOD", 45.5, 6, 1},
                                           {"RIMP", 45.5, 25, 1},
                                           {"RALI", 45.5, 33, 1},
                                           {"RIVA", 45.5, 50, 1},
                                           {"TIMP", 52, 18, 2},
                                           {"TIVA", 52, 37, 2},
                                           {"TDOC", 52, 76, 2}});
    // Every third row (3, 6, … 24, so 8 rows) has 1234.5 litres and the other 16 have 1500, all
    // priced at 1.4325.
    sales::MOV_X rows;
    for (int i = 1; i <= 24; ++i)
        rows.push_back(formLine(QStringLiteral("GASOLIO AUTOTRAZIONE - consegna del %1/12").arg(i),
                                i % 3 ? "1500" : "1234.5", "1.4325"));
    sales::InvoiceBuffer b = formDocument();
    rt::Decimal taxable;
    // 16 × 2148.75 + 8 × 1768.42 gives 48527.36 taxable. VAT is 48527.36 × 0.22 = 10676.0192,
    // rounded to 10676.02, for a total of 59203.38.
    for (const auto& r : rows) taxable += r.IMPORTO;
    b.AIIMP1 = b.ATOTIMP = taxable;
    b.AIIVA1 = b.ATOTIVA = (taxable * "0.22"_dec).round(2);
    b.ATOTFAT = b.ATOTIMP + b.ATOTIVA;
    EXPECT_TRUE(sales::printInvoice(b, rows, false));
    // 24 rows against a W_RIGHE of 20 are expected to need two pages.
    EXPECT_EQ(pdfPages(program + QStringLiteral("/Fattura.pdf")), 2);

    writePlaces(data.file("DAS.MEM"), {{"DIT", 4, 42, 2},
                                       {"DOC", 4, 3, 2},
                                       {"NUM", 5.5, 3, 1},
                                       {"DEL", 5.5, 20, 1},
                                       {"CENE", 12, 3, 1},
                                       {"DES", 16, 3, 1},
                                       {"ART", 16, 40, 3},
                                       {"QTA", 16, 60, 3},
                                       {"ATB", 40, 3, 1},
                                       {"RFTA", 43, 3, 1},
                                       {"PSLT", 45, 3, 2},
                                       {"PSNT", 46, 3, 2},
                                       {"MPR", 49, 3, 1},
                                       {"FRM", 53, 3, 1},
                                       {"LFAT", 54, 3, 1},
                                       {"TMEZ", 38, 3, 1},
                                       {"VETX", 38, 30, 2}});
    // The DAS takes only the first three rows and a fresh header without totals, and it is
    // expected to fit on one page.
    rows.resize(3);
    EXPECT_TRUE(sales::printDas(formDocument(), rows, false));
    // The DAS file's name is not fixed here, so the one PDF other than Fattura.pdf in the folder
    // is taken as the DAS.
    QStringList pdfs = QDir(program).entryList({"*.pdf"});
    pdfs.removeAll(QStringLiteral("Fattura.pdf"));
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_EQ(pdfPages(program + '/' + pdfs[0]), 1);

    tables::IVA_PUB = savedVat;
    print::setPrinterSystem(nullptr);
    gui::setDesktopOpener({});
    rt::PRG_DIR.clear();
    qunsetenv("TEMP");
}

}  // namespace
