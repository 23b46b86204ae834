// The issue and adjustment tables as other programs of the depot read them: fields, widths
// and named tags from the created files, by our engine and by dbfread, and the rebuild that
// finds a row by its register link and the rows of one document.
#include <fstream>

#include "WarehouseFixture.h"
#include "support/Checkers.h"
#include "warehouse/IssuesAdjustments.h"
#include "xbase/Cdx.h"

namespace test {
namespace {

// One expected column as the DBF header stores it: name, type letter, width and decimals.
struct FieldRow {
    const char* name;
    char type;
    unsigned width;
    int decimals;
};
// One expected index tag: its name and key expression as written in the CDX, and its key length.
struct TagRow {
    const char* name;
    const char* key;
    int keyLength;  // 0: not checked (numeric keys)
};

// The order matters: expectFile compares these with the header position by position.
const std::vector<FieldRow> kIssueFields = {
    {"IDREG", 'N', 8, 0},  {"DENSITA", 'N', 8, 4}, {"DENSLA", 'N', 8, 4},  {"DASKG", 'N', 14, 3},
    {"DASLT", 'N', 14, 3}, {"DATAREG", 'D', 8, 0}, {"CODART", 'C', 15, 0}, {"DESART", 'C', 50, 0},
    {"CODIVA", 'N', 3, 0}, {"UM", 'C', 2, 0},      {"QT", 'N', 14, 3},     {"PU", 'N', 12, 4},
    {"IMP", 'N', 14, 2},   {"DOCTIP", 'C', 1, 0},  {"DOCNUM", 'N', 9, 0},  {"DOCLET", 'C', 2, 0},
    {"DOCDEL", 'D', 8, 0}, {"CODCLI", 'N', 6, 0},  {"DESCLI", 'C', 50, 0}};
// The listed order is the tag order in the index, so the fourth entry is tag 4 and IDREGS6 is tag
// 6. Key lengths add up the parts: DTOS gives 8 characters, so 8+15 CODART = 23; 50 DESCLI + 8 + 9
// = 67; 1 DOCTIP + 8 + 9 + 6 = 24.
const std::vector<TagRow> kIssueTags = {
    {"SCAUNO1", "DTOS(DATAREG)-CODART", 23},
    {"SCADUE2", "DESCLI-DTOS(DOCDEL)-Str(DOCNUM,9)", 67},
    {"SCADOC3", "DOCTIP-DTOS(DOCDEL)-Str(DOCNUM,9)-Str(CODCLI,6)", 24},
    {"RICLOT4", "DESART", 50},
    {"RICCLI5", "CODCLI", 0},
    {"IDREGS6", "IDREG", 0}};
const std::vector<FieldRow> kAdjustmentFields = {{"MOV", 'C', 1, 0},     {"DATAREG", 'D', 8, 0},
                                                 {"CODART", 'C', 15, 0}, {"DESART", 'C', 50, 0},
                                                 {"UM", 'C', 2, 0},      {"QT", 'N', 14, 3}};
// The single adjustment tag has the same date-and-code key as the first issue tag, hence 23 as
// well.
const std::vector<TagRow> kAdjustmentTags = {{"CARUNO1", "DTOS(DATAREG)-CODART", 23}};

class IssueTablesTest : public WarehouseTest {
  protected:
    void SetUp() override {
        WarehouseTest::SetUp();
        // Starts as the program does: the tables and their indexes are created here, before any
        // test reads them.
        data::GEN_DBF();
        ui.clear();
    }

    // Checks the files on disk rather than through open work areas.
    void expectFile(const char* table, const std::vector<FieldRow>& fields,
                    const std::vector<TagRow>& tags) {
        // Failures below carry the table name, since the helper runs once per table.
        SCOPED_TRACE(table);
        // Closes the open work areas so the files are read as written.
        rt::closeAllAreas();
        {
            auto t = xbase::Table::open(std::string(table) + ".DBF");
            ASSERT_EQ(t->fields().size(), fields.size());
            for (std::size_t i = 0; i < fields.size(); ++i) {
                const auto& f = t->fields()[i];
                EXPECT_EQ(f.name, fields[i].name) << i;
                EXPECT_EQ(f.type, fields[i].type) << f.name;
                EXPECT_EQ(f.width, fields[i].width) << f.name;
                EXPECT_EQ(f.decimals, fields[i].decimals) << f.name;
            }
        }
        xbase::CdxFile index;
        index.open(std::string(table) + ".CDX", false);
        // ASSERT_EQ stops the helper here on a wrong tag count, so the loop below cannot read past
        // the tags the file has.
        ASSERT_EQ(index.tagCount(), static_cast<int>(tags.size()));
        for (std::size_t i = 0; i < tags.size(); ++i) {
            // Tags are numbered from 1, so entry i is tag i+1.
            const auto& info = index.tagInfo(static_cast<int>(i) + 1);
            EXPECT_EQ(info.name, tags[i].name);
            EXPECT_EQ(info.keyExpr, tags[i].key);
            if (tags[i].keyLength) {
                EXPECT_EQ(info.keyLength, tags[i].keyLength) << info.name;
            }
        }
        // The data layer must accept the index as sound too, not only match the expected headers.
        EXPECT_TRUE(data::indexTrusted(QString::fromLatin1(table)));
    }

    // DOCLET is always "A", DOCDEL equals the registration date and QT is always 7, so rows differ
    // only in the arguments given.
    void addIssue(int idreg, const char* code, rt::Date date, const char* docTip, int docNum,
                  int customer, const char* name) {
        appendRow(warehouse::kIssueTable, {{warehouse::issuef::IDREG, idreg},
                                           {warehouse::issuef::DATAREG, date},
                                           {warehouse::issuef::CODART, code},
                                           {warehouse::issuef::DOCTIP, docTip},
                                           {warehouse::issuef::DOCNUM, docNum},
                                           {warehouse::issuef::DOCLET, "A"},
                                           {warehouse::issuef::DOCDEL, date},
                                           {warehouse::issuef::CODCLI, customer},
                                           {warehouse::issuef::DESCLI, name},
                                           {warehouse::issuef::QT, rt::Decimal::fromInt(7)}});
    }
};

TEST_F(IssueTablesTest, StartCreatesBothTablesWithTheirFieldsAndNamedTags) {
    expectFile("SCARICO", kIssueFields, kIssueTags);
    expectFile("RETTIFI", kAdjustmentFields, kAdjustmentTags);
    // Sound index files with their declared tags: the next start rebuilds nothing.
    EXPECT_EQ(data::GEN_DBF(), 0);
    // Created when missing, once.
    EXPECT_EQ(warehouse::MSCA_DB(), 0);
    EXPECT_EQ(warehouse::RET_DB(), 0);
}

TEST_F(IssueTablesTest, TheRegisterPrintFindsItsFieldsInTheLayout) {
    // The excise register reads an issue by IDREG on tag 6 with these fields.
    const data::TableLayout layout = warehouse::issueLayout();
    for (const char* f : {"IDREG", "CODCLI", "DOCNUM", "DOCLET", "DOCDEL"})
        EXPECT_NE(layout.field(f), nullptr) << f;
    ASSERT_GE(layout.tags.size(), 6u);
    EXPECT_EQ(layout.tags[5], "IDREG");
}

TEST_F(IssueTablesTest, RebuildFindsARowByRegisterLinkAndTheRowsOfOneDocument) {
    // Rows 12 and 3 belong to invoice F 55 of day 5, customer 9. Row 40 is a transfer "X" of day 6
    // and row 7 has a blank document type.
    addIssue(12, "GASOLIO", day(5), "F", 55, 9, "ROSSI");
    addIssue(3, "BENZINA", day(5), "F", 55, 9, "ROSSI");
    addIssue(40, "GASOLIO", day(6), "X", 55, 9, "ROSSI");
    addIssue(7, "OLIO", day(1), " ", 0, 4, "BIANCHI");
    appendRow(warehouse::kAdjustmentTable, {{warehouse::adjustf::MOV, "S"},
                                            {warehouse::adjustf::DATAREG, day(2)},
                                            {warehouse::adjustf::CODART, "OLIO"},
                                            {warehouse::adjustf::QT, rt::Decimal::fromInt(50)}});
    // The rebuild results match the rows written: four issues and one adjustment.
    EXPECT_EQ(warehouse::MSCA_IDX(), 4);
    EXPECT_EQ(warehouse::RET_IDX(), 1);
    expectFile("SCARICO", kIssueFields, kIssueTags);
    expectFile("RETTIFI", kAdjustmentFields, kAdjustmentTags);

    data::Table t(warehouse::kIssueTable);
    ASSERT_TRUE(t);
    // Tag 6 orders by IDREG, so the row with register link 12 is found however the rows were
    // appended.
    t->selectTag(6);
    t->seek(rt::Value(12LL), false);
    ASSERT_TRUE(t->found());
    EXPECT_EQ(t->get(warehouse::issuef::DOCTIP).text(), "F");  // not the transfer row 40
    t->goBottom();  // the highest number, the base of the next one
    // Row 40 was written third, but the IDREG order puts it last.
    EXPECT_EQ(t->get(warehouse::issuef::IDREG).number(), rt::Decimal::fromInt(40));

    // The invoice's rows by kind, date, number and customer; the transfer's row is not one.
    t->selectTag(3);
    // Built like the SCADOC3 key: "F", the 8-character date, 55 padded to 9 and 9 padded to 6.
    // That makes 1+8+9+6 = 24, the tag's key length.
    const QString key = QStringLiteral("F") + QString::fromStdString(day(5).dtos()) +
                        QStringLiteral("       55") + QStringLiteral("     9");
    t->seek(rt::Value(key), false);
    int rows = 0;
    QStringList ids;
    // Walks the tag while kind and document date still match. Row 40 (X, day 6) and row 7 (blank
    // type) sort outside this run, so only the invoice's rows are counted.
    while (!t->eof() && t->get(warehouse::issuef::DOCTIP).text() +
                                QString::fromStdString(t->get("DOCDEL").date().dtos()) ==
                            "F" + QString::fromStdString(day(5).dtos())) {
        ids << QString::number(t->get(warehouse::issuef::IDREG).number().toInt());
        ++rows;
        t->skip();
    }
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(ids.join(','), "12,3");  // equal keys in the order the rows were written
}

TEST_F(IssueTablesTest, DbfreadReadsTheLayoutsAndARow) {
    // The test is skipped rather than failed when the Python module is not installed.
    if (!pythonHas("dbfread")) GTEST_SKIP() << "python3-dbfread non installato";
    addIssue(41, "GASOLIO", day(5), "F", 125, 9, "ROSSI");
    // Closes the work areas before Python reads the same files.
    rt::closeAllAreas();
    const std::string script = dir.file("check.py").toStdString();
    std::ofstream(script)
        << "import dbfread\n"
           "for n in ('SCARICO', 'RETTIFI'):\n"
           "    t = dbfread.DBF(n + '.DBF', encoding='cp850')\n"
           "    print(' '.join('%s:%s%d.%d' % (f.name, f.type, f.length, f.decimal_count)"
           " for f in t.fields))\n"
           "r = list(dbfread.DBF('SCARICO.DBF', encoding='cp850'))[0]\n"
           "print(r['IDREG'], r['DOCTIP'], r['DOCNUM'], r['DOCLET'], r['DOCDEL'], r['QT'])\n";
    // stderr is merged into the output, so a Python error shows up in the failed comparison.
    // dbfread prints the date in ISO form and QT 7 as the float 7.0.
    const std::string out = runCommand(std::string(kPython) + " '" + script + "' 2>&1");
    EXPECT_EQ(out,
              "IDREG:N8.0 DENSITA:N8.4 DENSLA:N8.4 DASKG:N14.3 DASLT:N14.3 DATAREG:D8.0 "
              "CODART:C15.0 DESART:C50.0 CODIVA:N3.0 UM:C2.0 QT:N14.3 PU:N12.4 IMP:N14.2 "
              "DOCTIP:C1.0 DOCNUM:N9.0 DOCLET:C2.0 DOCDEL:D8.0 CODCLI:N6.0 DESCLI:C50.0\n"
              "MOV:C1.0 DATAREG:D8.0 CODART:C15.0 DESART:C50.0 UM:C2.0 QT:N14.3\n"
              "41 F 125 A 2024-03-05 7.0\n")
        << out;
}

}  // namespace
}  // namespace test
