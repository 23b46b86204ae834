/*
 * Writes a minimal metafile for a form background, whole or damaged, and provides the
 * positioned-print test fixture. `SetUp` installs recording printers, points `TEMP` at a temporary
 * folder, registers items, replaces the VAT list after saving it and fills a one-rate invoice;
 * `TearDown` restores the list and the environment. `drawPositioned` prints the document through
 * `DOC_PRS` and returns the recorded pages. `x` and `y` turn grid positions into device units, and
 * `at`, `callAt`, `rowTexts` and `allTexts` search the recorded text calls at those units.
 */
#pragma once
#include <QFile>
#include <QtEndian>
#include <cmath>

#include "config/Settings.h"
#include "parties/Items.h"
#include "parties/PartiesFixture.h"
#include "print/PrintFixture.h"
#include "print/TPrinter.h"
#include "sales/LayoutFile.h"
#include "sales/printing/DocumentPrint.h"
#include "sales/printing/Layout.h"
#include "sales/printing/PositionedPrint.h"
#include "tables/Vat.h"

namespace test {

// An enhanced metafile of its header record and its end record: what a form's background
// picture needs to be drawn. Damaged: cut short of the size its header gives.
inline void writeFormPicture(const QString& path, bool damaged = false) {
    QByteArray head(88, '\0');
    // Stores a 32-bit value little-endian at a byte offset within the 88-byte header.
    auto put = [&](int at, quint32 v) { qToLittleEndian(v, head.data() + at); };
    put(0, 1);
    put(4, 88);
    put(40, 0x464D4520);
    // 108 is the 88-byte header plus the 20-byte end record. The damaged form claims 400 bytes but
    // only the 88 header bytes are written.
    put(48, damaged ? 400 : 108);
    QFile f(path);
    // `ASSERT_TRUE` inside a void function returns from it on failure, so nothing is written.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(head);
    if (!damaged) {
        QByteArray eof(20, '\0');
        qToLittleEndian<quint32>(14, eof.data());
        // The second field, 20, equals the length of the end record itself.
        qToLittleEndian<quint32>(20, eof.data() + 4);
        f.write(eof);
    }
}

// A data folder with the customers and items, a recording printer and preview, the VAT list
// and a document to draw on a positioned layout.
class PositionedTest : public PartiesTest {
  protected:
    void SetUp() override {
        PartiesTest::SetUp();
        printers.install();
        // Unset again in `TearDown`, so the override does not outlive the test.
        qputenv("TEMP", temp.path().toLocal8Bit());
        parties::registerItems();
        data::GEN_DBF();
        rt::PZ_PU = QStringLiteral("@ZE 99999.9999");
        // Saved before the replacement so that `TearDown` can restore it for later tests.
        savedVat = tables::IVA_PUB;
        // Only code 22 carries a rate; codes 41 and 42 have an empty rate.
        tables::IVA_PUB = {{22, rt::Decimal::fromInt(22), "IVA 22%", {}},
                           {41, {}, "ESENTE ART. 10", {}},
                           {42, {}, "NON IMPONIBILE ART. 8", {}}};
        s.settings = sales::documentPrintSettings(config::Settings());
        s.settings.C_CITTA = "PARMA";
        s.doc.AFATNUM = 3;
        s.doc.AFATLET = "  ";
        s.doc.ATIPOFAT = "I";
        s.doc.AFATDEL = rt::Date::fromYmd(2026, 3, 14);
        s.doc.ACODCLI = 42;
        s.doc.ADESCLI = "ROSSI TRASPORTI SRL";
        s.doc.AVIA = "VIA EMILIA 12";
        s.doc.ACAP = "43100";
        s.doc.ACITTA = "PARMA";
        s.doc.APROV = "PR";
        // The slot's figures agree: 1000 taxable at 22 gives 220 VAT, and 1000 + 220 gives the
        // 1220 total.
        s.doc.AICOD1 = 22;
        s.doc.AIALI1 = rt::Decimal::fromInt(22);
        s.doc.AIIMP1 = rt::Decimal::fromInt(1000);
        s.doc.AIIVA1 = rt::Decimal::fromInt(220);
        s.doc.ATOTIMP = rt::Decimal::fromInt(1000);
        s.doc.ATOTIVA = rt::Decimal::fromInt(220);
        s.doc.ATOTFAT = rt::Decimal::fromInt(1220);
    }
    void TearDown() override {
        tables::IVA_PUB = savedVat;
        qunsetenv("TEMP");
        PartiesTest::TearDown();
    }

    // `parseOrZero` turns unparsable text into zero, so a bad argument yields a zero field instead
    // of an error.
    static sales::DetailLine detail(const QString& description, const char* quantity = "1",
                                    const char* price = "10", const char* amount = "10",
                                    int vat = 22, const QString& item = {},
                                    const QString& unit = {}) {
        sales::DetailLine l;
        l.description = description;
        l.quantity = rt::Decimal::parseOrZero(quantity);
        l.price = rt::Decimal::parseOrZero(price);
        l.amount = rt::Decimal::parseOrZero(amount);
        l.vatCode = vat;
        l.itemCode = item;
        l.unit = unit;
        return l;
    }
    void addItemWithNote(const QString& code, const QString& note) {
        appendRow(parties::kItemTable, {{"CODART", code}, {"DESART", "OLIO"}, {"NOTE", note}});
    }

    // The document drawn by the positioned layout of its kind, on a device of dpi.
    std::vector<rt::RecordedPage> drawPositioned(const QString& kind = sales::kInvoiceKind,
                                                 print::RecordingPrinterSystem* on = nullptr) {
        auto p = print::PRINTBEGIN("Fattura", false, false);
        sales::setPageGrid(*p, s);
        // Reset so that each call resolves the layout again for the kind it is given.
        s.layout.reset();
        // Uses `EXPECT` rather than `ASSERT`, so a refused print still ends the job and returns
        // whatever pages were recorded.
        EXPECT_TRUE(sales::DOC_PRS(*p, s, kind));
        print::PRINTEND();
        // Reads the most recent job of the printer system passed in, or of the fixture's own when
        // none is given.
        return (on ? on : &printers)->last()->pages();
    }

    // Rounds half away from zero; for example, row 2.5 with a `rowUnit` of 40 gives 100.
    int y(double row) const { return int(std::lround(row * s.rowUnit)); }
    int x(double col) const { return int(std::lround(col * s.colUnit)); }
    // The text drawn at this grid position, or "<none>".
    QString at(const rt::RecordedPage& page, double row, double col) const {
        for (const rt::TextCall* t : page.textsAtRow(y(row)))
            if (t->col == x(col)) return t->text;
        return QStringLiteral("<none>");
    }
    const rt::TextCall* callAt(const rt::RecordedPage& page, double row, double col) const {
        for (const rt::TextCall* t : page.textsAtRow(y(row)))
            if (t->col == x(col)) return t;
        return nullptr;
    }
    QStringList rowTexts(const rt::RecordedPage& page, double row) const {
        QStringList out;
        for (const rt::TextCall* t : page.textsAtRow(y(row)))
            if (!rt::isBlank(t->text)) out << t->text;
        return out;
    }
    QStringList allTexts(const rt::RecordedPage& page) const {
        QStringList out;
        for (const rt::TextCall* t : page.texts()) out << t->text;
        return out;
    }

    QTemporaryDir temp;
    print::RecordingPrinterSystem printers;
    RecordingPreview preview;
    std::vector<tables::VatEntry> savedVat;
    sales::DocumentPrint s;
};

}  // namespace test
