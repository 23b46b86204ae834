// A pack stopped between any two of its steps (the process killed there) leaves a table that
// opens wholly old or wholly new: rows, memos and index together.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "TableFixture.h"
#include "xbase/TableInternal.h"

namespace xbase {
namespace {

using test::text;

constexpr int kRows = 40;

std::string noteOf(const std::string& name) {
    return "nota di " + name + std::string(static_cast<std::size_t>(name.size()) * 7, '.');
}

std::string makeTable(const test::TempDir& dir) {
    const std::string path = dir.file("CLIENTI.DBF");
    createDbf(path, test::customerFields(), true);
    auto t = test::openExclusive(path);
    for (int i = 1; i <= kRows; ++i) {
        const std::string name = "NOME" + std::to_string(i);
        test::addCustomer(*t, i, name);
        t->setMemo(t->fieldIndex("NOTE"), noteOf(name));
        if (i % 3 == 0) t->deleteRow();
    }
    t->addTag({"DESCLI1", "DESCLI", "", false, false});
    t->addTag({"CODCLI2", "CODCLI", "", false, true});
    return path;
}

// Stops the child at the n-th step of its pack.
int stopAt = 0;
void stopHere(const char*) {
    if (--stopAt == 0) _exit(0);
}

// A child process packs the table and is stopped at the step-th step of its pack: its wait
// status, which exits 1 when the pack ran to its end.
int packStoppedAt(const std::string& path, int step) {
    const pid_t pid = fork();
    if (pid == 0) {
        stopAt = step;
        packStepHook = stopHere;
        auto t = test::openExclusive(path);
        t->pack();
        t->close();
        _exit(1);  // the pack ran to its end
    }
    int status = -1;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return status;
}

// "old", "new", or what is wrong with the table as it opens now.
std::string stateOf(const std::string& path) {
    auto t = Table::open(path);
    const std::uint32_t count = t->recordCount();
    const bool packed = count == kRows - kRows / 3;
    if (!packed && count != kRows) return "righe: " + std::to_string(count);
    const std::string report = t->verifyIndex();
    if (!report.empty()) return report;
    int deleted = 0;
    for (std::uint32_t r = 1; r <= count; ++r) {
        t->goTo(r);
        if (t->deleted()) ++deleted;
        const std::string name = text(*t, "DESCLI");
        if (t->memo(t->fieldIndex("NOTE")) != noteOf(name)) return "memo di " + name;
    }
    if (deleted != (packed ? 0 : kRows / 3)) return "cancellati: " + std::to_string(deleted);
    t->selectTag(2);
    for (int i = 1; i <= kRows; ++i) {
        const bool there = t->seekNumber(i, false);
        if (there != (i % 3 != 0)) return "ricerca di " + std::to_string(i);
        if (there && text(*t, "DESCLI") != "NOME" + std::to_string(i))
            return "ricerca di " + std::to_string(i) + ": " + text(*t, "DESCLI");
    }
    return packed ? "new" : "old";
}

TEST(PackStop, EveryStoppedStateOpensWhollyOldOrWhollyNew) {
    bool newSeen = false;
    for (int step = 1;; ++step) {
        test::TempDir dir;
        const std::string path = makeTable(dir);
        const int status = packStoppedAt(path, step);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        const std::string state = stateOf(path);
        EXPECT_TRUE(state == "old" || state == "new")
            << "fermato al passo " << step << ": " << state;
        // Once the packed table is the table, no later stop gives the old one back.
        if (newSeen) {
            EXPECT_EQ(state, "new") << "fermato al passo " << step;
        }
        // The open settled the stop: no work file is left.
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            EXPECT_EQ(e.path().extension().string().find(".pack"), std::string::npos)
                << "fermato al passo " << step << ": " << e.path();
        newSeen = newSeen || state == "new";
        if (WEXITSTATUS(status) == 1) {  // not stopped: the pack ran to its end
            EXPECT_EQ(state, "new");
            EXPECT_GE(step, 3);
            break;
        }
    }
}

// A row whose deletion mark was written over is left out by the pack after its bytes are added
// to NAME.DBF.resto: wherever the pack stops, they are in the table or in that file.
TEST(PackStop, ARowWrittenOverIsNeverLostWhereverThePackStops) {
    auto bytesOf = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (int step = 1;; ++step) {
        test::TempDir dir;
        const std::string path = makeTable(dir);
        std::string row;
        {
            auto t = test::openExclusive(path);
            const std::size_t size = t->header().recordSize;
            const std::size_t at = t->header().headerSize + 4 * size;
            t->close();
            std::string d = bytesOf(path);
            d[at] = 'X';  // row 5
            std::ofstream(path, std::ios::binary | std::ios::trunc) << d;
            row = d.substr(at, size);
        }
        const int status = packStoppedAt(path, step);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        Table::open(path)->close();  // settles the stop
        const bool inTable = bytesOf(path).find(row) != std::string::npos;
        const bool aside = bytesOf(path + ".resto").find(row) != std::string::npos;
        EXPECT_TRUE(inTable || aside) << "fermato al passo " << step;
        if (WEXITSTATUS(status) == 1) {
            EXPECT_FALSE(inTable);
            EXPECT_EQ(bytesOf(path + ".resto"), row);
            break;
        }
    }
}

}  // namespace
}  // namespace xbase
