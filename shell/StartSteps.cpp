#include "shell/StartSteps.h"

#include "config/Keys.h"
#include "config/Secrets.h"
#include "config/Settings.h"
#include "lists/Dialogs.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "shell/Start.h"

namespace shell {

namespace {

PasswordPrompt& prompt() {
    static PasswordPrompt p = [] { return lists::askPassword(); };
    return p;
}

}  // namespace

bool configExists() {
    return config::configExists();
}

rt::Value readSetting(const QString& name, const rt::Value& def) {
    return config::setting(name, def);
}

void setPasswordPrompt(PasswordPrompt ask) {
    prompt() = std::move(ask);
}

bool startPasswordAccepted() {
    // Without a prompt nobody can answer: the run does not go on unchecked.
    if (!prompt()) return false;
    // Neither a start password nor an access code to check it against: no answer could ever
    // be accepted. The user is told how to set the access code instead of being asked in vain,
    // and the run still does not go on unchecked.
    if (rt::isBlank(readSetting(QStringLiteral("C_PASS"), QString()).text()) &&
        !config::accessCodeSet()) {
        rt::ui().stop(
            QStringLiteral("È richiesta la password di avvio, ma non sono impostati né la "
                           "password di avvio né il codice di accesso:\n"
                           "nessuna password può essere accettata.\n\n"
                           "Impostare il codice di accesso eseguendo nella cartella del "
                           "programma il comando\n"
                           "    quilmar-chiavi codice\n"
                           "e avviare di nuovo il programma."),
            rt::PRG_TIT);
        return false;
    }
    std::optional<QString> typed = prompt()();
    return typed && config::checkStartPassword(*typed);
}

}  // namespace shell
