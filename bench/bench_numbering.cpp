// Document numbers taken from one numbering series by two workstations at once, each taking
// 10,000 through the exclusive open of the series table (the numbering lock), answering
// Retry whenever the other holds it. Reports numbers per second over both, and checks that
// the numbers taken are exactly 1 .. 20,000: no gap and no number given twice.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <vector>

#include "data/Drivers.h"
#include "data/Table.h"
#include "data/TableAccess.h"
#include "runtime/Globals.h"
#include "runtime/Ui.h"
#include "tables/Series.h"
#include "tables/TablesModule.h"

namespace {

constexpr int kEach = 10000;

class SilentMeter : public rt::MeterBox {
  public:
    void setText(const QString&) override {}
    void setPercent(double) override {}
};

// A workstation whose user answers Retry every time the series table is busy.
class RetryingUi : public rt::Ui {
  public:
    void alert(const QString&, const QString&) override {}
    void stop(const QString&, const QString&) override {}
    void info(const QString&, const QString&) override {}
    bool yesNo(const QString&, const QString&, bool) override { return false; }
    bool retryCancel(const QString&, const QString&) override {
        ++retries;
        return true;
    }
    std::unique_ptr<rt::ProgressBox> boxMsg(const QString&, const QString&, const QString&,
                                            const QString&, const QString&) override {
        return std::make_unique<rt::ProgressBox>();
    }
    std::unique_ptr<rt::MeterBox> meterBox(const QString&) override {
        return std::make_unique<SilentMeter>();
    }
    long retries = 0;
};

// Takes kEach numbers and writes them to its file; the exit status says whether all came.
int takeNumbers(const QString& file) {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return 2;
    QByteArray text;
    for (int i = 0; i < kEach; ++i) {
        const tables::SeriesResult r = tables::EMI_PRG(QStringLiteral("F"), true);
        if (r.failed()) return 4;
        text += QByteArray::number(r.value().number) + '\n';
    }
    out.write(text);
    return 0;
}

void BM_TakeNumbersTwoWorkstations(benchmark::State& state) {
    RetryingUi ui;
    rt::setUi(&ui);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        rt::PRG_ARC = dir.path() + QLatin1Char('/');
        rt::PRG_DIR = rt::PRG_ARC;
        data::clearRegistrations();
        tables::registerTables();
        data::GEN_DBF();
        {
            data::Table t(tables::kSeriesTable);
            t->append();
            t->put(QStringLiteral("TIPDOC"), rt::Value(QStringLiteral("F")));
            t->put(QStringLiteral("CODDOC"), rt::Value(1));
            t->put(QStringLiteral("INIDOC"), rt::Value(1));
            t->commit();
        }
        // A short pause between the retries of a busy open, as a workstation that keeps
        // answering Retry would see the next attempt come.
        data::setRetryClock({std::chrono::milliseconds(5000), std::chrono::milliseconds(1)});
        int go[2];
        if (pipe(go) != 0) state.SkipWithError("pipe");
        state.ResumeTiming();

        std::vector<pid_t> children;
        for (int who = 0; who < 2; ++who) {
            const pid_t pid = fork();
            if (pid == 0) {
                close(go[1]);
                char c;
                if (read(go[0], &c, 1) != 0) _exit(5);
                _exit(takeNumbers(dir.filePath(QStringLiteral("taken%1.txt").arg(who))));
            }
            children.push_back(pid);
        }
        close(go[0]);
        close(go[1]);
        bool ok = true;
        for (pid_t pid : children) {
            int status = 0;
            ok = ok && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                 WEXITSTATUS(status) == 0;
        }

        state.PauseTiming();
        std::vector<long long> taken;
        for (int who = 0; who < 2; ++who) {
            QFile in(dir.filePath(QStringLiteral("taken%1.txt").arg(who)));
            if (!in.open(QIODevice::ReadOnly)) continue;
            for (const QByteArray& line : in.readAll().split('\n'))
                if (!line.isEmpty()) taken.push_back(line.toLongLong());
        }
        std::sort(taken.begin(), taken.end());
        bool exact = ok && taken.size() == 2u * kEach;
        for (std::size_t i = 0; exact && i < taken.size(); ++i)
            exact = taken[i] == static_cast<long long>(i) + 1;
        if (!exact) state.SkipWithError("the numbers taken are not exactly 1 .. 20000");
        state.counters["numbers_exact"] = exact ? 1 : 0;
        rt::closeAllAreas();
        state.ResumeTiming();
    }
    state.counters["numbers_per_s"] =
        benchmark::Counter(2.0 * kEach * state.iterations(), benchmark::Counter::kIsRate);
    rt::setUi(nullptr);
}

}  // namespace

BENCHMARK(BM_TakeNumbersTwoWorkstations)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
