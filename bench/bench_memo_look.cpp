// The look at the memo file before a save's first write into a table (what the write relies on:
// the memo file's header and end, the memos of the row written, of its neighbours, of the last
// rows and of a few spread over the table), against the size of the table's rows and of its memo
// file: the bytes it reads and its time. Rows of 1,888 bytes, as an invoice header's; rows taking
// 0.5 MB, 1.98 MB (just under the size the start looks at whole), 2.18 MB (just over) and 20 MB;
// a memo file holding the rows' notes alone (small), or 20 MB (notes rewritten many times since
// the last pack).
//
//   BM_FirstWriteLook/rowsKB/memoMB/first   first = 0: the memo file as this process last found
//                                           it sound (every save after the first); 1: a memo file
//                                           this process has not seen so (its first save, or
//                                           one after another program wrote inside the file)
//   BM_SaveWithNote/rowsKB/memoMB           a whole save of one row with a new note: the look,
//                                           the note appended, the row written; 20 MB against a
//                                           small memo file is the cost of a large memo file
//
//   bench_memo_look [--dir=FOLDER] [Google Benchmark options]
//
// The tables are made once in FOLDER (a temporary folder by default) and kept there.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "xbase/Dbf.h"
#include "xbase/Fpt.h"
#include "xbase/Paths.h"
#include "xbase/Table.h"

namespace {

std::string gDir;
constexpr std::uint32_t kRowBytes = 1888;

std::vector<xbase::FieldDef> fields() {
    // 1 (mark) + 6 + 7 × 250 + 121 + 10 = 1888
    std::vector<xbase::FieldDef> f = {{"CODICE", 'N', 6, 0}};
    for (char c = 'A'; c <= 'G'; ++c) f.push_back({std::string("TESTO") + c, 'C', 250, 0});
    f.push_back({"ALTRO", 'C', 121, 0});
    f.push_back({"NOTE", 'M', 10, 0});
    return f;
}

// Bytes this process has read through system calls so far.
std::uint64_t bytesRead() {
    std::ifstream io("/proc/self/io");
    for (std::string key; io >> key;) {
        std::uint64_t v = 0;
        io >> v;
        if (key == "rchar:") return v;
    }
    return 0;
}

// A table of rows taking `rowsKB` kB, a note on every row, and a memo file grown to `memoMB` MB
// by old notes no row points to any more (0: the notes alone). Made once, kept.
std::string table(long rowsKB, long memoMB) {
    const std::string path =
        gDir + "/LOOK" + std::to_string(rowsKB) + "_" + std::to_string(memoMB) + ".DBF";
    if (std::filesystem::exists(path)) return path;
    xbase::createDbf(path, fields());
    {
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open(path, o);
        const long rows = rowsKB * 1000 / kRowBytes;
        for (long r = 1; r <= rows; ++r) {
            t->append();
            t->setNumber(0, static_cast<double>(r));
            t->setFieldBytes(1, "RIGA " + std::to_string(r));
            t->setMemo(static_cast<int>(t->fieldCount()) - 1,
                       "CONSEGNA AL MAGAZZINO NORD ENTRO LE 12, FATTURA " + std::to_string(r));
        }
    }
    if (memoMB > 0) {
        xbase::FptFile memo;
        memo.open(xbase::companionPath(path, "FPT"), true);
        const std::string old(180, 'X');
        while (memo.file().size() < static_cast<std::uint64_t>(memoMB) * 1'000'000)
            memo.append(old);
    }
    // Written a while ago, as a memo file is between two saves.
    const std::string fpt = xbase::companionPath(path, "FPT");
    const timespec ago[2] = {{::time(nullptr) - 600, 0}, {::time(nullptr) - 600, 0}};
    ::utimensat(AT_FDCWD, fpt.c_str(), ago, 0);
    return path;
}

void BM_FirstWriteLook(benchmark::State& state) {
    const std::string path = table(state.range(0), state.range(1));
    const bool first = state.range(2) != 0;
    auto t = xbase::Table::open(path);
    const std::uint32_t rows = t->recordCount();
    std::uint64_t read = 0, looks = 0;
    std::uint32_t r = 1;
    for (auto _ : state) {
        if (first) xbase::forgetMemoFileLooks();
        xbase::lookAtMemosBeforeNextWrites();
        r = r % rows + 1;
        t->goTo(r);
        if (!t->lockRow()) {
            state.SkipWithError("record bloccato");
            return;
        }
        const std::uint64_t before = bytesRead();
        const auto start = std::chrono::steady_clock::now();
        t->setFieldBytes(2, "CAMBIATO " + std::to_string(looks));
        const auto end = std::chrono::steady_clock::now();
        read += bytesRead() - before;
        ++looks;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        t->commit();
        t->unlock();
    }
    state.counters["bytes_letti"] = static_cast<double>(read) / static_cast<double>(looks);
    state.counters["righe_MB"] = static_cast<double>(rows) * kRowBytes / 1e6;
    state.counters["memo_MB"] =
        static_cast<double>(std::filesystem::file_size(xbase::companionPath(path, "FPT"))) / 1e6;
}

void BM_SaveWithNote(benchmark::State& state) {
    // A copy of its own: the notes these saves append do not grow the next runs' memo file.
    const std::string made = table(state.range(0), state.range(1));
    const std::string path = gDir + "/SAVE.DBF";
    for (const char* kind : {"DBF", "FPT"})
        std::filesystem::copy_file(xbase::companionPath(made, kind),
                                   xbase::companionPath(path, kind),
                                   std::filesystem::copy_options::overwrite_existing);
    const std::string fpt = xbase::companionPath(path, "FPT");
    state.counters["memo_MB"] = static_cast<double>(std::filesystem::file_size(fpt)) / 1e6;
    {
        auto t = xbase::Table::open(path);
        const std::uint32_t rows = t->recordCount();
        const int note = t->fieldCount() - 1;
        std::uint32_t r = 1;
        long n = 0;
        for (auto _ : state) {
            xbase::lookAtMemosBeforeNextWrites();
            r = r % rows + 1;
            t->goTo(r);
            if (!t->lockRow()) {
                state.SkipWithError("record bloccato");
                return;
            }
            t->setMemo(note, "NOTA DEL SALVATAGGIO " + std::to_string(++n));
            t->setFieldBytes(2, "CAMBIATO " + std::to_string(n));
            t->commit();
            t->unlock();
        }
    }
    for (const char* kind : {"DBF", "FPT"})
        std::filesystem::remove(xbase::companionPath(path, kind));
}

void lookArgs(benchmark::internal::Benchmark* b) {
    for (long first : {0, 1})
        for (long memo : {0, 20})
            for (long rows : {500, 1980, 2180, 20000}) b->Args({rows, memo, first});
}

}  // namespace

BENCHMARK(BM_FirstWriteLook)
    ->Apply(lookArgs)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);
BENCHMARK(BM_SaveWithNote)
    ->Args({1980, 0})
    ->Args({1980, 20})
    ->Args({20000, 0})
    ->Args({20000, 20})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(500);

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--dir=", 6) == 0) {
            gDir = argv[i] + 6;
            std::filesystem::create_directories(gDir);
        } else {
            rest.push_back(argv[i]);
        }
    }
    std::filesystem::path temp;
    if (gDir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "qml-XXXXXX").string();
        gDir = ::mkdtemp(pattern.data());
        temp = gDir;
    }
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!temp.empty()) std::filesystem::remove_all(temp);
    return 0;
}
