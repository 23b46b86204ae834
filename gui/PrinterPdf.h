#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace gui {

// Writes the recorded pages (0-based indexes into pageFiles) to one PDF, each page on a
// sheet of the size it was laid out for. False when the file cannot be written.
bool writePagesPdf(const QStringList& pageFiles, const QList<int>& pages, const QString& pdfPath,
                   const QString& title);

}  // namespace gui
