#pragma once
#include <QString>
#include <optional>

#include "runtime/Form.h"

// Small pieces the excise dialogs lay out beside their entry fields.
namespace excise {

inline constexpr rt::Rgb kDarkBlue{0, 0, 128};
inline constexpr rt::Rgb kDarkGreen{0, 128, 0};

// The column just after a field that SAYGET placed with this label and field width.
double columnAfter(int labelWidth, int fieldWidth);

// A display-only field on the row of SAYGET's text row `row` (a description beside a code).
int displayField(rt::FormParent parent, double row, double col, int width, rt::Binding value,
                 const QString& picture = {});

// A line of fixed text at text row `row`.
void note(rt::FormParent parent, const QString& text, double row, double col,
          std::optional<rt::Rgb> color = {});

}  // namespace excise
