#include "gui/PagesOdt.h"

#include <QBuffer>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QUrl>
#include <algorithm>

#include "gui/PreviewPages.h"
#include "runtime/CanvasRecorder.h"

namespace gui {

namespace {

// Pictures of 150 dots per inch: sharp enough to read and print, small enough to keep a
// long document's pictures in memory until the file is written.
constexpr double kPictureDpi = 150;
// The text area of an A4 sheet with the word processor's usual 2 cm margins, in inches,
// less a little room so a picture never pushes an empty page after it.
constexpr double kAreaWidth = 17.0 / 2.54, kAreaHeight = 25.0 / 2.54;
// The ODF writer takes picture sizes in pixels of 96 per inch.
constexpr double kWriterDpi = 96;

}  // namespace

bool writePagesOdt(const QStringList& pageFiles, const QString& path, const QString& title) {
    if (pageFiles.isEmpty()) return false;
    QTextDocument doc;
    doc.setMetaInformation(QTextDocument::DocumentTitle, title);
    QTextCursor cursor(&doc);
    for (int i = 0; i < pageFiles.size(); ++i) {
        const std::optional<rt::DeviceMetrics> m = rt::readPageFileMetrics(pageFiles[i]);
        if (!m || m->physWidth <= 0 || m->physHeight <= 0 || m->logPixelX <= 0) return false;
        const double inchesWide = double(m->physWidth) / m->logPixelX;
        const double inchesHigh = double(m->physHeight) / m->logPixelY;
        const QImage image = renderPage(
            pageFiles[i], QSize(int(inchesWide * kPictureDpi), int(inchesHigh * kPictureDpi)));
        // Kept as PNG bytes, which the writer stores as they are.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) return false;
        const QString name = QStringLiteral("pagina%1.png").arg(i + 1);
        doc.addResource(QTextDocument::ImageResource, QUrl(name), png);
        const double scale = std::min({1.0, kAreaWidth / inchesWide, kAreaHeight / inchesHigh});
        QTextImageFormat picture;
        picture.setName(name);
        picture.setWidth(inchesWide * scale * kWriterDpi);
        picture.setHeight(inchesHigh * scale * kWriterDpi);
        if (i > 0) {
            QTextBlockFormat next;
            next.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            cursor.insertBlock(next);
        }
        cursor.insertImage(picture);
    }
    QTextDocumentWriter writer(path, "odf");
    return writer.write(&doc);
}

}  // namespace gui
