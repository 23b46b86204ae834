#include "data/Table.h"
#include "lists/Dialogs.h"
#include "lists/TableModel.h"
#include "runtime/Form.h"
#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

namespace shell {

namespace {

bool operatorsExist() {
    data::Table t(kOperatorTable);
    if (!t) return true;  // unreadable: the login is asked, never skipped
    t->goTop();
    return !t->eof();
}

struct Login {
    QString search = QString(6, QLatin1Char(' '));
    std::optional<OperatorChoice> chosen;
    QString shownName = QString(50, QLatin1Char(' '));
    QString typed = QString(kPasswordLength, QLatin1Char(' '));
};

void buildForm(rt::Form& form, Login& login) {
    form.title = QStringLiteral("OPERATORE");
    form.icon = QStringLiteral("OPE_ICO");
    form.font = {QStringLiteral("Arial"), 20, false};
    form.width = 46;
    form.height = 10;

    rt::FormImage picture;
    picture.resource = QStringLiteral("LOGIN");
    picture.row = 2;
    picture.col = 1;
    picture.width = picture.height = 48;
    form.addImage(picture);

    rt::FormField name;
    name.label = QStringLiteral("NOME");
    name.row = 0.4;
    name.col = 1;
    name.width = 340;
    name.height = 20;
    name.value = rt::bind(login.shownName);
    name.readOnly = true;
    name.border = false;
    name.color = rt::Rgb{0, 0, 128};
    name.font = {QStringLiteral("Lucida Console"), 24, false};
    form.addField(name);

    auto label = [&form](const QString& text, double row) {
        rt::FormLabel l;
        l.text = text;
        l.row = row;
        l.col = 9;
        l.font = form.font;
        form.addLabel(l);
    };
    // Each field on its label's row, as SAYGET lays them out.
    constexpr double kSearchRow = 2.2, kPasswordRow = 3.9;
    label(QStringLiteral("OPERATORE"), lists::SAY_R(kSearchRow));
    rt::FormField search;
    search.label = QStringLiteral("OPERATORE");
    search.row = lists::sayGetFieldRow(kSearchRow);
    search.col = 22;
    search.width = 60;
    search.value = rt::bind(login.search);
    search.picture = QStringLiteral("@!");
    search.length = 6;
    search.valid = [&form, &login] {
        std::optional<OperatorChoice> choice = OPE_SEL(login.search);
        if (!choice) return false;
        login.chosen = choice;
        login.search =
            rt::padRight(rt::transform(rt::Value(choice->code), QStringLiteral("999999")), 6);
        login.shownName = choice->name;
        form.refresh();
        return true;
    };
    form.addField(search);

    label(QStringLiteral("PASSWORD"), lists::SAY_R(kPasswordRow));
    rt::FormField password;
    password.label = QStringLiteral("PASSWORD");
    password.row = lists::sayGetFieldRow(kPasswordRow);
    password.col = 22;
    password.width = 100;
    password.value = rt::bind(login.typed);
    password.picture = QStringLiteral("@!");
    password.length = kPasswordLength;
    password.password = true;
    form.addField(password);

    rt::FormButton confirm;
    confirm.caption = QStringLiteral("CONFERMA");
    confirm.isDefault = true;
    confirm.row = 6.6;
    confirm.col = 9;
    confirm.width = 80;
    confirm.action = [&form] { form.close(1); };
    form.addButton(confirm);

    rt::FormButton cancel;
    cancel.caption = QStringLiteral("ANNULLA");
    cancel.cancel = true;
    cancel.row = 6.6;
    cancel.col = 22;
    cancel.width = 80;
    cancel.action = [&form] { form.close(0); };
    form.addButton(cancel);
}

}  // namespace

bool OPE_LOGIN() {
    if (!operatorsExist()) return true;  // nobody to log in: level 9 stays
    Login login;
    rt::Form form;
    buildForm(form, login);
    if (rt::showForm(form) != 1) return false;
    if (!login.chosen || rt::alltrim(login.typed) != rt::alltrim(login.chosen->password)) {
        rt::ui().alert(QStringLiteral("PASSWORD ERRATA !"), rt::PRG_TIT);
        return false;
    }
    rt::PRG_CDOP = login.chosen->code;
    rt::PRG_DSOP = login.chosen->name;
    rt::PRG_LVOP = login.chosen->level;
    rt::frame().refreshStatusBar();
    return true;
}

}  // namespace shell
