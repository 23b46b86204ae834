// A million customers in CLIENTI browsed through the customer pick dialog of the movement
// dialogs (SELE_CLI, the older list pattern): opening it on a customer's code with its first
// screenful of rows, going to the last row, and a search by name (F8, BRW_SRC). The dialog
// reads only the rows it shows, so each figure should stay under 50 ms.
//
//   bench_customers [--dir=FOLDER] [Google Benchmark options]
//
// The table is made once in FOLDER (a temporary folder by default) and kept there, so a second
// run with the same folder starts at once.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "lists/PickList.h"
#include "parties/Customers.h"
#include "parties/PartyPickers.h"
#include "runtime/Form.h"
#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/WorkArea.h"
#include "xbase/Dbf.h"
#include "xbase/Table.h"

namespace {

// Every code the six-digit customer code can hold: a million customers less code 0.
constexpr int kCustomers = 999'999;
constexpr int kVisibleRows = 30;
const char* kSurnames[] = {"ROSSI",   "BIANCHI", "VERDI",  "FERRARI", "ESPOSITO", "ROMANO",
                           "COLOMBO", "RICCI",   "MARINO", "GRECO",   "BRUNO",    "GALLO"};
const char* kTowns[] = {"PARMA", "REGGIO EMILIA", "MODENA", "PIACENZA", "CREMONA", "MANTOVA"};

QString gDir;

class BenchFrame : public rt::Frame {
  public:
    int clientWidth() const override { return 1200; }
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

// Shows the pick dialog by running what the benchmark does with it, then closes it.
class BenchPickHost : public lists::PickHost {
  public:
    void exec(lists::PickList& list) override {
        list.grid().setVisibleRows(kVisibleRows);
        if (run) run(list);
        list.closeWindow();
    }
    std::function<void(lists::PickList&)> run;
};

// CLIENTI with its fields, filled without the index, then its 14 tags built at once.
void makeCustomers() {
    const QString base = QDir(gDir).filePath(parties::kCustomerTable);
    if (QFileInfo::exists(base + ".CDX")) return;
    const data::TableLayout layout = parties::customerLayout();
    xbase::createDbf(base.toStdString() + ".DBF", layout.fields, false);
    {
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open(base.toStdString(), o);
        auto at = [&t](const char* name) { return t->fieldIndex(name); };
        const int code = at("CODCLI"), company = at("CODITTA"), name = at("DESCLI"),
                  street = at("VIA"), town = at("CITTA"), province = at("PROV"), vat = at("PIVA");
        std::mt19937 rng(1000);
        char digits[16];
        for (int i = 1; i <= kCustomers; ++i) {
            t->append();
            t->setNumber(code, i);
            std::snprintf(digits, sizeof digits, "D%07d", i);
            t->setFieldBytes(company, digits);
            t->setFieldBytes(name, std::string(kSurnames[rng() % 12]) + " " +
                                       kSurnames[rng() % 12] + " " +
                                       std::to_string(rng() % 100000));
            t->setFieldBytes(street, "VIA ROMA " + std::to_string(rng() % 300));
            t->setFieldBytes(town, kTowns[rng() % 6]);
            t->setFieldBytes(province, "PR");
            std::snprintf(digits, sizeof digits, "%011u",
                          static_cast<unsigned>(rng() % 4000000000u));
            t->setFieldBytes(vat, digits);
        }
    }
    layout.rebuild();
}

struct Env {
    BenchFrame frame;
    SearchHost search;
    BenchPickHost picks;
    Env() {
        rt::setFrame(&frame);
        rt::setFormHost(&search);
        lists::setPickHost(&picks);
    }
    ~Env() {
        lists::setPickHost(nullptr);
        rt::setFormHost(nullptr);
        rt::setFrame(nullptr);
    }
};

// The dialog opened on a customer's code, with its first screenful.
void BM_PickOpen(benchmark::State& state) {
    makeCustomers();
    Env env;
    env.picks.run = [](lists::PickList& list) { benchmark::DoNotOptimize(list.grid().page()); };
    std::mt19937 rng(3);
    for (auto _ : state) {
        parties::Counterpart c{static_cast<int>(rng() % kCustomers) + 1, {}, {}};
        parties::SELE_CLI(c);
    }
}

void BM_PickLastRow(benchmark::State& state) {
    makeCustomers();
    Env env;
    env.picks.run = [&state](lists::PickList& list) {
        for (auto _ : state) {
            list.grid().goTop();
            list.grid().goBottom();
            benchmark::DoNotOptimize(list.grid().page());
        }
    };
    parties::Counterpart c;
    parties::SELE_CLI(c);
}

// F8 in the dialog: the name typed, sought on the names' tag.
void BM_PickSearchName(benchmark::State& state) {
    makeCustomers();
    Env env;
    std::mt19937 rng(7);
    env.picks.run = [&state, &env, &rng](lists::PickList& list) {
        for (auto _ : state) {
            env.search.text = (QString::fromLatin1(kSurnames[rng() % 12]) + QLatin1Char(' ') +
                               QString::fromLatin1(kSurnames[rng() % 12]))
                                  .leftJustified(30);
            list.key(Qt::Key_F8);
            benchmark::DoNotOptimize(list.grid().page());
        }
    };
    parties::Counterpart c;
    parties::SELE_CLI(c);
}

BENCHMARK(BM_PickOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickLastRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickSearchName)->Unit(benchmark::kMillisecond);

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
    rt::PC_COD = QStringLiteral("@E 999,999");
    parties::registerSuppliersAndCustomers();
    parties::registerPartyPickers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    rt::closeAllAreas();
    return 0;
}
