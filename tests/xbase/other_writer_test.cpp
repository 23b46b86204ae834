// Another xBase program writing rows of a table we read, in its own process, as such programs
// do: the row under its row lock (or the table's lock), then the index lock and the row's keys,
// then both locks let go. Between the two the row differs from its entries: that is a write
// under way, never damage; a row left without its keys once nobody holds it is.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <random>
#include <thread>

#include "OtherProgram.h"
#include "TableFixture.h"
#include "xbase/Cdx.h"
#include "xbase/Error.h"
#include "xbase/Paths.h"

namespace xbase {
namespace {

using test::byteLock;
using test::byteUnlock;
using test::OtherProgram;

constexpr std::uint64_t kIndexByte = 0x7FFFFFFE;
// Their table lock in the FoxPro scheme: the bytes of every row.
constexpr std::uint64_t kTableLockLength = 0x07FFFFFF;
constexpr std::uint64_t kTableLockFrom = 0x7FFFFFFE - kTableLockLength;
constexpr std::uint32_t kTableRows = 2000;

// Row r's values in variant v. The code begins with r, the number lies between 10r and 10r + 9
// and the date is r days after the first: every change keeps the row's place in each tag, so
// a walk must show every live row once whatever is written meanwhile.
struct Values {
    std::string code, number, dtos, descr;
};

std::string padded(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

Values valuesOf(std::uint32_t r, std::uint32_t v) {
    Values out;
    char code[21];
    std::snprintf(code, sizeof code, "%06u%c%c%c", r, 'A' + v % 26, 'A' + v / 26 % 26,
                  'A' + v / 676 % 26);
    out.code = padded(code, 20);
    out.number = formatNumber(r * 10.0 + v % 10, 10, 0);
    char dtos[8];
    dtosFromJdn(jdnFromYmd(2020, 1, 1) + static_cast<std::int32_t>(r), dtos);
    out.dtos.assign(dtos, 8);
    out.descr = padded("CAUSALE " + std::string(v % 90, 'X') + std::to_string(v), 100);
    return out;
}

// The three tags' keys for those values.
std::array<std::string, 3> keysOf(const Values& v) {
    return {v.code, numberKey(parseNumber(v.number)), v.dtos + v.descr};
}

std::string makeWrittenTable(const test::TempDir& dir) {
    const std::string path = dir.file("MOVIMENTI.DBF");
    createDbf(path, {{"CODICE", 'C', 20, 0},
                     {"NUMERO", 'N', 10, 0},
                     {"DATA", 'D', 8, 0},
                     {"DESCR", 'C', 100, 0}});
    auto t = test::openExclusive(path);
    for (std::uint32_t r = 1; r <= kTableRows; ++r) {
        const Values v = valuesOf(r, 0);
        t->append();
        t->setFieldBytes(0, v.code);
        t->setNumericText(1, v.number);
        t->setFieldBytes(2, v.dtos);
        t->setFieldBytes(3, v.descr);
        if (r % 7 == 0) t->deleteRow();  // never shown, never written by them
    }
    t->addTag({"CODICE", "CODICE"});
    t->addTag({"NUMERO", "NUMERO"});
    t->addTag({"DATDES", "DTOS(DATA)+DESCR", "", false, true});
    return path;
}

// The other program on the table's files, writing as it does.
class TheirWriter {
  public:
    explicit TheirWriter(const std::string& path) {
        {
            auto t = Table::open(path);
            header_ = t->header();
        }
        dbf_ = test::openRw(path);
        if (!test::flockNow(dbf_, LOCK_SH)) std::abort();
        cdx_.open(companionPath(path, "CDX"), true,
                  [](File& f) { f.tryLockWhole(File::LockType::Shared); });
        cdx_.setKeyKind(2, CdxKeyKind::Binary);
    }

    // The row lock (the table's lock instead with `wholeTable`) and the row written in variant
    // v: its keys are not written yet.
    void writeRow(std::uint32_t r, std::uint32_t v, bool wholeTable = false) {
        recno_ = r;
        wholeTable_ = wholeTable;
        const bool locked = wholeTable ? byteLock(dbf_, kTableLockFrom, true, kTableLockLength)
                                       : byteLock(dbf_, kIndexByte - r, true);
        if (!locked) std::abort();
        std::string row(header_.recordSize, ' ');
        if (pread(dbf_, row.data(), row.size(), rowAt(r)) != static_cast<ssize_t>(row.size()))
            std::abort();
        old_ = keysOf({field(row, 0), field(row, 1), field(row, 2), field(row, 3)});
        const Values now = valuesOf(r, v);
        put(row, 0, now.code);
        put(row, 1, now.number);
        put(row, 3, now.descr);
        new_ = keysOf(now);
        if (pwrite(dbf_, row.data(), row.size(), rowAt(r)) != static_cast<ssize_t>(row.size()))
            std::abort();
    }

    // The index lock, the row's keys (with `wrongCode` a code key the row does not carry), and
    // both locks let go.
    void writeKeys(bool wrongCode = false) {
        if (!byteLock(cdx_.file().fd(), kIndexByte, true)) std::abort();
        cdx_.revalidate();
        if (wrongCode) new_[0] = valuesOf(recno_, 17575).code;
        for (int n = 1; n <= 3; ++n) {
            if (!cdx_.remove(n, old_[n - 1], recno_)) std::abort();
            cdx_.insert(n, new_[n - 1], recno_);
        }
        cdx_.flush();
        byteUnlock(cdx_.file().fd(), kIndexByte);
        if (wholeTable_)
            byteUnlock(dbf_, kTableLockFrom, kTableLockLength);
        else
            byteUnlock(dbf_, kIndexByte - recno_);
    }

  private:
    off_t rowAt(std::uint32_t r) const {
        return static_cast<off_t>(header_.headerSize + (r - 1ull) * header_.recordSize);
    }
    std::string field(const std::string& row, int i) const {
        const FieldInfo& f = header_.fields[i];
        return row.substr(f.offset, f.width);
    }
    void put(std::string& row, int i, const std::string& value) const {
        const FieldInfo& f = header_.fields[i];
        row.replace(f.offset, f.width, value);
    }

    DbfHeader header_;
    int dbf_ = -1;
    CdxFile cdx_;
    std::uint32_t recno_ = 0;
    bool wholeTable_ = false;
    std::array<std::string, 3> old_, new_;
};

// Every tag walked (the first both ways) shows every live row once, each carrying its own
// number in its code; seeks find the rows by each tag's key.
void walkAndSeek(Table& t, std::mt19937& rng) {
    const std::uint32_t live = kTableRows - kTableRows / 7;
    for (int tag = 1; tag <= 3; ++tag) {
        t.selectTag(tag);
        for (bool forward : {true, false}) {
            if (!forward && tag != 1) continue;
            std::vector<bool> seen(kTableRows + 1);
            std::uint32_t n = 0;
            for (forward ? t.goTop() : t.goBottom(); !t.eof() && !t.bof();
                 t.skip(forward ? 1 : -1)) {
                const std::uint32_t r = t.recno();
                ASSERT_TRUE(r >= 1 && r <= kTableRows && !seen[r])
                    << "tag " << tag << ", record " << r;
                seen[r] = true;
                ASSERT_EQ(std::stoul(std::string(t.fieldBytes(0).substr(0, 6))), r);
                ++n;
            }
            ASSERT_EQ(n, live) << "tag " << tag << (forward ? "" : " all'indietro");
        }
    }
    for (int k = 0; k < 6; ++k) {
        std::uint32_t r = 1 + rng() % kTableRows;
        if (r % 7 == 0) ++r;
        const Values v = valuesOf(r, 0);
        t.selectTag(1);
        EXPECT_TRUE(t.seek(v.code.substr(0, 6)));
        EXPECT_EQ(t.recno(), r);
        t.selectTag(2);
        t.seekNumber(r * 10.0);
        EXPECT_EQ(t.recno(), r);
        t.selectTag(3);
        EXPECT_TRUE(t.seek(v.dtos));
        EXPECT_EQ(t.recno(), r);
    }
}

// Row r's neighbours in the selected tag, from the row reached by its number.
void expectNeighbours(Table& t, std::uint32_t r) {
    t.goTo(r);
    t.skip(1);
    EXPECT_EQ(t.recno(), r + 1);
    t.goTo(r);
    t.skip(-1);
    EXPECT_EQ(t.recno(), r - 1);
}

void expectSound(Table& t, std::mt19937& rng) {
    walkAndSeek(t, rng);
    EXPECT_EQ(t.spotCheckIndex(), "");
    EXPECT_EQ(t.verifyIndex(), "");
}

// What the other program leaves: the row held between its bytes and its keys (by its row lock
// or the table's), the row and its keys written, or a wrong key, or the row without its keys
// (the program stopped between the two).
TEST(TheirWrites, ARowHeldMidWriteIsTakenAsItIsAndOnlyWhatNobodyHoldsIsDamage) {
    enum class Then { Hold, WrongKey, Stop };
    struct Case {
        bool wholeTable;
        Then then;
    };
    const Case cases[] = {{false, Then::Hold},
                          {true, Then::Hold},
                          {false, Then::WrongKey},
                          {true, Then::WrongKey},
                          {false, Then::Stop}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "table lock " << c.wholeTable << ", case " << static_cast<int>(c.then));
        test::TempDir dir;
        const std::string path = makeWrittenTable(dir);
        std::mt19937 rng(5);
        auto ours = Table::open(path);
        walkAndSeek(*ours, rng);  // what the open keeps from the walks before stands no longer
        const std::uint32_t r = 1003;
        std::unique_ptr<TheirWriter> writer;
        OtherProgram::next_ = [&] { writer->writeKeys(c.then == Then::WrongKey); };
        OtherProgram theirs([&] {
            writer = std::make_unique<TheirWriter>(path);
            writer->writeRow(r, 4242, c.wholeTable);
            if (c.then == Then::Stop) _exit(0);  // the row lock goes with the process
            return 0;
        });
        if (c.then == Then::Hold) {
            expectSound(*ours, rng);
            // Found under the entry it still has, showing what it holds now; a move from it
            // goes on from its place, whether the open knows the entry or not.
            ours->selectTag(1);
            EXPECT_TRUE(ours->seek(valuesOf(r, 0).code));
            EXPECT_EQ(std::string(ours->fieldBytes(0)), valuesOf(r, 4242).code);
            expectNeighbours(*ours, r);
            auto fresh = Table::open(path);
            fresh->selectTag(1);
            expectNeighbours(*fresh, r);
        }
        if (c.then != Then::Stop) theirs.proceed();
        theirs.finish();
        OtherProgram::next_ = nullptr;
        if (c.then == Then::Hold) {
            expectSound(*ours, rng);
            continue;
        }
        ours->selectTag(1);
        EXPECT_THROW(test::column(*ours, "CODICE"), Error);
        EXPECT_NE(ours->verifyIndex(), "");
        EXPECT_NE(ours->spotCheckIndex(), "");
    }
}

// They write thousands of rows while we walk, seek and check in a loop, through views of the
// files and without them: no damage is reported and every walk shows every live row once. Then
// one wrong key of theirs is found by each.
TEST(TheirWrites, ThousandsOfWritesWhileWeReadAreNeverDamage) {
    test::TempDir dir;
    const std::string path = makeWrittenTable(dir);
    // They write until told to stop; we go on until they have written thousands of rows and we
    // have looked a number of times, so the two overlap whatever the machine's pace.
    struct Shared {
        std::atomic<int> writes{0};
        std::atomic<bool> stop{false};
    };
    void* room =
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(room, MAP_FAILED);
    auto* shared = new (room) Shared;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        TheirWriter writer(path);
        std::mt19937 rng(11);
        for (int i = 0; !shared->stop.load(); ++i) {
            std::uint32_t r = 1 + rng() % kTableRows;
            if (r % 7 == 0) ++r;
            writer.writeRow(r, rng() % 17576, i % 16 == 0);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            writer.writeKeys();
            shared->writes.fetch_add(1);
        }
        _exit(0);
    }
    std::vector<std::unique_ptr<Table>> ours;
    for (bool views : {true, false}) {
        OpenOptions o;
        o.views = views;
        ours.push_back(Table::open(path, o));
    }
    std::mt19937 rng(3);
    int rounds = 0, status = 0;
    try {
        for (; (rounds < 10 || shared->writes.load() < 2000) && !testing::Test::HasFailure();
             ++rounds) {
            ASSERT_NE(waitpid(pid, &status, WNOHANG), pid)
                << "lo scrittore si è fermato: " << status;
            for (auto& t : ours) expectSound(*t, rng);
        }
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what() << " (giro " << rounds << ")";
    }
    shared->stop.store(true);
    waitpid(pid, &status, 0);
    munmap(room, sizeof(Shared));
    ASSERT_FALSE(testing::Test::HasFailure());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (auto& t : ours) expectSound(*t, rng);
    OtherProgram wrong([&] {
        TheirWriter writer(path);
        writer.writeRow(500, 99);
        writer.writeKeys(true);
        return 0;
    });
    for (auto& t : ours) {
        t->selectTag(1);
        EXPECT_THROW(test::column(*t, "CODICE"), Error);
        EXPECT_NE(t->verifyIndex(), "");
        EXPECT_NE(t->spotCheckIndex(), "");
    }
}

}  // namespace
}  // namespace xbase
