// Independent readers check the tables the excise modules write: dbfread reads the
// movement rows with the layout other programs of the depot expect, and index_dump lists
// tag 1 in the order its key function gives.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ExciseFixture.h"
#include "excise/tables/CustomsTables.h"
#include "excise/tables/Energy.h"
#include "support/Checkers.h"

using excise::MovementBuffer;
using rt::operator""_dec;

namespace test {
namespace {

// Each test starts with one register for excise code IT00TEST, protocol A1 and product GASOLIO
// under layout OLIMDA, so add can save movements of that product.
class FilesTest : public ExciseTest {
  protected:
    void SetUp() override {
        ExciseTest::SetUp();
        addRegister({"IT00TEST", "A1", "GASOLIO", "OLIMDA", "GASOLIO"});
        addProduct("GASOLIO");
    }
    // Saves a new movement on day d with 850 kg, 1017.35 litres and a destination holding an
    // accented letter, which dbfread must read back through code page 850.
    void add(const char* kind, int d, const char* doc) {
        MovementBuffer b = movement(kind, day(d), "GASOLIO", "850"_dec, "1017.35"_dec);
        b.ADENSITA = "0.8355"_dec;
        b.ACODTDC = "DAS";
        b.ANUMDOC = doc;
        b.ADATDOC = day(d);
        b.ADESTINA = "ROSSI à";
        ASSERT_TRUE(save(lists::RecordMode::New, b));
    }
};

TEST_F(FilesTest, DbfreadReadsTheMovementRows) {
    // Skips rather than fails when python lacks dbfread.
    if (!pythonHas("dbfread")) GTEST_SKIP() << "python3-dbfread non installato";
    add("C", 5, "12");
    // The work areas are closed before an outside program reads the table files.
    rt::closeAllAreas();
    const std::string script = dir.file("check.py").toStdString();
    std::ofstream(script) << "import dbfread\n"
                             "t = dbfread.DBF('MOVIME.DBF', encoding='cp850')\n"
                             "print(len(t.fields))\n"
                             "for f in t.fields: print(f.name, f.type, f.length, f.decimal_count)\n"
                             "r = list(t)[0]\n"
                             "print(r['TRACK'], r['MOV'], r['DATAREG'], r['QTKG'], r['QTLT'], "
                             "r['DENSITA'], r['NUMDOC'], r['DESTINA'], r['PROG'])\n";
    const std::string out = runCommand(std::string(kPython) + " '" + script + "' 2>&1");
    // 35 fields, each listed with the name, type, width and decimals of movementLayout(); a date
    // field reports length 8 whatever its layout width.
    std::string expected = "35\n";
    for (const xbase::FieldDef& f : excise::movementLayout().fields)
        expected += f.name + " " + f.type + " " + std::to_string(f.type == 'D' ? 8 : f.width) +
                    " " + std::to_string(f.decimals) + "\n";
    // A new row's sent flag is the blank logical of an appended row: not sent.
    expected += "None C 2024-03-05 850.0 1017.35 0.8355 12 ROSSI à 0\n";
    EXPECT_EQ(out, expected);
}

TEST_F(FilesTest, IndexDumpListsTag1InKindAndDocumentOrder) {
    if (!std::filesystem::exists(kIndexDump)) GTEST_SKIP() << "index_dump non installato";
    add("G", 2, "");
    add("S", 2, "10");
    add("S", 2, "9");
    add("C", 2, "11");
    add("C", 1, "3");
    rt::closeAllAreas();
    // Dumps tag VORKEL001 of the index as character keys, each followed by its record number.
    const std::string out =
        runCommand(std::string(kIndexDump) + " --type char '" +
                   dir.file("MOVIME.CDX").toStdString() + "' VORKEL001 2>/dev/null");
    // Each key is the date, the kind, the document type and the document number right-aligned in
    // 20 characters, then a space and the record number.
    auto key = [](const char* date, const char* kind, const char* tdc, int doc, int recno) {
        char num[32];
        std::snprintf(num, sizeof num, "%20d", doc);
        return std::string(date) + kind + tdc + num + " " + std::to_string(recno) + "\n";
    };
    // Right-aligned numbers sort 9 before 10; the G movement is keyed as kind Z with number 0, so
    // it sorts last on its day, and record numbers follow save order from 1 to 5.
    EXPECT_EQ(out, key("20240301", "C", "DAS", 3, 5) + key("20240302", "C", "DAS", 11, 4) +
                       key("20240302", "S", "DAS", 9, 3) + key("20240302", "S", "DAS", 10, 2) +
                       key("20240302", "Z", "DAS", 0, 1));
}

// A .F. filter hides every row, so none is current; Modify, Delete and View must then all fail,
// and no form may be opened.
TEST_F(FilesTest, RecordDialogsNeedACurrentRowExceptForNew) {
    struct Case {
        const char* prefix;
        const char* table;
    };
    const Case cases[] = {{"ACC", "ACCISE"},
                          {"ENE", "ENERGIA"},
                          {"NAZ", "NAZIONI"},
                          {"POS", "POSFIS"},
                          {"MOV", "MOVIME"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        data::Table t(c.table);
        ASSERT_TRUE(t);
        t->setFilter(QStringLiteral(".F."));
        t->goTop();
        auto context = std::make_shared<lists::XBRW_CTX>();
        context->alias = t.alias();
        context->prefix = c.prefix;
        context->exciseCode = "IT00TEST";
        context->protocol = "A1";
        for (auto mode :
             {lists::RecordMode::Modify, lists::RecordMode::Delete, lists::RecordMode::View}) {
            lists::GetRequest r;
            r.mode = mode;
            r.context = context;
            // The mode number is printed so a failure shows which mode it was.
            EXPECT_FALSE(lists::callGet(c.prefix, r)) << lists::modeNumber(mode);
        }
    }
    EXPECT_TRUE(forms.titles().isEmpty());
}

}  // namespace
}  // namespace test
