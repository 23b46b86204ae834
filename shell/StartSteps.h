#pragma once
#include <QString>
#include <functional>
#include <optional>

#include "runtime/Value.h"

// What the start chain needs from the settings file and the start password, in one place.
namespace shell {

// "CONFIG.MEM" exists in the current data folder.
bool configExists();
// The setting read afresh from the settings file, def when the file lacks it.
rt::Value readSetting(const QString& name, const rt::Value& def);
// Asks the start password and checks it against the stored one; false for a wrong answer
// or a cancel.
bool startPasswordAccepted();

// The prompt of the start password: the typed text, nullopt when cancelled.
using PasswordPrompt = std::function<std::optional<QString>()>;
void setPasswordPrompt(PasswordPrompt ask);

}  // namespace shell
