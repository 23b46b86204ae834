// Credit notes: 10,000 notes of five lines saved through NOT_REG with every posting (header
// and lines, the number from the series, the customer ledger row and two due dates each),
// reported as notes per second and as the memory the run adds, which must not grow with the
// number of notes; 1,000 stored notes printed by NOT_PRINT into the preview's page files; then
// the list "NOTE CREDITO" over 1,000,000 notes of NOTACRE opened, taken to its last row and
// searched by number and by name, each under the 50 ms the invoice list reaches.
//
//   bench_credit_notes [--dir=FOLDER] [Google Benchmark options]
//
// The million notes are made once in FOLDER (a temporary folder by default) and kept there.
#include <benchmark/benchmark.h>

#include "BenchMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <random>
#include <string>

#include "accounts/AccountsModule.h"
#include "accounts/PaymentTerms.h"
#include "config/Settings.h"
#include "data/Drivers.h"
#include "data/Table.h"
#include "lists/Brw.h"
#include "lists/ListScreen.h"
#include "parties/Customers.h"
#include "parties/PartiesModule.h"
#include "print/PrinterSystem.h"
#include "runtime/Form.h"
#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/WorkArea.h"
#include "sales/SalesModule.h"
#include "sales/notes/CreditNoteSave.h"
#include "sales/notes/CreditNoteScreens.h"
#include "sales/printing/CreditNotePrint.h"
#include "tables/Series.h"
#include "tables/TablesModule.h"
#include "tables/Vat.h"
#include "xbase/Dbf.h"
#include "xbase/Table.h"

namespace {

QString gDir;

using bench::resetPeak;
using bench::statusMegabytes;

void put(const QString& table, std::vector<std::pair<QString, rt::Value>> values) {
    data::Table t(table);
    t->append();
    for (const auto& [field, value] : values) t->put(field, value);
    t->commit();
    t->unlock();
}

constexpr int kCustomers = 200;

// A data folder with customers, a payment term of two instalments, the VAT codes and the
// credit-note series.
struct NoteFolder {
    QTemporaryDir dir;
    QString previous = QDir::currentPath();
    NoteFolder() {
        QDir::setCurrent(dir.path());
        rt::PRG_ARC = dir.path() + QLatin1Char('/');
        rt::PRG_DIR = rt::PRG_ARC;
        data::clearRegistrations();
        parties::registerParties();
        tables::registerTables();
        sales::registerSales();
        accounts::registerAccounts();
        data::GEN_DBF();
        config::Settings::read().save();
        for (int c = 1; c <= kCustomers; ++c)
            put(parties::kCustomerTable, {{"CODCLI", c},
                                          {"DESCLI", QStringLiteral("CLIENTE %1").arg(c)},
                                          {"CITTA", "ROMA"}});
        put(accounts::kPaymentTermTable, {{"CODPAG", 1},
                                          {"DESPAG", "RIMESSA 30/60"},
                                          {"TIPPAG", "R"},
                                          {"GG1", 30},
                                          {"GG2", 60},
                                          {"FM1", "N"},
                                          {"FM2", "N"}});
        put(tables::kVatTable, {{"CODIVA", 22}, {"ALIQUOTA", 22}, {"DESIVA", "IVA 22%"}});
        put(tables::kVatTable, {{"CODIVA", 10}, {"ALIQUOTA", 10}, {"DESIVA", "IVA 10%"}});
        tables::LOAD_IVA();
        put(tables::kSeriesTable, {{"TIPDOC", "N"}, {"CODDOC", 1}, {"INIDOC", 1}, {"LETDOC", "C"}});
    }
    ~NoteFolder() {
        rt::closeAllAreas();
        QDir::setCurrent(previous);
    }
};

sales::MOV_X noteRows(long i) {
    sales::MOV_X rows;
    for (int k = 0; k < 5; ++k) {
        sales::DocumentRow r = sales::blankRow();
        r.DESART = QStringLiteral("RESO %1").arg(k).leftJustified(50);
        r.CODIVA = k % 2 ? 10 : 22;
        r.QT = rt::Decimal::fromInt(1 + (i * 7 + k) % 900);
        r.PU = rt::Decimal::parseOrZero("1.2345");
        r.IMPORTO = (r.QT * r.PU).round(2);
        rows.push_back(r);
    }
    return rows;
}

bool saveNote(long i, long count) {
    sales::MOV_X rows = noteRows(i);
    sales::appendBlankRows(rows);
    sales::CreditNoteBuffer b = sales::creditNoteModule().blank();
    b.ACODCLI = static_cast<int>(i % kCustomers) + 1;
    b.ANOTDEL = rt::Date::fromYmd(2024, 1, 1).addDays(i * 365 / count);
    b.ACODPAG = 1;
    b.ADESPAG = QStringLiteral("RIMESSA 30/60");
    sales::NCALC_IVA(rows, b);
    return sales::NOT_REG(b, 1, rows, true).has_value();
}

void BM_SaveCreditNotes(benchmark::State& state) {
    const long notes = state.range(0);
    for (auto _ : state) {
        NoteFolder folder;
        resetPeak();
        const double before = statusMegabytes("VmRSS");
        double atTenth = 0;
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < notes; ++i) {
            if (!saveNote(i, notes)) {
                state.SkipWithError("a note was not saved");
                return;
            }
            if (i + 1 == notes / 10) atTenth = statusMegabytes("VmRSS");
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["notes_per_second"] = double(notes) / seconds;
        state.counters["peak_added_MB"] = statusMegabytes("VmHWM") - before;
        state.counters["rss_growth_after_first_tenth_MB"] = statusMegabytes("VmRSS") - atTenth;
    }
}

// 1,000 stored notes, each loaded by NOT_PRINT from NOTACRE and laid out on the fixed layout
// into the preview's page files, on a recording printer of 600 units per inch.
void BM_PrintCreditNotes(benchmark::State& state) {
    const long notes = state.range(0);
    for (auto _ : state) {
        NoteFolder folder;
        for (long i = 0; i < notes; ++i)
            if (!saveNote(i, notes)) {
                state.SkipWithError("a note was not saved");
                return;
            }
        print::RecordingPrinterSystem printers;
        printers.install();
        data::Table headers(sales::kCreditNoteTable);
        rt::WorkArea& area = *headers;
        area.goTop();
        resetPeak();
        const double before = statusMegabytes("VmRSS");
        double atTenth = 0;
        long printed = 0;
        const auto start = std::chrono::steady_clock::now();
        for (; !area.eof(); area.skip(1)) {
            if (!sales::NOT_PRINT(area.alias(), true)) {
                state.SkipWithError("a note was not printed");
                return;
            }
            if (++printed == notes / 10) atTenth = statusMegabytes("VmRSS");
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["notes_per_second"] = double(printed) / seconds;
        state.counters["peak_added_MB"] = statusMegabytes("VmHWM") - before;
        state.counters["rss_growth_after_first_tenth_MB"] = statusMegabytes("VmRSS") - atTenth;
    }
}

// ---- the list over a million notes

constexpr int kNotes = 1'000'000;
constexpr int kVisibleRows = 30;
const char* kNames[] = {"ROSSI",  "BIANCHI", "VERDI", "TRASPORTI", "AGRICOLA", "DEPOSITO",
                        "MILANO", "ROMA",    "SRL",   "SPA",       "SNC",      "COOPERATIVA"};

class NoteBenchFrame : public rt::Frame {
  public:
    bool addChild(std::shared_ptr<rt::ChildContent> content) override {
        last = std::dynamic_pointer_cast<lists::ListScreen>(content);
        return true;
    }
    int clientWidth() const override { return 1200; }
    std::shared_ptr<lists::ListScreen> last;
};

class NoteSearchHost : public rt::FormHost {
  public:
    int exec(rt::Form& form) override {
        if (form.fields.empty()) return 0;
        form.fields.front().value.set(rt::Value(text));
        return 1;
    }
    QString text;
};

// NOTACRE filled without its index, then its tags built by NOT_IDX.
void makeNotes() {
    QDir::setCurrent(gDir);
    rt::PRG_ARC = gDir + QLatin1Char('/');
    rt::PRG_DIR = rt::PRG_ARC;
    data::clearRegistrations();
    sales::registerSales();
    const QString base = QDir(gDir).filePath(sales::kCreditNoteTable);
    if (QFileInfo::exists(base + ".CDX")) return;
    xbase::createDbf(base.toStdString() + ".DBF", sales::creditNoteLayout().fields, true);
    xbase::createDbf(QDir(gDir).filePath(sales::kCreditNoteLineTable).toStdString() + ".DBF",
                     sales::creditNoteLineLayout().fields, true);
    {
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open(base.toStdString(), o);
        auto at = [&t](const char* name) { return t->fieldIndex(name); };
        const int number = at("NOTNUM"), letter = at("NOTLET"), date = at("NOTDEL"),
                  total = at("TOTNOT"), customer = at("CODCLI"), name = at("DESCLI");
        std::mt19937 rng(2024);
        const auto first = static_cast<std::int32_t>(rt::Date::fromYmd(2000, 1, 1).jdn());
        for (int i = 0; i < kNotes; ++i) {
            t->append();
            t->setNumber(number, i % 999999 + 1);
            t->setFieldBytes(letter, "C");
            t->setDate(date, first + i / 200);
            t->setNumber(total, static_cast<double>(rng() % 10000000) / 100.0);
            t->setNumber(customer, static_cast<double>(rng() % 999999 + 1));
            t->setFieldBytes(name, std::string(kNames[rng() % 12]) + " " + kNames[rng() % 12] +
                                       " " + std::to_string(rng() % 100000));
        }
    }
    sales::NOT_IDX();
}

struct NoteListEnv {
    NoteBenchFrame frame;
    NoteSearchHost search;
    NoteListEnv() {
        rt::setFrame(&frame);
        rt::setFormHost(&search);
    }
    ~NoteListEnv() {
        rt::setFormHost(nullptr);
        rt::setFrame(nullptr);
    }
    std::shared_ptr<lists::ListScreen> open() {
        sales::NOT_BRW();
        frame.last->grid().setVisibleRows(kVisibleRows);
        return frame.last;
    }
    void close() {
        if (frame.last) frame.last->closeWindow();
        frame.last.reset();
    }
    lists::BrwContext context() {
        return std::static_pointer_cast<lists::BRW_CTX>(frame.last->context());
    }
};

void BM_CreditNoteListOpen(benchmark::State& state) {
    makeNotes();
    NoteListEnv env;
    for (auto _ : state) {
        auto list = env.open();
        benchmark::DoNotOptimize(list->grid().page());
        env.close();
    }
}

void BM_CreditNoteListLastRow(benchmark::State& state) {
    makeNotes();
    NoteListEnv env;
    auto list = env.open();
    for (auto _ : state) {
        list->grid().goTop();
        list->grid().goBottom();
        benchmark::DoNotOptimize(list->grid().page());
    }
    env.close();
}

void BM_CreditNoteListSearchNumber(benchmark::State& state) {
    makeNotes();
    NoteListEnv env;
    auto list = env.open();
    std::mt19937 rng(7);
    for (auto _ : state) {
        env.search.text = QString::number(rng() % 999999 + 1);
        sales::NOT_SRC(env.context(), std::nullopt);
        benchmark::DoNotOptimize(list->grid().page());
    }
    env.close();
}

void BM_CreditNoteListSearchName(benchmark::State& state) {
    makeNotes();
    NoteListEnv env;
    auto list = env.open();
    std::mt19937 rng(11);
    for (auto _ : state) {
        env.search.text = QString::fromLatin1(kNames[rng() % 12]);
        sales::NOT_SRC(env.context(), std::nullopt);
        benchmark::DoNotOptimize(list->grid().page());
    }
    env.close();
}

BENCHMARK(BM_SaveCreditNotes)
    ->Arg(10000)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK(BM_PrintCreditNotes)->Arg(1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CreditNoteListOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreditNoteListLastRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreditNoteListSearchNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreditNoteListSearchName)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::unique_ptr<QTemporaryDir> temp;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--dir="))) gDir = a.mid(6);
    }
    if (gDir.isEmpty()) {
        temp = std::make_unique<QTemporaryDir>();
        gDir = temp->path();
    }
    QDir().mkpath(gDir);
    gDir = QDir(gDir).absolutePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    rt::closeAllAreas();
    benchmark::Shutdown();
    return 0;
}
