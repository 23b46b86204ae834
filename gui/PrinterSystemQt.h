#pragma once
#include <QString>
#include <memory>

#include "print/PrinterSystem.h"

class QPrinter;

namespace gui {

// The printers of the desktop (CUPS) through Qt. When no printer is installed the list
// holds one printer, "PDF", that writes the job to a PDF file in the temp folder and
// opens it, so previews and prints still have a page to be laid out on.
class QtPrinterSystem : public print::PrinterSystem {
  public:
    QList<print::PrinterInfo> printers() override;
    QString defaultPrinter() override;
    std::unique_ptr<rt::Canvas> open(const print::JobSetup& setup) override;
    print::DialogOutcome printDialog(print::JobSetup& setup, bool selection) override;
    bool setupDialog(print::JobSetup& setup) override;
    void beep() override;

    static const QString kPdfPrinter;
    // A QPrinter for the set-up (the PDF printer at 600 units per inch, A4, a margin of
    // 1/6 inch), or nullptr when the printer is not installed.
    std::unique_ptr<QPrinter> makePrinter(const print::JobSetup& setup);
};

// The PDF file of pages mailed from the preview: the temp folder and the document name,
// kept to the characters safe in a file name.
QString pdfFileFor(const QString& documentName);
// The PDF file a print to the PDF printer writes: the document name (up to " - ") in the
// program folder.
QString printFileFor(const QString& documentName);
// The same rule for another kind of file written for the user to open ("odt").
QString userFileFor(const QString& documentName, const QString& extension);
// The folder of those files: one of the program's own in the temp folder, private to the
// user, made once per temp folder.
QString pdfFolder();

}  // namespace gui
