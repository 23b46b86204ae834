/*
 * Tests the fixed-width export: first the field formatters, the VAT code lookup and the record
 * length on their own, then whole runs of TRK_TEAM over invoice and customer-ledger rows appended
 * in the fixture's folder. A run writes the file named by teamFile, then shows one yes/no box with
 * the summary, which also asks whether to copy the file; ui.answer and ui.answers give the replies
 * in advance. Each record is read back as kTeamRecordWidth characters decoded from CP850 within a
 * stride of kTeamRecordBytes bytes, and fields are checked at fixed offsets or against expected
 * bytes.
 */
#include <QDir>
#include <QFile>

#include "sales/InvoiceFixture.h"
#include "sales/TeamReceipt.h"
#include "sales/export/TeamExport.h"
#include "tables/Vat.h"

namespace test {
namespace {

rt::Decimal teamAmount(const char* text) {
    return rt::Decimal::parseOrZero(text);
}

// Worked cases: numbers sit right in their width and overflow to stars, while numeric text sits
// left and is cut; text is trimmed, upper-cased, with dots, tabs and the degree sign turned into
// spaces, padded or cut; dates are DDMMYYYY or blanks; amounts are in cents with at least three
// digits, rounded, so 1234.565 gives 123457.
TEST(TeamFormat, FieldsAsTheLayoutWritesThem) {
    const struct {
        QString got, want;
    } cases[] = {
        {sales::TEM_N(rt::Value(0), 5), "    0"},
        {sales::TEM_N(rt::Value(123456), 5), "*****"},
        {sales::TEM_N(rt::Value(QStringLiteral("22")), 3), "22 "},
        {sales::TEM_N(rt::Value(QStringLiteral("ABCD")), 3), "ABC"},
        {sales::TEM_C(QStringLiteral("  Rossi s.r.l.  "), 12), "ROSSI S R L "},
        {sales::TEM_C(QStringLiteral("a\tb°c"), 6), "A B C "},
        {sales::TEM_C(QStringLiteral("Emessa Nostra Fattura"), 15), "EMESSA NOSTRA F"},
        // The page has no capital of these: the field keeps its width.
        {sales::TEM_C(QStringLiteral("straße ÿ"), 9), "STRAßE ÿ "},
        {sales::TEM_C(QStringLiteral("àèéìòùç"), 7), "ÀÈÉÌÒÙÇ"},
        {sales::TEM_C({}, 3), "   "},
        {sales::TEM_D(rt::Date::fromYmd(2026, 3, 5)), "05032026"},
        {sales::TEM_D({}), "        "},
        {sales::TEM_I(teamAmount("0.50"), 6), "   050"},
        {sales::TEM_I({}, 6), "   000"},
        {sales::TEM_I(teamAmount("-5.50"), 6), "  -550"},
        {sales::TEM_I(teamAmount("-0.05"), 6), "  -005"},
        {sales::TEM_I(teamAmount("1234.565"), 8), "  123457"},
        {sales::TEM_I(teamAmount("99999.99"), 6), "******"},
        {sales::teamDocumentNumber(7, QStringLiteral("B ")), "7/B"},
        {sales::teamDocumentNumber(12, QStringLiteral("  ")), "12"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// A code found in IVA_PUB gives its listed export code trimmed of spaces; 10 is not listed and
// falls back to its own number.
TEST(TeamFormat, ExportVatCodeFromTheListOrTheNumber) {
    tables::IVA_PUB = {
        {22, rt::Decimal::fromInt(22), QStringLiteral("IVA 22%"), QStringLiteral(" 22 ")}};
    EXPECT_EQ(sales::TEM_IVA(22), "22");
    EXPECT_EQ(sales::TEM_IVA(10), "10");
    // IVA_PUB is shared by the whole program, so it is emptied before the next test runs.
    tables::IVA_PUB.clear();
}

// An eight-character number is cut to its first five places at offset 395; with a customer given,
// offset 133 holds S, while receipts naming no customer hold N there.
TEST(TeamFormat, RecordsAreOfTheLayoutsLength) {
    sales::TeamInvoice inv;
    inv.number = QStringLiteral("123456/A");
    sales::TeamCustomer c;
    c.name = QString(60, QLatin1Char('x'));
    c.taxCode = QStringLiteral("RSSMRA80A01H501U");
    const sales::TeamAccounts a;
    for (const QString& r : {sales::teamInvoiceRecord(inv, c, a),
                             sales::teamReceiptRecord({{}, {}, 0, inv.number, {}}, c, a)}) {
        EXPECT_EQ(r.size(), sales::kTeamRecordWidth);
        EXPECT_EQ(r.mid(395, 5), "12345");
        EXPECT_EQ(r.mid(133, 1), "S");
        EXPECT_EQ(sales::teamRecordBytes(r).size(), std::size_t(sales::kTeamRecordBytes));
    }
}

class TeamExportTest : public InvoiceTest {
  protected:
    void SetUp() override {
        InvoiceTest::SetUp();
        // Every run below uses this list, so code 22 exports from it and code 10 from its number.
        tables::IVA_PUB = {
            {22, rt::Decimal::fromInt(22), QStringLiteral("IVA 22%"), QStringLiteral("22")}};
    }
    void TearDown() override {
        tables::IVA_PUB.clear();
        InvoiceTest::TearDown();
    }

    // The fields in more are appended after the defaults, so a test can give address, VAT lines
    // and totals of its own.
    void addInvoice(int number, const char* letter, const rt::Date& date, int customer,
                    std::vector<std::pair<QString, rt::Value>> more = {}) {
        std::vector<std::pair<QString, rt::Value>> v = {
            {"FATNUM", number},
            {"FATLET", QString::fromLatin1(letter)},
            {"FATDEL", date},
            {"CODCLI", customer},
            {"DESCLI", QStringLiteral("CLIENTE ") + QString::number(customer)}};
        v.insert(v.end(), more.begin(), more.end());
        appendRow(sales::kInvoiceTable, v);
    }
    void addLedger(const rt::Date& date, int customer, const char* paid,
                   std::vector<std::pair<QString, rt::Value>> more = {}) {
        std::vector<std::pair<QString, rt::Value>> v = {
            {"DATAREG", date}, {"CODCLI", customer}, {"INCASSO", teamAmount(paid)}};
        v.insert(v.end(), more.begin(), more.end());
        appendRow(accounts::kCustomerLedgerTable, v);
    }
    // The whole of March 2026, with the kind of export; the default takes both invoices and
    // receipts.
    static sales::TeamRequest period(int kind = sales::TeamRequest::InvoicesAndReceipts) {
        return {rt::Date::fromYmd(2026, 3, 1), rt::Date::fromYmd(2026, 3, 31), kind};
    }
    static QByteArray file() {
        QFile f(sales::teamFile());
        // An unreadable or absent file reads as empty, which lets the comparisons fail instead of
        // throwing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Each record of the file as text.
    static QStringList records() {
        QStringList out;
        const QByteArray all = file();
        // Only whole strides are read; a trailing partial record is ignored.
        for (qsizetype at = 0; at + sales::kTeamRecordBytes <= all.size();
             at += sales::kTeamRecordBytes)
            out << rt::fromCp850(std::string_view(all.constData() + at, sales::kTeamRecordWidth));
        return out;
    }
};

// One invoice with two VAT lines, and one receipt for a customer known only from the customers'
// table, give two movements; false declines the copy.
TEST_F(TeamExportTest, GoldenFileByteForByte) {
    addInvoice(7, "B", rt::Date::fromYmd(2026, 3, 15), 1,
               {{"DESCLI", QStringLiteral("Caffè Perù s.r.l.")},
                {"VIA", QStringLiteral("Via Città° 5")},
                {"CAP", QStringLiteral("00100")},
                {"CITTA", QStringLiteral("Roma")},
                {"PROV", QStringLiteral("RM")},
                {"PIVA", QStringLiteral("01234567890")},
                {"CODFISC", QStringLiteral("01234567890")},
                {"ICOD1", 22},
                {"IIMP1", teamAmount("100")},
                {"IIVA1", teamAmount("22")},
                {"ICOD2", 10},
                {"IIMP2", teamAmount("50.50")},
                {"IIVA2", teamAmount("5.05")},
                {"TOTFAT", teamAmount("177.55")}});
    appendRow(parties::kCustomerTable, {{"CODCLI", 3},
                                        {"DESCLI", QStringLiteral("Müller Hans")},
                                        {"VIA", QStringLiteral("Straße 1")},
                                        {"CAP", QStringLiteral("39100")},
                                        {"CITTA", QStringLiteral("Bolzano")},
                                        {"PROV", QStringLiteral("BZ")},
                                        {"CODFISC", QStringLiteral("MLLHNS80A01H501U")}});
    // The receipt's customer details come from the customers' table, since customer 3 has no
    // invoice.
    addLedger(rt::Date::fromYmd(2026, 3, 20), 3, "0.50",
              {{"DOCNUM", 7}, {"DOCLET", QStringLiteral("B")}, {"DOCTIPO", QStringLiteral("F")}});

    ui.answer(false);
    EXPECT_TRUE(sales::TRK_TEAM(period()));
    QFile golden(QStringLiteral(QUILMAR_SOURCE_DIR "/tests/sales/data/TRAF2000.golden"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    ASSERT_EQ(recordsDiffer(file(), golden.readAll()), "");
    const QStringList asked = ui.texts("yesno");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith("Export TEAMSYSTEM dal 01-03-2026 al 31-03-2026 completato !"));
    EXPECT_TRUE(asked[0].contains("contiene 2 movimenti."));
    EXPECT_TRUE(asked[0].endsWith("COPIARE I DATI SU FLOPPY ?"));
}

TEST_F(TeamExportTest, KindsPeriodLedgerRowsAndOrder) {
    addInvoice(2, "", rt::Date::fromYmd(2026, 3, 20), 1, {{"TOTFAT", teamAmount("10")}});
    addInvoice(1, "", rt::Date::fromYmd(2026, 3, 10), 2, {{"TOTFAT", teamAmount("20.5")}});
    addInvoice(3, "", rt::Date::fromYmd(2026, 4, 1), 1);
    // Receipt of 5 for customer 1; the April invoice, the row with LINK and the February row are
    // all left out.
    addLedger(rt::Date::fromYmd(2026, 3, 12), 1, "5", {{"DOCNUM", 2}});
    // Posted by a document: never a receipt. Outside the period: not this export's.
    addLedger(rt::Date::fromYmd(2026, 3, 12), 1, "10", {{"LINK", QStringLiteral("X")}});
    addLedger(rt::Date::fromYmd(2026, 2, 28), 1, "4");
    // Nothing received, and a description the closing also writes: in a folder no closing
    // carried into, both are rows entered by hand.
    addLedger(rt::Date::fromYmd(2026, 3, 13), 1, "0", {{"TOTDOC", teamAmount("7")}});
    addLedger(
        rt::Date::fromYmd(2026, 3, 1), 2, "3",
        {{"DES1", QStringLiteral("Riporto Saldo al 28-02-2026")}, {"TOTDOC", teamAmount("9")}});

    // One refusal for each of the three runs in this test.
    ui.answers({false, false, false});
    ASSERT_TRUE(sales::TRK_TEAM(period()));
    QStringList r = records();
    ASSERT_EQ(r.size(), 5);
    // Invoice 1 of the 10th comes before invoice 2 of the 20th, though it was appended later.
    EXPECT_EQ(r[0].mid(395, 5).trimmed(), "1");  // the invoices by date
    EXPECT_EQ(r[1].mid(395, 5).trimmed(), "2");
    // The receipts by registration date, each with the customer of its export's invoice.
    EXPECT_EQ(r[2].mid(371, 8), "01032026");
    // The receipt of the 1st belongs to customer 2, whose name comes from invoice 1; 3 is written
    // as 300 cents.
    EXPECT_EQ(r[2].mid(972 + 8, 12).trimmed(), "300");
    EXPECT_EQ(r[2].mid(12, 32).trimmed(), "CLIENTE 2");
    EXPECT_EQ(r[3].mid(904, 34).trimmed(), "FT 2");
    EXPECT_EQ(r[3].mid(972 + 8, 12).trimmed(), "500");
    EXPECT_EQ(r[4].mid(371, 8), "13032026");
    EXPECT_EQ(r[4].mid(972 + 8, 12).trimmed(), "000");
    // The amounts at 723 add up to the invoices' totals.
    EXPECT_EQ(r[0].mid(722, 12).trimmed().toLongLong() + r[1].mid(722, 12).trimmed().toLongLong(),
              3050);

    // Two invoices alone; then the three ledger rows alone.
    ASSERT_TRUE(sales::TRK_TEAM(period(sales::TeamRequest::InvoicesOnly)));
    EXPECT_EQ(records().size(), 2);
    ASSERT_TRUE(sales::TRK_TEAM(period(sales::TeamRequest::ReceiptsOnly)));
    r = records();
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0].mid(267, 3), "I07");
    // No invoice in this export names the customers: their fields stay blank, whatever the
    // customers' file holds.
    for (const QString& receipt : r) {
        EXPECT_EQ(receipt.mid(12, 121).trimmed(), "");
        EXPECT_EQ(receipt.mid(133, 1), "N");
    }
}

// Rows entered by hand in March, as a clerk describes them: every one is a receipt, the one
// that names an invoice and the one that received nothing included.
TEST_F(TeamExportTest, EveryHandRowOfThePeriodIsAReceiptWhateverItsDescription) {
    // A hand row naming invoice 12 carries its date and number into the record; the others get a
    // blank date and 0.
    addLedger(rt::Date::fromYmd(2026, 3, 5), 1, "100",
              {{"DES1", QStringLiteral("Fattura N. 12 del 01-03-2026")},
               {"DOCTIPO", QStringLiteral("F")},
               {"DOCNUM", 12},
               {"DOCDEL", rt::Date::fromYmd(2026, 3, 1)}});
    addLedger(rt::Date::fromYmd(2026, 3, 10), 1, "40", {{"DES1", QStringLiteral("Bonifico")}});
    addLedger(rt::Date::fromYmd(2026, 3, 15), 2, "50",
              {{"DES1", QStringLiteral("Incasso")}, {"TOTDOC", teamAmount("50")}});
    addLedger(rt::Date::fromYmd(2026, 3, 20), 2, "0",
              {{"DES1", QStringLiteral("Incasso")}, {"TOTDOC", teamAmount("70")}});
    ui.answer(false);
    ASSERT_TRUE(sales::TRK_TEAM(period(sales::TeamRequest::ReceiptsOnly)));
    const QByteArray want = handReceiptRecord({"05032026", "01032026", "12", "10000"}) +
                            handReceiptRecord({"10032026", "        ", "0", "4000"}) +
                            handReceiptRecord({"15032026", "        ", "0", "5000"}) +
                            handReceiptRecord({"20032026", "        ", "0", "000"});
    ASSERT_EQ(recordsDiffer(file(), want), "");
    EXPECT_TRUE(ui.texts("yesno").value(0).contains("contiene 4 movimenti."));
}

// Numbers cut to their 5 places: the first ten named once each, the further records counted.
TEST_F(TeamExportTest, TheSummaryNamesTheFirstTenCutNumbers) {
    // Numbers 12341 to 12352, each too long for five places, dated the 1st to the 12th of March.
    for (int n = 1; n <= 12; ++n)
        addInvoice(12340 + n, "A", rt::Date::fromYmd(2026, 3, n), n % 3 + 1);
    // The receipt names 12341/A, which is cut too; it is named only once, so twelve distinct
    // numbers give ten named and 2 counted.
    addLedger(rt::Date::fromYmd(2026, 3, 20), 2, "5", {{"DOCNUM", 12341}, {"DOCLET", "A"}});
    ui.answer(false);
    ASSERT_TRUE(sales::TRK_TEAM(period()));
    EXPECT_EQ(records().size(), 13);
    const QStringList asked = ui.texts("yesno");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("Numeri documento ridotti a 5 caratteri: 12341/A, 12342/A, "))
        << asked[0].toStdString();
    EXPECT_TRUE(asked[0].contains("12350/A e altri 2 movimenti\n")) << asked[0].toStdString();
    EXPECT_EQ(asked[0].count("12341/A"), 1);
}

TEST_F(TeamExportTest, NothingToExportKeepsTheEarlierFile) {
    addInvoice(1, "", rt::Date::fromYmd(2026, 3, 10), 2, {{"TOTFAT", teamAmount("20.5")}});
    ui.answer(false);
    ASSERT_TRUE(sales::TRK_TEAM(period()));
    const QByteArray before = file();
    ui.clear();
    // The receipts-only run finds no ledger rows, returns false and leaves the earlier file as it
    // was.
    EXPECT_FALSE(sales::TRK_TEAM(period(sales::TeamRequest::ReceiptsOnly)));
    EXPECT_TRUE(ui.shown("ATTENZIONE: NESSUN DATO DA EXPORTARE !"));
    EXPECT_EQ(file(), before);
}

TEST_F(TeamExportTest, AFileThatCannotBeReplacedIsToldAndNothingIsLeftBehind) {
    addInvoice(1, "", rt::Date::fromYmd(2026, 3, 10), 2, {{"TOTFAT", teamAmount("20.5")}});
    // A folder in the way of the file: the rename fails, whoever runs the test.
    QDir().mkpath(sales::teamFile() + "/ALTRO");
    EXPECT_FALSE(sales::TRK_TEAM(period()));
    const QStringList alerts = ui.texts("alert");
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains("TRAF2000"));
    // A failed run shows one alert naming the file and asks nothing; the folder keeps no partial
    // file, and the obstacle is untouched.
    EXPECT_TRUE(ui.texts("yesno").isEmpty());
    EXPECT_EQ(QDir(sales::teamFolder()).entryList(QDir::Files), QStringList());
    EXPECT_TRUE(QDir(sales::teamFile() + "/ALTRO").exists());
}

TEST_F(TeamExportTest, TheCopyToARemovableDiskIsWhole) {
    addInvoice(1, "", rt::Date::fromYmd(2026, 3, 10), 2, {{"TOTFAT", teamAmount("20.5")}});
    const QString disk = dir.path() + "/disk";
    QDir().mkpath(disk);
    QFile other(disk + "/ALTRO");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    ui.answer(true);
    // SEL_CARTELLA answers with the disk folder, so the copy goes there without a dialog; it is
    // unregistered afterwards so later tests do not reach it.
    rt::registerFunction("SEL_CARTELLA", [disk](const rt::Args&) { return rt::Value(disk); });
    ASSERT_TRUE(sales::TRK_TEAM(period()));
    rt::unregisterFunction("SEL_CARTELLA");
    QFile copy(disk + "/TRAF2000");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), file());
    // The copy adds TRAF2000 beside the disk's other files, which stay.
    EXPECT_TRUE(QFile::exists(disk + "/ALTRO"));
    EXPECT_TRUE(ui.shown("Copia del Tracciato TEAMSYSTEM su Floppy completata !"));
}

}  // namespace
}  // namespace test
