// The list-report engine on 100,000 rows of four columns with totals and groups, laid out
// on A4 pages at 600 units per inch: straight to a PDF, and to the preview's page files.
// Reports rows per second and the peak memory of the run, which must not grow with the
// number of rows (every page leaves memory when it ends).
#include <benchmark/benchmark.h>

#include "BenchMemory.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "gui/PrinterCanvas.h"
#include "gui/PrinterSystemQt.h"
#include "print/PageHeap.h"
#include "print/PrinterSystem.h"
#include "print/Rpt.h"

namespace {

// Rows made from their number, so the source itself takes no memory.
class GeneratedRows : public print::RowSource {
  public:
    // Holds only the row count and the current position, so no row data is stored; positions run
    // from 0 to n_-1 and eof holds once pos_ reaches n_.
    explicit GeneratedRows(long n) : n_(n) {}
    void goTop() override { pos_ = 0; }
    bool eof() const override { return pos_ >= n_; }
    // Moves by n with no bound check and always reports all n as moved; a step past the end still
    // ends the run, since eof tests pos_ >= n_.
    int skip(int n) override {
        pos_ += n;
        return n;
    }
    // Pads the position to at least six digits with zeros, e.g. pos_ 42 gives "ART000042".
    rt::Value code() const { return rt::Value(QString("ART%1").arg(pos_, 6, 10, QChar('0'))); }
    rt::Value text() const {
        return rt::Value(QString("Gasolio autotrazione lotto %1").arg(pos_ % 977));
    }
    rt::Value quantity() const { return rt::Value(rt::Decimal::fromInt(1000 + pos_ % 5000)); }
    rt::Value amount() const {
        // Wraps every 100,000 rows and divides by 100, e.g. pos_ 123456 gives 23456 / 100 =
        // 234.56.
        return rt::Value(rt::Decimal::fromInt(pos_ % 100000) / rt::Decimal::fromInt(100));
    }
    // Changes every 50 rows: positions 0 to 49 are group 0 and 50 to 99 are group 1, so 100,000
    // rows make 2,000 groups and 2,000 group totals.
    rt::Value group() const { return rt::Value(int(pos_ / 50)); }

  private:
    long n_;
    long pos_ = 0;
};

// Jobs go to a PDF file in a temp folder through the Qt printer back end.
class PdfPrinters : public print::PrinterSystem {
  public:
    explicit PdfPrinters(QString file) : file_(std::move(file)) {}
    QList<print::PrinterInfo> printers() override { return {{"PDF", "PDF,FILE:"}}; }
    QString defaultPrinter() override { return "PDF"; }
    // Works on a copy of the setup, so the caller's setup keeps its own output file, and sends
    // every job to file_.
    std::unique_ptr<rt::Canvas> open(const print::JobSetup& setup) override {
        print::JobSetup s = setup;
        s.outputFile = file_;
        auto printer = gui::QtPrinterSystem().makePrinter(s);
        return std::make_unique<gui::PrinterCanvas>(std::move(printer));
    }
    // Both dialogs decline at once, so no run waits on a user.
    print::DialogOutcome printDialog(print::JobSetup&, bool) override {
        return print::DialogOutcome::Cancelled;
    }
    bool setupDialog(print::JobSetup&) override { return false; }

  private:
    QString file_;
};

using bench::resetPeak;

// VmHWM is the peak resident size the kernel reports for the process; it only means one run's peak
// after resetPeak.
double peakMegabytes() {
    return bench::statusMegabytes("VmHWM");
}

void runReport(long rows, bool preview) {
    // The column callbacks and the report share this source, and each callback reads the source's
    // current position, so the values follow the row the report stands on.
    auto source = std::make_shared<GeneratedRows>(rows);
    print::TReport::Spec spec;
    spec.title = {print::TextCb(QStringLiteral("Registro movimenti"))};
    spec.header = {print::TextCb(QStringLiteral("Data: 01-03-2009"))};
    spec.footer = {
        print::TextCb([](print::TReport& r) { return "Pag. " + QString::number(r.nPage); })};
    spec.toPrinter = !preview;
    spec.preview = preview;
    spec.name = QStringLiteral("Registro movimenti");
    spec.footerAlign = QStringLiteral("RIGHT");
    print::RPTBEGIN(spec);
    print::RPTADDCOLUMN({.title = {print::TextCb(QStringLiteral("Codice"))},
                         .data = {print::ValueCb([source] { return source->code(); })},
                         .size = 10});
    print::RPTADDCOLUMN({.title = {print::TextCb(QStringLiteral("Descrizione"))},
                         .data = {print::ValueCb([source] { return source->text(); })},
                         .size = 30});
    print::RPTADDCOLUMN({.title = {print::TextCb(QStringLiteral("Quantita'"))},
                         .data = {print::ValueCb([source] { return source->quantity(); })},
                         .size = 12,
                         .pictures = {QStringLiteral("@E 999,999,999")},
                         .total = true});
    print::RPTADDCOLUMN({.title = {print::TextCb(QStringLiteral("Importo"))},
                         .data = {print::ValueCb([source] { return source->amount(); })},
                         .size = 14,
                         .pictures = {QStringLiteral("@E 999,999,999.99")},
                         .total = true});
    print::RPTADDGROUP(print::ValueCb([source] { return source->group(); }), {},
                       print::TextCb(QStringLiteral("Totale gruppo")));
    auto report = print::RPTEND();
    // The source is attached after RPTEND builds the report and before Activate runs it over the
    // rows.
    report->source = source;
    report->lSeparator = false;
    report->Activate();
}

void run(benchmark::State& state, bool preview) {
    QTemporaryDir dir;
    // TEMP points at this folder so the preview's page files are written there and go with it.
    qputenv("TEMP", dir.path().toLocal8Bit());
    PdfPrinters printers(dir.filePath("report.pdf"));
    // The printer system is installed for the whole benchmark and cleared before `printers` and
    // the folder are destroyed.
    print::setPrinterSystem(&printers);
    const long rows = state.range(0);
    double peak = 0;
    for (auto _ : state) {
        // Resetting before each run makes the reading the peak of that run alone; the largest over
        // all iterations is kept.
        resetPeak();
        runReport(rows, preview);
        peak = std::max(peak, peakMegabytes());
    }
    print::setPrinterSystem(nullptr);
    state.counters["rows_per_second"] =
        benchmark::Counter(double(rows) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peak;
    // A PDF exists only for the direct run; its size is divided by 1,048,576 to give MB.
    if (!preview) state.counters["pdf_MB"] = QFile(dir.filePath("report.pdf")).size() / 1048576.0;
}

void BM_ReportToPdf(benchmark::State& state) {
    run(state, false);
}
void BM_ReportToPageFiles(benchmark::State& state) {
    run(state, true);
}

BENCHMARK(BM_ReportToPdf)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReportToPageFiles)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    print::keepPageMemory();  // as the program does at start
    // Falls back to the offscreen platform only when none is set, so the GUI application can start
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
