#include "lists/Dialogs.h"
#include "runtime/Text.h"

namespace lists {

bool MSGCERCA(const QString& title, const QString& prompt, QString& value, const QString& picture,
              const QString& icon) {
    rt::Form form;
    form.title = title;
    form.icon = icon;
    form.width = 40;
    form.height = 7.5;
    form.font = {QStringLiteral("Arial"), 20, false};

    const double left = picture.isEmpty() ? 1 : 9;
    if (!picture.isEmpty()) {
        rt::FormImage image;
        image.resource = picture;
        image.row = 0.6;
        image.col = 1;
        image.width = image.height = 48;
        form.addImage(image);
    }

    rt::FormLabel text;
    text.text = prompt;
    text.row = 0.8;
    text.col = left;
    text.font = form.font;
    form.addLabel(text);

    QString entry = value;
    rt::FormField field;
    field.label = prompt;
    field.row = 2.4;
    field.col = left;
    field.width = 120;
    field.value = rt::bind(entry);
    field.picture = QStringLiteral("@!");
    field.length = value.size();
    // The first character stays and the user goes on typing after it (the list's search
    // opens this prompt with the key already pressed).
    if (!rt::isBlank(value)) field.cursorAt = 1;
    form.addField(field);

    rt::FormButton search;
    search.caption = QStringLiteral("&CERCA");
    search.isDefault = true;
    search.row = 4.6;
    search.col = left;
    search.width = 70;
    search.action = [&form] { form.close(1); };
    form.addButton(search);

    rt::FormButton cancel;
    cancel.caption = QStringLiteral("&ANNULLA");
    cancel.cancel = true;
    cancel.row = 4.6;
    cancel.col = left + 10;
    cancel.width = 70;
    cancel.action = [&form] { form.close(0); };
    form.addButton(cancel);

    if (rt::showForm(form) != 1) return false;
    value = entry;
    return true;
}

}  // namespace lists
