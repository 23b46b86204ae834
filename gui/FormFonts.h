#pragma once
#include <QFont>
#include <QString>

#include "runtime/Form.h"

namespace gui {

// The face names the system asks for, mapped once to fonts of the same metrics installed
// here: Arial → Liberation Sans, Courier New → Liberation Mono, Times New Roman →
// Liberation Serif, Lucida Console → DejaVu Sans Mono. Other names pass unchanged.
QString installedFace(const QString& face);
// The font at its pixel height and weight.
QFont qtFont(const rt::FormFont& font);

}  // namespace gui
