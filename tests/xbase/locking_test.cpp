#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "TableFixture.h"
#include "xbase/Error.h"
#include "xbase/Locks.h"

namespace xbase {
namespace {

using test::addCustomer;
using test::column;
using test::text;

// Every case runs twice: reading rows and the index header through views of the files (a
// local disk) and with a system call each (a network share).
class LockingTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        path = dir.file("CLIENTI.DBF");
        createDbf(path, test::customerFields());
        auto t = test::openExclusive(path);
        for (int i = 1; i <= 4; ++i) addCustomer(*t, i * 10, "NOME" + std::to_string(i));
        t->addTag({"DESCLI1", "DESCLI", "", false, false});
        t->addTag({"CODCLI2", "CODCLI", "", false, false});
    }
    std::unique_ptr<Table> shared(int waitMs = 5000) {
        OpenOptions o;
        o.lockWait = std::chrono::milliseconds(waitMs);
        o.views = GetParam();
        return Table::open(path, o);
    }
    Error::Kind openKind(bool exclusive) {
        try {
            OpenOptions o;
            o.exclusive = exclusive;
            Table::open(path, o);
        } catch (const Error& e) {
            return e.kind();
        }
        return Error::Kind::Usage;  // stands for "opened"
    }

    test::TempDir dir;
    std::string path;
};

TEST_P(LockingTest, SharedAndExclusiveOpens) {
    auto a = shared();
    auto b = shared();  // two shared opens of one process work together
    EXPECT_EQ(openKind(true), Error::Kind::Busy);
    a.reset();
    EXPECT_EQ(openKind(true), Error::Kind::Busy);  // b still open
    b.reset();
    auto x = test::openExclusive(path);
    EXPECT_EQ(openKind(false), Error::Kind::Busy);
    EXPECT_EQ(openKind(true), Error::Kind::Busy);
    x->close();
    EXPECT_EQ(openKind(true), Error::Kind::Usage);  // free again after close
}

TEST_P(LockingTest, OneRowLockPerOpenTable) {
    auto a = shared();
    auto b = shared();
    a->goTo(1);
    ASSERT_TRUE(a->lockRow());
    b->goTo(1);
    EXPECT_FALSE(b->lockRow());  // held elsewhere: fails at once
    b->goTo(2);
    EXPECT_TRUE(b->lockRow());
    a->goTo(2);
    EXPECT_FALSE(a->lockRow());
    a->goTo(3);
    ASSERT_TRUE(a->lockRow());  // releases row 1 (the failed try already had)
    b->goTo(1);
    EXPECT_TRUE(b->lockRow());  // and b gave up row 2 for row 1
    a->goTo(2);
    EXPECT_TRUE(a->lockRow());
    a->unlock();
    b->close();  // closing releases
    a->goTo(1);
    EXPECT_TRUE(a->lockRow());
}

TEST_P(LockingTest, AppendLocksTheNewRowAndOthersSeeIt) {
    auto a = shared();
    auto b = shared();
    b->selectTag(1);
    b->goTop();
    addCustomer(*a, 5, "AAA PRIMO");
    a->commit();
    EXPECT_EQ(b->recordCount(), 5u);
    b->goTo(5);
    EXPECT_FALSE(b->lockRow());
    b->goTop();  // the other open's index change is seen at the next movement
    EXPECT_EQ(text(*b, "DESCLI"), "AAA PRIMO");
    a->unlock();
    b->goTo(5);
    EXPECT_TRUE(b->lockRow());
    b->setFieldBytes(b->fieldIndex("DESCLI"), "ZZZ ULTIMO");
    b->unlock();
    a->selectTag(1);
    a->goBottom();
    EXPECT_EQ(text(*a, "DESCLI"), "ZZZ ULTIMO");
    a->selectTag(2);
    EXPECT_EQ(column(*a, "CODCLI"), (std::vector<std::string>{"5", "10", "20", "30", "40"}));
}

// A reader walking a tag sees rows another open added or deleted meanwhile, however far
// it read the tag ahead.
TEST_P(LockingTest, AWalkInTagOrderSeesWhatOthersChanged) {
    auto a = shared();
    auto b = shared();
    b->selectTag(1);
    b->goTop();
    EXPECT_EQ(text(*b, "DESCLI"), "NOME1");
    addCustomer(*a, 15, "NOME15");
    a->unlock();
    b->skip();
    EXPECT_EQ(text(*b, "DESCLI"), "NOME15");
    a->goTo(2);  // NOME2
    ASSERT_TRUE(a->lockRow());
    a->deleteRow();  // no key changes: the index stays as it is
    a->unlock();
    b->skip();
    EXPECT_EQ(text(*b, "DESCLI"), "NOME3");
    a->goTo(4);  // NOME4 becomes NOME0, before everything
    ASSERT_TRUE(a->lockRow());
    a->setFieldBytes(a->fieldIndex("DESCLI"), "NOME0");
    a->unlock();
    b->skip();
    EXPECT_TRUE(b->eof());
    b->skip(-1);
    EXPECT_EQ(text(*b, "DESCLI"), "NOME3");
    b->skip(-1);
    EXPECT_EQ(text(*b, "DESCLI"), "NOME15");
    b->skip(-2);
    EXPECT_EQ(text(*b, "DESCLI"), "NOME0");
}

TEST_P(LockingTest, AFailedAppendLockAddsNoRowAndLeavesNoCurrentRow) {
    auto a = shared(50);
    a->goTo(2);
    ASSERT_TRUE(a->lockRow());
    // Another workstation in the middle of its own append holds the header lock.
    File other = File::open(path, File::Mode::ReadWrite);
    ASSERT_TRUE(other.tryLock(locks::kHeader, 1, File::LockType::Exclusive));
    try {
        a->append();
        ADD_FAILURE() << "append succeeded";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::Lock);
    }
    EXPECT_TRUE(a->eof());
    EXPECT_THROW(a->setFieldBytes(a->fieldIndex("DESCLI"), "PERSO"), Error);
    EXPECT_EQ(a->recordCount(), 4u);
    auto b = shared();
    b->goTo(2);
    EXPECT_TRUE(b->lockRow());  // the row lock went with the failed append
    EXPECT_EQ(text(*b, "DESCLI"), "NOME2");
    other.unlock(locks::kHeader, 1);
    a->append();
    EXPECT_EQ(a->recno(), 5u);
}

// Another program locks the whole table for a few moments while it writes (every row's byte): an
// append waits for it as for any short lock, and is refused, with no row added, only once the
// wait runs out.
TEST_P(LockingTest, AnAppendWaitsForAnotherProgramsTableLock) {
    constexpr std::uint64_t kLength = 0x07FFFFFF, kFrom = 0x7FFFFFFE - kLength;
    File other = File::open(path, File::Mode::ReadWrite);
    ASSERT_TRUE(other.tryLock(kFrom, kLength, File::LockType::Exclusive));
    auto waitless = shared(0);
    EXPECT_THROW(waitless->append(), Error);
    EXPECT_EQ(waitless->recordCount(), 4u);
    auto a = shared();
    std::string failed;
    std::atomic<bool> started = false;
    std::thread appending([&] {
        started = true;
        try {
            a->append();
        } catch (const Error& e) {
            failed = e.what();
        }
    });
    // Let go once the append is on its way: whether it meets the lock or comes after it, the row
    // is added.
    while (!started) std::this_thread::yield();
    other.unlock(kFrom, kLength);
    appending.join();
    EXPECT_EQ(failed, "");
    EXPECT_EQ(a->recno(), 5u);
    a->setFieldBytes(a->fieldIndex("DESCLI"), "NUOVO");
    a->commit();
    EXPECT_EQ(a->verifyIndex(), "");
}

TEST_P(LockingTest, AnIndexWriterElsewhereMakesWritesWaitThenFail) {
    auto a = shared(50);
    a->goTo(1);
    ASSERT_TRUE(a->lockRow());
    File other = File::open(a->indexPath(), File::Mode::ReadWrite);
    ASSERT_TRUE(other.tryLock(locks::kIndex, 1, File::LockType::Exclusive));
    a->setFieldBytes(a->fieldIndex("DESCLI"), "NUOVO");
    EXPECT_THROW(a->commit(), Error);
    other.unlock(locks::kIndex, 1);
    a->commit();  // the change was kept and goes through once the index is free
    EXPECT_EQ(a->verifyIndex(), "");
    a->selectTag(1);
    EXPECT_TRUE(a->seek("NUOVO"));
}

INSTANTIATE_TEST_SUITE_P(Reads, LockingTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Views" : "SystemCalls"; });

}  // namespace
}  // namespace xbase
