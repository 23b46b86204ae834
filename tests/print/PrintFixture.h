#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "print/Preview.h"
#include "print/PrinterSystem.h"
#include "print/TPrinter.h"
#include "runtime/CanvasRecorder.h"
#include "support/ReadableQt.h"
#include "support/ScriptedUi.h"

namespace test {

// A preview window that reads every page file when it is shown, then closes (ending the
// device, which deletes the files).
class RecordingPreview : public print::PreviewHost {
  public:
    RecordingPreview() { print::setPreviewHost(this); }
    ~RecordingPreview() override { print::setPreviewHost(nullptr); }

    void show(std::shared_ptr<print::TPrinter> device, print::TReport* report) override {
        ++shows;
        modal = device->lPrvModal;
        withReport = report != nullptr;
        files = device->aMeta;
        pages.clear();
        metrics.clear();
        for (const QString& f : device->aMeta)
            if (auto pf = rt::readPageFile(f)) {
                pages.push_back(pf->page);
                metrics.push_back(pf->metrics);
            }
        if (onShow) onShow(*device, report);
        if (closeAtOnce)
            device->End();
        else
            kept = device;
    }

    int shows = 0;
    bool modal = false;
    bool withReport = false;
    bool closeAtOnce = true;
    QStringList files;
    std::vector<rt::RecordedPage> pages;
    std::vector<rt::DeviceMetrics> metrics;  // the device each page was laid out for
    std::shared_ptr<print::TPrinter> kept;
    std::function<void(print::TPrinter&, print::TReport*)> onShow;
};

// Printers, message boxes and the temp folder of a printing test.
class PrintTest : public ::testing::Test {
  protected:
    PrintTest() {
        printers.install();
        qputenv("TEMP", temp.path().toLocal8Bit());
        qunsetenv("TMP");
    }
    ~PrintTest() override { qunsetenv("TEMP"); }

    QStringList tempFiles() const { return QDir(temp.path()).entryList(QDir::Files); }

    QTemporaryDir temp;
    ScriptedUi ui;
    print::RecordingPrinterSystem printers;
    RecordingPreview preview;
};

}  // namespace test
