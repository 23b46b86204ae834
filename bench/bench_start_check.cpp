// The start's look at every table's files before anything reads them (data::checkTableFiles:
// each index against its declared tags, the header's row count, and the keys of the last rows
// and of a few spread over the table where their tags say), on a folder of 1,000,000 register
// movements and 100,000 invoices: the time it adds to the start, whose goal is under 50 ms;
// then the same start after a save stopped half-way (its journal put back first, the index it
// was writing walked before it is trusted), and the memo check of `quilmar-table verify` over
// a memo file of 1 GB, in MB/s.
//
//   bench_start_check [--dir=FOLDER] [Google Benchmark options]
//
// The folder is made once in FOLDER (a temporary folder by default) and kept there. The memo
// file's size in MB can be changed with QUILMAR_BENCH_FPT_MB (1024 by default).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <random>
#include <string>

#include "accounts/AccountsModule.h"
#include "data/DocumentSave.h"
#include "data/Drivers.h"
#include "data/TableCheck.h"
#include "excise/movements/ExciseModule.h"
#include "excise/movements/Movements.h"
#include "parties/PartiesModule.h"
#include "runtime/Date.h"
#include "runtime/Globals.h"
#include "sales/SalesModule.h"
#include "sales/invoices/Invoice.h"
#include "tables/TablesModule.h"
#include "warehouse/WarehouseModule.h"
#include "xbase/Cdx.h"
#include "xbase/Dbf.h"
#include "xbase/File.h"
#include "xbase/Locks.h"
#include "xbase/Table.h"

namespace {

QString gDir;
constexpr int kMovements = 1'000'000;
constexpr int kInvoices = 100'000;

void registerAll() {
    data::clearRegistrations();
    excise::registerExcise();
    parties::registerParties();
    tables::registerTables();
    warehouse::registerWarehouse();
    sales::registerSales();
    accounts::registerAccounts();
}

// Every table created by the start, then the movements and invoices appended without their
// index, and the indexes built by their modules' builders.
void makeFolder() {
    static bool made = false;
    if (made) return;
    made = true;
    QDir::setCurrent(gDir);
    rt::PRG_ARC = gDir + QLatin1Char('/');
    rt::PRG_DIR = rt::PRG_ARC;
    registerAll();
    if (QFileInfo::exists(QStringLiteral("MOVIME.CDX")) &&
        QFileInfo(QStringLiteral("MOVIME.DBF")).size() > 100'000'000) {
        data::GEN_DBF();
        return;
    }
    data::GEN_DBF();
    std::mt19937 rng(2024);
    const auto first = static_cast<std::int32_t>(rt::Date::fromYmd(2020, 1, 1).jdn());
    {
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open("MOVIME.DBF", o);
        auto at = [&t](const char* name) { return t->fieldIndex(name); };
        const int date = at("DATAREG"), kind = at("MOV"), register_ = at("CODACC"),
                  proto = at("PROTO"), doc = at("NUMDOC"), kg = at("QTKG"), id = at("IDREG");
        const char* kinds[] = {"C", "S", "S"};
        for (int i = 0; i < kMovements; ++i) {
            t->append();
            t->setDate(date, first + i / 500);
            t->setFieldBytes(kind, kinds[rng() % 3]);
            t->setFieldBytes(register_, "IT00BENCH" + std::to_string(i % 4));
            t->setFieldBytes(proto, "A1");
            t->setFieldBytes(doc, std::to_string(i + 1));
            t->setNumber(kg, static_cast<double>(rng() % 100000));
            t->setFieldBytes(id, std::to_string(i + 1));
        }
    }
    {
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open(sales::kInvoiceTable.toStdString() + ".DBF", o);
        auto at = [&t](const char* name) { return t->fieldIndex(name); };
        const int kind = at("TIPOFAT"), number = at("FATNUM"), letter = at("FATLET"),
                  date = at("FATDEL"), customer = at("CODCLI"), name = at("DESCLI");
        for (int i = 0; i < kInvoices; ++i) {
            t->append();
            t->setFieldBytes(kind, "A");
            t->setNumber(number, i + 1);
            t->setFieldBytes(letter, "A");
            t->setDate(date, first + i / 50);
            t->setNumber(customer, static_cast<double>(rng() % 9999 + 1));
            t->setFieldBytes(name, "CLIENTE " + std::to_string(rng() % 9999));
        }
    }
    excise::MOV_IDX();
    sales::FAT_IDX();
}

// The tables the start looks at, as it looks at them.
void BM_StartCheckEveryTable(benchmark::State& state) {
    makeFolder();
    const QStringList tables = data::registeredTables();
    for (auto _ : state) {
        int sound = 0;
        for (const QString& t : tables) sound += data::checkTableFiles(t).sound() ? 1 : 0;
        if (sound != tables.size()) state.SkipWithError("una tabella non risulta integra");
    }
    state.counters["tabelle"] = static_cast<double>(tables.size());
}

// What the start read of each table before it looked at the rows: the index file's headers,
// under the index lock. The difference to the line above is the time the look adds.
void BM_IndexHeadersOnly(benchmark::State& state) {
    makeFolder();
    const QStringList tables = data::registeredTables();
    for (auto _ : state) {
        for (const QString& t : tables) {
            const std::string path = QFile::encodeName(data::indexFileOf(t)).toStdString();
            xbase::File guard = xbase::File::open(path, xbase::File::Mode::ReadOnly);
            xbase::locks::waitLock(guard, xbase::locks::kIndex, xbase::File::LockType::Shared);
            xbase::CdxFile index;
            index.open(path, false);
            benchmark::DoNotOptimize(index.tagCount());
        }
    }
}

void BM_StartCheckMovements(benchmark::State& state) {
    makeFolder();
    for (auto _ : state)
        if (!data::checkTableFiles(excise::kMovementTable).sound())
            state.SkipWithError("MOVIME non integro");
}

void BM_StartCheckInvoices(benchmark::State& state) {
    makeFolder();
    for (auto _ : state)
        if (!data::checkTableFiles(sales::kInvoiceTable).sound())
            state.SkipWithError("FATTURE non integro");
}

// The whole step of the start that creates and checks the tables.
void BM_GenDbf(benchmark::State& state) {
    makeFolder();
    for (auto _ : state) data::GEN_DBF();
}

// A workstation stopped in the middle of an invoice save: its header row and a register line
// appended and journaled, then the process gone, its journal left in JOURNAL/.
void leaveStoppedSave() {
    const pid_t child = fork();
    if (child == 0) {
        data::DocumentSave save(QStringLiteral("Fattura n. 1 del 02-01-2026"));
        for (const std::string table :
             {sales::kInvoiceTable.toStdString() + ".DBF", std::string("MOVIME.DBF")}) {
            auto t = xbase::Table::open(table);
            t->append();
            t->setNumber(0, 1);
            t->commit();
        }
        _exit(9);
    }
    waitpid(child, nullptr, 0);
}

// The start's step over the tables with that journal left: the put-back, then the look at
// every table. Beside BM_GenDbf, what a stopped save adds to the start.
void BM_GenDbfAfterAStoppedSave(benchmark::State& state) {
    makeFolder();
    for (auto _ : state) {
        state.PauseTiming();
        leaveStoppedSave();
        state.ResumeTiming();
        if (!data::recoverStoppedSaves(data::DamagedIndex::Rebuild))
            state.SkipWithError("salvataggio interrotto non ripristinato");
        data::GEN_DBF();
    }
}

// ---- the memo check over a large memo file

std::string memoTable() {
    const std::string path = QDir(gDir).filePath("NOTE.DBF").toStdString();
    const char* env = std::getenv("QUILMAR_BENCH_FPT_MB");
    const std::uint64_t megabytes = env ? std::strtoull(env, nullptr, 10) : 1024;
    const std::uint64_t want = megabytes << 20;
    const std::string fpt = QDir(gDir).filePath("NOTE.FPT").toStdString();
    if (QFileInfo(QString::fromStdString(fpt)).size() >= static_cast<qint64>(want)) return path;
    xbase::createDbf(path, {{"CODICE", 'N', 8, 0}, {"NOTE", 'M', 10, 0}});
    xbase::OpenOptions o;
    o.exclusive = true;
    auto t = xbase::Table::open(path, o);
    const std::string text(1000, 'x');
    for (std::uint64_t written = 0, i = 1; written < want; written += 1024, ++i) {
        t->append();
        t->setNumber(0, static_cast<double>(i));
        t->setMemo(1, text);
    }
    return path;
}

void BM_VerifyMemos(benchmark::State& state) {
    const std::string path = memoTable();
    const auto bytes = QFileInfo(QDir(gDir).filePath("NOTE.FPT")).size();
    for (auto _ : state) {
        xbase::OpenOptions o;
        o.readOnly = true;
        auto t = xbase::Table::open(path, o);
        if (!t->verifyMemos().empty()) state.SkipWithError("memo danneggiati");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

BENCHMARK(BM_StartCheckEveryTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexHeadersOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartCheckMovements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartCheckInvoices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenDbf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenDbfAfterAStoppedSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyMemos)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    gDir = temp.path();
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--dir=", 0) == 0) {
            gDir = QString::fromStdString(a.substr(6));
            QDir().mkpath(gDir);
        } else {
            rest.push_back(argv[i]);
        }
    }
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
