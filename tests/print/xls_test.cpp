#include <QFile>
#include <QtEndian>
#include <cstring>
#include <stdexcept>

#include "ReportFixture.h"
#include "print/FileXls.h"
#include "print/RepXls.h"
#include "support/Checkers.h"
#include "support/TempDir.h"

namespace {

using print::TextCb;
using print::ValueCb;
using namespace rt;

struct Record {
    int number;
    QByteArray data;
    int u16(int at) const { return qFromLittleEndian<quint16>(data.constData() + at); }
    double f64(int at) const {
        double d;
        std::memcpy(&d, data.constData() + at, 8);
        return d;
    }
};

std::vector<Record> records(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray all = f.readAll();
    std::vector<Record> out;
    for (int at = 0; at + 4 <= all.size();) {
        const int number = qFromLittleEndian<quint16>(all.constData() + at);
        const int length = qFromLittleEndian<quint16>(all.constData() + at + 2);
        out.push_back({number, all.mid(at + 4, length)});
        at += 4 + length;
    }
    return out;
}

// A cell as written: kind, 1-based row and column, attribute bytes, value.
struct Cell {
    int kind, row, col, font, format, attr3;
    QVariant value;
};

std::vector<Cell> cells(const std::vector<Record>& recs) {
    std::vector<Cell> out;
    for (const Record& r : recs) {
        if (r.number < 1 || r.number > 5) continue;
        Cell c{r.number,
               r.u16(0) + 1,
               r.u16(2) + 1,
               quint8(r.data[5]) >> 6,
               quint8(r.data[5]) & 0x3F,
               quint8(r.data[6]),
               {}};
        if (r.number == 2) c.value = r.u16(7);
        if (r.number == 3) c.value = r.f64(7);
        if (r.number == 4) c.value = QString::fromLatin1(r.data.mid(8, quint8(r.data[7])));
        if (r.number == 5) c.value = bool(r.data[7]);
        out.push_back(c);
    }
    return out;
}

const Cell* at(const std::vector<Cell>& cs, int row, int col) {
    const Cell* found = nullptr;
    for (const Cell& c : cs)
        if (c.row == row && c.col == col) found = &c;  // a later cell replaces an earlier one
    return found;
}

// The XF records, in file order, as their four bytes.
std::vector<QByteArray> xfs(const std::vector<Record>& recs) {
    std::vector<QByteArray> out;
    for (const Record& r : recs)
        if (r.number == 0x43) out.push_back(r.data);
    return out;
}

// Every cell names the XF record that holds its own attributes, in its six bits or, past
// 62, through the IXFE record before it: readers that take the format, font and alignment
// from the XF (Gnumeric, xlrd) see what the cell says.
void expectCellsNameTheirXf(const std::vector<Record>& recs) {
    const auto xf = xfs(recs);
    int ixfe = -1;
    for (const Record& r : recs) {
        if (r.number == 0x44) ixfe = r.u16(0);
        if (r.number < 1 || r.number > 5) continue;
        int index = quint8(r.data[4]) & 0x3F;
        if (index == 63) index = ixfe;
        ASSERT_GE(index, 0);
        ASSERT_LT(index, int(xf.size()));
        EXPECT_EQ(quint8(xf[index][0]), quint8(r.data[5]) >> 6);
        EXPECT_EQ(quint8(xf[index][2]), (quint8(r.data[5]) & 0x3F) | (quint8(r.data[4]) & 0xC0));
        EXPECT_EQ(xf[index][3], r.data[6]);
    }
}

QStringList formats(const std::vector<Record>& recs) {
    QStringList out;
    for (const Record& r : recs)
        if (r.number == 0x1E) out << QString::fromLatin1(r.data.mid(1, quint8(r.data[0])));
    return out;
}

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

TEST(FileXls, HeaderAndTrailerRecordsByteForByte) {
    test::TempDir dir;
    print::clearXlsListsForTests();
    {
        print::TFileXLS xls("VUOTO.XLS");
        xls._Col(2, 3, 12.5);
        xls.SetDisplay();
        xls.AddBreak("HORIZONTAL", {7, 3, 7});
        EXPECT_TRUE(xls.End());
    }
    QFile f("VUOTO.XLS");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray expected =
        hex("0900 0400 0500 1000"                 // BOF
            "0d00 0200 0100"                      // CALCMODE
            "0c00 0200 0100"                      // CALCCOUNT
            "0f00 0200 0100"                      // REFMODE
            "1100 0200 0000"                      // ITERATION
            "1000 0800 fca9f1d24d62503f"          // DELTA 0.001
            "0e00 0200 0100"                      // PRECISION
            "2200 0200 0000"                      // 1904
            "2500 0200 ff80"                      // DEFAULTROWHEIGHT
            "4200 0200 e404"                      // CODEPAGE 1252
            "3100 0a00 c800 00 00 05 417269616c"  // FONT Arial 200 twips, four times
            "3100 0a00 c800 00 00 05 417269616c"
            "3100 0a00 c800 00 00 05 417269616c"
            "3100 0a00 c800 00 00 05 417269616c"
            "4000 0200 0000"                    // BACKUP
            "1f00 0200 0100"                    // FORMATCOUNT
            "1e00 0800 07 47656e6572616c"       // FORMAT "General"
            "4300 0400 00 00 00 00"             // XF 0: first font, General, no attributes
            "2400 0400 01 02 380d"              // COLWIDTH B:C, (12.5 + 0.72) × 256 = 3384
            "3d00 0900 0000 0000 8417 b40f 00"  // WINDOW1 0, 0, 6020, 4020
            "3e00 0e00 00 01 01 00 01 0000 0000 01 00000000"  // WINDOW2
            "1b00 0600 0200 0300 0700"                        // HORIZONTALPAGEBREAKS 3, 7
            "1a00 0200 0000"                                  // VERTICALPAGEBREAKS
            "1200 0200 0000"                                  // PROTECT
            "0a00 0000");                                     // EOF
    EXPECT_EQ(f.readAll().toHex(' ').toStdString(), expected.toHex(' ').toStdString());
}

TEST(FileXls, CellsByType) {
    test::TempDir dir;
    print::clearXlsListsForTests();
    {
        print::TFileXLS xls("CELLE.XLS");
        xls.Say(1, 1, Value(10));
        xls.Say(1, 2, Value(65535));
        xls.Say(1, 3, Value(65536));
        xls.Say(1, 4, Value(-1));
        xls.Say(1, 5, Value("2.5"_dec));
        xls.Say(2, 1, Value("Città"));
        xls.Say(2, 2, Value(Date::fromYmd(2009, 3, 1)));
        xls.Say(2, 3, Value(true));
        xls.Say(2, 4, Value());
        xls.Say(2, 5, Value(Date()));
        xls.Say(3, 1, Value(QString(300, 'x')));
        xls.Say(3, 2, Value(7), true, true, 2, 5, true, 96, 3);
        xls.Say(3, 3, Value(7), false, false, 9, 64);  // font beyond 3, format beyond 63
        xls.Say(0, 1, Value(1));                       // outside the sheet: not written
        xls.End();
    }
    const auto recs = records("CELLE.XLS");
    const auto cs = cells(recs);
    ASSERT_EQ(cs.size(), 13u);
    expectCellsNameTheirXf(recs);
    EXPECT_EQ(xfs(recs).size(), 4u);  // one per distinct attribute set, the plain one first
    // A date written without a picture shows as a date, not as its serial number.
    EXPECT_EQ(formats(recs), (QStringList{"General", "dd/mm/yyyy"}));
    EXPECT_EQ(at(cs, 2, 2)->format, 1);
    struct Expect {
        int row, col, kind;
        QVariant value;
    } expect[] = {
        {1, 1, 2, 10},  {1, 2, 2, 65535},        {1, 3, 3, 65536.0}, {1, 4, 3, -1.0},
        {1, 5, 3, 2.5}, {2, 1, 4, "Citt\u00e0"}, {2, 2, 2, 39873},   {2, 3, 5, true},
        {2, 4, 1, {}},  {2, 5, 1, {}},
    };
    for (const Expect& e : expect) {
        const Cell* c = at(cs, e.row, e.col);
        ASSERT_NE(c, nullptr) << e.row << "," << e.col;
        EXPECT_EQ(c->kind, e.kind) << e.row << "," << e.col;
        EXPECT_EQ(c->value, e.value) << e.row << "," << e.col;
    }
    EXPECT_EQ(at(cs, 3, 1)->value.toString().size(), 255);  // LABEL texts are cut
    const Cell* attrs = at(cs, 3, 2);
    EXPECT_EQ(attrs->font, 2);
    EXPECT_EQ(attrs->format, 5);
    EXPECT_EQ(attrs->attr3, 0x80 | 96 | 3);
    const Cell* clamp = at(cs, 3, 3);
    EXPECT_EQ(clamp->font, 3);
    EXPECT_EQ(clamp->format, 0);
}

TEST(FileXls, BeyondSixtyTwoAttributeSetsCellsNameTheirXfThroughIxfe) {
    test::TempDir dir;
    {
        print::TFileXLS xls("MOLTI.XLS");
        // Four alignments, sixteen border sets, shaded or not: 128 attribute sets.
        for (int i = 0; i < 128; ++i)
            xls.Say(i + 1, 1, Value(i), false, false, 0, 0, i >= 64, (i / 4 % 16) << 3, i % 4);
        xls.End();
    }
    const auto recs = records("MOLTI.XLS");
    EXPECT_EQ(xfs(recs).size(), 128u);  // the first is the plain one
    EXPECT_EQ(cells(recs).size(), 128u);
    expectCellsNameTheirXf(recs);
}

TEST(FileXls, RowsBeyondTheSheetAreLeftOutAndTheUserIsTold) {
    // A sheet of this format has 16384 rows: xlrd refuses a file with a cell below them
    // and Gnumeric calls it damaged.
    test::ScriptedUi ui;
    test::TempDir dir;
    {
        print::TFileXLS xls("LUNGO.XLS");
        xls.Say(16384, 1, Value("ultima"));
        xls.Say(16385, 1, Value("oltre"));
        xls.Say(40000, 2, Value(1));
        EXPECT_TRUE(xls.End());
    }
    const auto cs = cells(records("LUNGO.XLS"));
    ASSERT_EQ(cs.size(), 1u);
    EXPECT_EQ(cs[0].row, 16384);
    EXPECT_EQ(ui.texts("alert"), QStringList{"Il file LUNGO.XLS contiene solo le prime 16384 "
                                             "righe: il formato del foglio non ne ammette di "
                                             "piu'."});
    if (!test::pythonHas("xlrd")) return;
    EXPECT_EQ(test::runCommand(std::string(test::kPython) +
                               " -c 'import sys, xlrd\n"
                               "print(xlrd.open_workbook(sys.argv[1]).sheet_by_index(0).nrows)' " +
                               dir.file("LUNGO.XLS").toStdString() + " 2>&1"),
              "16384\n");
}

TEST(FileXls, FileThatCannotBeCreatedIsNamedInAnAlert) {
    test::ScriptedUi ui;
    test::TempDir dir;
    print::TFileXLS xls(dir.file("manca/REPORT.XLS"));
    EXPECT_FALSE(xls.isOpen());
    xls.Say(1, 1, Value(1));
    EXPECT_FALSE(xls.End());
    EXPECT_EQ(ui.texts("alert"),
              QStringList{"Impossibile creare il file " + dir.file("manca/REPORT.XLS")});
}

TEST(FileXls, FileLeftUnfinishedIsNotLeftBehind) {
    test::ScriptedUi ui;
    test::TempDir dir;
    const QString path = dir.file("ELENCO.XLS");
    try {
        print::TFileXLS xls(path);
        ASSERT_TRUE(xls.isOpen());
        xls.Say(1, 1, Value(1));
        throw std::runtime_error("walk failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(ui.texts("alert").isEmpty());
}

TEST(FileXls, FileThatCannotBeWrittenIsNamedAndNotOpened) {
    if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    test::ScriptedUi ui;
    int opened = 0;
    print::setOpenDocumentHook([&](const QString&) { return ++opened, true; });
    print::TFileXLS xls("/dev/full", true, 0, false, true);
    xls.Say(1, 1, Value(1));
    EXPECT_FALSE(xls.End());
    EXPECT_FALSE(xls.written());
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(ui.texts("alert"), QStringList{"Impossibile scrivere il file /dev/full"});
    print::setOpenDocumentHook(nullptr);
}

TEST(FileXls, NumberFormatsFromPictures) {
    const struct {
        const char* picture;
        char type;
        const char* format;
    } cases[] = {
        {"@E 999,999,999.99", 'N', "#,##0.00"},
        {"@E 999,999", 'N', "#,##0"},
        {"@Z 9.9 99", 'N', "#,##0.000"},
        {"@E 999,999.99", 'C', "General"},
        {"@D", 'D', "dd/mm/yyyy"},
        {"@!", 'L', "General"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(print::CHANGEPICTURE(c.picture, c.type), c.format) << c.picture;
}

TEST(FileXls, ListsKeepTheirEntriesAcrossFiles) {
    print::clearXlsListsForTests();
    EXPECT_EQ(print::XLSFONT("Arial", 10), 1);
    EXPECT_EQ(print::XLSFONT("Arial", 10, true), 2);
    EXPECT_EQ(print::XLSFONT("Arial", 10), 1);
    EXPECT_EQ(print::XLSFONT("Courier New", 12), 3);
    EXPECT_EQ(print::XLSFONT("Arial", 14), 4);
    EXPECT_EQ(print::XLSFORMAT("#,##0"), 1);
    EXPECT_EQ(print::XLSFORMAT(), 2);
    EXPECT_EQ(print::XLSFORMAT("#,##0"), 1);
    test::TempDir dir;
    {
        print::TFileXLS xls("LISTE.XLS");
        xls.Say(1, 1, Value(1), false, false, 4);
        xls.End();
    }
    const auto recs = records("LISTE.XLS");
    QStringList fonts;
    for (const Record& r : recs)
        if (r.number == 0x31)
            fonts << QString::fromLatin1(r.data.mid(5)) + ":" + QString::number(r.u16(0)) + ":" +
                         QString::number(quint8(r.data[2]));
    EXPECT_EQ(fonts,
              (QStringList{"Arial:200:0", "Arial:200:0", "Arial:200:1", "Courier New:240:0"}));
    EXPECT_EQ(formats(recs), (QStringList{"General", "#,##0", "0"}));
    EXPECT_EQ(cells(recs).front().font, 3);  // the fourth font of the list
}

// Exports of list reports, made from their preview.
class ExportTest : public test::ReportTest {
  protected:
    ExportTest() {
        print::clearXlsListsForTests();
        preview.onShow = [this](print::TPrinter&, print::TReport* r) {
            if (exportFromPreview) static_cast<print::TXReport*>(r)->SaveXLS();
        };
    }

    // One column "Importo" over the amounts.
    std::unique_ptr<print::TXReport> amounts(std::vector<Value> values, const QString& picture,
                                             bool workArea = true) {
        std::vector<std::vector<Value>> rows;
        for (const Value& v : values) rows.push_back({v});
        src = std::make_shared<print::ArraySource>(rows);
        print::TReport::Spec s = spec(true);
        s.name = "Importi - Marzo";
        print::RPTBEGIN(s);
        print::RPTADDCOLUMN({.title = {TextCb(QStringLiteral("Importo"))},
                             .data = {ValueCb([this] { return src->field(0); })},
                             .size = 14,
                             .pictures = {picture},
                             .total = true});
        auto r = print::RPTEND();
        if (workArea) {
            r->source = src;
        } else {
            r->bWhile = print::BoolCb([this] { return !src->eof(); });
            r->bSkip = [this](print::TReport&, int n) { return src->skip(n); };
            r->bPreInit = [this](print::TReport&) { src->goTop(); };
        }
        return r;
    }

    test::TempDir dir;
    bool exportFromPreview = true;
};

TEST_F(ExportTest, ReportOverATableWritesTypedCellsTotalsAndABreak) {
    auto r = amounts({Value(10), Value("2.5"_dec), Value(1000000)}, "@E 999,999,999.99");
    r->Activate();
    EXPECT_TRUE(r->lExport);
    EXPECT_EQ(ui.texts("info"), QStringList{"Report salvato in\rIMPORTI.XLS"});
    EXPECT_EQ(ui.texts("boxmsg"), QStringList{"Esportazione EXCEL ..."});
    const auto recs = records("IMPORTI.XLS");
    EXPECT_EQ(formats(recs), (QStringList{"General", "#,##0.00"}));
    const auto cs = cells(recs);
    // Header row 1, title row 2, column title row 4 with both borders, data from row 6.
    EXPECT_EQ(at(cs, 1, 1)->value, "Data: 01-03-2009");
    EXPECT_EQ(at(cs, 2, 1)->value, "Elenco Articoli");
    EXPECT_EQ(at(cs, 4, 1)->value, "Importo");
    EXPECT_EQ(at(cs, 4, 1)->attr3, 96 | print::kXlsAlignRight);
    EXPECT_EQ(at(cs, 3, 1), nullptr);
    EXPECT_EQ(at(cs, 5, 1), nullptr);
    const struct {
        int row, kind;
        QVariant value;
    } data[] = {{6, 2, 10}, {7, 3, 2.5}, {8, 3, 1000000.0}, {9, 3, 1000012.5}};
    for (const auto& d : data) {
        const Cell* c = at(cs, d.row, 1);
        ASSERT_NE(c, nullptr) << d.row;
        EXPECT_EQ(c->kind, d.kind) << d.row;
        EXPECT_EQ(c->value, d.value) << d.row;
        EXPECT_EQ(c->format, 1) << d.row;
    }
    EXPECT_EQ(at(cs, 9, 1)->attr3, print::kXlsTop | print::kXlsAlignRight);
    for (const Record& rec : recs)
        if (rec.number == 0x1B) EXPECT_EQ(rec.data.toHex(), "01000900");  // below the total row
    for (const Record& rec : recs)
        if (rec.number == 0x24)
            EXPECT_EQ(rec.u16(2), int(std::lround((r->aColumns[0]->nWidth / 18.85 + 0.72) * 256)));
}

TEST_F(ExportTest, AFileThatCannotBeCreatedIsNotReportedAsSaved) {
    QDir().mkdir("IMPORTI.XLS");  // a folder holds the name
    amounts({Value(10)}, "@E 999,999")->Activate();
    EXPECT_EQ(ui.texts("alert"), QStringList{"Impossibile creare il file IMPORTI.XLS"});
    EXPECT_TRUE(ui.texts("info").isEmpty());
}

TEST_F(ExportTest, EjectingGroupsGiveEachGroupItsOwnPage) {
    src = std::make_shared<print::ArraySource>(
        std::vector<std::vector<Value>>{{"A", 1}, {"A", 2}, {"B", 3}});
    print::TReport::Spec s = spec(true);
    s.name = "Gruppi";
    print::RPTBEGIN(s);
    print::RPTADDCOLUMN({.title = {TextCb(QStringLiteral("Gruppo"))},
                         .data = {ValueCb([this] { return src->field(0); })},
                         .size = 8});
    print::RPTADDCOLUMN({.title = {TextCb(QStringLiteral("Importo"))},
                         .data = {ValueCb([this] { return src->field(1); })},
                         .size = 10,
                         .pictures = {QStringLiteral("@E 999,999")},
                         .total = true});
    print::RPTADDGROUP(ValueCb([this] { return src->field(0); }), {},
                       TextCb(QStringLiteral("Totale gruppo")), {}, true);
    auto r = print::RPTEND();
    r->source = src;
    r->cPageTotal = "Riporto";
    r->cGrandTotal = "Totale generale";
    r->Activate();
    const auto recs = records("GRUPPI.XLS");
    QStringList labels;
    for (const Cell& c : cells(recs))
        if (c.kind == 4 && c.col == 1) labels << c.value.toString();
    EXPECT_EQ(labels.count("Data: 01-03-2009"), 2) << labels.join('|').toStdString();
    EXPECT_EQ(labels.count("Riporto"), 1) << labels.join('|').toStdString();
    EXPECT_EQ(labels.count("Totale generale"), 1) << labels.join('|').toStdString();
}

TEST_F(ExportTest, WithoutAWorkAreaPicturesBecomeGeneralAndNumbersFindNoFormat) {
    auto r = amounts({Value(1234), Value("0.5"_dec)}, "@E 999,999", false);
    r->Activate();
    const auto recs = records("IMPORTI.XLS");
    EXPECT_EQ(formats(recs), (QStringList{"General", "General"}));
    const auto cs = cells(recs);
    EXPECT_EQ(at(cs, 6, 1)->value, 1234);
    EXPECT_EQ(at(cs, 6, 1)->format, 0);
    EXPECT_EQ(at(cs, 7, 1)->value, 0.5);
    EXPECT_EQ(at(cs, 8, 1)->value, 1234.5);
}

TEST_F(ExportTest, SecondExportCarriesTheFormatsOfTheFirst) {
    amounts({Value(1)}, "@E 999,999")->Activate();
    QFile::rename("IMPORTI.XLS", "PRIMO.XLS");
    amounts({Value(1)}, "@E 999.9")->Activate();
    EXPECT_EQ(formats(records("IMPORTI.XLS")), (QStringList{"General", "#,##0", "#,##0.0"}));
    EXPECT_EQ(at(cells(records("IMPORTI.XLS")), 6, 1)->format, 2);
}

// A report of products, dates and amounts, as the registers export theirs: accented
// texts, a date column without a picture, a totalled amount.
class ReaderTest : public ExportTest {
  protected:
    void exportMixed() {
        src = std::make_shared<print::ArraySource>(std::vector<std::vector<Value>>{
            {Value("Gasolio agricolo densità"), Value(Date::fromYmd(2009, 3, 1)), Value(10)},
            {Value("Benzina più lubrificante"), Value(Date::fromYmd(2024, 1, 1)), Value("2.5"_dec)},
            {Value("Perché: è così"), Value(Date::fromYmd(2009, 3, 31)), Value(1000000)}});
        print::TReport::Spec s = spec(true);
        s.name = "Prodotti";
        print::RPTBEGIN(s);
        print::RPTADDCOLUMN({.title = {TextCb(QStringLiteral("Prodotto"))},
                             .data = {ValueCb([this] { return src->field(0); })},
                             .size = 30});
        print::RPTADDCOLUMN({.title = {TextCb(QStringLiteral("Data"))},
                             .data = {ValueCb([this] { return src->field(1); })},
                             .size = 10});
        print::RPTADDCOLUMN({.title = {TextCb(QStringLiteral("Importo"))},
                             .data = {ValueCb([this] { return src->field(2); })},
                             .size = 14,
                             .pictures = {QStringLiteral("@E 999,999,999.99")},
                             .total = true});
        auto r = print::RPTEND();
        r->source = src;
        r->cGrandTotal = "Totale";
        r->Activate();
        ASSERT_TRUE(QFile::exists("PRODOTTI.XLS"));
    }
};

TEST_F(ReaderTest, XlrdReadsAccentsDatesAndFormatsWithoutAnOverride) {
    if (!test::pythonHas("xlrd")) GTEST_SKIP() << "xlrd missing";
    exportMixed();
    const std::string out =
        test::runCommand(std::string(test::kPython) +
                         " -c 'import sys, xlrd\n"
                         "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                         "s = b.sheet_by_index(0)\n"
                         "for r in range(s.nrows):\n"
                         "    for c in range(s.ncols):\n"
                         "        v = s.cell(r, c)\n"
                         "        if v.ctype: print(r, c, repr(v.value), v.ctype, "
                         "b.format_map[b.xf_list[v.xf_index].format_key].format_str)\n' " +
                         dir.file("PRODOTTI.XLS").toStdString() + " 2>&1");
    QStringList lines = QString::fromUtf8(out.c_str()).trimmed().split('\n');
    lines.removeIf([](const QString& l) { return l.startsWith("***"); });  // the reader's notes
    // Cell types: 1 text, 2 number, 3 date, 6 blank.
    EXPECT_EQ(
        lines,
        (QStringList{"0 0 'Data: 01-03-2009' 1 General", "1 1 'Elenco Articoli' 1 General",
                     "3 0 'Prodotto' 1 General", "3 1 'Data' 1 General", "3 2 'Importo' 1 General",
                     "5 0 'Gasolio agricolo densità' 1 General", "5 1 39873.0 3 dd/mm/yyyy",
                     "5 2 10.0 2 #,##0.00", "6 0 'Benzina più lubrificante' 1 General",
                     "6 1 45292.0 3 dd/mm/yyyy", "6 2 2.5 2 #,##0.00",
                     "7 0 'Perché: è così' 1 General", "7 1 39903.0 3 dd/mm/yyyy",
                     "7 2 1000000.0 2 #,##0.00", "8 0 'Totale' 1 General",
                     "8 1 '' 6 General",  // blank, with the total's top border
                     "8 2 1000012.5 2 #,##0.00"}))
        << out;
}

TEST_F(ReaderTest, GnumericReadsAccentsDatesAndFormats) {
    if (!QFile::exists(test::kSsconvert)) GTEST_SKIP() << "ssconvert (gnumeric) missing";
    exportMixed();
    // The text export in the cells' own formats, one row a line, cells apart by ';'.
    const std::string out = test::runCommand(
        std::string(test::kSsconvert) +
        " -T Gnumeric_stf:stf_assistant -O 'format=preserve separator=; quoting-mode=never' " +
        dir.file("PRODOTTI.XLS").toStdString() + " " + dir.file("prodotti.txt").toStdString() +
        " 2>&1");
    QFile f(dir.file("prodotti.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << out;
    const QStringList lines = QString::fromUtf8(f.readAll()).trimmed().split('\n');
    EXPECT_EQ(lines,
              (QStringList{"Data: 01-03-2009;;", ";Elenco Articoli;", ";;", "Prodotto;Data;Importo",
                           ";;", "Gasolio agricolo densità;01/03/2009;10.00",
                           "Benzina più lubrificante;01/01/2024;2.50",
                           "Perché: è così;31/03/2009;1,000,000.00", "Totale;;1,000,012.50"}))
        << out;
    EXPECT_EQ(out.find("corrupt"), std::string::npos) << out;
}

}  // namespace
