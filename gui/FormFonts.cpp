#include "gui/FormFonts.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <algorithm>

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

namespace {

// Lucida Console's line (ascent + descent) is its pixel size, and the layouts give its
// fields rows just taller than that. Where a stand-in with a taller line takes its place, it
// is made as small as it takes for its line to fit where Lucida Console's would.
int lucidaPixelSize(QFont q, int size) {
    // Every field of a dialog asks for the same few sizes: each is measured once.
    static QHash<int, int> fitted;
    const int key = size * 2 + (q.bold() ? 1 : 0);
    if (auto it = fitted.constFind(key); it != fitted.constEnd()) return *it;
    int pixels = size;
    if (QFontInfo(q).family() != QLatin1String("Lucida Console")) {
        for (; pixels > 1; --pixels) {
            q.setPixelSize(pixels);
            if (QFontMetrics(q).height() <= size) break;
        }
    }
    fitted.insert(key, pixels);
    return pixels;
}

}  // namespace

QFont qtFont(const rt::FormFont& font) {
    const QString face = installedFace(font.face);
    QFont q(face);
    q.setBold(font.bold);
    q.setStyleHint(face.contains(QLatin1String("Mono")) ? QFont::TypeWriter : QFont::SansSerif);
    if (font.size > 0) {
        const bool lucida =
            font.face.compare(QLatin1String("Lucida Console"), Qt::CaseInsensitive) == 0;
        q.setPixelSize(lucida ? lucidaPixelSize(q, font.size) : font.size);
    }
    return q;
}

}  // namespace gui
