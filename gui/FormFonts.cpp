#include "gui/FormFonts.h"

namespace gui {

QString installedFace(const QString& face) {
    static const struct {
        const char* asked;
        const char* installed;
    } kFaces[] = {
        {"Arial", "Liberation Sans"},           {"Courier New", "Liberation Mono"},
        {"Courier", "Liberation Mono"},         {"Times New Roman", "Liberation Serif"},
        {"Lucida Console", "DejaVu Sans Mono"},
    };
    for (const auto& f : kFaces)
        if (face.compare(QLatin1String(f.asked), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(f.installed);
    return face;
}

QFont qtFont(const rt::FormFont& font) {
    QFont q(installedFace(font.face));
    if (font.size > 0) q.setPixelSize(font.size);
    q.setBold(font.bold);
    const QString face = installedFace(font.face);
    q.setStyleHint(face.contains(QLatin1String("Mono")) ? QFont::TypeWriter : QFont::SansSerif);
    return q;
}

}  // namespace gui
