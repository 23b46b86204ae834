/*
 * Prints a two-page invoice to PDF on a machine with no printers and checks the result. The test
 * points the program folder at the build tree, installs the Qt printer system, swaps the global
 * VAT table, and saves company details into the settings. It then builds a header and 28 rows, has
 * `FAT_TOT` fill the totals, prints, and counts the page objects in the PDF. Every global it
 * changes is put back at the end, because other tests share them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QRegularExpression>

#include "config/Settings.h"
#include "gui/DesktopOpen.h"
#include "gui/PrinterSystemQt.h"
#include "print/PrinterSystem.h"
#include "runtime/Globals.h"
#include "sales/invoices/VatRates.h"
#include "sales/printing/InvoicePrint.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "tables/Vat.h"

using rt::operator""_dec;

namespace {

// Builds one invoice row. `IMPORTO` is `QT × PU` rounded to two places, so 1500 × 1.4325 gives
// 2148.75. A string that does not parse becomes zero.
sales::DocumentRow row(const QString& description, const char* qt, const char* pu, int vat) {
    sales::DocumentRow r;
    r.CODART = QStringLiteral("GASOLIO");
    r.DESART = description;
    r.UM = QStringLiteral("LT");
    r.QT = rt::Decimal::parseOrZero(qt);
    r.PU = rt::Decimal::parseOrZero(pu);
    r.IMPORTO = (r.QT * r.PU).round(2);
    r.CODIVA = vat;
    return r;
}

// A two-page invoice printed on the PDF printer of a machine without printers: the file in
// the program folder, one page per sheet of the job. The file stays in the build folder
// (tests/invoice-pdf/Fattura.pdf) to be looked at.
TEST(InvoicePdf, ATwoPageInvoiceOnThePdfPrinter) {
    // The run only checks the PDF path when no printer is installed.
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "printers installed";
    test::TempDir data;
    qputenv("TEMP", data.path().toLocal8Bit());
    const QString program = QStringLiteral(QUILMAR_BINARY_DIR "/tests/invoice-pdf");
    QDir().mkpath(program);
    rt::PRG_DIR = program + QLatin1Char('/');
    // Removes any PDF left by an earlier run, so opening the file later cannot pass on stale
    // output.
    QFile::remove(program + QStringLiteral("/Fattura.pdf"));
    test::ScriptedUi ui;
    // The desktop opener is replaced by one that opens nothing and returns false.
    gui::setDesktopOpener([](const QString&) { return false; });
    gui::QtPrinterSystem system;
    print::setPrinterSystem(&system);
    rt::PZ_PU = QStringLiteral("@ZE 99999.9999");
    // Keeps the global VAT table so the end of the test can restore it. The replacement has code
    // 22 at 22% and code 41 exempt, with no rate.
    const auto savedVat = tables::IVA_PUB;
    tables::IVA_PUB = {{22, "22"_dec, "IVA 22%", {}}, {41, {}, "ESENTE ART. 10 DPR 633/72", {}}};

    config::Settings s = config::Settings::read();
    const std::pair<const char*, const char*> company[] = {
        {"C_RAG1", "DEPOSITO CARBURANTI PADANO SPA"},
        {"C_VIA", "VIA DEL PORTO FLUVIALE 18"},
        {"C_CAP", "43100"},
        {"C_CITTA", "PARMA"},
        {"C_PROV", "PR"},
        {"C_PIVA", "01234567890"},
        {"C_CF", "01234567890"},
        {"C_TEL", "0521 998877"},
        {"C_FAX", "0521 998878"},
        {"C_EMAIL", "amministrazione@depositopadano.it"}};
    for (const auto& [name, value] : company) s.set(name, rt::Value(QString::fromUtf8(value)));
    s.save();

    sales::InvoiceBuffer b;
    b.AFATNUM = 7;
    b.AFATLET = QStringLiteral("A");
    b.AFATDEL = rt::Date::fromYmd(2026, 12, 15);
    b.ACODCLI = 9;
    b.ADESCLI = QStringLiteral("ROSSI TRASPORTI SRL");
    b.AVIA = QStringLiteral("VIA EMILIA EST 112");
    b.ACAP = QStringLiteral("41121");
    b.ACITTA = QStringLiteral("MODENA");
    b.APROV = QStringLiteral("MO");
    b.APIVA = QStringLiteral("09876543210");
    b.ADESPAG = QStringLiteral("BONIFICO BANCARIO 30 GG D.F.");
    b.ABANCA1 = QStringLiteral("BANCA DEL TERRITORIO EMILIANO");
    b.ABANCA2 = QStringLiteral("FILIALE DI PARMA CENTRO");
    b.AIBAN = QStringLiteral("IT60X0542811101000000123456");
    b.ANOTEFAT = QStringLiteral(
        "Merce resa franco destino. Pagamento a mezzo bonifico "
        "entro i termini indicati; oltre tale data saranno addebitati "
        "gli interessi di mora.");
    sales::MOV_X rows;
    // Every third row carries 1234.5 litres instead of 1500. For example, row 3 is 1234.5 × 1.4325
    // = 1768.42125, which rounds to 1768.42.
    for (int i = 1; i <= 26; ++i)
        rows.push_back(row(QStringLiteral("GASOLIO AUTOTRAZIONE - consegna del %1/12").arg(i),
                           i % 3 ? "1500" : "1234.5", "1.4325", 22));
    rows.push_back(row(QStringLiteral("GASOLIO AGRICOLO DENATURATO CONSEGNA IN CISTERNA AZ"),
                       "12345.678", "0.9810", 22));
    rows.push_back(row(QStringLiteral("SPESE DI BOLLO"), "1", "2", 41));
    // Totals are computed into the header before printing.
    sales::FAT_TOT(rows, b, sales::vatListRates(), s);

    EXPECT_TRUE(sales::printInvoice(b, rows, false));
    const QString pdf = program + QStringLiteral("/Fattura.pdf");
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString bytes = QString::fromLatin1(f.readAll());
    // Matches "/Type /Page" but not "/Pages", so it counts page objects and leaves out the page
    // tree node.
    EXPECT_EQ(bytes.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))), 2);

    tables::IVA_PUB = savedVat;
    print::setPrinterSystem(nullptr);
    gui::setDesktopOpener({});
    rt::PRG_DIR.clear();
    qunsetenv("TEMP");
}

}  // namespace
