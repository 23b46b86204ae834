#include "excise/tables/DialogParts.h"

#include "lists/Dialogs.h"
#include "runtime/Globals.h"

namespace excise {

double columnAfter(int labelWidth, int fieldWidth) {
    return 0.133 * labelWidth + fieldWidth / rt::kFormColumnPixels + 1;
}

int displayField(rt::FormParent parent, double row, double col, int width, rt::Binding value,
                 const QString& picture) {
    rt::FormField f;
    f.page = parent.page;
    f.row = lists::sayGetFieldRow(row);
    f.col = col;
    f.width = width;
    f.height = rt::GET_H;
    f.value = std::move(value);
    f.picture = picture;
    f.readOnly = true;
    f.when = [] { return false; };
    return parent.form->addField(std::move(f));
}

void note(rt::FormParent parent, const QString& text, double row, double col,
          std::optional<rt::Rgb> color) {
    rt::FormLabel l;
    l.page = parent.page;
    l.text = text;
    l.row = lists::SAY_R(row);
    l.col = col;
    l.height = rt::SAY_H;
    l.color = color;
    parent.form->addLabel(l);
}

}  // namespace excise
