// The register telematic file of the largest period one file carries, 99,997 movements (the
// header counts 99,999 records in its five positions): the records written to a file, then the
// file read back by the mandatory-field check. Reported as movements per second
// (items_per_second). One movement in ten is a book stock, whose gaps the check lists.
//
// BM_RegisterFileRun is the whole run over a data folder: the register renumbered, its
// movements of the period walked in MOVIME, the file written under its temporary name and
// checked, renamed, and the rows marked sent. heap_growth_MB is the memory the run holds at its
// largest above what it held before: with complete rows (argument 0) the rows' list (record
// numbers) and buffers of fixed size, never the file or the rows' contents; with book stocks
// (argument 1) also the gaps the check reports, which the report holds while it is shown.
//
//   bench_telematic [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "config/Settings.h"
#include "data/Drivers.h"
#include "data/Table.h"
#include "excise/movements/ExciseModule.h"
#include "excise/movements/Movements.h"
#include "excise/tables/Registers.h"
#include "excise/telematic/RegisterFile.h"
#include "excise/telematic/RegisterFileCheck.h"
#include "excise/telematic/RegisterRun.h"
#include "runtime/Globals.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"

namespace {

constexpr int kMovements = static_cast<int>(excise::kMaxFileMovements);

const std::vector<excise::MovementRow>& rows() {
    static const std::vector<excise::MovementRow> out = [] {
        std::vector<excise::MovementRow> v;
        v.reserve(kMovements);
        excise::MovementRow r;
        r.TIPREG = QStringLiteral("D");
        r.CODACC = QStringLiteral("IT00ABC12345");
        r.PROTO = QStringLiteral("123");
        r.ANNO = QStringLiteral("2024");
        r.CODENE = QStringLiteral("E430");
        r.STOCK = QStringLiteral("A");
        r.CODTDC = QStringLiteral("DAS");
        r.CODNAZ = QStringLiteral("IT");
        r.DESTINA = QStringLiteral("Distributore Rossi");
        r.DENSITA = rt::Decimal::parseOrZero("0.8355");
        for (int i = 0; i < kMovements; ++i) {
            r.PROG = i + 1;
            r.DATAREG = rt::Date::fromYmd(2024, 1, 1 + i % 31);
            r.DATDOC = r.DATAREG;
            r.MOV = QString::fromLatin1(i % 10 == 0 ? "G" : (i % 2 ? "S" : "C"));
            r.NUMDOC = QString::number(i + 1);
            r.QTKG = rt::Decimal::fromInt(800 + i % 5000);
            r.QTLT = rt::Decimal::fromInt(1000 + i % 6000);
            v.push_back(r);
        }
        return v;
    }();
    return out;
}

config::Settings settings() {
    config::Settings s;
    s.set(QStringLiteral("C_CODUTE"), rt::Value(QStringLiteral("AB12")));
    s.set(QStringLiteral("C_CODUFF"), rt::Value(QStringLiteral("IT079100")));
    s.set(QStringLiteral("C_PIVA"), rt::Value(QStringLiteral("01234567897")));
    return s;
}

QString writeFile(const QString& path) {
    const config::Settings s = settings();
    const excise::RegisterFileRun run{QStringLiteral("IT00ABC12345"), QStringLiteral("OLIMDA"),
                                      QStringLiteral("LT"), QString()};
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QString();
    const std::vector<excise::MovementRow>& all = rows();
    auto put = [&file](const std::string& bytes) {
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    };
    put(excise::TRK_TESTA(path, kMovements, s));
    put(excise::recordA(run, kMovements, s));
    for (const excise::MovementRow& r : all) put(excise::TRK_OLIMDA(r, run, s));
    return path;
}

void BM_RegisterFileWrite(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("AB120315.C01"));
    rows();
    for (auto _ : state) benchmark::DoNotOptimize(writeFile(path));
    state.SetItemsProcessed(state.iterations() * kMovements);
}
BENCHMARK(BM_RegisterFileWrite)->Unit(benchmark::kMillisecond);

void BM_RegisterFileCheck(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath(QStringLiteral("AB120315.C01")));
    std::size_t gaps = 0;
    for (auto _ : state) {
        gaps = excise::checkRegisterFile(path).size();
        benchmark::DoNotOptimize(gaps);
    }
    state.counters["gaps"] = static_cast<double>(gaps);
    state.SetItemsProcessed(state.iterations() * kMovements);
}
BENCHMARK(BM_RegisterFileCheck)->Unit(benchmark::kMillisecond);

double heapInUseMegabytes() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / 1048576.0;
}

// Goes on at every question (the rows marked sent by the run before, the gaps of the book
// stocks) and shows nothing.
class GoOn : public rt::Ui {
  public:
    void alert(const QString&, const QString&) override {}
    void stop(const QString&, const QString&) override {}
    void info(const QString&, const QString&) override {}
    bool yesNo(const QString&, const QString&, bool) override { return true; }
    bool retryCancel(const QString&, const QString&) override { return false; }
    std::unique_ptr<rt::ProgressBox> boxMsg(const QString&, const QString&, const QString&,
                                            const QString&, const QString&) override {
        return std::make_unique<rt::ProgressBox>();
    }
    std::unique_ptr<rt::MeterBox> meterBox(const QString&) override { return nullptr; }
};

// A data folder with the register and the period's movements written straight into MOVIME.
struct RunFolder {
    QTemporaryDir dir;
    QString previous = QDir::currentPath();
    // complete: every book stock written as a load, so the check finds nothing and the run
    // goes through without a report.
    RunFolder(bool complete, int count) {
        QDir::setCurrent(dir.path());
        rt::PRG_ARC = rt::PRG_DIR = dir.path() + QLatin1Char('/');
        config::Settings s = settings();
        s.set(QStringLiteral("C_PROG"), rt::Value(1));
        s.set(QStringLiteral("C_CODSED"), rt::Value(QStringLiteral("001")));
        config::Settings file = config::Settings::read();
        for (const auto& [name, var] : s.vars()) file.set(name, var.value());
        file.save();
        data::clearRegistrations();
        excise::registerExcise();
        data::GEN_DBF();
        {
            data::Table t(excise::kRegisterTable);
            t->append();
            t->put(QStringLiteral("CODACC"), rt::Value(QStringLiteral("IT00ABC12345")));
            t->put(QStringLiteral("PROTO"), rt::Value(QStringLiteral("123")));
            t->put(QStringLiteral("DESACC"), rt::Value(QStringLiteral("GASOLIO")));
            t->put(QStringLiteral("CODTRK"), rt::Value(QStringLiteral("OLIMDA")));
            t->put(QStringLiteral("UM"), rt::Value(QStringLiteral("LT")));
            t->commit();
            t->unlock();
        }
        excise::LOAD_INIT();
        data::Table t(excise::kMovementTable);
        const char* fields[] = {"TIPREG", "CODACC", "PROTO",  "ANNO",    "DATAREG", "MOV",
                                "CODENE", "QTKG",   "QTLT",   "DENSITA", "STOCK",   "CODTDC",
                                "NUMDOC", "DATDOC", "CODNAZ", "DESTINA", "CODCAU"};
        for (int i = 0; i < count; ++i) {
            const excise::MovementRow& r = rows()[static_cast<std::size_t>(i)];
            t->append();
            const rt::Value values[] = {r.TIPREG,
                                        r.CODACC,
                                        r.PROTO,
                                        r.ANNO,
                                        r.DATAREG,
                                        complete && r.MOV == QLatin1String("G")
                                            ? rt::Value(QStringLiteral("C"))
                                            : rt::Value(r.MOV),
                                        r.CODENE,
                                        r.QTKG,
                                        r.QTLT,
                                        r.DENSITA,
                                        r.STOCK,
                                        r.CODTDC,
                                        r.NUMDOC,
                                        r.DATDOC,
                                        r.CODNAZ,
                                        r.DESTINA,
                                        rt::Value(1)};
            for (std::size_t i = 0; i < std::size(fields); ++i)
                t->put(QString::fromLatin1(fields[i]), values[i]);
            t->commit();
            t->unlock();
        }
    }
    ~RunFolder() { QDir::setCurrent(previous); }
};

void BM_RegisterFileRun(benchmark::State& state) {
    const int count = static_cast<int>(state.range(1));
    RunFolder folder(state.range(0) == 0, count);
    GoOn ui;
    rt::setUi(&ui);
    double growth = 0;
    bool written = true;
    for (auto _ : state) {
        excise::TrackRun run = excise::trackRunDefaults(rt::Date::fromYmd(2024, 2, 15));
        run.ADINI = rt::Date::fromYmd(2024, 1, 1);
        run.ADFIN = rt::Date::fromYmd(2024, 1, 31);
        // The heap sampled while the run goes on: its largest value above the start.
        const double before = heapInUseMegabytes();
        std::atomic<bool> done{false};
        std::atomic<double> peak{0};
        std::thread sampler([&] {
            while (!done) {
                const double now = heapInUseMegabytes() - before;
                if (now > peak) peak = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        written = excise::TRK_GEN(run) && written;
        done = true;
        sampler.join();
        growth = std::max(growth, peak.load());
    }
    rt::setUi(nullptr);
    if (!written) state.SkipWithError("the run wrote no file");
    state.counters["heap_growth_MB"] = growth;
    state.SetItemsProcessed(state.iterations() * count);
}
// First argument 0: complete rows; 1: one row in ten a book stock, whose eleven gaps each go to
// the report (the report's lines are held while it is shown, so the heap grows with the gaps).
// Second argument: the movements of the period. With complete rows the growth is the same for a
// quarter of the rows as for all of them but for the rows' list, four bytes a row.
BENCHMARK(BM_RegisterFileRun)
    ->Args({0, kMovements / 4})
    ->Args({0, kMovements})
    ->Args({1, kMovements})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
