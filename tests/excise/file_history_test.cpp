/*
 * Tests the register file history. listTrackFiles and DBSTO_DIR pick one sender's files out of a
 * TRACK folder. readTrackText and readTrackFile split a text into a header record, A records and B
 * records with typed fields. trackViewColumns gives the 39 columns, some of which depend on the
 * record layout, and DBSTO_DELE deletes a file only after two confirmations. Files are written
 * into a temporary folder with set modification times, and ScriptedUi scripts the answers to each
 * question and records every box shown.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <string>

#include "config/Settings.h"
#include "excise/telematic/FileHistory.h"
#include "runtime/Decimal.h"
#include "support/ReadableQt.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

using namespace excise;
using rt::Date;
using rt::Decimal;
using rt::Value;

namespace {

// Written by hand from the record layouts.
const std::string kHeader =
    "AB12            AB120315.C07            079100    01234567897     001 00004\r\n";
// Tab-separated like every record after the header; the view must read field 1 as the A record's
// label and field 4 as "A".
const std::string kA = "OLIMDAIT00ABC12345 00000000A01234567897     \t2\t0\t0\t0\t0\t3\t\r\n";
// A B record of 34 pieces: piece 0 is cut at fixed positions into fields 1 to 5 (layout,
// 13-character code, date and two single letters), and pieces 1 to 33 become fields 6 to 38, so
// the final empty piece after the last tab is field 38.
const std::string kLoad =
    "OLIMDAIT00ABC12345 20240131BI\tD\tIT079100\t2024\t123\t15\tE430\tE431\t00000001234.500\t"
    "00000001477.500\t0.8355\tA\t\t\tDAS\t123/A\t20240130\t\tIT\tROSSI SPA\tC\t1\t0\t"
    "000000012.30\t000000000.00\t5\t\t\t\t\t\t\tNOTA\t\r\n";
// A book-stock record whose later pieces are mostly empty; being the last B record of the text,
// its layout becomes the view's layout.
const std::string kStockDC =
    "OLIMDCIT00ABC12345 20240101BI\tD\tIT079100\t2024\t123\t\t\t\t00000001000.000\t"
    "00000001196.888\t\t\t\t\t\t\t\t\t\t\tG\t\t\t\t\t\t\t\t\t\t\t\t\t\r\n";

// Parent folders are made first so a file can be written into a folder that does not exist yet;
// the flush comes before the time is set so no buffered bytes are written afterwards.
void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& when = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.flush();
    if (when.isValid()) {
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
}

// Every time falls in March 2024 at minute 5, second 9, so at(16, 11) is listed as "11:05:09".
QDateTime at(int day, int hour) {
    return QDateTime(QDate(2024, 3, day), QTime(hour, 5, 9));
}

// Only names are kept, so an empty history compares as QStringList{""}, its one blank entry.
QStringList names(const std::vector<TrackFileEntry>& list) {
    QStringList out;
    for (const TrackFileEntry& e : list) out << e.name;
    return out;
}

}  // namespace

TEST(FileHistory, ListsTheSendersFilesNewestFirst) {
    test::TempDir dir;
    const QString track = dir.file("TRACK");
    writeFile(track + "/AB120315.C07", "1234567", at(15, 10));
    writeFile(track + "/AB120316.C01", "12", at(16, 9));
    writeFile(track + "/AB120316.c02", "123", at(16, 11));
    writeFile(track + "/XY990316.C03", "", at(17, 8));   // another sender
    writeFile(track + "/AB120316.TXT", "", at(17, 8));   // not a register file
    writeFile(track + "/AB120316.C123", "", at(17, 8));  // extension too long
    QDir().mkpath(track + "/AB120317.C04");              // a folder

    // The code is passed with spaces around it and still matches AB12; the lower-case .c02 counts
    // as a register file, while the other sender, the .TXT file, the four-character extension and
    // the folder are all left out, and the newest modification time comes first.
    const std::vector<TrackFileEntry> list = listTrackFiles(track, QStringLiteral(" AB12 "));
    EXPECT_EQ(names(list), (QStringList{"AB120316.c02", "AB120316.C01", "AB120315.C07"}));
    EXPECT_EQ(list[0].path, QDir(track).filePath("AB120316.c02"));
    EXPECT_EQ(list[0].size, 3);
    EXPECT_EQ(list[0].date, Date::fromYmd(2024, 3, 16));
    EXPECT_EQ(list[0].time, "11:05:09");
    EXPECT_EQ(list[2].size, 7);

    // Nothing to list: one blank entry.
    for (const QString& code : {QString(), QStringLiteral("    "), QStringLiteral("ZZ99")}) {
        const std::vector<TrackFileEntry> none = listTrackFiles(track, code);
        ASSERT_EQ(none.size(), 1u);
        EXPECT_TRUE(none[0].name.isEmpty());
        EXPECT_TRUE(none[0].path.isEmpty());
        EXPECT_EQ(none[0].size, 0);
        EXPECT_TRUE(none[0].date.isEmpty());
    }
    // A folder that does not exist gives the same blank entry.
    EXPECT_EQ(names(listTrackFiles(dir.file("MANCA"), "AB12")), QStringList{""});

    // DBSTO_DIR: the TRACK folder of the program folder and the user code of the settings.
    EXPECT_EQ(names(DBSTO_DIR()), QStringList{""});
    config::Settings s = config::Settings::read();
    s.set(QStringLiteral("C_CODUTE"), Value(QStringLiteral("XY99")));
    s.save();
    EXPECT_EQ(names(DBSTO_DIR()), QStringList{"XY990316.C03"});
}

TEST(FileHistory, RecordViewOfAWrittenFile) {
    // The four records are joined into one text, each ending in CRLF.
    const TrackView view = readTrackText(kHeader + kA + kLoad + kStockDC);
    ASSERT_EQ(view.records.size(), 4u);
    EXPECT_FALSE(view.truncated);
    EXPECT_EQ(view.layout, "OLIMDC");  // the last "B" record's

    const TrackRecord& header = view.records[0];
    EXPECT_EQ(header.kind, TrackRecord::Kind::Header);
    // Field 0 is a running number (0 for the header, 1 for A, 2 for the first B) and field 1 is
    // the kind's label.
    EXPECT_EQ(header.field(0), Value(0));
    EXPECT_EQ(header.field(1), Value("Record di testa"));
    // raw() holds the line without its end, so CRLF is added back before comparing.
    EXPECT_EQ(header.raw().toStdString() + "\r\n", kHeader);

    const TrackRecord& a = view.records[1];
    EXPECT_EQ(a.kind, TrackRecord::Kind::A);
    EXPECT_EQ(a.field(0), Value(1));
    EXPECT_EQ(a.field(1), Value("Record  A"));
    EXPECT_EQ(a.field(4), Value("A"));
    EXPECT_EQ(a.raw().toStdString() + "\r\n", kA);

    const TrackRecord& load = view.records[2];
    EXPECT_EQ(load.kind, TrackRecord::Kind::B);
    EXPECT_EQ(load.pieces, 34u);
    EXPECT_FALSE(load.cut);
    // Fields 13 to 15 and 28 become decimals with their leading zeros dropped and fields 3 and 21
    // become dates; field 29 keeps its text "000000000.00" and every other field stays text.
    const Value expected[39] = {
        Value(2),
        Value("OLIMDA"),
        Value("IT00ABC12345 "),
        Value(Date::fromYmd(2024, 1, 31)),
        Value("B"),
        Value("I"),
        Value("D"),
        Value("IT079100"),
        Value("2024"),
        Value("123"),
        Value("15"),
        Value("E430"),
        Value("E431"),
        Value(Decimal::parseOrZero("1234.5")),
        Value(Decimal::parseOrZero("1477.5")),
        Value(Decimal::parseOrZero("0.8355")),
        Value("A"),
        Value(""),
        Value(""),
        Value("DAS"),
        Value("123/A"),
        Value(Date::fromYmd(2024, 1, 30)),
        Value(""),
        Value("IT"),
        Value("ROSSI SPA"),
        Value("C"),
        Value("1"),
        Value("0"),
        Value(Decimal::parseOrZero("12.3")),
        Value("000000000.00"),
        Value("5"),
        Value(""),
        Value(""),
        Value(""),
        Value(""),
        Value(""),
        Value(""),
        Value("NOTA"),
        Value(""),
    };
    for (int k = 0; k < 39; ++k) EXPECT_EQ(load.field(k), expected[k]) << "element " << k;

    // Field 28 is text in OLIMDC; the empty quantity and date fields of a book stock read as
    // zero and the empty date.
    const TrackRecord& stock = view.records[3];
    EXPECT_EQ(stock.field(28), Value(""));
    EXPECT_EQ(stock.field(15), Value(Decimal()));
    EXPECT_EQ(stock.field(21), Value(Date()));
    EXPECT_EQ(stock.field(25), Value("G"));
}

TEST(FileHistory, AnyFileIsReadAsFarAsItCanBe) {
    EXPECT_TRUE(readTrackText("").records.empty());

    // A line far longer than any record: its beginning is kept and marked, the next line read.
    const std::string huge(100000, 'X');
    // The cut record holds exactly kMaxViewLine characters, and the next record still parses field
    // 13, so reading picks up again at the next line end.
    TrackView view = readTrackText(huge + "\r\n" + kLoad);
    ASSERT_EQ(view.records.size(), 2u);
    EXPECT_TRUE(view.records[0].cut);
    EXPECT_EQ(view.records[0].raw().size(), static_cast<qsizetype>(kMaxViewLine));
    EXPECT_FALSE(view.records[1].cut);
    EXPECT_EQ(view.records[1].field(13), Value(Decimal::parseOrZero("1234.5")));

    // Bytes of any value, short lines, no CR, no end of the last line.
    view = readTrackText(std::string("\x80\x00\xff", 3) + "\nOLI\tx\n" + "A\tB\tC");
    ASSERT_EQ(view.records.size(), 3u);
    const QChar anyBytes[] = {QChar(0xC7), QChar(0), QChar(0xA0)};  // as code page 850 has them
    EXPECT_EQ(view.records[0].raw(), QString(anyBytes, 3));
    // A line shorter than the fixed prefix still counts as a B record: field 1 takes the three
    // characters there, fields 2 and 3 are empty text and the empty date, and the second piece
    // goes to field 6. Field 7, which has no piece, is a null Value rather than empty text.
    EXPECT_EQ(view.records[1].kind, TrackRecord::Kind::B);
    EXPECT_EQ(view.records[1].field(1), Value("OLI"));
    EXPECT_EQ(view.records[1].field(2), Value(""));
    EXPECT_EQ(view.records[1].field(3), Value(Date()));
    EXPECT_EQ(view.records[1].field(6), Value("x"));
    EXPECT_EQ(view.records[1].field(7), Value());
    // In "A\tB\tC" the third piece lands in field 7, and the first piece, shorter than six
    // characters, is taken whole as the layout.
    EXPECT_EQ(view.records[2].field(7), Value("C"));
    EXPECT_EQ(view.layout, "A");

    // More lines than a file can hold: the view stops there.
    std::string many;
    // kMaxViewLines + 5 one-character lines: the view keeps exactly kMaxViewLines records and
    // flags itself truncated.
    for (std::size_t i = 0; i < kMaxViewLines + 5; ++i) many += "x\n";
    view = readTrackText(many);
    EXPECT_EQ(view.records.size(), kMaxViewLines);
    EXPECT_TRUE(view.truncated);

    // Files: a missing one is no view, an empty one an empty view.
    test::TempDir dir;
    // A missing file gives no value but an empty file gives a view with no records, so callers can
    // tell the two apart.
    EXPECT_FALSE(readTrackFile(dir.file("MANCA.C01")).has_value());
    writeFile(dir.file("VUOTO.C01"), "");
    ASSERT_TRUE(readTrackFile(dir.file("VUOTO.C01")).has_value());
    EXPECT_TRUE(readTrackFile(dir.file("VUOTO.C01"))->records.empty());
    // The huge line has no line end of its own, so it joins kLoad into one over-long line; this
    // gives three records, the last one cut.
    writeFile(dir.file("AB120315.C07"), QByteArray::fromStdString(kHeader + kA + huge + kLoad));
    const std::optional<TrackView> file = readTrackFile(dir.file("AB120315.C07"));
    ASSERT_TRUE(file.has_value());
    ASSERT_EQ(file->records.size(), 3u);
    EXPECT_TRUE(file->records[2].cut);
}

// Columns 12, 28, 29 and 30 carry a header only in the layouts that use them; an unused column has
// an empty header and width 2, while a used column 12 is 17 wide, 28 is 10 wide and 30 is 8 wide.
TEST(FileHistory, ColumnsFollowTheLayout) {
    struct Case {
        const char* layout;
        const char *f12, *f28, *f29, *f30;
    };
    const Case cases[] = {
        {"OLIMDA", "Prod.Equiv.", "Imp.Trib.Erar.", "Acc.Reg.", "Biodiesel"},
        {"OLIMOP", "Prod.Equiv.", "Imp.Trib.Erar.", "Acc.Reg.", ""},
        {"OLLUDA", "", "Imp.Trib.Erar.", "", ""},
        {"OLIMDC", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const std::vector<TrackColumn> columns = trackViewColumns(c.layout);
        ASSERT_EQ(columns.size(), 39u);
        EXPECT_EQ(columns[12].header, c.f12);
        EXPECT_EQ(columns[12].width, *c.f12 ? 17 : 2);
        EXPECT_EQ(columns[28].header, c.f28);
        EXPECT_EQ(columns[28].width, *c.f28 ? 10 : 2);
        EXPECT_EQ(columns[29].header, c.f29);
        EXPECT_EQ(columns[30].header, c.f30);
        EXPECT_EQ(columns[30].width, *c.f30 ? 8 : 2);
    }
    // The remaining columns do not depend on the layout; column 14's footer is its own index,
    // while the first and last columns have the footers PROG. and CRLF.
    const std::vector<TrackColumn> columns = trackViewColumns("OLIMDA");
    EXPECT_EQ(columns[0].footer, "PROG.");
    EXPECT_TRUE(columns[0].right);
    EXPECT_EQ(columns[14].header, QString::fromUtf8("QT. LT. 15°"));
    EXPECT_EQ(columns[14].footer, "14");
    EXPECT_EQ(columns[24].header, "Mittente/Destinatario");
    EXPECT_EQ(columns[37].header, "Note");
    EXPECT_EQ(columns[38].footer, "CRLF");
}

TEST(FileHistory, DeleteAsksTwice) {
    test::TempDir dir;
    test::ScriptedUi ui;
    writeFile(dir.file("AB120315.C07"), "x");
    TrackFileEntry entry;
    entry.name = "AB120315.C07";
    entry.path = dir.file("AB120315.C07");

    // Yes and then no stops at the second question; the single no that follows stops at the first,
    // so three boxes are shown and the file stays.
    ui.answers({true, false});
    EXPECT_FALSE(DBSTO_DELE(entry));
    ui.answers({false});
    EXPECT_FALSE(DBSTO_DELE(entry));
    EXPECT_TRUE(QFile::exists(entry.path));
    ASSERT_EQ(ui.boxes().size(), 3u);
    EXPECT_EQ(ui.boxes()[0].title, "Cancellare Tracciato");
    EXPECT_EQ(ui.boxes()[0].text, "Cancellare il Tracciato IDOC\n" + entry.path + " ?");
    EXPECT_EQ(ui.boxes()[1].text, "CONFERMI CANCELLAZIONE ?");

    ui.clear();
    // Two yeses delete the file, and an info box reports it.
    ui.answers({true, true});
    EXPECT_TRUE(DBSTO_DELE(entry));
    EXPECT_FALSE(QFile::exists(entry.path));
    EXPECT_EQ(ui.texts("info"), QStringList{"TRACCIATO CANCELLATO"});

    // A file no longer there, and the blank entry of an empty history: nothing is asked, and
    // the user is told why nothing happens.
    ui.clear();
    // The entry's file is gone now, so an alert names it with native separators; the blank entry
    // gives only the info message, and neither case asks a yes/no question.
    EXPECT_FALSE(DBSTO_DELE(entry));
    EXPECT_FALSE(DBSTO_DELE(TrackFileEntry()));
    EXPECT_EQ(ui.texts("yesno"), QStringList());
    EXPECT_EQ(ui.texts("alert"),
              QStringList{"Il Tracciato IDOC\n" + QDir::toNativeSeparators(entry.path) +
                          QString::fromUtf8("\nnon esiste più !")});
    EXPECT_EQ(ui.texts("info"), QStringList{"Nessun Tracciato IDOC da cancellare !"});
}
