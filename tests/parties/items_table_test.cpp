#include <fstream>

#include "parties/Items.h"
#include "parties/PartiesFixture.h"
#include "support/Checkers.h"
#include "xbase/Cdx.h"

namespace test {
namespace {

class ItemTableTest : public PartiesTest {
  protected:
    void SetUp() override {
        PartiesTest::SetUp();
        parties::registerItemTable();
        data::GEN_DBF();
        ui.clear();
    }
};

TEST_F(ItemTableTest, CreatedWithBothUnitFieldsAndNamedTags) {
    rt::closeAllAreas();
    auto t = xbase::Table::open("ARTICOLI.DBF");
    const auto& fields = t->fields();
    ASSERT_EQ(fields.size(), 28u);
    EXPECT_EQ(fields[6].name, "UM");
    EXPECT_EQ(fields[23].name, "UM");
    EXPECT_EQ(fields[0].name, "CODNC");
    EXPECT_EQ(fields[27].name, "TDCSCA");
    EXPECT_EQ(t->fieldIndex("UM"), 6);  // by name: always the first
    t.reset();

    xbase::CdxFile index;
    index.open("ARTICOLI.CDX", false);
    ASSERT_EQ(index.tagCount(), 2);
    EXPECT_EQ(index.tagInfo(1).name, "CODART1");
    EXPECT_EQ(index.tagInfo(1).keyExpr, "CODART");
    EXPECT_EQ(index.tagInfo(2).name, "DESART2");
    EXPECT_EQ(index.tagInfo(2).keyExpr, "DESART");
    // A sound index with its declared tags: the next start rebuilds nothing.
    EXPECT_TRUE(data::indexTrusted(parties::kItemTable));
    EXPECT_EQ(data::GEN_DBF(), 0);
}

TEST_F(ItemTableTest, AccessByNameReachesTheFirstUnitAndDbfreadReadsTheRow) {
    appendRow(parties::kItemTable,
              {{"CODART", "OLIO5W30"}, {"DESART", "OLIO MOTORE 5W30"}, {"UM", "PZ"}});
    {
        data::Table t(parties::kItemTable);
        ASSERT_TRUE(t);
        t->goTop();
        EXPECT_EQ(t->get("UM").text(), "PZ");
    }
    EXPECT_EQ(parties::ART_IDX(), 1);
    rt::closeAllAreas();
    {
        auto raw = xbase::Table::open("ARTICOLI.DBF");
        raw->goTop();
        EXPECT_EQ(raw->fieldBytes(6), "PZ");
        EXPECT_EQ(raw->fieldBytes(23), "  ");  // the second is never written
    }
    if (!pythonHas("dbfread")) GTEST_SKIP() << "python3-dbfread non installato";
    const std::string script = dir.file("check.py").toStdString();
    std::ofstream(script)
        << "import dbfread\n"
           "t = dbfread.DBF('ARTICOLI.DBF', encoding='cp850', raw=True, recfactory=list)\n"
           "print(len(t.fields), [f.name for f in t.fields].count('UM'))\n"
           "print(t.fields[6].name, t.fields[23].name, t.fields[17].type)\n"
           "r = list(t)[0]\n"
           "print(r[2][1].decode().strip(), [v.decode() for n, v in r if n == 'UM'])\n";
    const std::string out = runCommand(std::string(kPython) + " '" + script + "' 2>&1");
    EXPECT_EQ(out, "28 2\nUM UM M\nOLIO5W30 ['PZ', '  ']\n") << out;
}

}  // namespace
}  // namespace test
