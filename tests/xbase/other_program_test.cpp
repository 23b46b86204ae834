// Another xBase program working on the same folder (OtherProgram.h): what it holds must keep us
// out, and what we hold it.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "OtherProgram.h"
#include "TableFixture.h"
#include "xbase/Error.h"
#include "xbase/Fpt.h"
#include "xbase/Paths.h"

namespace xbase {
namespace {

using test::addCustomer;
using test::byteLock;
using test::flockNow;
using test::openRw;
using test::OtherProgram;

Error::Kind openKind(const std::string& path, bool exclusive) {
    try {
        OpenOptions o;
        o.exclusive = exclusive;
        Table::open(path, o);
    } catch (const Error& e) {
        return e.kind();
    }
    return Error::Kind::Usage;  // stands for "opened"
}

class OtherProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path = dir.file("CLIENTI.DBF");
        createDbf(path, test::customerFields());
        auto t = test::openExclusive(path);
        for (int i = 1; i <= 4; ++i) addCustomer(*t, i * 10, "NOME" + std::to_string(i));
        t->goTo(2);
        t->setMemo(t->fieldIndex("NOTE"), "nota");
        t->addTag({"DESCLI1", "DESCLI", "", false, false});
        files = {path, companionPath(path, "FPT"), companionPath(path, "CDX")};
    }
    // Whether the other program can take a whole-file lock of that kind on each file now.
    std::vector<bool> theyCanOpen(int kind) {
        std::vector<bool> out;
        for (const std::string& f : files) {
            OtherProgram other([&] { return flockNow(openRw(f), kind) ? 0 : 1; });
            out.push_back(other.status() == 0);
        }
        return out;
    }

    test::TempDir dir;
    std::string path;
    std::vector<std::string> files;
};

TEST_F(OtherProgramTest, TheirWholeFileLocksKeepOurOpensOut) {
    for (const std::string& f : files) {
        {
            OtherProgram exclusive([&] { return flockNow(openRw(f), LOCK_EX) ? 0 : 1; });
            ASSERT_EQ(exclusive.status(), 0) << f;
            EXPECT_EQ(openKind(path, false), Error::Kind::Busy) << f;
            EXPECT_EQ(openKind(path, true), Error::Kind::Busy) << f;
        }
        OtherProgram shared([&] { return flockNow(openRw(f), LOCK_SH) ? 0 : 1; });
        ASSERT_EQ(shared.status(), 0) << f;
        EXPECT_EQ(openKind(path, false), Error::Kind::Usage) << f;
        EXPECT_EQ(openKind(path, true), Error::Kind::Busy) << f;
    }
}

TEST_F(OtherProgramTest, OurOpensKeepTheirsOut) {
    {
        auto x = test::openExclusive(path);
        EXPECT_EQ(theyCanOpen(LOCK_SH), std::vector<bool>(3, false));
    }
    auto s = Table::open(path);
    EXPECT_EQ(theyCanOpen(LOCK_SH), std::vector<bool>(3, true));
    EXPECT_EQ(theyCanOpen(LOCK_EX), std::vector<bool>(3, false));
    s->close();
    EXPECT_EQ(theyCanOpen(LOCK_EX), std::vector<bool>(3, true));
}

// A pack puts new files in place of the old ones: they must be ours from the start, or the
// other program appends to the new table while the pack still works on it.
TEST_F(OtherProgramTest, FilesAPackPutsInPlaceStayOurs) {
    auto x = test::openExclusive(path);
    x->goTo(3);
    x->deleteRow();
    x->pack();
    EXPECT_EQ(x->recordCount(), 3u);
    EXPECT_EQ(theyCanOpen(LOCK_SH), std::vector<bool>(3, false));
    x->close();
    EXPECT_EQ(theyCanOpen(LOCK_EX), std::vector<bool>(3, true));
}

// Row n of a table without a compound index lies at 0x40000000 + header + (n - 1) x record,
// its appends at 0x40000000; with one, at the FoxPro offsets.
TEST(OtherProgramRows, RowAndAppendLocksFollowTheTableIndexType) {
    test::TempDir dir;
    for (bool indexed : {false, true}) {
        const std::string path = dir.file(indexed ? "CONCDX.DBF" : "SENZA.DBF");
        createDbf(path, {{"NOME", 'C', 20, 0}});
        DbfHeader h;
        {
            auto t = test::openExclusive(path);
            for (int i = 0; i < 3; ++i) {
                t->append();
                t->setFieldBytes(0, "RIGA");
            }
            if (indexed) t->addTag({"NOME1", "NOME", "", false, false});
            h = t->header();
        }
        auto rowByte = [&](std::uint32_t n) -> std::uint64_t {
            return indexed ? 0x7FFFFFFEull - n
                           : 0x40000000ull + h.headerSize + (n - 1ull) * h.recordSize;
        };
        const std::uint64_t appendByte = indexed ? 0x7FFFFFFE : 0x40000000;
        OpenOptions o;
        o.lockWait = std::chrono::milliseconds(0);
        auto t = Table::open(path, o);
        {
            OtherProgram other([&] { return byteLock(openRw(path), rowByte(2)) ? 0 : 1; });
            ASSERT_EQ(other.status(), 0);
            t->goTo(2);
            EXPECT_FALSE(t->lockRow()) << path;
            t->goTo(1);
            EXPECT_TRUE(t->lockRow()) << path;
        }
        {
            OtherProgram other([&] { return byteLock(openRw(path), appendByte) ? 0 : 1; });
            ASSERT_EQ(other.status(), 0);
            EXPECT_THROW(t->append(), Error) << path;
            EXPECT_EQ(t->recordCount(), 3u);
        }
        t->goTo(3);
        ASSERT_TRUE(t->lockRow());
        OtherProgram other([&] { return byteLock(openRw(path), rowByte(3)) ? 0 : 1; });
        EXPECT_EQ(other.status(), 1) << path;
    }
}

// Both programs append to a table without an index at once: every row of each is there.
TEST(OtherProgramRows, ConcurrentAppendsWithoutAnIndexLoseNothing) {
    test::TempDir dir;
    const std::string path = dir.file("SENZA.DBF");
    createDbf(path, {{"CHI", 'C', 1, 0}, {"N", 'N', 6, 0}});
    DbfHeader h;
    {
        auto t = test::openExclusive(path);
        h = t->header();
    }
    const int each = 1500;
    // Theirs: the append byte, the count from the header, the row and the end mark, the count.
    const pid_t theirs = fork();
    ASSERT_GE(theirs, 0);
    if (theirs == 0) {
        int fd = openRw(path);
        for (int i = 1; i <= each; ++i) {
            if (!byteLock(fd, 0x40000000, true)) _exit(1);
            std::uint8_t b[4];
            if (pread(fd, b, 4, 4) != 4) _exit(2);
            std::uint32_t count = b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24);
            char row[9];
            std::snprintf(row, sizeof row, " L%6d", i);
            row[8] = 0x1A;
            if (pwrite(fd, row, 9, h.headerSize + static_cast<off_t>(count) * h.recordSize) != 9)
                _exit(3);
            ++count;
            for (int k = 0; k < 4; ++k) b[k] = static_cast<std::uint8_t>(count >> (8 * k));
            if (pwrite(fd, b, 4, 4) != 4) _exit(4);
            test::byteUnlock(fd, 0x40000000);
        }
        _exit(0);
    }
    {
        auto t = Table::open(path);
        for (int i = 1; i <= each; ++i) {
            t->append();
            t->setFieldBytes(0, "N");
            t->setNumber(1, i);
            t->unlock();
        }
    }
    int status = 0;
    waitpid(theirs, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    auto t = Table::open(path);
    ASSERT_EQ(t->recordCount(), 2u * each);
    std::set<std::string> seen;
    for (std::uint32_t r = 1; r <= t->recordCount(); ++r) {
        t->goTo(r);
        seen.insert(std::string(t->fieldBytes(0)) + std::string(t->fieldBytes(1)));
    }
    EXPECT_EQ(seen.size(), 2u * each);
}

// The other program allocates memo blocks under a lock on byte 0 of the memo file: a memo we
// write meanwhile waits, and each program's text stays in its own blocks.
TEST_F(OtherProgramTest, MemoAllocationWaitsForTheirs) {
    const std::string memoPath = files[1];
    std::uint32_t theirBlock = 0;  // in the child: where the header said their memo goes
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    OtherProgram::next_ = [&] {
        int fd = openRw(memoPath);
        std::uint8_t memo[64] = {0, 0, 0, 1, 0, 0, 0, 4, 'L', 'O', 'R', 'O'};
        if (pwrite(fd, memo, sizeof memo, static_cast<off_t>(theirBlock) * 64) != 64) _exit(3);
        const std::uint32_t next = theirBlock + 1;
        const std::uint8_t b[4] = {
            static_cast<std::uint8_t>(next >> 24), static_cast<std::uint8_t>(next >> 16),
            static_cast<std::uint8_t>(next >> 8), static_cast<std::uint8_t>(next)};
        if (pwrite(fd, b, 4, 0) != 4) _exit(4);
        if (write(ready[1], &theirBlock, 4) != 4) _exit(5);
    };
    // They lock, read the next free block from the header, and write there later.
    OtherProgram theirs([&] {
        int fd = openRw(memoPath);
        if (!byteLock(fd, 0)) return 1;
        std::uint8_t head[4];
        if (pread(fd, head, 4, 0) != 4) return 2;
        theirBlock = (head[0] << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
        return 0;
    });
    ASSERT_EQ(theirs.status(), 0);
    OpenOptions o;
    o.lockWait = std::chrono::milliseconds(0);
    auto t = Table::open(path, o);
    t->goTo(1);
    ASSERT_TRUE(t->lockRow());
    t->setMemo(t->fieldIndex("NOTE"), "NOSTRO");
    EXPECT_THROW(t->commit(), Error);
    theirs.proceed();
    ASSERT_EQ(read(ready[0], &theirBlock, 4), 4);
    theirs.finish();
    OtherProgram::next_ = nullptr;
    t->commit();  // the change was kept and goes through once the allocation is free
    t->unlock();
    EXPECT_EQ(t->memo(t->fieldIndex("NOTE")), "NOSTRO");
    FptFile memo;
    memo.open(memoPath, false);
    EXPECT_EQ(memo.read(theirBlock), "LORO");
    ::close(ready[0]);
    ::close(ready[1]);
}

}  // namespace
}  // namespace xbase
