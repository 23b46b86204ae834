#pragma once
#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

#include "print/PrinterSystem.h"
#include "runtime/Canvas.h"
#include "runtime/CanvasRecorder.h"
#include "runtime/Value.h"

namespace print {

// The printing device. It draws straight on a printer, or in preview mode records every
// page as a page file in the temp folder for the preview to show and print later. All
// coordinates are device units, row first; callers lay their pages out on grids scaled
// from nVertRes() and nHorzRes().
class TPrinter : public std::enable_shared_from_this<TPrinter> {
  public:
    // Makes the device: model is "name,driver,port" of a printer, empty for the default
    // printer; userChoice shows the system print dialog instead.
    static std::shared_ptr<TPrinter> New(const QString& document = {}, bool userChoice = false,
                                         bool preview = false, const QString& model = {},
                                         bool modalPreview = false, bool selection = false);
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // The printer context; nullptr when none could be made (no printer, dialog cancelled).
    rt::Canvas* hDC() const { return dc_.get(); }
    // The context drawn on: the printer in direct mode, the current page's recorder in
    // preview mode (nullptr outside a page).
    rt::Canvas* hDCOut() const;

    QStringList aMeta;  // preview mode: the page files, in page order
    QString cDir;       // preview mode: folder of the page files
    QString cDocument = QStringLiteral("Report");
    QString cModel;  // "name,driver,port" of the printer used
    int nPage = 0;
    int nXOffset = 0, nYOffset = 0;
    int nPad = 0;     // default alignment of Say
    int nOrient = 1;  // orientation when the device was made
    bool lMeta = false;
    bool lStarted = false;
    bool lModified = false;
    bool lPrvModal = false;
    std::optional<rt::Font> oFont;

    void StartPage();
    void EndPage();
    void End();
    // With pages recorded in preview mode, opens the preview; otherwise End.
    void Preview();

    void Say(int row, int col, const QString& text, const std::optional<rt::Font>& font = {},
             int width = 0, std::optional<rt::ColorRef> textColor = {}, int bkMode = 1,
             std::optional<int> align = {});
    void Line(int top, int left, int bottom, int right, const std::optional<rt::Pen>& pen = {});
    void Box(int top, int left, int bottom, int right, const std::optional<rt::Pen>& pen = {});
    void RoundBox(int top, int left, int bottom, int right, int cornerWidth, int cornerHeight,
                  const std::optional<rt::Pen>& pen = {}, std::optional<rt::ColorRef> brush = {});
    void FillRect(int top, int left, int bottom, int right, rt::ColorRef brush);
    void SayBitmap(int row, int col, const QString& bitmap, int width, int height,
                   int rasterOp = 0);
    // Metafile placement in 1/600 inch: inside margins, or in a rectangle. False when the
    // file does not exist (nothing drawn).
    bool EMF(const QString& file, double left, double right, double top, double bottom);
    bool EMFDRAW(const QString& file, double left, double top, double width, double height);

    rt::Font SetFont(const std::optional<rt::Font>& font = {});
    int GetTextWidth(const QString& text, const std::optional<rt::Font>& font = {});
    int GetTextHeight(const QString& text, const std::optional<rt::Font>& font = {});
    // A font for this device from screen sizes: width and height × units per inch / 72.
    rt::Font deviceFont(const QString& face, int width, int height, bool bold = false,
                        bool italic = false, bool underline = false, bool strikeOut = false) const;

    rt::DeviceMetrics metrics() const;
    int nHorzRes() const { return metrics().horzRes; }
    int nVertRes() const { return metrics().vertRes; }
    int nHorzSize() const { return metrics().horzSize; }
    int nVertSize() const { return metrics().vertSize; }
    int nLogPixelX() const { return metrics().logPixelX; }
    int nLogPixelY() const { return metrics().logPixelY; }
    // Physical page {width, height} in millimetres.
    std::pair<double, double> GetPhySize() const;
    // Centimetres and inches to device units {row, col}, less the printable offsets.
    std::pair<int, int> Cmtr2Pix(double row, double col) const;
    std::pair<int, int> Inch2Pix(double row, double col) const;

    int GetOrientation() const { return setup_.orientation; }
    void SetLandscape();
    void SetPortrait();
    void SetCopies(int copies);
    int copies() const { return setup_.copies; }
    void Setup();
    void Rebuild();

    // Plays the recorded pages (0-based indexes into aMeta) on the printer as one job
    // named after the document; false when there is no context or the job did not start.
    bool printPages(const QList<int>& pages);

  private:
    TPrinter() = default;
    void makeContext(bool userChoice, bool selection);
    void readContext();
    // Takes the next free page file name and creates the file, kept open in pageFile_
    // until the page ends.
    QString newPageFile();
    bool drawable() const { return hDCOut() != nullptr; }
    rt::Font currentFont();

    std::unique_ptr<rt::Canvas> dc_;
    // Preview mode: the recorder of the pages, kept from page to page so its draw list
    // keeps its room; inPage_ while a page is being recorded.
    std::unique_ptr<rt::CanvasRecorder> page_;
    bool inPage_ = false;
    std::unique_ptr<QFile> pageFile_;  // the current page's file, made when it began
    JobSetup setup_;
    rt::ColorRef textColor_ = rt::kBlack;
    long long lastTick_ = 0;
    bool ended_ = false;
};

// The folder of preview page files: TEMP, else TMP, without one trailing separator; the
// system temporary folder when that is empty or not an existing folder.
QString pageFileFolder();

// The printer description for PRINTBEGIN's printer argument: nothing for the default
// printer; a 1-based number into the printer list; or a name, equal (without regard to
// case) or else contained. nullopt when the argument selects no printer.
std::optional<QString> choosePrinter(const rt::Value& printer);

// One current device for the directly drawn documents.
std::shared_ptr<TPrinter> PRINTBEGIN(const QString& document = {}, bool userChoice = false,
                                     bool preview = false, const rt::Value& printer = {},
                                     bool modalPreview = false, bool selection = false);
void PAGEBEGIN();
void PAGEEND();
// Preview mode opens the preview, otherwise the job ends and prints.
void PRINTEND();
std::shared_ptr<TPrinter> currentPrinter();

}  // namespace print
