#include "gui/PrinterPdf.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <optional>

#include "gui/PrinterCanvas.h"
#include "runtime/CanvasRecorder.h"

namespace gui {

namespace {

QPageLayout layoutFor(const rt::DeviceMetrics& m) {
    const double dpi = m.logPixelX > 0 ? m.logPixelX : 600;
    const double mm = 25.4 / dpi;
    const QPageSize size(QSizeF(m.physWidth * mm, m.physHeight * mm), QPageSize::Millimeter,
                         QString(), QPageSize::ExactMatch);
    const QMarginsF margins(m.offsetX * mm, m.offsetY * mm,
                            std::max(0.0, (m.physWidth - m.offsetX - m.horzRes) * mm),
                            std::max(0.0, (m.physHeight - m.offsetY - m.vertRes) * mm));
    return QPageLayout(size, QPageLayout::Portrait, margins, QPageLayout::Millimeter);
}

}  // namespace

bool writePagesPdf(const QStringList& pageFiles, const QList<int>& pages, const QString& pdfPath,
                   const QString& title) {
    QList<int> chosen;
    for (int i : pages)
        if (i >= 0 && i < pageFiles.size()) chosen << i;
    if (chosen.isEmpty()) return false;
    const std::optional<rt::DeviceMetrics> first = rt::readPageFileMetrics(pageFiles[chosen[0]]);
    if (!first) return false;
    QPdfWriter writer(pdfPath);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("QUILMAR"));
    writer.setResolution(first->logPixelX > 0 ? first->logPixelX : 600);
    writer.setPageLayout(layoutFor(*first));
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    bool firstPage = true;
    for (int i : chosen) {
        const std::optional<rt::PageFile> pf = rt::readPageFile(pageFiles[i]);
        if (!firstPage) {
            if (pf) writer.setPageLayout(layoutFor(pf->metrics));
            writer.newPage();
        }
        firstPage = false;
        if (!pf) continue;
        PainterCanvas canvas(&painter, pf->metrics);
        rt::playPage(pf->page, canvas);
    }
    return painter.end();
}

}  // namespace gui
