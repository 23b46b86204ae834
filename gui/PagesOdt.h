#pragma once
#include <QString>
#include <QStringList>

namespace gui {

// Writes the recorded pages as an OpenDocument text for the word processor: one picture of
// each page, each on a page of its own, scaled to fit the text area of an A4 sheet. False
// when there is no page or the file cannot be written.
bool writePagesOdt(const QStringList& pageFiles, const QString& path, const QString& title);

}  // namespace gui
