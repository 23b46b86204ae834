// A writer killed at a random moment leaves an index that either verifies and holds every
// entry whose flush had completed, or is reported as damaged; never one that misleads.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <set>
#include <thread>

#include "cdx_util.h"
#include "xbase/Error.h"

using namespace cdxtest;
using xbase::CdxFile;
using xbase::CdxKeyBuffer;
using xbase::CdxKeyKind;

namespace {

using EntrySet = std::set<std::pair<std::string, std::uint32_t>>;

std::string keyOf(std::uint32_t r) {
    return "K" + std::to_string((r * 2654435761u) % 1000003u);
}

[[noreturn]] void writer(const std::string& path, std::atomic<std::uint32_t>* done) {
    try {
        CdxFile f;
        f.open(path, true);
        for (std::uint32_t r = 1;; ++r) {
            f.insert(1, keyOf(r), r);
            f.insert(2, keyOf(r), r);
            if (r % 3 == 0) f.remove(2, keyOf(r - 1), r - 1);
            f.flush();
            done->store(r);
        }
    } catch (...) {
        _exit(2);
    }
}

}  // namespace

TEST(CdxCrash, KilledWriterLeavesAConsistentOrDetectedIndex) {
    auto* done = static_cast<std::atomic<std::uint32_t>*>(
        mmap(nullptr, sizeof(std::atomic<std::uint32_t>), PROT_READ | PROT_WRITE,
             MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(done, MAP_FAILED);
    std::mt19937 rng(11);
    int consistent = 0;
    for (int round = 0; round < 8; ++round) {
        TempDir d;
        const std::string path = d.file("C.CDX");
        {
            CdxFile f;
            f.create(path);
            f.addTag("A", "A", "", false, false, 8, CdxKeyKind::Character,
                     CdxKeyBuffer(8, CdxKeyKind::Character));
            f.addTag("B", "B", "", false, true, 8, CdxKeyKind::Character,
                     CdxKeyBuffer(8, CdxKeyKind::Character));
        }
        done->store(0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) writer(path, done);
        // Let it get going, then kill it wherever it is.
        while (done->load() < 50) std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 30000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "lo scrittore è uscito da solo: " << status;
        const std::uint32_t n = done->load();
        CdxFile f;
        try {
            f.open(path, false);
            f.verify();
        } catch (const xbase::Error& e) {
            EXPECT_EQ(e.kind(), xbase::Error::Kind::Damaged) << e.what();
            continue;  // detected: the caller rebuilds it
        }
        ++consistent;
        // Every completed write is there; the one in flight may or may not be.
        auto a = walk(f, 1);
        ASSERT_TRUE(a.size() == n || a.size() == n + 1) << a.size() << " " << n;
        std::vector<bool> seen(n + 2, false);
        for (const Entry& e : a) {
            ASSERT_LE(e.recno, n + 1);
            EXPECT_EQ(e.key, pad(keyOf(e.recno), 8));
            seen[e.recno] = true;
        }
        for (std::uint32_t r = 1; r <= n; ++r) ASSERT_TRUE(seen[r]) << r;
        auto b = walk(f, 2);
        EXPECT_GE(b.size() + 1, n - n / 3);
    }
    munmap(done, sizeof(std::atomic<std::uint32_t>));
    // Flushes are short: nearly every kill lands between two of them.
    EXPECT_GT(consistent, 0);
}

namespace {

// What a stop before each write of a flush leaves on disk, looked at by a second open: an
// index that verifies holds, in each tag, every entry both the state before the flush and the
// flush have, and none that neither has.
struct StopWatch {
    std::string path;
    std::vector<EntrySet> before, after;  // by tag, from 1
    int stops = 0;
    std::string fault;

    void look() {
        ++stops;
        CdxFile f;
        try {
            f.open(path, false);
            f.verify();
        } catch (const xbase::Error& e) {
            if (e.kind() != xbase::Error::Kind::Damaged) fault = e.what();
            return;  // detected: the start rebuilds it
        }
        for (std::size_t n = 1; n < after.size() && fault.empty(); ++n) {
            EntrySet seen;
            for (const Entry& e : walk(f, static_cast<int>(n))) seen.insert({e.key, e.recno});
            const std::string where =
                "tag " + std::to_string(n) + ", scrittura " + std::to_string(stops) + ": ";
            for (const auto& e : after[n])
                if (before[n].count(e) && !seen.count(e))
                    fault = where + "perde " + e.first + "/" + std::to_string(e.second);
            for (const auto& e : seen)
                if (!before[n].count(e) && !after[n].count(e))
                    fault = where + "ha in più " + e.first + "/" + std::to_string(e.second);
        }
    }
};

StopWatch* watch = nullptr;

void lookBeforeWrite(const std::string& path) {
    if (watch != nullptr && path == watch->path && watch->fault.empty()) watch->look();
}

// Random inserts and removals in three tags, flushed a few at a time, every tenth flush with
// two hundred of them, most in one narrow range of keys (one prefix), as an exclusive open
// writes: pages there split, split again and even their entries with their neighbours.
void stopEverywhere(unsigned seed, StopWatch& w) {
    const int lengths[] = {8, 40, 24};  // long keys: short pages, many of them
    CdxFile f;
    f.create(w.path);
    for (int n = 0; n < 3; ++n) {
        const std::string name(1, static_cast<char>('A' + n));
        f.addTag(name, name, "", n == 2, false, lengths[n], CdxKeyKind::Character,
                 CdxKeyBuffer(lengths[n], CdxKeyKind::Character));
    }
    w.before.assign(4, {});
    w.after.assign(4, {});
    std::mt19937 rng(seed);
    std::uint32_t recno = 0;
    for (int flush = 0; flush < 150 && w.fault.empty(); ++flush) {
        const bool big = flush % 10 == 1;
        const int changes = big ? 200 : 1 + static_cast<int>(rng() % 3);
        const std::string prefix = big ? "K" + std::to_string(rng() % 5000) : "";
        for (int c = 0; c < changes; ++c) {
            const int n = 1 + static_cast<int>(rng() % 3);
            EntrySet& set = w.after[static_cast<std::size_t>(n)];
            // Removals grow with the tag, which keeps it near a thousand entries.
            if (!set.empty() && rng() % 1000 < std::min<std::size_t>(set.size() * 11 / 20, 550)) {
                auto it = std::next(set.begin(), static_cast<std::ptrdiff_t>(rng() % set.size()));
                ASSERT_TRUE(f.remove(n, it->first, it->second));
                set.erase(it);
                continue;
            }
            const std::string k = pad(big && rng() % 4 != 0 ? prefix + std::to_string(rng() % 1000)
                                                            : "K" + std::to_string(rng() % 5000),
                                      static_cast<std::size_t>(lengths[n - 1]));
            const bool taken = n == 3 && std::any_of(set.begin(), set.end(),
                                                     [&](const auto& e) { return e.first == k; });
            ASSERT_EQ(f.insert(n, k, ++recno), !taken);
            if (!taken) set.insert({k, recno});
        }
        watch = &w;
        f.flush();
        watch = nullptr;
        w.before = w.after;
    }
    if (w.fault.empty()) w.look();  // the last flush whole
}

}  // namespace

// Every place a writer may stop in a flush (before each write, and between two pages of a
// longer write) leaves an index that holds every entry the flush did not change, or one the
// check of its pages finds damaged. Entries that move between pages (a split, a leaf evening
// its entries with a neighbour, back and forth within one flush) are where it can fail: the
// runs of these seeds have leaves that would pass entries back and forth.
TEST(CdxCrash, EveryStopInAFlushKeepsTheOtherEntriesOrIsDetected) {
    TempDir d;
    xbase::indexWriteHook = lookBeforeWrite;
    xbase::indexWritePages = 1;
    for (unsigned seed : {1u, 6u, 10u, 24u}) {
        StopWatch w;
        w.path = d.file("S" + std::to_string(seed) + ".CDX");
        stopEverywhere(seed, w);
        EXPECT_EQ(w.fault, "") << "seme " << seed;
        EXPECT_GT(w.stops, 500);
    }
    xbase::indexWriteHook = nullptr;
    xbase::indexWritePages = 64;
}
