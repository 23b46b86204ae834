#pragma once
#include <QFont>
#include <QPainter>
#include <QString>
#include <memory>

#include "runtime/Canvas.h"

class QPrinter;

namespace gui {

// The face drawn for a face the program names: the metric-compatible Liberation faces for
// Arial, Courier and Times, a monospaced face for Lucida Console; others as they are.
QString mapFontFace(const QString& face);
// The Qt font of a device font, sized in pixels of the device.
QFont qtFont(const rt::Font& font);

// Plays a stored enhanced metafile into target; false (nothing drawn) when the file is
// missing or cannot be read.
bool drawMetafile(QPainter& painter, const QString& file, const QRectF& target);

struct FontEntry;

// A Canvas over a QPainter whose coordinates are device units (the painter may scale them
// onto a smaller surface, as the preview does). Text is placed by the top of its cell.
class PainterCanvas : public rt::Canvas {
  public:
    PainterCanvas(QPainter* painter, rt::DeviceMetrics metrics);

    rt::DeviceMetrics metrics() const override { return metrics_; }
    void text(const rt::TextCall& call) override;
    void line(int top, int left, int bottom, int right, const rt::Pen& pen) override;
    void box(int top, int left, int bottom, int right, const rt::Pen& pen) override;
    void roundBox(int top, int left, int bottom, int right, int cornerWidth, int cornerHeight,
                  const rt::Pen& pen, std::optional<rt::ColorRef> brush) override;
    void fillRect(int top, int left, int bottom, int right, rt::ColorRef brush) override;
    void bitmap(int row, int col, int width, int height, const QString& source,
                int rasterOp) override;
    bool metafile(const QString& file, int top, int left, int bottom, int right) override;
    int textWidth(const QString& text, const rt::Font& font) override;
    int textHeight(const rt::Font& font) override;

  protected:
    void setPainter(QPainter* painter) { painter_ = painter; }
    void setMetrics(const rt::DeviceMetrics& m) { metrics_ = m; }
    QPainter* painter() const { return painter_; }

  private:
    FontEntry& entry(const rt::Font& font);

    QPainter* painter_;
    rt::DeviceMetrics metrics_;
    std::shared_ptr<FontEntry> current_;  // the font of the last text
    rt::Font currentFont_;
};

// The metrics of a printer (or PDF writer) as the program sees them: the printable area
// in device pixels, its offsets, the sheet, the resolution.
rt::DeviceMetrics printerMetrics(QPrinter& printer);

// A printer context: a QPrinter and the painter drawing on it, one job of pages. A PDF
// printer writes its file and opens it with the desktop's viewer when the job ends.
class PrinterCanvas : public PainterCanvas {
  public:
    explicit PrinterCanvas(std::unique_ptr<QPrinter> printer, bool openWhenDone = false);
    ~PrinterCanvas() override;

    bool startDoc(const QString& documentName) override;
    void endDoc() override;
    void startPage() override;
    void endPage() override {}
    QPrinter& printer() { return *printer_; }

  private:
    std::unique_ptr<QPrinter> printer_;
    QPainter painterOnPrinter_;
    bool firstPage_ = true;
    bool openWhenDone_;
};

}  // namespace gui
