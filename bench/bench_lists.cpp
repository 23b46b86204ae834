// The list screen over a table of 1,000 and of 1,000,000 rows with three tags: opening the
// list (with its first screenful of rows), going to the last row, a search (soft seek) and a
// page down; then the same opening, last row and name search through the older table lists'
// window (its own cell texts, BRW_SRC). The grid reads only the rows it shows, so each figure
// should be the same at both sizes, and under 50 ms.
//
//   bench_lists [--dir=FOLDER] [Google Benchmark options]
//
// The tables are made once in FOLDER (a temporary folder by default) and kept there, so a
// second run with the same folder starts at once.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "lists/Browse.h"
#include "lists/Brw.h"
#include "lists/ListScreen.h"
#include "runtime/Form.h"
#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/WorkArea.h"
#include "xbase/Dbf.h"
#include "xbase/Table.h"

namespace {

constexpr int kVisibleRows = 30;
const char* kWords[] = {"ROSSI",     "BIANCHI", "VERDI",   "GASOLIO",  "BENZINA", "OLIO",
                        "TRASPORTO", "CARICO",  "SCARICO", "DEPOSITO", "ACCISA",  "MILANO"};

QString gDir;

// Keeps the list the benchmark opens, as the main window would.
class BenchFrame : public rt::Frame {
  public:
    bool addChild(std::shared_ptr<rt::ChildContent> content) override {
        last = std::dynamic_pointer_cast<lists::ListScreen>(content);
        return true;
    }
    int clientWidth() const override { return 1200; }
    std::shared_ptr<lists::ListScreen> last;
};

// Answers the search prompt with the text of the moment.
class SearchHost : public rt::FormHost {
  public:
    int exec(rt::Form& form) override {
        if (form.fields.empty()) return 0;
        form.fields.front().value.set(rt::Value(text));
        return 1;
    }
    QString text;
};

QString tableName(int rows) {
    return QStringLiteral("LST%1").arg(rows);
}

void makeTable(int rows) {
    const QString name = tableName(rows);
    const std::string path = QDir(gDir).filePath(name + ".DBF").toStdString();
    if (QFileInfo::exists(QDir(gDir).filePath(name + ".CDX"))) return;
    xbase::createDbf(path, {{"CODICE", 'C', 10, 0}, {"DESCR", 'C', 40, 0}, {"IMPORTO", 'N', 12, 2}},
                     true);
    xbase::OpenOptions o;
    o.exclusive = true;
    auto t = xbase::Table::open(path, o);
    std::mt19937 rng(42);
    char code[16];
    for (int i = 0; i < rows; ++i) {
        std::snprintf(code, sizeof code, "C%08u", static_cast<unsigned>((i * 7919u) % 100000000u));
        std::string descr = std::string(kWords[rng() % 12]) + " " + kWords[rng() % 12] + " " +
                            std::to_string(rng() % 1000);
        t->append();
        t->setFieldBytes(0, code);
        t->setFieldBytes(1, descr);
        t->setNumber(2, static_cast<double>(rng() % 10000000) / 100.0);
    }
    t->addTag({"VORKEL001", "CODICE"});
    t->addTag({"VORKEL002", "DESCR"});
    t->addTag({"VORKEL003", "IMPORTO"});
}

lists::Columns columns() {
    return {{"Codice", "CODICE", 15, false, 1, {}},
            {"Descrizione", "DESCR", 65, false, 2, {}},
            {"Importo", "IMPORTO", 20, true, 3, {}}};
}

struct Env {
    BenchFrame frame;
    SearchHost search;
    Env() {
        rt::setFrame(&frame);
        rt::setFormHost(&search);
    }
    ~Env() {
        rt::setFormHost(nullptr);
        rt::setFrame(nullptr);
    }
    std::shared_ptr<lists::ListScreen> open(int rows) {
        lists::XBRW_DB(tableName(rows), columns(), "LST", "Voce/i", "C1/C2");
        frame.last->grid().setVisibleRows(kVisibleRows);
        return frame.last;
    }
    void close() {
        if (frame.last) frame.last->closeWindow();
        frame.last.reset();
    }
};

void BM_Open(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    makeTable(rows);
    Env env;
    for (auto _ : state) {
        auto list = env.open(rows);
        benchmark::DoNotOptimize(list->grid().page());
        env.close();
    }
}

void BM_LastRow(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    makeTable(rows);
    Env env;
    auto list = env.open(rows);
    for (auto _ : state) {
        list->grid().goTop();
        list->grid().goBottom();
        benchmark::DoNotOptimize(list->grid().page());
    }
    env.close();
}

void BM_Search(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    makeTable(rows);
    Env env;
    auto list = env.open(rows);
    std::mt19937 rng(7);
    for (auto _ : state) {
        env.search.text = QString::fromLatin1(kWords[rng() % 12]).leftJustified(30);
        lists::XBRW_SRC(list->context());
        benchmark::DoNotOptimize(list->grid().page());
    }
    env.close();
}

void BM_PageDown(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    makeTable(rows);
    Env env;
    auto list = env.open(rows);
    list->grid().goTop();
    int pages = 0;
    for (auto _ : state) {
        // Back to the top before the list runs out of pages.
        if (++pages * kVisibleRows >= rows - kVisibleRows) {
            list->grid().goTop();
            pages = 0;
        }
        list->grid().pageDown();
        benchmark::DoNotOptimize(list->grid().page());
    }
    env.close();
}

// The older pattern's list window over the same table: the module's own cell texts.
lists::BrwSpec brwSpec(int rows) {
    lists::BrwSpec s;
    s.table = tableName(rows);
    s.title = QStringLiteral("ELENCO");
    s.prefix = QStringLiteral("LST_");
    s.searchFunction = QStringLiteral("LST_SRC");
    s.firstLabel = QStringLiteral("Voce");
    s.secondLabel = QStringLiteral("Voci");
    auto field = [](const char* name) {
        return [name = QString::fromLatin1(name)](const rt::WorkArea& r) {
            return QStringLiteral("  ") + r.get(name).text();
        };
    };
    s.columns = {{QStringLiteral("Codice"), field("CODICE"), 15, false, 1},
                 {QStringLiteral("Descrizione"), field("DESCR"), 65, false, 2},
                 {QStringLiteral("Importo"), field("IMPORTO"), 20, true, 3}};
    return s;
}

std::shared_ptr<lists::ListScreen> openBrw(Env& env, int rows) {
    lists::registerBrwSearch(
        QStringLiteral("LST_SRC"),
        [](const lists::BrwContext& c, std::optional<QChar> key) { lists::BRW_SRC(c, key); });
    lists::openBrowseWindow(brwSpec(rows));
    env.frame.last->grid().setVisibleRows(kVisibleRows);
    return env.frame.last;
}

void BM_BrwOpen(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    makeTable(rows);
    Env env;
    for (auto _ : state) {
        auto list = openBrw(env, rows);
        benchmark::DoNotOptimize(list->grid().page());
        env.close();
    }
}

void BM_BrwLastRow(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    makeTable(rows);
    Env env;
    auto list = openBrw(env, rows);
    for (auto _ : state) {
        list->grid().goTop();
        list->grid().goBottom();
        benchmark::DoNotOptimize(list->grid().page());
    }
    env.close();
}

void BM_BrwSearch(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    makeTable(rows);
    Env env;
    auto list = openBrw(env, rows);
    // The older window's context is the list context of the pattern.
    auto context = std::static_pointer_cast<lists::BRW_CTX>(list->context());
    std::mt19937 rng(7);
    for (auto _ : state) {
        env.search.text = QString::fromLatin1(kWords[rng() % 12]).leftJustified(30);
        lists::BRW_SRC(context);
        benchmark::DoNotOptimize(list->grid().page());
    }
    env.close();
}

BENCHMARK(BM_Open)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LastRow)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageDown)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrwOpen)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrwLastRow)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrwSearch)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::unique_ptr<QTemporaryDir> temp;
    for (int i = 1; i < argc; ++i) {
        QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--dir="))) gDir = a.mid(6);
    }
    if (gDir.isEmpty()) {
        temp = std::make_unique<QTemporaryDir>();
        gDir = temp->path();
    }
    QDir().mkpath(gDir);
    QDir::setCurrent(gDir);  // tables are opened by bare name in the data folder
    rt::PRG_ARC = QDir(gDir).absolutePath() + QLatin1Char('/');
    rt::PRG_DIR = rt::PRG_ARC;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    rt::closeAllAreas();
    return 0;
}
