// The opening-stock and load tables as other programs of the depot read them: the header of an
// empty CARICO.DBF byte by byte, the named tags of both index files, and the order the
// descending item tag gives the latest densities.
#include <fstream>
#include <iterator>

#include "WarehouseFixture.h"
#include "xbase/Cdx.h"

namespace test {
namespace {

struct LoadField {
    const char* name;
    char type;
    int width;
    int decimals;
};

// The load table's fields, from the record layout of the depot's files.
const LoadField kLoadFields[] = {
    {"IDREG", 'N', 8, 0},   {"DENSITA", 'N', 8, 4}, {"DENSLA", 'N', 8, 4},  {"DASKG", 'N', 14, 3},
    {"DASLT", 'N', 14, 3},  {"DATAREG", 'D', 8, 0}, {"CODART", 'C', 15, 0}, {"DESART", 'C', 50, 0},
    {"CODIVA", 'N', 3, 0},  {"UM", 'C', 2, 0},      {"QT", 'N', 14, 3},     {"PU", 'N', 12, 4},
    {"SCO", 'N', 8, 3},     {"IMP", 'N', 14, 2},    {"CARNUM", 'C', 15, 0}, {"CARDEL", 'D', 8, 0},
    {"FATNUM", 'C', 15, 0}, {"FATDEL", 'D', 8, 0},  {"CODFOR", 'N', 6, 0},  {"DESFOR", 'C', 50, 0}};

// An empty dBASE table with a structural index, code page 850: the 32-byte prefix, one
// 32-byte descriptor per field (name, type, width, decimals), 0x0D, then the end-of-file mark.
std::vector<unsigned char> emptyLoadTableByHand() {
    const int fields = static_cast<int>(std::size(kLoadFields));
    const int headerSize = 32 + 32 * fields + 1;
    int recordSize = 1;  // the deletion flag
    for (const LoadField& f : kLoadFields) recordSize += f.width;
    std::vector<unsigned char> out(static_cast<std::size_t>(headerSize), 0);
    out[0] = 0x03;  // no memo
    // bytes 1 to 3: the date of the last change, today; 4 to 7: no rows
    out[8] = static_cast<unsigned char>(headerSize & 0xFF);
    out[9] = static_cast<unsigned char>(headerSize >> 8);
    out[10] = static_cast<unsigned char>(recordSize & 0xFF);
    out[11] = static_cast<unsigned char>(recordSize >> 8);
    out[28] = 0x01;  // a structural index (CARICO.CDX) belongs to it
    out[29] = 0x02;  // code page 850
    std::size_t at = 32;
    for (const LoadField& f : kLoadFields) {
        for (std::size_t i = 0; f.name[i]; ++i) out[at + i] = static_cast<unsigned char>(f.name[i]);
        out[at + 11] = static_cast<unsigned char>(f.type);
        out[at + 16] = static_cast<unsigned char>(f.width);
        out[at + 17] = static_cast<unsigned char>(f.decimals);
        at += 32;
    }
    out[at] = 0x0D;
    out.push_back(0x1A);
    return out;
}

class LoadTablesTest : public WarehouseTest {};

TEST_F(LoadTablesTest, AnEmptyLoadTableIsByteForByteTheHandWrittenHeader) {
    ASSERT_EQ(warehouse::MCAR_DB(), 2);  // the table and its index file
    EXPECT_EQ(warehouse::MCAR_IDX(), 0);
    EXPECT_EQ(warehouse::MCAR_DB(), 0);  // once
    rt::closeAllAreas();
    std::ifstream in(dir.file("CARICO.DBF").toStdString(), std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    std::vector<unsigned char> expected = emptyLoadTableByHand();
    ASSERT_EQ(bytes.size(), expected.size());
    for (std::size_t i = 1; i <= 3; ++i) expected[i] = bytes[i];  // today's date
    for (std::size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], expected[i]) << i;
    EXPECT_EQ(bytes[1] + 1900, rt::Date::today().year());
}

TEST_F(LoadTablesTest, BothIndexesCarryTheirNamedTagsAndTheLoadsListTheNewestFirst) {
    warehouse::MCAR_DB();
    appendRow(warehouse::kLoadTable,
              {{"IDREG", 1}, {"CODART", "GAS"}, {"DENSITA", rt::Decimal::parseOrZero("0.8300")}});
    appendRow(warehouse::kLoadTable,
              {{"IDREG", 2}, {"CODART", "GAS"}, {"DENSITA", rt::Decimal::parseOrZero("0.8400")}});
    appendRow(warehouse::kLoadTable, {{"IDREG", 3}, {"CODART", "ZZZ"}});
    EXPECT_EQ(warehouse::MCAR_IDX(), 3);
    rt::closeAllAreas();
    const std::pair<const char*, std::vector<std::pair<const char*, const char*>>> files[] = {
        {"RIMANENZ.CDX",
         {{"RIMUNO1", "CODART"},
          {"RIMDUE2", "DESART"},
          {"IDREGR3", "IDREG"},
          {"ARTULD4", "CODART"}}},
        {"CARICO.CDX",
         {{"CARUNO1", "DTOS(DATAREG)-CODART"},
          {"CARDUE2", "DESFOR-DTOS(CARDEL)-CARNUM"},
          {"CARTRE3", "DTOS(CARDEL)-CODART"},
          {"RICFOR4", "CODFOR"},
          {"RICCAR5", "Str(CODFOR,6)-DTOS(CARDEL)-CARNUM"},
          {"IDREGC6", "IDREG"},
          {"CDARTD7", "CODART"}}}};
    for (const auto& [file, tags] : files) {
        SCOPED_TRACE(file);
        xbase::CdxFile index;
        index.open(dir.file(file).toStdString(), false);
        ASSERT_EQ(index.tagCount(), static_cast<int>(tags.size()));
        for (std::size_t i = 0; i < tags.size(); ++i) {
            EXPECT_EQ(index.tagInfo(static_cast<int>(i) + 1).name, tags[i].first);
            EXPECT_EQ(index.tagInfo(static_cast<int>(i) + 1).keyExpr, tags[i].second);
        }
    }
    data::Table t(warehouse::kLoadTable);
    t->selectTag(warehouse::kLoadItemTagDescending);
    t->goTop();
    EXPECT_EQ(rt::alltrim(t->get(warehouse::loadf::CODART).text()), "ZZZ");
    t->skip();
    EXPECT_EQ(t->get(warehouse::loadf::IDREG).number().toInt(), 2);  // the newest of GAS
}

TEST_F(LoadTablesTest, NetCostTakesTheDiscountToFourDecimals) {
    using rt::Decimal;
    EXPECT_EQ(warehouse::netCost(Decimal::parseOrZero("1.2345"), Decimal::fromInt(20)),
              Decimal::parseOrZero("0.9876"));
    EXPECT_EQ(warehouse::netCost(Decimal::fromInt(2), Decimal()), Decimal::fromInt(2));
    EXPECT_EQ(warehouse::netCost(Decimal::fromInt(2), Decimal::fromInt(150)), Decimal::fromInt(-1));
}

}  // namespace
}  // namespace test
