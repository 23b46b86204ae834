#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "runtime/Canvas.h"

class QFileDevice;

namespace rt {

// One draw call as a surface received it.
struct DrawOp {
    enum Kind { Text, Line, Box, RoundBox, FillRect, Bitmap, Metafile };
    Kind kind = Text;
    TextCall text;                                 // Text
    int top = 0, left = 0, bottom = 0, right = 0;  // the other kinds (Bitmap: row, col, +w, +h)
    int cornerWidth = 0, cornerHeight = 0;         // RoundBox
    Pen pen;                                       // Line, Box, RoundBox
    std::optional<ColorRef> brush;                 // RoundBox, FillRect
    QString source;                                // Bitmap, Metafile
    int rasterOp = 0;                              // Bitmap
    friend bool operator==(const DrawOp&, const DrawOp&) = default;
};

// A page as the list of its draw calls in the order they were made.
struct RecordedPage {
    std::vector<DrawOp> ops;

    // The texts of the page, in drawing order.
    std::vector<const TextCall*> texts() const;
    // The texts drawn at this row, ordered by column.
    std::vector<const TextCall*> textsAtRow(int row) const;
    // The first text equal to text (trailing blanks ignored), or nullptr.
    const TextCall* findText(const QString& text) const;
    // The first text that contains part, or nullptr.
    const TextCall* findTextContaining(const QString& part) const;
    // Every text joined by '\n', for readable test failures.
    QString dump() const;
    int count(DrawOp::Kind kind) const;
};

// The surface that records: pages kept in memory as lists of draw calls. Text is measured
// by the surface it stands for (the printer whose pages it records) when one is given,
// otherwise by the device-independent measures.
class CanvasRecorder : public Canvas {
  public:
    explicit CanvasRecorder(DeviceMetrics metrics, Canvas* measureWith = nullptr);

    DeviceMetrics metrics() const override { return metrics_; }
    void setMetrics(const DeviceMetrics& m) { metrics_ = m; }
    void setMeasure(Canvas* measureWith) { measure_ = measureWith; }

    bool startDoc(const QString& documentName) override;
    void endDoc() override { ++jobsEnded_; }
    void startPage() override;
    void endPage() override { ++pagesEnded_; }

    void text(const TextCall& call) override;
    void line(int top, int left, int bottom, int right, const Pen& pen) override;
    void box(int top, int left, int bottom, int right, const Pen& pen) override;
    void roundBox(int top, int left, int bottom, int right, int cornerWidth, int cornerHeight,
                  const Pen& pen, std::optional<ColorRef> brush) override;
    void fillRect(int top, int left, int bottom, int right, ColorRef brush) override;
    void bitmap(int row, int col, int width, int height, const QString& source,
                int rasterOp) override;
    bool metafile(const QString& file, int top, int left, int bottom, int right) override;
    int textWidth(const QString& text, const Font& font) override;
    int textHeight(const Font& font) override;

    const std::vector<RecordedPage>& pages() const { return pages_; }
    std::vector<RecordedPage>& pages() { return pages_; }
    // Job names of the jobs started, in order.
    const QStringList& jobs() const { return jobs_; }
    int jobsEnded() const { return jobsEnded_; }
    int pagesEnded() const { return pagesEnded_; }

  private:
    RecordedPage& current();
    void add(DrawOp op) { current().ops.push_back(std::move(op)); }

    DeviceMetrics metrics_;
    Canvas* measure_ = nullptr;
    std::vector<RecordedPage> pages_;
    QStringList jobs_;
    int jobsEnded_ = 0;
    int pagesEnded_ = 0;
};

// Draws a recorded page on another surface.
void playPage(const RecordedPage& page, Canvas& target);

// Page files: one recorded page with the metrics of the device it was made for and the
// document name, in a binary file of our own. The preview keeps one per page in the temp
// folder and reads each only when it is shown.
struct PageFile {
    QString documentName;
    DeviceMetrics metrics;
    RecordedPage page;
};
bool writePageFile(const QString& path, const PageFile& file);
// The same into a file already open for writing, which it closes; the page is serialised
// in one buffer and written at once.
bool writePageFile(QFileDevice& out, const QString& documentName, const DeviceMetrics& metrics,
                   const RecordedPage& page);
// The bytes of a page file.
QByteArray pageFileBytes(const QString& documentName, const DeviceMetrics& metrics,
                         const RecordedPage& page);
std::optional<PageFile> readPageFile(const QString& path);
// The metrics alone, without reading the draw calls.
std::optional<DeviceMetrics> readPageFileMetrics(const QString& path);

}  // namespace rt
