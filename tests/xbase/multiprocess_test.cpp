// Several processes working on one table under the locks, and a process killed while it
// writes: what each one committed must be there afterwards, and every tag must hold exactly
// the rows' keys.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "TableFixture.h"
#include "xbase/Error.h"

namespace xbase {
namespace {

std::vector<FieldDef> counterFields() {
    return {{"ID", 'N', 8, 0}, {"NOME", 'C', 20, 0}, {"CONTA", 'N', 10, 0}, {"DATA", 'D', 8, 0}};
}

std::string makeCounterTable(const test::TempDir& dir, int rows) {
    std::string path = dir.file("CONTA.DBF");
    createDbf(path, counterFields());
    auto t = test::openExclusive(path);
    for (int i = 1; i <= rows; ++i) {
        t->append();
        t->setNumber(0, i);
        t->setFieldBytes(1, "BASE" + std::to_string(i));
        t->setNumber(2, 0);
        t->setFieldBytes(3, "20240101");
    }
    t->addTag({"NOME1", "NOME", "", false, false});
    t->addTag({"ID2", "ID", "", false, false});
    t->addTag({"DATNOM3", "DTOS(DATA)-NOME", "", false, false});
    return path;
}

bool lockWithRetry(Table& t) {
    for (int i = 0; i < 20000; ++i) {
        if (t.lockRow()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// One worker: appends, increments shared counters (changing a key field each time), deletes
// some of its own rows and seeks. Returns the exit status: 0 when all went as expected.
int worker(const std::string& path, int id, int rounds) {
    try {
        OpenOptions o;
        o.views = id % 2 == 0;  // half the workers read as over a network share
        auto t = Table::open(path, o);
        std::mt19937 rng(id);
        std::vector<std::uint32_t> mine;
        for (int i = 0; i < rounds; ++i) {
            switch (i % 4) {
                case 0: {
                    t->append();
                    t->setNumber(0, id * 100000 + i);
                    t->setFieldBytes(1,
                                     "W" + std::to_string(id) + "-" + std::to_string(rng() % 1000));
                    t->setNumber(2, 0);
                    t->setFieldBytes(3, "2024021" + std::to_string(rng() % 10));
                    t->unlock();
                    mine.push_back(t->recno());
                    break;
                }
                case 1: {
                    t->selectTag(2);
                    int target = 1 + static_cast<int>(rng() % 20);
                    if (!t->seekNumber(target)) return 2;
                    if (!lockWithRetry(*t)) return 3;
                    t->setNumber(2, t->fieldNumber(2) + 1);
                    t->setFieldBytes(
                        1, "BASE" + std::to_string(target) + "-" + std::to_string(rng() % 100));
                    t->unlock();
                    break;
                }
                case 2: {
                    if (mine.empty() || i % 8 != 2) break;
                    t->goTo(mine.back());
                    mine.pop_back();
                    if (!lockWithRetry(*t)) return 4;
                    t->deleteRow();
                    t->unlock();
                    break;
                }
                default: {
                    t->selectTag(1);
                    t->seek("W");
                    for (int k = 0; k < 5 && !t->eof(); ++k) t->skip();
                    t->selectTag(3);
                    t->goBottom();
                    t->skip(-3);
                    break;
                }
            }
        }
        t->close();
        return 0;
    } catch (const std::exception& e) {
        fprintf(stderr, "worker %d: %s\n", id, e.what());
        return 1;
    }
}

TEST(MultiProcess, NoUpdateIsLostAndEveryTagHoldsTheRows) {
    test::TempDir dir;
    const std::string path = makeCounterTable(dir, 20);
    const int workers = 4, rounds = 200;
    std::vector<pid_t> pids;
    for (int w = 1; w <= workers; ++w) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) _exit(worker(path, w, rounds));
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    auto t = Table::open(path);
    EXPECT_EQ(t->recordCount(), 20u + workers * rounds / 4);
    double total = 0;
    int deleted = 0;
    for (std::uint32_t r = 1; r <= t->recordCount(); ++r) {
        t->goTo(r);
        if (r <= 20) total += t->fieldNumber(2);
        if (t->deleted()) ++deleted;
    }
    EXPECT_EQ(total, workers * rounds / 4);  // every increment made it
    EXPECT_EQ(deleted, workers * rounds / 8);
    EXPECT_EQ(t->verifyIndex(), "");
}

// A child writes and reports each commit on a pipe; it is killed at a random moment.
TEST(MultiProcess, AKilledWriterLosesNothingItCommitted) {
    test::TempDir dir;
    const std::string path = makeCounterTable(dir, 10);
    std::mt19937 rng(7);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int runs = 0;
    std::map<int, int> lastValue;  // row id -> last value reported committed
    std::vector<int> appended;
    while (std::chrono::steady_clock::now() < until && runs < 40) {
        ++runs;
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            auto t = Table::open(path);
            t->selectTag(2);
            for (int i = 0;; ++i) {
                char line[64];
                if (i % 2 == 0) {
                    int id = 1000 + runs * 10000 + i;
                    t->append();
                    t->setNumber(0, id);
                    t->setFieldBytes(1, "APP" + std::to_string(id));
                    t->setFieldBytes(3, "20240301");
                    t->commit();
                    t->unlock();
                    snprintf(line, sizeof line, "A %d\n", id);
                } else {
                    int id = 1 + i % 10;
                    t->seekNumber(id);
                    while (!t->lockRow()) {
                    }
                    int v = static_cast<int>(t->fieldNumber(2)) + 1;
                    t->setNumber(2, v);
                    t->setFieldBytes(1, "V" + std::to_string(v));
                    t->commit();
                    t->unlock();
                    snprintf(line, sizeof line, "R %d %d\n", id, v);
                }
                if (write(fds[1], line, strlen(line)) < 0) _exit(1);
            }
        }
        close(fds[1]);
        // The kill falls at a random moment after the child's first commit: on a loaded machine
        // the child may not even have opened the table within the random pause.
        std::string reported;
        char buf[4096];
        while (reported.find('\n') == std::string::npos) {
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            reported.append(buf, n);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500 + rng() % 20000));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) reported.append(buf, n);
        close(fds[0]);
        std::istringstream lines(reported);
        for (std::string line; std::getline(lines, line);) {
            int a = 0, b = 0;
            if (sscanf(line.c_str(), "A %d", &a) == 1) appended.push_back(a);
            if (sscanf(line.c_str(), "R %d %d", &a, &b) == 2) lastValue[a] = b;
        }
        // The table opens with every committed row; the index verifies or is rebuilt.
        OpenOptions ex;
        ex.exclusive = true;
        auto t = Table::open(path, ex);
        std::string report = t->verifyIndex();
        if (!report.empty()) t->reindex();
        ASSERT_EQ(t->verifyIndex(), "");
        t->selectTag(2);
        for (int id : appended) EXPECT_TRUE(t->seekNumber(id)) << "appended row " << id;
        for (auto [id, v] : lastValue) {
            ASSERT_TRUE(t->seekNumber(id));
            EXPECT_GE(t->fieldNumber(2), v) << "row " << id;
            EXPECT_EQ(test::text(*t, "NOME"), "V" + test::text(*t, "CONTA")) << "row " << id;
        }
    }
    EXPECT_GT(appended.size(), 0u);
}

}  // namespace
}  // namespace xbase
