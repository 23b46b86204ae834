#pragma once
#include <QString>
#include <string>
#include <string_view>

namespace config {

// The installation's own secrets live in "CHIAVI.MEM" in the program folder (PRG_DIR, the
// current folder while that is unset): one file for every workstation and every data folder,
// closed years included, and out of reach of the settings saves, which rewrite CONFIG.MEM from
// what they read earlier.
//   C_CHIAVE   the cipher key of stored passwords, 12 characters, kept as it is (the cipher
//              needs it);
//   C_ACCESSO  the default access code of the password prompt, kept as a digest;
//   C_RIGENERA the access code of the warehouse regenerations, 6 characters, a digest;
//   C_CHIUSURA the access code of the year-end closing, 6 characters, a digest.
// No value of either is built into the program.
inline const QString kKeysFile = QStringLiteral("CHIAVI.MEM");
QString keysPath();

// The cipher key. When none is set a random one (eight capitals and four digits) is made and
// stored; when two workstations do so at once, the first stored key wins for both.
QString cipherKey();
bool cipherKeySet();
// 12 characters, no blanks: the form of the key of existing installations.
bool isValidCipherKey(const QString& key);
// Stores the key; false when it has not the form above. Passwords enciphered under another
// key cannot be read after the change.
bool setCipherKey(const QString& key);

// Text in code page 850 enciphered under the cipher key, and back.
std::string encipherText(const QString& text);
QString decipherText(std::string_view data);

// The default access code of the password prompt (at most 10 significant characters). While
// none is stored every code is refused.
bool checkAccessCode(const QString& typed);
bool accessCodeSet();
// What a prompt for the access code says instead of asking while none is set: no code could
// be right, and this is how the installation sets one.
QString accessCodeMissingText();
// False for a blank code.
bool setAccessCode(const QString& code);

// The two 6-character codes that guard the runs rewriting whole tables. While one is not
// stored its run refuses every code.
enum class RunCode { Regeneration, Closing };
bool checkRunCode(RunCode which, const QString& typed);
bool runCodeSet(RunCode which);
// False unless the code has 6 characters without blanks.
bool setRunCode(RunCode which, const QString& code);

}  // namespace config
