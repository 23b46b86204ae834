// A writer killed at a random moment leaves an index that either verifies and holds every
// entry whose flush had completed, or is reported as damaged; never one that misleads.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <thread>

#include "cdx_util.h"
#include "xbase/Error.h"

using namespace cdxtest;
using xbase::CdxFile;
using xbase::CdxKeyBuffer;
using xbase::CdxKeyKind;

namespace {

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
