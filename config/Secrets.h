#pragma once
#include <QString>

#include "runtime/MemFile.h"

namespace config {

class Settings;

// Passwords and access codes are compared as the password prompt reads them: at most ten
// characters, without leading and trailing blanks, in capitals.
QString normalizeCode(const QString& typed);
// A typed code against a stored one: a digest (rt::makeSecretDigest) or a code kept in clear
// by an earlier version. A blank stored code matches nothing.
bool checkCode(const QString& stored, const QString& typed);
// The digest to store for a code (normalized first).
QString codeDigest(const QString& code);

// The start password (C_PASS) is kept as a salted digest. The start check reads the settings
// file afresh; when no start password is stored, the default access code is asked instead.
bool checkStartPassword(const QString& typed);
// A non-blank entry becomes the new start password; a blank one keeps the stored password.
void setStartPassword(Settings& settings, const QString& typed);

// The web-service password (C_EDIPASS) is kept enciphered under the installation's cipher
// key: the stored text is "#CIF#" followed by the enciphered bytes in capital hex. Any other
// text is a password left in clear by an earlier version and is used as it stands.
QString ediPassword();
// The password a stored C_EDIPASS text stands for.
QString ediPasswordOf(const QString& stored);
void setEdiPassword(Settings& settings, const QString& password);
bool isEnciphered(const QString& stored);

// Turns secrets held in clear into their stored form; every save of the settings does it.
void protectSecrets(rt::MemVars& vars);

}  // namespace config
