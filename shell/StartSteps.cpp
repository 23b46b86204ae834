#include "shell/StartSteps.h"

#include "config/Secrets.h"
#include "config/Settings.h"
#include "lists/Dialogs.h"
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
    std::optional<QString> typed = prompt()();
    return typed && config::checkStartPassword(*typed);
}

}  // namespace shell
