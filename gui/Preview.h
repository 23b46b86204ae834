#pragma once
#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "gui/PreviewDesktop.h"
#include "print/Preview.h"
#include "print/PreviewModel.h"

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;

namespace print {
class TPrinter;
class TReport;
}  // namespace print

namespace gui {

class PreviewPages;
class TBar;
class TBarButton;

// The print preview: the device's page files, one or two at a time, with zoom; prints all,
// the current or a range of pages; mails pages; exports to the desktop's spreadsheet or
// word processor. Closing it ends the device, which deletes the page files.
class TPreview : public QMainWindow {
    Q_OBJECT
  public:
    TPreview(std::shared_ptr<print::TPrinter> device, print::TReport* report,
             QWidget* parent = nullptr);
    ~TPreview() override;

    print::PreviewModel& model() { return model_; }
    bool lEMAIL = true;
    bool lEXCEL = false;
    bool lWORD = false;
    bool lREPXLS = false;
    bool lExit = false;

    void first();
    void previous();
    void next();
    void last();
    void toggleZoom();
    void setFactor(int factor);
    void toggleTwoPages();
    void printerSetup();
    // "Stampa": a one-page document at once, otherwise through the page dialog.
    void printDocument();
    void printPages(print::PageChoice choice, int from = 1, int to = 0);
    void mail();
    void mailPages(print::PageChoice choice, int from = 1, int to = 0);
    // "Export Excel": the report's data as a worksheet file, opened by the spreadsheet.
    void exportExcel();
    // "Export Word": an OpenDocument text with a picture of every page, opened by the word
    // processor.
    void exportWord();

    QString pageIndicator() const;
    TBar* bar() const { return bar_; }
    PreviewPages* pages() const { return pages_; }
    QAction* menuZoom() const { return menuZoom_; }
    QAction* menuUnZoom() const { return menuUnZoom_; }
    QAction* menuTwoPages() const { return menuTwoPages_; }
    QAction* menuOnePage() const { return menuOnePage_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildBar();
    void buildMenu();
    void refresh();
    void refuse();
    void clicked(int slot);
    // Writes the chosen pages as a PDF in the temp folder; empty when it fails.
    QString pagesPdf(const QList<int>& pages);

    std::shared_ptr<print::TPrinter> device_;
    print::TReport* report_;
    print::PreviewModel model_;
    OfficeApps office_;
    TBar* bar_ = nullptr;
    TBarButton* zoomButton_ = nullptr;
    TBarButton* twoPagesButton_ = nullptr;
    QComboBox* factor_ = nullptr;
    QLabel* page_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    PreviewPages* pages_ = nullptr;
    QAction *menuZoom_ = nullptr, *menuUnZoom_ = nullptr, *menuTwoPages_ = nullptr,
            *menuOnePage_ = nullptr;
    QList<QAction*> factors_;
};

// Opens previews as windows: modal ones wait for their window to close.
class QtPreviewHost : public print::PreviewHost {
  public:
    void show(std::shared_ptr<print::TPrinter> device, print::TReport* report) override;
    // The preview opened last, while it is open (tests drive it).
    static QPointer<TPreview> last;
    // Called with every preview as it opens, before a modal one waits (tests drive it).
    static std::function<void(TPreview&)> onOpen;
};

}  // namespace gui
