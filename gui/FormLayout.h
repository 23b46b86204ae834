#pragma once
#include <QFont>
#include <QRect>
#include <QSize>

#include "runtime/Form.h"

namespace gui {

// Text units of a dialog font in pixels. A column is the font's average character width
// and a row its line height; entry fields count rows of 1/1.15 of that. The pixel sizes of
// the layouts (field widths, button sizes) scale with the column, which the layouts count
// as rt::kFormColumnPixels of their pixels.
struct FormMetrics {
    double column = rt::kFormColumnPixels;
    double row = 16;
    double fieldRow = 16 / rt::kFormFieldRows;
    double scale = 1;
    int px(double layoutPixels) const { return qRound(layoutPixels * scale); }
    int x(double col) const { return qRound(col * column); }
    int y(double r) const { return qRound(r * row); }
    int fieldY(double r) const { return qRound(r * fieldRow); }
};
FormMetrics formMetrics(const QFont& dialogFont);

// Where each control goes, relative to its page (or the dialog).
QSize dialogSize(const FormMetrics& m, const rt::Form& form);
QRect folderRect(const FormMetrics& m, const rt::Form& form);
// minimum: the least size that shows the field's font (and a short content whole).
QRect fieldRect(const FormMetrics& m, const rt::FormField& f, QSize minimum);
// textWidth: the width of the label's text in its font, used when the label has no width.
QRect labelRect(const FormMetrics& m, const rt::FormLabel& l, int textWidth, int minHeight);
// minWidth: the width of the caption in the button font.
QRect buttonRect(const FormMetrics& m, const rt::FormButton& b, int minWidth = 0);
QRect imageRect(const FormMetrics& m, const rt::FormImage& i);

}  // namespace gui
