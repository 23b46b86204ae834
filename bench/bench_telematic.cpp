// The register telematic file of the largest period one file carries, 99,997 movements (the
// header counts 99,999 records in its five positions): the records written to a file, then the
// file read back by the mandatory-field check. Reported as movements per second
// (items_per_second). One movement in ten is a book stock, whose gaps the check lists.
//
//   bench_telematic [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "config/Settings.h"
#include "excise/telematic/RegisterFile.h"
#include "excise/telematic/RegisterFileCheck.h"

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

}  // namespace

BENCHMARK_MAIN();
