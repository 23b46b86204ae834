#pragma once
#include <QString>

namespace shell {

// A program-wide font as the program names it: face, height in pixels, weight. gui/ maps
// the faces to the fonts installed (Arial, Lucida Console).
struct FontSpec {
    QString face;
    int height = 0;
    bool bold = false;
};

inline const FontSpec OBARFNT{QStringLiteral("Arial"), 16, true};            // button-bar captions
inline const FontSpec OBTNFNT{QStringLiteral("Arial"), 16, true};            // dialog buttons
inline const FontSpec OBRWFNT{QStringLiteral("Arial"), 19, false};           // grids
inline const FontSpec OELEFNT{QStringLiteral("Arial"), 24, false};           // large list texts
inline const FontSpec OSAYFNT{QStringLiteral("Arial"), 18, true};            // dialog labels
inline const FontSpec OGETFNT{QStringLiteral("Lucida Console"), 18, false};  // edit fields
inline const FontSpec OMAINFNT{QStringLiteral("Arial"), 60, true};           // past archive's name

}  // namespace shell
