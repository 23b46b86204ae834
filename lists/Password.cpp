#include "config/Keys.h"
#include "lists/Dialogs.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"

namespace lists {

namespace {

constexpr int kCodeLength = 10;

}  // namespace

std::optional<QString> askPassword() {
    rt::Form form;
    form.title = QStringLiteral("PASSWORD");
    form.width = 34;
    form.height = 7.5;
    form.font = {QStringLiteral("Arial"), 20, false};

    rt::FormImage picture;
    picture.resource = QStringLiteral("XPSWD_GET");
    picture.row = 0.6;
    picture.col = 1;
    picture.width = picture.height = 48;
    form.addImage(picture);

    rt::FormLabel text;
    text.text = QStringLiteral("Digitare la Password");
    text.row = 0.8;
    text.col = 9;
    text.font = form.font;
    form.addLabel(text);

    QString code(kCodeLength, QLatin1Char(' '));
    rt::FormField entry;
    entry.label = text.text;
    entry.row = 2.4;
    entry.col = 9;
    entry.width = 120;
    entry.value = rt::bind(code);
    entry.picture = QStringLiteral("@!");
    entry.length = kCodeLength;
    entry.password = true;
    form.addField(entry);

    rt::FormButton confirm;
    confirm.caption = QStringLiteral("&CONFERMA");
    confirm.isDefault = true;
    confirm.row = 4.6;
    confirm.col = 9;
    confirm.width = 70;
    confirm.action = [&form] { form.close(1); };
    form.addButton(confirm);

    rt::FormButton cancel;
    cancel.caption = QStringLiteral("&ANNULLA");
    cancel.cancel = true;
    cancel.row = 4.6;
    cancel.col = 19;
    cancel.width = 70;
    cancel.action = [&form] { form.close(0); };
    form.addButton(cancel);

    if (rt::showForm(form) != 1) return std::nullopt;
    return rt::alltrim(code).toUpper();
}

bool PASSWORD(const std::optional<QString>& expected) {
    // A blank expected code would let an empty entry in: the installation's default access
    // code stands in for it, as when no code is given.
    const bool accessCode = !expected || rt::isBlank(*expected);
    // Without one no answer could be right: the user is told how to set it, not asked in vain.
    if (accessCode && !config::accessCodeSet()) {
        rt::ui().alert(config::accessCodeMissingText());
        return false;
    }
    const std::optional<QString> typed = askPassword();
    if (!typed) return false;
    if (accessCode) return config::checkAccessCode(*typed);
    return *typed == rt::alltrim(*expected).toUpper();
}

}  // namespace lists
