// libFuzzer target: the start's look at an index (Table::spotCheckIndex) and the moves of a
// list over it, on a sound table whose index file is made of the input bytes. Only
// xbase::Error may come out, and the work stays within a bound set on the engine's own step
// count: anything else (a crash, a hang, a walk without end) is a bug.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "xbase/Dbf.h"
#include "xbase/Error.h"
#include "xbase/Table.h"

namespace {

constexpr std::uint32_t kRows = 60;

// The run's own folder, removed when the run ends (a plain buffer: it outlives every static
// that the exit destroys).
char gFolder[64];

std::string folder() {
    if (gFolder[0] == 0) {
        std::snprintf(gFolder, sizeof gFolder, "/tmp/fuzz_index_check_%d",
                      static_cast<int>(getpid()));
        if (mkdir(gFolder, 0700) != 0 && errno != EEXIST) std::abort();
        std::atexit([] {
            for (const char* f : {"/T.DBF", "/T.CDX"})
                std::remove((std::string(gFolder) + f).c_str());
            rmdir(gFolder);
        });
    }
    return gFolder;
}

// The table, made once: codes and names, with the index the input replaces.
const std::string& table() {
    static const std::string path = [] {
        const std::string p = folder() + "/T.DBF";
        xbase::createDbf(p, {{"CODICE", 'N', 6, 0}, {"NOME", 'C', 12, 0}});
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open(p, o);
        for (std::uint32_t r = 1; r <= kRows; ++r) {
            t->append();
            t->setNumber(0, r);
            t->setFieldBytes(1, "N" + std::to_string(r * 37 % 101));
        }
        t->addTag({"NOME1", "NOME"});
        t->addTag({"CODICE2", "CODICE"});
        t->close();
        return p;
    }();
    return path;
}

void writeIndex(const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen((folder() + "/T.CDX").c_str(), "wb");
    if (f == nullptr) return;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

void useTable() {
    xbase::OpenOptions o;
    o.readOnly = true;
    auto t = xbase::Table::open(table(), o);
    const std::uint64_t before = t->steps();
    (void)t->spotCheckIndex();
    for (int n = 1; n <= t->tagCount() && n <= 4; ++n) {
        t->selectTag(n);
        std::uint32_t moves = 0;
        for (t->goTop(); !t->eof() && moves < 4 * kRows; t->skip()) ++moves;
        t->goTo(kRows / 2);
        t->skip();
        t->seek("N5");
    }
    // A sound index of this table costs a few thousand steps; damage may only cut it short.
    // The pages a descent or a walk may visit are bounded by the tree's depth and the entries.
    if (t->steps() - before > 200000) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    table();
    writeIndex(data, size);
    try {
        useTable();
    } catch (const xbase::Error&) {
        // Damaged input reported as such: the expected outcome.
    }
    return 0;
}
