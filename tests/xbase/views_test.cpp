// Two shared opens of one table on a local disk. A small table is read with pread and never
// mapped; a large one is read through views of its files, made at the first use after the
// open. Either way each open sees at once what the other appended, changed or deleted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TableFixture.h"
#include "xbase/Paths.h"

namespace xbase {
namespace {

using test::addCustomer;
using test::text;

// How many views of the file this process holds.
int views(const std::string& file) {
    std::ifstream maps("/proc/self/maps");
    int n = 0;
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= file.size() &&
            line.compare(line.size() - file.size(), file.size(), file) == 0)
            ++n;
    return n;
}

TEST(Views, SmallTablesAreReadLargeOnesMappedAndBothSeeEachOthersWrites) {
    for (int rows : {20, 40000}) {
        SCOPED_TRACE(rows);
        test::TempDir dir;
        const std::string path = dir.file("CLIENTI.DBF");
        createDbf(path, test::customerFields());
        {
            auto t = test::openExclusive(path);
            for (int i = 1; i <= rows; ++i) addCustomer(*t, i, "NOME" + std::to_string(i));
            t->addTag({"DESCLI1", "DESCLI", "", false, false});
            t->addTag({"CODCLI2", "CODCLI", "", false, false});
        }
        const std::string cdx = companionPath(path, "CDX");
        const bool large = std::filesystem::file_size(path) >= (256u << 10);
        const bool largeIndex = std::filesystem::file_size(cdx) >= (256u << 10);
        ASSERT_EQ(large, rows > 1000);
        ASSERT_EQ(largeIndex, rows > 1000);
        auto a = Table::open(path);
        auto b = Table::open(path);
        // Nothing is mapped by the open itself.
        EXPECT_EQ(views(path), 0);
        EXPECT_EQ(views(cdx), 0);
        b->selectTag(2);
        b->goBottom();
        EXPECT_EQ(b->fieldNumber(0), rows);
        // A seek reads a few pages and rows: not worth a view yet.
        EXPECT_EQ(views(path), 0);
        EXPECT_EQ(views(cdx), 0);
        // A walk is.
        for (int i = 0; i < 20000 && !b->bof(); ++i) b->skip(-1);
        b->goBottom();
        EXPECT_EQ(views(path), large ? 1 : 0);
        EXPECT_EQ(views(cdx), largeIndex ? 1 : 0);

        addCustomer(*a, rows + 1, "ULTIMO");
        a->unlock();
        b->goBottom();
        EXPECT_EQ(text(*b, "DESCLI"), "ULTIMO");
        EXPECT_EQ(b->recordCount(), static_cast<std::uint32_t>(rows + 1));

        a->goTo(1);
        ASSERT_TRUE(a->lockRow());
        a->setNumber(0, rows + 2);
        a->unlock();
        b->goBottom();
        EXPECT_EQ(b->recno(), 1u);
        b->skip(-1);
        EXPECT_EQ(text(*b, "DESCLI"), "ULTIMO");

        a->goTo(2);
        ASSERT_TRUE(a->lockRow());
        a->deleteRow();
        a->unlock();
        b->goTo(2);
        EXPECT_TRUE(b->deleted());
        b->selectTag(1);
        EXPECT_FALSE(b->seek("NOME2" + std::string(25, ' '), false));
        b->close();
        a->close();
        EXPECT_EQ(views(path), 0);
        EXPECT_EQ(views(cdx), 0);
    }
}

}  // namespace
}  // namespace xbase
