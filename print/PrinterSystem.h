#pragma once
#include <QList>
#include <QString>
#include <memory>
#include <vector>

#include "runtime/Canvas.h"
#include "runtime/CanvasRecorder.h"

namespace print {

// An installed printer as the printer list gives it: its name and its driver and port
// joined by a comma.
struct PrinterInfo {
    QString name;
    QString value;
};

// The printer set-up of one job: which printer, orientation and copies. An empty printer
// is the system's default printer. A job's set-up never changes the system's default.
struct JobSetup {
    QString printer;
    int orientation = 1;  // 1 portrait, 2 landscape
    int copies = 1;
    // Printing to a file chosen in the print dialog: the file, else empty.
    QString outputFile;
    friend bool operator==(const JobSetup&, const JobSetup&) = default;
};

enum class DialogOutcome { Chosen, Cancelled, NoPrinter };

// The platform's printers. gui/ installs the Qt one (CUPS printers, PDF); the default
// knows no printer, and tests install a RecordingPrinterSystem.
class PrinterSystem {
  public:
    virtual ~PrinterSystem() = default;
    // Installed printers in the system's order.
    virtual QList<PrinterInfo> printers() = 0;
    // Name of the default printer, empty when there is none.
    virtual QString defaultPrinter() = 0;
    // A context for the set-up's printer (the default one when its printer is empty);
    // nullptr when none can be made.
    virtual std::unique_ptr<rt::Canvas> open(const JobSetup& setup) = 0;
    // The system print dialog: the set-up is updated with the user's choice.
    virtual DialogOutcome printDialog(JobSetup& setup, bool selection) = 0;
    // The system printer set-up dialog: false when cancelled.
    virtual bool setupDialog(JobSetup& setup) = 0;
    virtual void beep() {}
};

PrinterSystem& printerSystem();
// Installs system (not owned); nullptr restores the default that knows no printer.
void setPrinterSystem(PrinterSystem* system);

// A printer system for tests and headless runs: the printers it is given, each context a
// recorder of pages at 600 units per inch on A4 whose recording outlives the context, so
// what a job printed can be read after the job ended.
class RecordingPrinterSystem : public PrinterSystem {
  public:
    struct Job {
        JobSetup setup;
        std::shared_ptr<rt::CanvasRecorder> recorder;
    };

    explicit RecordingPrinterSystem(QList<PrinterInfo> printers = {{"Stampante", "winspool,LPT1:"}},
                                    int dpi = 600);
    ~RecordingPrinterSystem() override;  // uninstalls itself when installed

    QList<PrinterInfo> printers() override { return printers_; }
    QString defaultPrinter() override { return default_; }
    std::unique_ptr<rt::Canvas> open(const JobSetup& setup) override;
    DialogOutcome printDialog(JobSetup& setup, bool selection) override;
    bool setupDialog(JobSetup& setup) override;
    void beep() override { ++beeps_; }

    void install();
    void setDefaultPrinter(const QString& name) { default_ = name; }
    // Replaces the printer list; the first printer becomes the default.
    void setPrinters(QList<PrinterInfo> printers);
    // What the print and set-up dialogs answer: a printer name, or an outcome.
    void answerDialog(DialogOutcome outcome, const QString& printer = {}, int orientation = 0) {
        dialogOutcome_ = outcome, dialogPrinter_ = printer, dialogOrientation_ = orientation;
    }

    // Every context opened, in order; contexts() counts them.
    const std::vector<Job>& jobs() const { return jobs_; }
    // The recorder of the last context opened, or nullptr.
    rt::CanvasRecorder* last() const;
    // Every page drawn on any context, in order.
    std::vector<rt::RecordedPage> printedPages() const;
    int beeps() const { return beeps_; }
    int dialogs() const { return dialogs_; }

  private:
    QList<PrinterInfo> printers_;
    QString default_;
    int dpi_;
    std::vector<Job> jobs_;
    int beeps_ = 0;
    int dialogs_ = 0;
    DialogOutcome dialogOutcome_ = DialogOutcome::Cancelled;
    QString dialogPrinter_;
    int dialogOrientation_ = 0;
    bool installed_ = false;
};

}  // namespace print
