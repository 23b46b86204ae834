#include "gui/PrinterSystemQt.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>

#include "gui/Modal.h"
#include "gui/PrinterCanvas.h"
#include "print/TPrinter.h"
#include "runtime/Globals.h"

namespace gui {

const QString QtPrinterSystem::kPdfPrinter = QStringLiteral("PDF");

namespace {

bool hasSystemPrinters() {
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

QString safeName(const QString& name) {
    QString out;
    for (QChar c : name.trimmed())
        out += (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
                   ? c
                   : QLatin1Char('_');
    return out.isEmpty() ? QStringLiteral("Report") : out;
}

// Printers that print to a file: the "PDF" printer, and the print-to-file choice of the
// print dialog. The "PDF" printer writes into the program folder, where the user finds the
// file again (the message after the print names it).
class PdfJobCanvas : public PrinterCanvas {
  public:
    PdfJobCanvas(std::unique_ptr<QPrinter> printer, bool chooseName)
        : PrinterCanvas(std::move(printer), true), chooseName_(chooseName) {}
    bool startDoc(const QString& documentName) override {
        if (chooseName_) printer().setOutputFileName(printFileFor(documentName));
        return PrinterCanvas::startDoc(documentName);
    }

  private:
    bool chooseName_;
};

// The printer, file, orientation and copies the user chose in a dialog.
void takeChoice(QPrinter& printer, print::JobSetup& setup) {
    const bool pdf = printer.outputFormat() == QPrinter::PdfFormat;
    setup.printer = pdf ? QtPrinterSystem::kPdfPrinter : printer.printerName();
    setup.outputFile = pdf ? printer.outputFileName() : QString();
    setup.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    setup.copies = printer.copyCount();
}

}  // namespace

QString pdfFileFor(const QString& documentName) {
    return pdfFolder() + QLatin1Char('/') + safeName(documentName) + QStringLiteral(".pdf");
}

QString printFileFor(const QString& documentName) {
    return userFileFor(documentName, QStringLiteral("pdf"));
}

QString userFileFor(const QString& documentName, const QString& extension) {
    // A list's document is its window title ("Codici Accise - [ 2 Codici Accise ]"): the
    // file takes the part before " - ", as the worksheets do.
    const qsizetype dash = documentName.indexOf(QLatin1String(" - "));
    const QString name = dash > 0 ? documentName.left(dash) : documentName;
    const QString folder = rt::PRG_DIR.isEmpty() ? QDir::currentPath() : rt::PRG_DIR;
    return QDir(folder).absoluteFilePath(safeName(name) + QLatin1Char('.') + extension);
}

QString pdfFolder() {
    // The PDF keeps the document's name (the mail's attachment shows it), so it cannot be
    // a fresh name in the shared temp folder: it goes to a folder of this program's own,
    // made new and private there, where no other user can lay a file or a link first. It
    // outlives the program, for the mail client that is still sending the attachment.
    static QHash<QString, QString> made;
    const QString base = print::pageFileFolder();
    const QString known = made.value(base);
    if (!known.isEmpty() && QFileInfo(known).isDir()) return known;
    QTemporaryDir dir(base + QStringLiteral("/quilmar-XXXXXX"));
    if (!dir.isValid()) return base;
    dir.setAutoRemove(false);
    made.insert(base, dir.path());
    return dir.path();
}

QList<print::PrinterInfo> QtPrinterSystem::printers() {
    QList<print::PrinterInfo> out;
    for (const QPrinterInfo& p : QPrinterInfo::availablePrinters())
        out.push_back({p.printerName(), QStringLiteral("CUPS,") + p.location()});
    if (out.isEmpty()) out.push_back({kPdfPrinter, QStringLiteral("PDF,FILE:")});
    return out;
}

QString QtPrinterSystem::defaultPrinter() {
    if (!hasSystemPrinters()) return kPdfPrinter;
    const QString name = QPrinterInfo::defaultPrinterName();
    return name.isEmpty() ? QPrinterInfo::availablePrinterNames().first() : name;
}

std::unique_ptr<QPrinter> QtPrinterSystem::makePrinter(const print::JobSetup& setup) {
    const QString name = setup.printer.isEmpty() ? defaultPrinter() : setup.printer;
    std::unique_ptr<QPrinter> printer;
    if (name == kPdfPrinter || !setup.outputFile.isEmpty()) {
        printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setResolution(600);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageMargins(QMarginsF(25.4 / 6, 25.4 / 6, 25.4 / 6, 25.4 / 6),
                                QPageLayout::Millimeter);
        printer->setOutputFileName(setup.outputFile);
    } else {
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        if (info.isNull()) return nullptr;
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    printer->setPageOrientation(setup.orientation == 2 ? QPageLayout::Landscape
                                                       : QPageLayout::Portrait);
    printer->setCopyCount(std::max(setup.copies, 1));
    return printer;
}

std::unique_ptr<rt::Canvas> QtPrinterSystem::open(const print::JobSetup& setup) {
    std::unique_ptr<QPrinter> printer = makePrinter(setup);
    if (!printer) return nullptr;
    if (printer->outputFormat() == QPrinter::PdfFormat)
        return std::make_unique<PdfJobCanvas>(std::move(printer), setup.outputFile.isEmpty());
    return std::make_unique<PrinterCanvas>(std::move(printer));
}

print::DialogOutcome QtPrinterSystem::printDialog(print::JobSetup& setup, bool selection) {
    if (!hasSystemPrinters() && printers().isEmpty()) return print::DialogOutcome::NoPrinter;
    std::unique_ptr<QPrinter> printer = makePrinter(setup);
    if (!printer) printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const Modal modal;
    QPrintDialog dialog(printer.get(), modal.owner());
    dialog.setOption(QAbstractPrintDialog::PrintSelection, selection);
    if (dialog.exec() != QDialog::Accepted) return print::DialogOutcome::Cancelled;
    takeChoice(*printer, setup);
    return print::DialogOutcome::Chosen;
}

bool QtPrinterSystem::setupDialog(print::JobSetup& setup) {
    // The set-up chooses the printer as well as its page: Qt's page set-up dialog has no
    // printer list, so the print dialog serves, without page ranges and with its
    // accepting button saying what it does.
    std::unique_ptr<QPrinter> printer = makePrinter(setup);
    if (!printer) printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const Modal modal;
    QPrintDialog dialog(printer.get(), modal.owner());
    dialog.setWindowTitle(QStringLiteral("Imposta Stampante"));
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    if (dialog.exec() != QDialog::Accepted) return false;
    takeChoice(*printer, setup);
    return true;
}

void QtPrinterSystem::beep() {
    QApplication::beep();
}

}  // namespace gui
