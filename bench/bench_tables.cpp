// The table engine against SQLite on the same table: 1,000,000 rows with three indexes (a
// character code, a date joined to a text, a number). Each operation is measured on both and
// the summary gives operations per second and the ratio (engine ÷ SQLite; above 1 the
// engine is faster): the rebuild and the walks of every row in a tag's order in rows per
// second, the rebuild with the size of the index it writes. The peak memory of the full rebuild
// is measured in a child process. A small table of 20 rows with a memo field and two tags is
// opened, searched once and closed, as the program does for one lookup. An open, a seek and a
// close of a table of 100,000 rows whose first 99,000 are marked deleted is set against the same
// on a table with none deleted (--benchmark_filter=Engine_Open with --rows=1000 measures it alone
// quickly).
//
//   bench_tables [--rows=N] [--dir=FOLDER] [Google Benchmark options]
//
// The rebuild's peak memory is measured when the rebuild is among the benchmarks run (no
// --benchmark_filter, or one that selects Engine_Rebuild).
//
// SQLite runs in WAL mode with synchronous=OFF: like the engine it leaves the data in the
// system's cache at each commit, without forcing it to disk. One transaction per operation
// where one row is written.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>

#include "xbase/KeyCodec.h"
#include "xbase/Table.h"

namespace {

std::uint32_t gRows = 1000000;
std::string gDir;
std::string gFilter;

const char* kWords[] = {"ROSSI",     "BIANCHI", "VERDI",   "GASOLIO",  "BENZINA", "OLIO",
                        "TRASPORTO", "CARICO",  "SCARICO", "DEPOSITO", "ACCISA",  "MILANO"};

struct Row {
    char code[11];
    char dtos[9];
    std::string descr;
    double amount;
};

Row makeRow(std::uint32_t i) {
    std::mt19937 rng(i * 2654435761u);
    Row r;
    std::snprintf(r.code, sizeof r.code, "C%08u", (i * 7919u) % 100000000u);
    int jdn = xbase::jdnFromYmd(2015, 1, 1) + static_cast<int>(rng() % 3650);
    xbase::dtosFromJdn(jdn, r.dtos);
    r.dtos[8] = 0;
    r.descr = std::string(kWords[rng() % 12]) + " " + kWords[rng() % 12] + " " +
              std::to_string(rng() % 1000);
    r.amount = static_cast<double>(rng() % 10000000) / 100.0;
    return r;
}

std::string dbfPath() {
    return gDir + "/BENCH.DBF";
}
std::string sqlitePath() {
    return gDir + "/bench.sqlite";
}

void check(int rc, sqlite3* db, int want = SQLITE_OK) {
    if (rc != want) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

void exec(sqlite3* db, const char* sql) {
    check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db);
}

sqlite3* openSqlite() {
    sqlite3* db = nullptr;
    check(sqlite3_open(sqlitePath().c_str(), &db), db);
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=OFF");
    return db;
}

struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) { check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db); }
    ~Stmt() { sqlite3_finalize(s); }
    operator sqlite3_stmt*() { return s; }
};

// ---- the two stores, built once

void buildEngine() {
    const auto t0 = std::chrono::steady_clock::now();
    xbase::createDbf(dbfPath(), {{"CODICE", 'C', 10, 0},
                                 {"DATA", 'D', 8, 0},
                                 {"DESCR", 'C', 40, 0},
                                 {"IMPORTO", 'N', 12, 2}});
    xbase::OpenOptions o;
    o.exclusive = true;
    auto t = xbase::Table::open(dbfPath(), o);
    for (std::uint32_t i = 1; i <= gRows; ++i) {
        Row r = makeRow(i);
        t->append();
        t->setFieldBytes(0, r.code);
        t->setFieldBytes(1, r.dtos);
        t->setFieldBytes(2, r.descr);
        t->setNumber(3, r.amount);
    }
    t->addTag({"CODICE1", "CODICE", "", false, false});
    t->addTag({"DATDES2", "DTOS(DATA)-DESCR", "", false, false});
    t->addTag({"IMPORT3", "IMPORTO", "", false, false});
    t->close();
    std::fprintf(stderr, "engine table built in %.1f s\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}

void buildSqlite() {
    const auto t0 = std::chrono::steady_clock::now();
    sqlite3* db = openSqlite();
    exec(db, "CREATE TABLE t(codice TEXT, data TEXT, descr TEXT, importo REAL)");
    exec(db, "BEGIN");
    {
        Stmt ins(db, "INSERT INTO t VALUES(?,?,?,?)");
        for (std::uint32_t i = 1; i <= gRows; ++i) {
            Row r = makeRow(i);
            sqlite3_bind_text(ins, 1, r.code, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 2, r.dtos, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 3, r.descr.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(ins, 4, r.amount);
            check(sqlite3_step(ins), db, SQLITE_DONE);
            sqlite3_reset(ins);
        }
    }
    exec(db, "COMMIT");
    exec(db, "CREATE INDEX i_codice ON t(codice)");
    exec(db, "CREATE INDEX i_datdes ON t(data, descr)");
    exec(db, "CREATE INDEX i_importo ON t(importo)");
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
    std::fprintf(stderr, "sqlite table built in %.1f s\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}

std::unique_ptr<xbase::Table> openShared() {
    return xbase::Table::open(dbfPath());
}

std::string randomCode(std::mt19937& rng) {
    return makeRow(1 + rng() % gRows).code;
}

// ---- exact seek

void Engine_ExactSeek(benchmark::State& state) {
    auto t = openShared();
    t->selectTag(1);
    std::mt19937 rng(1);
    for (auto _ : state) {
        if (!t->seek(randomCode(rng))) state.SkipWithError("not found");
        benchmark::DoNotOptimize(t->fieldBytes(2));
    }
    state.SetItemsProcessed(state.iterations());
}

void Sqlite_ExactSeek(benchmark::State& state) {
    sqlite3* db = openSqlite();
    {
        Stmt q(db, "SELECT descr FROM t WHERE codice = ?");
        std::mt19937 rng(1);
        for (auto _ : state) {
            std::string code = randomCode(rng);
            sqlite3_bind_text(q, 1, code.c_str(), -1, SQLITE_STATIC);
            if (sqlite3_step(q) != SQLITE_ROW) state.SkipWithError("not found");
            benchmark::DoNotOptimize(sqlite3_column_text(q, 0));
            sqlite3_reset(q);
        }
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}

// ---- soft seek and 100 rows in key order

void Engine_SoftSeek100(benchmark::State& state) {
    auto t = openShared();
    t->selectTag(1);
    std::mt19937 rng(2);
    for (auto _ : state) {
        std::string prefix = randomCode(rng).substr(0, 6);
        t->seek(prefix);
        for (int i = 0; i < 100 && !t->eof(); ++i) {
            benchmark::DoNotOptimize(t->fieldBytes(2));
            t->skip();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void Sqlite_SoftSeek100(benchmark::State& state) {
    sqlite3* db = openSqlite();
    {
        Stmt q(db, "SELECT descr FROM t WHERE codice >= ? ORDER BY codice LIMIT 101");
        std::mt19937 rng(2);
        for (auto _ : state) {
            std::string prefix = randomCode(rng).substr(0, 6);
            sqlite3_bind_text(q, 1, prefix.c_str(), -1, SQLITE_STATIC);
            while (sqlite3_step(q) == SQLITE_ROW)
                benchmark::DoNotOptimize(sqlite3_column_text(q, 0));
            sqlite3_reset(q);
        }
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}

// ---- append with every index kept

void Engine_Append(benchmark::State& state) {
    auto t = openShared();
    std::uint32_t i = gRows + 1000000;
    for (auto _ : state) {
        Row r = makeRow(++i);
        t->append();
        t->setFieldBytes(0, r.code);
        t->setFieldBytes(1, r.dtos);
        t->setFieldBytes(2, r.descr);
        t->setNumber(3, r.amount);
        t->unlock();  // writes the row and every tag, as a commit
    }
    state.SetItemsProcessed(state.iterations());
}

void Sqlite_Append(benchmark::State& state) {
    sqlite3* db = openSqlite();
    {
        Stmt ins(db, "INSERT INTO t VALUES(?,?,?,?)");
        std::uint32_t i = gRows + 1000000;
        for (auto _ : state) {
            Row r = makeRow(++i);
            exec(db, "BEGIN");
            sqlite3_bind_text(ins, 1, r.code, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 2, r.dtos, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 3, r.descr.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(ins, 4, r.amount);
            check(sqlite3_step(ins), db, SQLITE_DONE);
            sqlite3_reset(ins);
            exec(db, "COMMIT");
        }
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}

// ---- a key field replaced (the text of the date-and-text tag; the code tag stays as built,
// so the seeks find every code in any order the benchmarks run)

// Also how much the index file grew under the replaces (the tag of date and description takes
// each new key where its date's keys are).
void Engine_ReplaceKey(benchmark::State& state) {
    const std::string cdx = gDir + "/BENCH.CDX";
    const auto before = static_cast<double>(std::filesystem::file_size(cdx));
    auto t = openShared();
    std::mt19937 rng(3);
    std::uint32_t n = 0;
    for (auto _ : state) {
        t->goTo(1 + rng() % gRows);
        if (!t->lockRow()) state.SkipWithError("lock");
        t->setFieldBytes(2, "CAMBIATO " + std::to_string(++n));
        t->unlock();
    }
    t->close();
    state.SetItemsProcessed(state.iterations());
    state.counters["index_growth_percent"] =
        100.0 * (static_cast<double>(std::filesystem::file_size(cdx)) / before - 1.0);
}

void Sqlite_ReplaceKey(benchmark::State& state) {
    sqlite3* db = openSqlite();
    {
        Stmt upd(db, "UPDATE t SET descr = ? WHERE rowid = ?");
        std::mt19937 rng(3);
        std::uint32_t n = 0;
        for (auto _ : state) {
            std::string descr = "CAMBIATO " + std::to_string(++n);
            exec(db, "BEGIN");
            sqlite3_bind_text(upd, 1, descr.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(upd, 2, 1 + rng() % gRows);
            check(sqlite3_step(upd), db, SQLITE_DONE);
            sqlite3_reset(upd);
            exec(db, "COMMIT");
        }
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}

// ---- every row in the order of a tag: the code, and the date joined to the text (each step
// checks that the row it lands on carries its entry's key)

void tagWalk(benchmark::State& state, int tag) {
    auto t = openShared();
    t->selectTag(tag);
    for (auto _ : state) {
        std::uint32_t n = 0;
        for (t->goTop(); !t->eof(); t->skip()) ++n;
        benchmark::DoNotOptimize(n);
        if (n != gRows) state.SkipWithError("righe mancanti");
    }
    state.SetItemsProcessed(state.iterations() * gRows);
}

void Engine_TagWalk(benchmark::State& state) {
    tagWalk(state, 1);
}

void Engine_TagWalkJoin(benchmark::State& state) {
    tagWalk(state, 2);
}

void sqliteWalk(benchmark::State& state, const char* sql) {
    sqlite3* db = openSqlite();
    {
        Stmt q(db, sql);
        for (auto _ : state) {
            std::uint32_t n = 0;
            while (sqlite3_step(q) == SQLITE_ROW) ++n;
            sqlite3_reset(q);
            benchmark::DoNotOptimize(n);
        }
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * gRows);
}

void Sqlite_TagWalk(benchmark::State& state) {
    sqliteWalk(state, "SELECT rowid FROM t ORDER BY codice");
}

void Sqlite_TagWalkJoin(benchmark::State& state) {
    sqliteWalk(state, "SELECT rowid FROM t ORDER BY data, descr");
}

// ---- filtered scan over every row (the condition uses no index)

void Engine_FilteredScan(benchmark::State& state) {
    auto t = openShared();
    t->setFilter("Left(DESCR,5) = 'OLIO ' .AND. IMPORTO > 50000");
    for (auto _ : state) {
        std::uint32_t n = 0;
        for (t->goTop(); !t->eof(); t->skip()) ++n;
        benchmark::DoNotOptimize(n);
        state.counters["rows"] = n;
    }
    state.SetItemsProcessed(state.iterations());
}

void Sqlite_FilteredScan(benchmark::State& state) {
    sqlite3* db = openSqlite();
    {
        Stmt q(db, "SELECT rowid FROM t WHERE substr(descr,1,5) = 'OLIO ' AND +importo > 50000");
        for (auto _ : state) {
            std::uint32_t n = 0;
            while (sqlite3_step(q) == SQLITE_ROW) ++n;
            sqlite3_reset(q);
            benchmark::DoNotOptimize(n);
            state.counters["rows"] = n;
        }
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}

// ---- full rebuild of the three indexes

// Rows per second: the rows of the table over the time of one rebuild of its three indexes.
void Engine_Rebuild(benchmark::State& state) {
    for (auto _ : state) {
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open(dbfPath(), o);
        t->reindex();
        t->close();
    }
    state.SetItemsProcessed(state.iterations() * gRows);
    state.counters["cdx_MB"] =
        static_cast<double>(std::filesystem::file_size(gDir + "/BENCH.CDX")) / (1024.0 * 1024.0);
}

void Sqlite_Rebuild(benchmark::State& state) {
    sqlite3* db = openSqlite();
    for (auto _ : state) exec(db, "REINDEX t");
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * gRows);
}

// ---- a small table opened for one operation (a lookup) and closed

std::string smallPath() {
    return gDir + "/PICCOLA.DBF";
}

void buildSmall() {
    xbase::createDbf(smallPath(),
                     {{"CODICE", 'C', 10, 0},
                      {"DESCR", 'C', 40, 0},
                      {"IMPORTO", 'N', 12, 2},
                      {"NOTE", 'M', 10, 0}},
                     true);
    xbase::OpenOptions o;
    o.exclusive = true;
    auto t = xbase::Table::open(smallPath(), o);
    for (std::uint32_t i = 1; i <= 20; ++i) {
        Row r = makeRow(i);
        t->append();
        t->setFieldBytes(0, r.code);
        t->setFieldBytes(1, r.descr);
        t->setNumber(2, r.amount);
        t->setMemo(3, "nota " + std::to_string(i));
    }
    t->addTag({"CODICE1", "CODICE", "", false, false});
    t->addTag({"DESCR2", "DESCR", "", false, false});
    t->close();
}

void Engine_OpenClose(benchmark::State& state) {
    std::mt19937 rng(4);
    for (auto _ : state) {
        auto t = xbase::Table::open(smallPath());
        t->selectTag(1);
        if (!t->seek(makeRow(1 + rng() % 20).code)) state.SkipWithError("not found");
        benchmark::DoNotOptimize(t->fieldBytes(1));
        t->close();
    }
    state.SetItemsProcessed(state.iterations());
}

void Sqlite_OpenClose(benchmark::State& state) {
    std::mt19937 rng(4);
    for (auto _ : state) {
        sqlite3* db = openSqlite();
        {
            Stmt q(db, "SELECT descr FROM t WHERE codice = ?");
            std::string code = makeRow(1 + rng() % 20).code;
            sqlite3_bind_text(q, 1, code.c_str(), -1, SQLITE_STATIC);
            if (sqlite3_step(q) != SQLITE_ROW) state.SkipWithError("not found");
            benchmark::DoNotOptimize(sqlite3_column_text(q, 0));
        }
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations());
}

// Two tables of 100,000 rows with a code tag: in one the first 99,000 rows are marked deleted
// (what a year-end closing leaves until the files are packed), in the other none. Each open is
// shared, selects the tag and seeks one live row, as a document save opens its tables.
constexpr std::uint32_t kOpenRows = 100000, kDeletedTop = 99000;

std::string openPath(bool deletedTop) {
    return gDir + (deletedTop ? "/CHIUSO.DBF" : "/APERTO.DBF");
}

void buildOpenTable(bool deletedTop) {
    xbase::createDbf(openPath(deletedTop), {{"CODICE", 'C', 10, 0}, {"DESCR", 'C', 40, 0}});
    xbase::OpenOptions o;
    o.exclusive = true;
    auto t = xbase::Table::open(openPath(deletedTop), o);
    for (std::uint32_t i = 1; i <= kOpenRows; ++i) {
        Row r = makeRow(i);
        t->append();
        t->setFieldBytes(0, r.code);
        t->setFieldBytes(1, r.descr);
        if (deletedTop && i <= kDeletedTop) t->deleteRow();
    }
    t->addTag({"CODICE1", "CODICE", "", false, false});
    t->close();
}

void openAndSeek(benchmark::State& state, bool deletedTop) {
    std::mt19937 rng(5);
    for (auto _ : state) {
        auto t = xbase::Table::open(openPath(deletedTop));
        t->selectTag(1);
        if (!t->seek(makeRow(kDeletedTop + 1 + rng() % (kOpenRows - kDeletedTop)).code))
            state.SkipWithError("not found");
        benchmark::DoNotOptimize(t->fieldBytes(1));
        t->close();
    }
    state.SetItemsProcessed(state.iterations());
}

void Engine_OpenNoneDeleted(benchmark::State& state) {
    openAndSeek(state, false);
}
void Engine_OpenDeletedTop(benchmark::State& state) {
    openAndSeek(state, true);
}

// Peak resident memory (MB) of a child process that rebuilds the engine's three tags.
double rebuildPeakMb() {
    pid_t pid = fork();
    if (pid == 0) {
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open(dbfPath(), o);
        t->reindex();
        t->close();
        _exit(0);
    }
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

// Collects each benchmark's rate for the summary.
class Collector : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end()) rate[r.run_name.function_name] = it->second.value;
        }
    }
    std::map<std::string, double> rate;
};

}  // namespace

BENCHMARK(Engine_ExactSeek)->Unit(benchmark::kMicrosecond);
BENCHMARK(Sqlite_ExactSeek)->Unit(benchmark::kMicrosecond);
BENCHMARK(Engine_SoftSeek100)->Unit(benchmark::kMicrosecond);
BENCHMARK(Sqlite_SoftSeek100)->Unit(benchmark::kMicrosecond);
BENCHMARK(Engine_Append)->Unit(benchmark::kMicrosecond)->Iterations(20000);
BENCHMARK(Sqlite_Append)->Unit(benchmark::kMicrosecond)->Iterations(20000);
BENCHMARK(Engine_ReplaceKey)->Unit(benchmark::kMicrosecond)->Iterations(20000);
BENCHMARK(Sqlite_ReplaceKey)->Unit(benchmark::kMicrosecond)->Iterations(20000);
BENCHMARK(Engine_TagWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(Sqlite_TagWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_TagWalkJoin)->Unit(benchmark::kMillisecond);
BENCHMARK(Sqlite_TagWalkJoin)->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_FilteredScan)->Unit(benchmark::kMillisecond);
BENCHMARK(Sqlite_FilteredScan)->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_Rebuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Sqlite_Rebuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Engine_OpenClose)->Unit(benchmark::kMicrosecond);
BENCHMARK(Sqlite_OpenClose)->Unit(benchmark::kMicrosecond);
BENCHMARK(Engine_OpenNoneDeleted)->Unit(benchmark::kMicrosecond);
BENCHMARK(Engine_OpenDeletedTop)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            gRows = static_cast<std::uint32_t>(std::strtoul(argv[i] + 7, nullptr, 10));
        else if (std::strncmp(argv[i], "--dir=", 6) == 0)
            gDir = argv[i] + 6;
        else
            args.push_back(argv[i]);
        if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0) gFilter = argv[i] + 19;
    }
    bool ownDir = gDir.empty();
    if (ownDir) {
        char tmpl[] = "/tmp/quilmar-bench-XXXXXX";
        gDir = ::mkdtemp(tmpl);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (!std::filesystem::exists(dbfPath())) buildEngine();
    if (!std::filesystem::exists(sqlitePath())) buildSqlite();
    if (!std::filesystem::exists(smallPath())) buildSmall();
    for (bool deletedTop : {false, true})
        if (!std::filesystem::exists(openPath(deletedTop))) buildOpenTable(deletedTop);
    const bool rebuildRuns =
        gFilter.empty() || std::regex_search("Engine_Rebuild", std::regex(gFilter));
    const double peak = rebuildRuns ? rebuildPeakMb() : 0;

    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    std::printf("\n%-16s %16s %16s %8s\n", "operazione", "motore op/s", "SQLite op/s", "rapporto");
    for (const char* op : {"ExactSeek", "SoftSeek100", "Append", "ReplaceKey", "TagWalk",
                           "TagWalkJoin", "FilteredScan", "Rebuild", "OpenClose"}) {
        double e = collector.rate[std::string("Engine_") + op];
        double s = collector.rate[std::string("Sqlite_") + op];
        if (e == 0 && s == 0) continue;
        std::printf("%-16s %16.1f %16.1f %8.2f\n", op, e, s, s > 0 ? e / s : 0.0);
    }
    std::printf("\nrighe: %u", gRows);
    if (rebuildRuns)
        std::printf(
            "; memoria massima della ricostruzione dei tre tag: %.0f MB; indice ricostruito: "
            "%.1f MB",
            peak,
            static_cast<double>(std::filesystem::file_size(gDir + "/BENCH.CDX")) /
                (1024.0 * 1024.0));
    std::printf("\n");
    std::printf(
        "Rebuild, TagWalk, TagWalkJoin: righe al secondo; OpenClose: aperture, ricerca e "
        "chiusure al secondo di una tabella di 20 righe (SQLite: apertura della base e una "
        "SELECT)\n");
    const double none = collector.rate["Engine_OpenNoneDeleted"];
    const double top = collector.rate["Engine_OpenDeletedTop"];
    if (none > 0 && top > 0)
        std::printf(
            "Apertura, tag e ricerca su %u righe: %.1f µs senza righe cancellate, %.1f µs con "
            "le prime %u cancellate (%.2f×; al più 2×)\n",
            kOpenRows, 1e6 / none, 1e6 / top, kDeletedTop, none / top);
    if (ownDir) std::filesystem::remove_all(gDir);
    return 0;
}
