// A million items in ARTICOLI listed in "ARCHIVIO PRODOTTI" (ART_BRW, the older list pattern,
// description order): opening the window with its first screenful of rows, going to the last
// row, and the code search of the window (ART_SRC). The grid reads only the rows it shows, so
// each figure should stay under the 50 ms the other lists reach.
//
//   bench_items [--dir=FOLDER] [Google Benchmark options]
//
// The table is made once in FOLDER (a temporary folder by default) and kept there, so a second
// run with the same folder starts at once.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "lists/Brw.h"
#include "lists/ListScreen.h"
#include "parties/Items.h"
#include "runtime/Form.h"
#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/WorkArea.h"
#include "xbase/Dbf.h"
#include "xbase/Table.h"

namespace {

constexpr int kItems = 1'000'000;
constexpr int kVisibleRows = 30;
const char* kWords[] = {"GASOLIO",   "BENZINA", "OLIO",   "LUBRIFICANTE",  "AGRICOLO",  "MOTORE",
                        "IDRAULICO", "GRASSO",  "ADBLUE", "RISCALDAMENTO", "SINTETICO", "FUSTO"};
const char* kUnits[] = {"LT", "KG", "PZ"};
const char* kKinds[] = {"A", "C", "O", "Z"};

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

QString itemCode(unsigned n) {
    char code[16];
    std::snprintf(code, sizeof code, "A%07u", n);
    return QString::fromLatin1(code);
}

// ARTICOLI with its fields, filled without the index, then its two tags built at once.
void makeItems() {
    const QString base = QDir(gDir).filePath(parties::kItemTable);
    if (QFileInfo::exists(base + ".CDX")) return;
    const data::TableLayout layout = parties::itemLayout();
    xbase::createDbf(base.toStdString() + ".DBF", layout.fields, true);
    {
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open(base.toStdString(), o);
        auto at = [&t](const char* name) { return t->fieldIndex(name); };
        const int kind = at("TIPART"), code = at("CODART"), name = at("DESART"), unit = at("UM"),
                  vat = at("CODIVA"), opening = at("INIQT"), loads = at("CARQT"),
                  issues = at("SCAQT"), price = at("PRVEN");
        std::mt19937 rng(1000);
        for (int i = 1; i <= kItems; ++i) {
            t->append();
            t->setFieldBytes(kind, kKinds[rng() % 4]);
            t->setFieldBytes(code,
                             itemCode(static_cast<unsigned>(i) * 7919u % 10000000u).toStdString());
            t->setFieldBytes(name, std::string(kWords[rng() % 12]) + " " + kWords[rng() % 12] +
                                       " " + std::to_string(rng() % 100000));
            t->setFieldBytes(unit, kUnits[rng() % 3]);
            t->setNumber(vat, 22);
            t->setNumber(opening, static_cast<double>(rng() % 100000));
            t->setNumber(loads, static_cast<double>(rng() % 100000));
            t->setNumber(issues, static_cast<double>(rng() % 100000));
            t->setNumber(price, static_cast<double>(rng() % 100000) / 10000.0);
        }
    }
    layout.rebuild();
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
    std::shared_ptr<lists::ListScreen> open() {
        parties::ART_BRW();
        frame.last->grid().setVisibleRows(kVisibleRows);
        return frame.last;
    }
    void close() {
        if (frame.last) frame.last->closeWindow();
        frame.last.reset();
    }
};

void BM_ItemsOpen(benchmark::State& state) {
    makeItems();
    Env env;
    for (auto _ : state) {
        auto list = env.open();
        benchmark::DoNotOptimize(list->grid().page());
        env.close();
    }
}

void BM_ItemsLastRow(benchmark::State& state) {
    makeItems();
    Env env;
    auto list = env.open();
    for (auto _ : state) {
        list->grid().goTop();
        list->grid().goBottom();
        benchmark::DoNotOptimize(list->grid().page());
    }
    env.close();
}

// The window's search: a code typed, sought on the codes' tag.
void BM_ItemsSearchCode(benchmark::State& state) {
    makeItems();
    Env env;
    auto list = env.open();
    auto context = std::static_pointer_cast<lists::BRW_CTX>(list->context());
    std::mt19937 rng(7);
    for (auto _ : state) {
        env.search.text = itemCode(rng() % 10000000u).leftJustified(15);
        parties::ART_SRC(context, std::nullopt);
        benchmark::DoNotOptimize(list->grid().page());
    }
    env.close();
}

BENCHMARK(BM_ItemsOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemsLastRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemsSearchCode)->Unit(benchmark::kMillisecond);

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
    QDir::setCurrent(gDir);
    rt::PRG_ARC = QDir(gDir).absolutePath() + QLatin1Char('/');
    rt::PRG_DIR = rt::PRG_ARC;
    parties::registerItems();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    rt::closeAllAreas();
    return 0;
}
