#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "TableFixture.h"
#include "xbase/Error.h"
#include "xbase/Paths.h"

namespace xbase {
namespace {

using test::addCustomer;
using test::column;
using test::text;

class TableIndexTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path = dir.file("CLIENTI.DBF");
        createDbf(path, test::customerFields());
        auto t = test::openExclusive(path);
        const struct {
            int code;
            const char* name;
            const char* city;
            const char* born;
            double fido;
        } rows[] = {
            {30, "ROSSI MARIO", "MILANO", "19700101", 100},
            {10, "BIANCHI LUCA", "ROMA", "19650505", -50},
            {20, "ROSA ANNA", "TORINO", "19801231", 0},
            {40, "VERDI GIUSEPPE", "ROMA", "        ", 250.75},
            {50, "ROSSINI ELENA", "MILANO", "19700101", 100},
        };
        for (const auto& r : rows) addCustomer(*t, r.code, r.name, r.city, r.born, r.fido);
        // Tags in an order that is not the order of their names.
        EXPECT_EQ(t->addTag({"DESCLI2", "DESCLI", "", false, false}), 1);
        EXPECT_EQ(t->addTag({"CODCLI1", "CODCLI", "", false, false}), 2);
        EXPECT_EQ(t->addTag({"DATANA3", "DATANAS", "", false, false}), 3);
        EXPECT_EQ(t->addTag({"CITDES4", "CITTA-DESCLI", "", false, false}), 4);
        EXPECT_EQ(t->addTag({"CODDES5", "CODCLI", "", false, true}), 5);
        EXPECT_EQ(t->addTag({"ROMA6", "DESCLI", "CITTA = 'ROMA'", false, false}), 6);
    }
    std::unique_ptr<Table> shared() { return Table::open(path); }

    test::TempDir dir;
    std::string path;
};

TEST_F(TableIndexTest, TagsByNumberInCreationOrder) {
    auto t = shared();
    ASSERT_EQ(t->tagCount(), 6);
    EXPECT_EQ(t->tagInfo(1).name, "DESCLI2");
    EXPECT_EQ(t->tagInfo(4).keyExpr, "CITTA-DESCLI");
    EXPECT_EQ(t->tagInfo(6).forExpr, "CITTA = 'ROMA'");
    EXPECT_TRUE(t->tagInfo(5).descending);
    // Opening keeps physical order; attaching the index selects tag 1 and goes to its top.
    EXPECT_EQ(t->selectedTag(), 0);
    EXPECT_EQ(text(*t, "DESCLI"), "ROSSI MARIO");
    t->attachIndex();
    EXPECT_EQ(t->selectedTag(), 1);
    EXPECT_EQ(text(*t, "DESCLI"), "BIANCHI LUCA");
    EXPECT_EQ(column(*t, "DESCLI"),
              (std::vector<std::string>{"BIANCHI LUCA", "ROSA ANNA", "ROSSI MARIO", "ROSSINI ELENA",
                                        "VERDI GIUSEPPE"}));
    t->selectTag(2);
    EXPECT_EQ(column(*t, "CODCLI"), (std::vector<std::string>{"10", "20", "30", "40", "50"}));
    t->selectTag(5);
    EXPECT_EQ(column(*t, "CODCLI"), (std::vector<std::string>{"50", "40", "30", "20", "10"}));
    t->selectTag(3);  // the empty date first, equal dates in row order
    EXPECT_EQ(column(*t, "CODCLI"), (std::vector<std::string>{"40", "10", "30", "50", "20"}));
    t->selectTag(4);
    EXPECT_EQ(column(*t, "CODCLI"), (std::vector<std::string>{"30", "50", "10", "40", "20"}));
    t->selectTag(6);
    EXPECT_EQ(column(*t, "CODCLI"), (std::vector<std::string>{"10", "40"}));
    t->selectTag(0);
    EXPECT_EQ(column(*t, "CODCLI"), (std::vector<std::string>{"30", "10", "20", "40", "50"}));
    EXPECT_THROW(t->selectTag(7), Error);
}

TEST_F(TableIndexTest, SoftSeek) {
    auto t = shared();
    t->selectTag(1);
    struct Case {
        const char* key;
        bool found;
        const char* lands;  // nullptr: end of table
    } cases[] = {
        {"ROS", true, "ROSA ANNA"},  // the first name beginning with ROS
        {"ROSSI", true, "ROSSI MARIO"},
        {"ROSSIN", true, "ROSSINI ELENA"},
        {"ROSB", false, "ROSSI MARIO"},  // the next greater name, found false
        {"A", false, "BIANCHI LUCA"},
        {"ZETA", false, nullptr},
        {"ROSSI MARIO                   XXX", true, "ROSSI MARIO"},  // cut to the key length
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t->seek(c.key), c.found) << c.key;
        EXPECT_EQ(t->found(), c.found) << c.key;
        if (c.lands)
            EXPECT_EQ(text(*t, "DESCLI"), c.lands) << c.key;
        else
            EXPECT_TRUE(t->eof()) << c.key;
    }
    EXPECT_FALSE(t->seek("ROSB", false));  // a hard seek that misses ends at end of table
    EXPECT_TRUE(t->eof());

    t->selectTag(2);
    EXPECT_TRUE(t->seekNumber(40));
    EXPECT_EQ(text(*t, "DESCLI"), "VERDI GIUSEPPE");
    EXPECT_FALSE(t->seekNumber(35));
    EXPECT_EQ(t->fieldNumber(0), 40);
    t->selectTag(3);
    EXPECT_TRUE(t->seekDate(jdnFromYmd(1970, 1, 1)));
    EXPECT_EQ(t->fieldNumber(0), 30);
    t->skip();
    EXPECT_EQ(t->fieldNumber(0), 50);
    t->selectTag(5);  // descending: a miss stops on the next smaller key
    EXPECT_FALSE(t->seekNumber(35));
    EXPECT_EQ(t->fieldNumber(0), 30);
    t->selectTag(1);
    EXPECT_THROW(t->seekNumber(1), Error);
}

TEST_F(TableIndexTest, SeekPassesOverDeletedAndFilteredRows) {
    auto t = shared();
    t->selectTag(1);
    ASSERT_TRUE(t->seek("ROSA"));
    ASSERT_TRUE(t->lockRow());
    t->deleteRow();
    t->unlock();
    EXPECT_TRUE(t->seek("ROS"));
    EXPECT_EQ(text(*t, "DESCLI"), "ROSSI MARIO");
    EXPECT_FALSE(t->seek("ROSA"));
    EXPECT_EQ(text(*t, "DESCLI"), "ROSSI MARIO");
    t->setFilter("CITTA = 'MILANO' .AND. CODCLI > 30");
    EXPECT_TRUE(t->seek("ROS"));
    EXPECT_EQ(text(*t, "DESCLI"), "ROSSINI ELENA");
    t->goTop();
    EXPECT_EQ(text(*t, "DESCLI"), "ROSSINI ELENA");
    t->skip(-1);
    EXPECT_TRUE(t->bof());
    t->clearFilter();
    EXPECT_EQ(column(*t, "DESCLI").size(), 4u);
    EXPECT_EQ(t->recordCount(), 5u);
}

TEST_F(TableIndexTest, EveryWriteUpdatesEveryTag) {
    {
        auto t = shared();  // no tag selected, index never attached
        t->goTo(2);
        ASSERT_TRUE(t->lockRow());
        t->setFieldBytes(t->fieldIndex("DESCLI"), "ZANELLA");
        t->setNumber(t->fieldIndex("CODCLI"), 99);
        t->setFieldBytes(t->fieldIndex("CITTA"), "BARI");
        t->unlock();
        addCustomer(*t, 5, "ALBERTI", "ROMA", "20000229", 1);
        t->commit();
        EXPECT_EQ(t->verifyIndex(), "");
    }
    auto t = shared();
    t->selectTag(1);
    EXPECT_EQ(column(*t, "DESCLI").front(), "ALBERTI");
    EXPECT_EQ(column(*t, "DESCLI").back(), "ZANELLA");
    t->selectTag(2);
    EXPECT_EQ(column(*t, "CODCLI"), (std::vector<std::string>{"5", "20", "30", "40", "50", "99"}));
    t->selectTag(6);
    EXPECT_EQ(column(*t, "DESCLI"), (std::vector<std::string>{"ALBERTI", "VERDI GIUSEPPE"}));
    EXPECT_EQ(t->verifyIndex(), "");
}

TEST_F(TableIndexTest, ARowWhoseKeyChangesMovesAndSkipFollowsIt) {
    auto t = shared();
    t->selectTag(1);
    ASSERT_TRUE(t->seek("BIANCHI"));
    ASSERT_TRUE(t->lockRow());
    t->setFieldBytes(t->fieldIndex("DESCLI"), "ROSI");  // between ROSA and ROSSI
    t->commit();
    EXPECT_EQ(text(*t, "DESCLI"), "ROSI");
    t->skip();
    EXPECT_EQ(text(*t, "DESCLI"), "ROSSI MARIO");
    t->skip(-2);
    EXPECT_EQ(text(*t, "DESCLI"), "ROSA ANNA");
    // goTo puts the cursor on the row's own entry for the next skip.
    t->goTo(4);
    t->skip(-1);
    EXPECT_EQ(text(*t, "DESCLI"), "ROSSINI ELENA");
}

// A walk that read the tag ahead up to its end turns back from the last row correctly.
TEST_F(TableIndexTest, TurningBackAfterAWalkToTheEnd) {
    for (bool views : {true, false}) {
        OpenOptions o;
        o.views = views;
        auto t = Table::open(path, o);
        t->selectTag(2);
        t->goTop();
        std::vector<std::string> seen;
        for (; !t->eof(); t->skip()) seen.push_back(text(*t, "CODCLI"));
        EXPECT_EQ(seen, (std::vector<std::string>{"10", "20", "30", "40", "50"}));
        t->goTop();
        for (int i = 0; i < 4; ++i) t->skip();  // one row at a time, the way lists walk
        EXPECT_EQ(text(*t, "CODCLI"), "50");
        t->skip(-1);
        EXPECT_EQ(text(*t, "CODCLI"), "40");
        t->skip(2);
        EXPECT_TRUE(t->eof());
        t->skip(-2);
        EXPECT_EQ(text(*t, "CODCLI"), "40");
    }
}

TEST_F(TableIndexTest, PackZapAndReindexRebuildTheTags) {
    auto t = test::openExclusive(path);
    t->selectTag(2);
    ASSERT_TRUE(t->seekNumber(20));
    t->deleteRow();
    t->pack();
    EXPECT_EQ(t->recordCount(), 4u);
    EXPECT_EQ(t->selectedTag(), 2);
    EXPECT_EQ(column(*t, "CODCLI"), (std::vector<std::string>{"10", "30", "40", "50"}));
    EXPECT_EQ(t->verifyIndex(), "");
    t->reindex();
    EXPECT_EQ(t->tagCount(), 6);
    EXPECT_EQ(t->tagInfo(6).forExpr, "CITTA = 'ROMA'");
    EXPECT_EQ(t->verifyIndex(), "");
    t->zap();
    EXPECT_EQ(t->tagCount(), 6);
    t->goTop();
    EXPECT_TRUE(t->eof());
    addCustomer(*t, 7, "SETTE", "ROMA");
    t->commit();
    EXPECT_EQ(t->verifyIndex(), "");
}

TEST_F(TableIndexTest, VerifyReportsAnIndexThatDisagreesWithTheRows) {
    // Change a key field behind the engine's back, as a writer killed between the row and
    // the index would leave it.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    auto t0 = shared();
    const std::uint64_t at = t0->header().headerSize + 1 + t0->fields()[1].offset;
    t0->close();
    f.seekp(static_cast<std::streamoff>(at - 1));
    f.write("A", 1);  // ROSSI MARIO becomes AOSSI MARIO
    f.close();
    auto t = test::openExclusive(path);
    std::string report = t->verifyIndex();
    EXPECT_NE(report.find("Tag 1 (DESCLI2)"), std::string::npos) << report;
    t->reindex();
    EXPECT_EQ(t->verifyIndex(), "");
}

TEST_F(TableIndexTest, KeysThatCannotBeBuilt) {
    auto t = test::openExclusive(path);
    EXPECT_THROW(t->addTag({"BAD", "NOSUCHFIELD", "", false, false}), Error);
    EXPECT_THROW(t->addTag({"BAD", "DESCLI+DESCLI+DESCLI+DESCLI+DESCLI+DESCLI+DESCLI+DESCLI+DESCLI",
                            "", false, false}),
                 Error);  // longer than 240
    EXPECT_THROW(t->addTag({"BAD", "DESCLI", "CODCLI", false, false}), Error);
    EXPECT_EQ(t->tagCount(), 6);
    t->close();
    auto s = shared();
    EXPECT_THROW(s->addTag({"X", "DESCLI", "", false, false}), Error);  // needs exclusive use
}

// A tag whose key the engine cannot compute (a function this program does not register) could
// not follow a row's change: such a table is refused for writing when it opens, naming the tag,
// before any row changes; reading it stays possible.
TEST_F(TableIndexTest, ATagTheEngineCannotMaintainRefusesWritesAtOpen) {
    const std::string cdx = companionPath(path, "CDX");
    {
        CdxFile f;
        f.open(cdx, true);
        CdxKeyBuffer none(30, CdxKeyKind::Character);
        f.addTag("ALTRUI7", "ALTRAFUNZ(DESCLI)", "", false, false, 30, CdxKeyKind::Character, none);
    }
    const auto before = std::filesystem::file_size(path);
    for (bool exclusive : {false, true}) {
        try {
            OpenOptions o;
            o.exclusive = exclusive;
            auto t = Table::open(path, o);
            t->append();
            t->setFieldBytes(t->fieldIndex("DESCLI"), "NUOVO");
            t->close();
            ADD_FAILURE() << "aperto in scrittura";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), Error::Kind::Expression);
            EXPECT_NE(std::string(e.what()).find("ALTRUI7"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(std::filesystem::file_size(path), before);
    OpenOptions reading;
    reading.readOnly = true;
    auto t = Table::open(path, reading);
    EXPECT_EQ(t->recordCount(), 5u);
    t->selectTag(1);
    EXPECT_TRUE(t->seek("ROSA"));
    t->close();
    // A tag sorted by a collation the engine does not write: its order cannot be followed
    // either, so the index is not used at all and asks for a rebuild.
    std::vector<char> bytes(std::filesystem::file_size(cdx));
    std::fstream f(cdx, std::ios::in | std::ios::out | std::ios::binary);
    f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The first tag header whose key expression is CODCLI: tag 2's, the headers following
    // one another in creation order.
    for (std::size_t header = 1536; header + 1024 <= bytes.size(); header += 512) {
        if (std::string(&bytes[header + 512], 7) != std::string("CODCLI\0", 7)) continue;
        f.seekp(static_cast<std::streamoff>(header + 0x1E8));
        f.write("GENERAL", 7);
        break;
    }
    f.close();
    try {
        Table::open(path);
        ADD_FAILURE() << "aperto con un ordinamento ignoto";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("CODCLI1"), std::string::npos) << e.what();
    }
}

// The half of a tag's header that holds its key expression zeroed (a disk, a copy): no program
// could keep such a tag, so it is damage of the index, which a rebuild mends, never a table that
// is only read: the open that means to write is refused naming the index file, and the start's
// look and verify say it too.
TEST_F(TableIndexTest, ATagWithoutItsKeyExpressionIsADamagedIndex) {
    const std::string cdx = companionPath(path, "CDX");
    std::vector<char> bytes(std::filesystem::file_size(cdx));
    {
        std::ifstream in(cdx, std::ios::binary);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::size_t header = 1536;
    while (header + 1024 <= bytes.size() &&
           std::string(&bytes[header + 512], 7) != std::string("CODCLI\0", 7))
        header += 512;
    ASSERT_LE(header + 1024, bytes.size());
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(header + 512),
              bytes.begin() + static_cast<std::ptrdiff_t>(header + 1024), '\0');
    {
        std::ofstream out(cdx, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    try {
        Table::open(path);
        ADD_FAILURE() << "aperto in scrittura";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::Damaged);
        EXPECT_EQ(e.file(), cdx) << e.what();
    }
    OpenOptions reading;
    reading.readOnly = true;
    auto t = Table::open(path, reading);
    EXPECT_NE(t->spotCheckIndex().find("CLIENTI.CDX"), std::string::npos);
    EXPECT_NE(t->verifyIndex(), "");
}

// A unique tag keeps one row of each key: which one depends on the updates made since it was
// built, in any program. Verify accepts any row that has the key, and nothing else.
TEST_F(TableIndexTest, VerifyOfAUniqueTagAcceptsAnyRowOfTheKey) {
    auto t = test::openExclusive(path);
    const int city = t->fieldIndex("CITTA");
    t->addTag({"CITTA7", "CITTA", "", true, false});
    t->selectTag(0);
    auto setCity = [&](std::uint32_t recno, const char* value) {
        t->goTo(recno);
        t->setFieldBytes(city, value);
        t->commit();
    };
    // Rows 1 and 5 are in MILANO, row 1 kept. Row 1 moves away and back, row 5 changes its key
    // and back: the tag now keeps row 5 for MILANO.
    setCity(1, "COMO");
    setCity(5, "LECCO");
    setCity(5, "MILANO");
    setCity(1, "MILANO");
    t->selectTag(7);
    ASSERT_TRUE(t->seek("MILANO"));
    EXPECT_EQ(t->recno(), 5u);
    EXPECT_EQ(t->verifyIndex(), "");
    // An entry on a row that no longer has its key is still reported.
    setCity(5, "PAVIA");
    t->goTo(5);
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(t->header().headerSize + 4 * t->header().recordSize +
                                        t->fields()[city].offset));
    f.write("MILANO", 6);
    f.close();
    t->close();
    t = test::openExclusive(path);
    t->goTo(5);
    EXPECT_EQ(text(*t, "CITTA"), "MILANO");
    EXPECT_NE(t->verifyIndex(), "");
}

// Text equality in a condition is exact but for trailing blanks.
TEST_F(TableIndexTest, ConditionsCompareTextsExactly) {
    auto t = shared();
    const struct {
        const char* condition;
        std::vector<std::string> names;
    } cases[] = {
        {"DESCLI = 'ROSSI'", {}},
        {"DESCLI = 'ROSSI MARIO'", {"ROSSI MARIO"}},
        {"DESCLI = 'ROSSI MARIO   '", {"ROSSI MARIO"}},
        {"DESCLI = ''", {}},
        {"CITTA = 'ROMA' .AND. DESCLI <> 'BIANCHI LUCA'", {"VERDI GIUSEPPE"}},
        {"CITTA = 'ROMA' .AND. DESCLI <> 'BIANCHI'", {"BIANCHI LUCA", "VERDI GIUSEPPE"}},
    };
    for (const auto& c : cases) {
        t->setFilter(c.condition);
        EXPECT_EQ(column(*t, "DESCLI"), c.names) << c.condition;
    }
}

// A key range keeps the movements of its tag to the range: the rows shown are the rows of the
// range in the tag's order, walked from either end, through the read-ahead of a shared walk, from
// a row outside it and by a seek; the rows before the range are never read.
TEST(TableScopeTest, MovementsKeepToTheKeyRangeAndReadOnlyItsRows) {
    test::TempDir dir;
    const std::string path = dir.file("MOVIME.DBF");
    createDbf(path, test::customerFields());
    std::vector<std::int32_t> dates;  // by row number - 1
    {
        auto t = test::openExclusive(path);
        // Three rows a day from 1 December 2023 to 31 March 2024, every seventh deleted.
        int code = 0;
        for (std::int32_t d = jdnFromYmd(2023, 12, 1); d <= jdnFromYmd(2024, 3, 31); ++d) {
            for (int k = 0; k < 3; ++k) {
                char dtos[9] = {};
                dtosFromJdn(d, dtos);
                ++code;
                addCustomer(*t, code, "R" + std::to_string(code), k == 1 ? "ROMA" : "MILANO", dtos);
                if (code % 7 == 0) t->deleteRow();
                dates.push_back(d);
            }
        }
        addCustomer(*t, ++code, "SENZA DATA");  // a blank date sorts first
        dates.push_back(0);
        EXPECT_EQ(t->addTag({"DATDES1", "DTOS(DATANAS)-DESCLI"}), 1);
        EXPECT_EQ(t->addTag({"DATA2", "DATANAS"}), 2);
        t->commit();
    }
    struct Period {
        const char* name;
        std::int32_t from, to;
        std::string low, high;  // for the character tag
    };
    const std::vector<Period> periods = {
        {"febbraio 2024", jdnFromYmd(2024, 2, 1), jdnFromYmd(2024, 2, 29), "202402", "202402"},
        {"dal 31/1 al 1/3", jdnFromYmd(2024, 1, 31), jdnFromYmd(2024, 3, 1), "20240131",
         "20240301"},
        {"dicembre 2023, il primo", jdnFromYmd(2023, 12, 1), jdnFromYmd(2023, 12, 31), "202312",
         "202312"},
        {"marzo 2024, l'ultimo", jdnFromYmd(2024, 3, 1), jdnFromYmd(2024, 3, 31), "202403",
         "202403"},
        {"un giorno", jdnFromYmd(2024, 1, 15), jdnFromYmd(2024, 1, 15), "20240115", "20240115"},
        {"aprile 2024, vuoto", jdnFromYmd(2024, 4, 1), jdnFromYmd(2024, 4, 30), "202404", "202404"},
        {"novembre 2023, vuoto", jdnFromYmd(2023, 11, 1), jdnFromYmd(2023, 11, 30), "202311",
         "202311"},
    };
    for (bool exclusive : {false, true}) {
        OpenOptions o;
        o.exclusive = exclusive;
        for (const Period& p : periods) {
            for (int tag : {1, 2}) {
                SCOPED_TRACE(std::string(p.name) + (exclusive ? ", esclusivo" : ", condiviso") +
                             ", tag " + std::to_string(tag));
                auto t = Table::open(path, o);
                t->selectTag(tag);
                // What the tag shows without a range, the period kept by a filter.
                t->setFilter([&](const Table& r) {
                    const std::int32_t d = dates[r.recno() - 1];
                    return d >= p.from && d <= p.to;
                });
                const std::vector<std::string> expected = column(*t, "DESCLI");
                t->clearFilter();
                if (tag == 1)
                    t->setScope(1, p.low, p.high);
                else
                    t->setScope(2, numberKey(p.from), numberKey(p.to));
                const std::uint64_t before = t->steps();
                EXPECT_EQ(column(*t, "DESCLI"), expected);
                // Rows read: those of the range, with their deleted ones, and the index pages.
                EXPECT_LT(t->steps() - before, expected.size() * 4 + 32);
                std::vector<std::string> back;
                for (t->goBottom(); !t->eof() && !t->bof(); t->skip(-1))
                    back.insert(back.begin(), text(*t, "DESCLI"));
                EXPECT_EQ(back, expected);
                if (expected.empty()) continue;
                // From a row before the range a skip lands on its first row, from one
                // after it a skip back on its last; before its first row is the
                // beginning of the table. A row is taken by its number: the first of
                // the table and the last dated.
                if (dates.front() < p.from) {
                    t->goTo(1);
                    t->skip();
                    EXPECT_EQ(text(*t, "DESCLI"), expected.front());
                }
                t->goTop();
                t->skip(-1);
                EXPECT_TRUE(t->bof());
                EXPECT_EQ(text(*t, "DESCLI"), expected.front());
                if (dates[dates.size() - 2] > p.to) {
                    t->goTo(static_cast<std::uint32_t>(dates.size() - 1));
                    t->skip(-1);
                    EXPECT_EQ(text(*t, "DESCLI"), expected.back());
                }
                t->goBottom();
                t->skip();
                EXPECT_TRUE(t->eof());
                // Seeks: before the range its first row, after it nothing.
                if (tag == 1) {
                    EXPECT_TRUE(t->seek("2"));
                    EXPECT_EQ(text(*t, "DESCLI"), expected.front());
                    EXPECT_FALSE(t->seek("2025"));
                    EXPECT_TRUE(t->eof());
                    EXPECT_FALSE(t->seek("1999", false));
                } else {
                    t->seekDate(jdnFromYmd(2000, 1, 1));
                    EXPECT_EQ(text(*t, "DESCLI"), expected.front());
                    t->seekDate(p.to + 1);
                    EXPECT_TRUE(t->eof());
                }
                // Physical order and the other tag keep every row.
                // (A blank date sorts first in the date tag, and after the dates where
                // its blanks are moved to the end of the key.)
                const auto firstOf = [](int n) { return n == 2 ? "SENZA DATA" : "R1"; };
                t->selectTag(3 - tag);
                t->goTop();
                EXPECT_EQ(text(*t, "DESCLI"), firstOf(3 - tag));
                t->selectTag(0);
                EXPECT_EQ(column(*t, "DESCLI").size(), dates.size() - dates.size() / 7);
                t->selectTag(tag);
                t->clearScope();
                t->goTop();
                EXPECT_EQ(text(*t, "DESCLI"), firstOf(tag));
            }
        }
    }
    auto t = Table::open(path);
    EXPECT_THROW(t->setScope(3, "2024", "2024"), Error);
}

// Keys replaced at random in a tag built with full leaves: the tag stays whole and in order, and
// its file grows by much less than the half-empty page a split at each leaf's first new key
// would add, since a full leaf first gives entries to a neighbour that has room.
TEST(TableIndexGrowthTest, ReplacedKeysFillNeighboursBeforeLeavesSplit) {
    test::TempDir dir;
    const std::string path = dir.file("DESCRI.DBF");
    createDbf(path, {{"DATA", 'D', 8, 0}, {"DESCR", 'C', 40, 0}});
    constexpr std::uint32_t kRows = 30000, kReplaced = 3000;
    std::mt19937 rng(7);
    {
        auto t = test::openExclusive(path);
        for (std::uint32_t i = 1; i <= kRows; ++i) {
            t->append();
            t->setDate(0, jdnFromYmd(2015, 1, 1) + static_cast<std::int32_t>(rng() % 3650));
            t->setFieldBytes(1, "DESCR " + std::to_string(rng() % 1000));
        }
        t->addTag({"DATDES", "DTOS(DATA)-DESCR"});
    }
    const auto built = std::filesystem::file_size(dir.file("DESCRI.CDX"));
    auto t = Table::open(path);
    for (std::uint32_t n = 1; n <= kReplaced; ++n) {
        t->goTo(1 + rng() % kRows);
        ASSERT_TRUE(t->lockRow());
        t->setFieldBytes(1, "CAMBIATO " + std::to_string(n));
        t->unlock();
    }
    EXPECT_EQ(t->verifyIndex(), "");
    t->selectTag(1);
    EXPECT_EQ(column(*t, "DESCR").size(), kRows);
    t->close();
    EXPECT_LT(std::filesystem::file_size(dir.file("DESCRI.CDX")), built * 7 / 4);
}

}  // namespace
}  // namespace xbase
