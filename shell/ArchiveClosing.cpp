#include "shell/ArchiveClosing.h"

#include "config/Keys.h"
#include "data/YearClosing.h"
#include "lists/Dialogs.h"
#include "runtime/Form.h"
#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

namespace shell {

namespace {

const QString kClosingCancelled = QStringLiteral("CHIUSURA GESTIONE ANNULLATA !");

QString carryQuestion() {
    return QStringList{
        QString::fromUtf8("Il cambio gestione verrà fatto tenendo conto della DATA DI "
                          "REGISTRAZIONE dei movimenti contabili."),
        QString(),
        QStringLiteral("COSA DEVO RIPORTARE NEL NUOVO ANNO CONTABILE ?"),
        QString(),
        QStringLiteral("SI  =  Tutte le singole partite aperte dei clienti e fornitori"),
        QString(),
        QStringLiteral("NO  =  Solamente i totali dei saldi clienti e fornitori"),
        QString(),
        QStringLiteral("Premere SI o NO per continuare")}
        .join(QLatin1Char('\n'));
}

}  // namespace

rt::Date CMB_DATA() {
    rt::Date date = rt::PRG_DATA.isEmpty() ? rt::Date::today() : rt::PRG_DATA;
    const double width = 44, height = 9;
    lists::DialogFrame frame =
        lists::DIALOG(width, height, QStringLiteral("Cambio Gestione"), QString(),
                      QStringLiteral("CGE"), {}, lists::RecordMode::None);
    rt::Form& form = frame.form();
    rt::FormLabel label;
    label.text = QStringLiteral("CAMBIO GESTIONE AL");
    label.row = 1;
    label.col = 2;
    label.font = rt::FormFont{QStringLiteral("Arial"), 25, true};
    form.addLabel(label);
    rt::FormField field;
    field.label = QStringLiteral("CAMBIO GESTIONE AL");
    field.row = 3.2;
    field.col = 10;
    field.width = 170;
    field.height = 30;
    field.value = rt::bind(date);
    field.font = rt::FormFont{QStringLiteral("Lucida Console"), 22, false};
    field.validEveryLeave = true;
    field.valid = [&date] {
        if (!date.isEmpty()) return true;
        rt::ui().alert(QStringLiteral("Indicare la data !"), rt::PRG_TIT);
        return false;
    };
    form.addField(std::move(field));

    bool confirmed = false;
    rt::FormButton confirm;
    confirm.caption = QStringLiteral("&CONFERMA");
    confirm.isDefault = true;
    confirm.validatesFields = true;
    confirm.row = height - 2.4 + 0.6;
    confirm.col = 1;
    confirm.width = 90;
    confirm.action = [&form, &confirmed, &date] {
        if (date.isEmpty()) {
            rt::ui().alert(QStringLiteral("Indicare la data !"), rt::PRG_TIT);
            return;
        }
        confirmed = true;
        form.close(1);
    };
    form.addButton(confirm);
    rt::FormButton cancel;
    cancel.caption = QStringLiteral("&ANNULLA");
    cancel.cancel = true;
    cancel.row = height - 2.4 + 0.6;
    cancel.col = 14;
    cancel.width = 90;
    cancel.action = [&form] { form.close(0); };
    form.addButton(cancel);
    rt::showForm(form);
    return confirmed ? date : rt::Date();
}

void CMB_GES() {
    // The closing runs from the running year only.
    if (!rt::PRG_GES.isEmpty()) return;
    if (!OPE_ALLOWED()) return;
    // No code set is told, with how to set one; a wrong code or a cancel ends it silently, as
    // every access code does.
    if (!config::runCodeSet(config::RunCode::Closing)) {
        rt::ui().alert(QString::fromUtf8("Codice di accesso della chiusura non impostato.\n"
                                         "Impostarlo con: quilmar-chiavi chiusura"),
                       rt::PRG_TIT);
        return;
    }
    const std::optional<QString> typed = lists::askPassword();
    if (!typed || !config::checkRunCode(config::RunCode::Closing, *typed)) return;
    if (!rt::ui().yesNo(QStringLiteral("PROCEDERE LA CHIUSURA GESTIONE ?"), rt::PRG_TIT)) return;
    rt::frame().closeAllChildren();
    rt::closeAllAreas();
    const rt::Date date = CMB_DATA();
    if (date.isEmpty()) {
        rt::ui().stop(kClosingCancelled, rt::PRG_TIT);
        return;
    }
    if (data::yearAlreadyClosed(date)) return;
    if (!rt::ui().yesNo(QStringLiteral("CONFERMI CHIUSURA GESTIONE AL ") + date.toDisplay() +
                            QStringLiteral(" ?"),
                        rt::PRG_TIT))
        return;
    const data::Carry carry = rt::ui().yesNo(carryQuestion(), rt::PRG_TIT) ? data::Carry::OpenItems
                                                                           : data::Carry::Balances;
    data::ClosingResult result;
    {
        auto box = rt::ui().meterBox(QStringLiteral("Chiusura Gestione al ") + date.toDisplay());
        box->setText(QStringLiteral("Chiusura Gestione in corso ..."));
        box->setPercent(0);
        result = data::closeYear(date, carry, data::Progress::of(box.get()));
        if (result.done) box->setPercent(100);
    }
    if (!result.done) return;
    QString text = QStringLiteral("CHIUSURA GESTIONE EFFETTUATA !");
    if (!result.notes.isEmpty()) text += QStringLiteral("\n\n") + result.notes.join('\n');
    rt::ui().info(text, rt::PRG_TIT);
}

void registerArchiveClosing() {
    rt::registerFunction(QStringLiteral("CMB_GES"), [](const rt::Args&) {
        CMB_GES();
        return rt::Value();
    });
}

}  // namespace shell
