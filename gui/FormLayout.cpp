#include "gui/FormLayout.h"

#include <QFontMetricsF>

namespace gui {

namespace {

constexpr double kLayoutColumn = rt::kFormColumnPixels;
constexpr double kFieldRows = rt::kFormFieldRows;

}  // namespace

FormMetrics formMetrics(const QFont& dialogFont) {
    const QFontMetricsF fm(dialogFont);
    FormMetrics m;
    m.column = fm.averageCharWidth();
    m.row = fm.height();
    if (m.column <= 0) m.column = kLayoutColumn;
    if (m.row <= 0) m.row = 16;
    m.fieldRow = m.row / kFieldRows;
    m.scale = m.column / kLayoutColumn;
    return m;
}

QSize dialogSize(const FormMetrics& m, const rt::Form& form) {
    return {m.x(form.width), m.y(form.height)};
}

QRect folderRect(const FormMetrics& m, const rt::Form& form) {
    const rt::FolderRect& f = form.folder;
    return QRect(QPoint(m.x(f.left), m.y(f.top)), QPoint(m.x(f.right), m.y(f.bottom)));
}

QRect fieldRect(const FormMetrics& m, const rt::FormField& f, QSize minimum) {
    return {m.x(f.col), m.fieldY(f.row), std::max(m.px(f.width), minimum.width()),
            std::max(m.px(f.height), minimum.height())};
}

QRect labelRect(const FormMetrics& m, const rt::FormLabel& l, int textWidth, int minHeight) {
    const int w = l.width > 0 ? m.px(l.width) : textWidth;
    const int h = std::max(m.px(l.height), minHeight);
    int x = m.x(l.col) + m.px(l.offset);
    if (l.anchorRight) x -= w;
    return {x, m.y(l.row), w, h};
}

QRect buttonRect(const FormMetrics& m, const rt::FormButton& b, int minWidth) {
    return {m.x(b.col), m.y(b.row), std::max(m.px(b.width), minWidth), m.px(b.height)};
}

QRect imageRect(const FormMetrics& m, const rt::FormImage& i) {
    return {m.x(i.col), m.y(i.row), m.px(i.width), m.px(i.height)};
}

}  // namespace gui
