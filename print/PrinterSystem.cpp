#include "print/PrinterSystem.h"

namespace print {

namespace {

// Knows no printer: headless runs without a printer system of their own.
class NoPrinters : public PrinterSystem {
  public:
    QList<PrinterInfo> printers() override { return {}; }
    QString defaultPrinter() override { return {}; }
    std::unique_ptr<rt::Canvas> open(const JobSetup&) override { return nullptr; }
    DialogOutcome printDialog(JobSetup&, bool) override { return DialogOutcome::NoPrinter; }
    bool setupDialog(JobSetup&) override { return false; }
};

NoPrinters gNoPrinters;
PrinterSystem* gSystem = nullptr;

// The context handed to the device: forwards to a recorder that the system keeps.
class SharedRecorder : public rt::Canvas {
  public:
    explicit SharedRecorder(std::shared_ptr<rt::CanvasRecorder> r) : r_(std::move(r)) {}
    rt::DeviceMetrics metrics() const override { return r_->metrics(); }
    bool startDoc(const QString& name) override { return r_->startDoc(name); }
    void endDoc() override { r_->endDoc(); }
    void startPage() override { r_->startPage(); }
    void endPage() override { r_->endPage(); }
    void text(const rt::TextCall& c) override { r_->text(c); }
    void line(int t, int l, int b, int r, const rt::Pen& p) override { r_->line(t, l, b, r, p); }
    void box(int t, int l, int b, int r, const rt::Pen& p) override { r_->box(t, l, b, r, p); }
    void roundBox(int t, int l, int b, int r, int cw, int ch, const rt::Pen& p,
                  std::optional<rt::ColorRef> brush) override {
        r_->roundBox(t, l, b, r, cw, ch, p, brush);
    }
    void fillRect(int t, int l, int b, int r, rt::ColorRef brush) override {
        r_->fillRect(t, l, b, r, brush);
    }
    void bitmap(int row, int col, int w, int h, const QString& src, int rop) override {
        r_->bitmap(row, col, w, h, src, rop);
    }
    bool metafile(const QString& f, int t, int l, int b, int r) override {
        return r_->metafile(f, t, l, b, r);
    }
    int textWidth(const QString& text, const rt::Font& font) override {
        return r_->textWidth(text, font);
    }
    int textHeight(const rt::Font& font) override { return r_->textHeight(font); }

  private:
    std::shared_ptr<rt::CanvasRecorder> r_;
};

}  // namespace

PrinterSystem& printerSystem() {
    return gSystem ? *gSystem : gNoPrinters;
}
void setPrinterSystem(PrinterSystem* system) {
    gSystem = system;
}

RecordingPrinterSystem::RecordingPrinterSystem(QList<PrinterInfo> printers, int dpi)
    : printers_(std::move(printers)), dpi_(dpi) {
    if (!printers_.isEmpty()) default_ = printers_.first().name;
}

RecordingPrinterSystem::~RecordingPrinterSystem() {
    if (installed_ && gSystem == this) gSystem = nullptr;
}

void RecordingPrinterSystem::setPrinters(QList<PrinterInfo> printers) {
    printers_ = std::move(printers);
    default_ = printers_.isEmpty() ? QString() : printers_.first().name;
}

void RecordingPrinterSystem::install() {
    setPrinterSystem(this);
    installed_ = true;
}

std::unique_ptr<rt::Canvas> RecordingPrinterSystem::open(const JobSetup& setup) {
    const QString name = setup.printer.isEmpty() ? default_ : setup.printer;
    bool known = false;
    for (const PrinterInfo& p : printers_) known = known || p.name == name;
    if (!known) return nullptr;
    auto recorder = std::make_shared<rt::CanvasRecorder>(rt::a4Metrics(dpi_, setup.orientation));
    JobSetup used = setup;
    used.printer = name;
    jobs_.push_back({used, recorder});
    return std::make_unique<SharedRecorder>(recorder);
}

DialogOutcome RecordingPrinterSystem::printDialog(JobSetup& setup, bool) {
    ++dialogs_;
    if (printers_.isEmpty()) return DialogOutcome::NoPrinter;
    if (dialogOutcome_ == DialogOutcome::Chosen) {
        setup.printer = dialogPrinter_.isEmpty() ? default_ : dialogPrinter_;
        if (dialogOrientation_) setup.orientation = dialogOrientation_;
    }
    return dialogOutcome_;
}

bool RecordingPrinterSystem::setupDialog(JobSetup& setup) {
    ++dialogs_;
    if (dialogOutcome_ != DialogOutcome::Chosen) return false;
    if (!dialogPrinter_.isEmpty()) setup.printer = dialogPrinter_;
    if (dialogOrientation_) setup.orientation = dialogOrientation_;
    return true;
}

rt::CanvasRecorder* RecordingPrinterSystem::last() const {
    return jobs_.empty() ? nullptr : jobs_.back().recorder.get();
}

std::vector<rt::RecordedPage> RecordingPrinterSystem::printedPages() const {
    std::vector<rt::RecordedPage> out;
    for (const Job& j : jobs_)
        for (const rt::RecordedPage& p : j.recorder->pages()) out.push_back(p);
    return out;
}

}  // namespace print
