#include "config/Keys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include "config/Secrets.h"
#include "config/Settings.h"
#include "runtime/Cipher.h"
#include "runtime/Cp850.h"
#include "runtime/Failure.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"

namespace config {

namespace {

const QString kKey = QStringLiteral("C_CHIAVE");
const QString kAccess = QStringLiteral("C_ACCESSO");
const QString kPrefix = QStringLiteral("C_");
const QString kRegeneration = QStringLiteral("C_RIGENERA");
const QString kClosing = QStringLiteral("C_CHIUSURA");
constexpr int kRunCodeLength = 6;

const QString& runCodeName(RunCode which) {
    return which == RunCode::Regeneration ? kRegeneration : kClosing;
}
constexpr int kKeyLength = 12;

rt::MemVars readKeys() {
    auto vars = rt::loadMem(keysPath());
    return vars ? *vars : rt::MemVars();
}

QString storedKey() {
    return rt::alltrim(readKeys().value(kKey).text());
}

QString randomKey() {
    QRandomGenerator* rng = QRandomGenerator::system();
    QString key;
    for (int i = 0; i < 8; ++i) key += QChar(u'A' + rng->bounded(26));
    for (int i = 0; i < 4; ++i) key += QChar(u'0' + rng->bounded(10));
    return key;
}

// Creates the keys file with vars only when there is none yet, so that two workstations
// making a key at the same moment agree on the first one stored.
bool createKeysFile(const QString& path, const rt::MemVars& vars) {
    QTemporaryFile tmp(QFileInfo(path).dir().filePath(QStringLiteral("chiavi.XXXXXX")));
    if (!tmp.open()) return false;
    std::string bytes = rt::encodeMem(vars, kPrefix);
    bool ok = tmp.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                  static_cast<qint64>(bytes.size()) &&
              tmp.flush();
    tmp.close();
    // rename() never replaces an existing file; the temporary file goes when it fails.
    if (ok && QFile::rename(tmp.fileName(), path)) tmp.setAutoRemove(false);
    return ok;
}

void storeKey(const QString& key) {
    QString path = keysPath();
    rt::MemVars vars = readKeys();
    vars.set(kKey, key);
    if (!QFileInfo::exists(path)) {
        createKeysFile(path, vars);
        if (QFileInfo::exists(path)) return;
    }
    if (!isValidCipherKey(storedKey())) rt::saveMem(path, vars, kPrefix);
}

}  // namespace

QString keysPath() {
    return findFile(rt::PRG_DIR, kKeysFile);
}

bool isValidCipherKey(const QString& key) {
    if (key.size() != kKeyLength) return false;
    for (QChar c : key) {
        if (c.isSpace() || rt::unicodeToCp850(c.unicode()) < 0x21) return false;
    }
    return true;
}

QString cipherKey() {
    QString key = storedKey();
    if (isValidCipherKey(key)) return key;
    storeKey(randomKey());
    key = storedKey();
    if (isValidCipherKey(key)) return key;
    // Enciphering under no key would look like protection without being it.
    rt::ErrorInfo info;
    info.kind = rt::ErrorInfo::Kind::WriteError;
    info.subsystem = QStringLiteral("MEM");
    info.description =
        QStringLiteral("Impossibile registrare la chiave nel file %1").arg(keysPath());
    info.fileName = keysPath();
    throw rt::Failure(info);
}

bool cipherKeySet() {
    return isValidCipherKey(storedKey());
}

bool setCipherKey(const QString& key) {
    if (!isValidCipherKey(key)) return false;
    rt::MemVars vars = readKeys();
    vars.set(kKey, key);
    rt::saveMem(keysPath(), vars, kPrefix);
    return true;
}

std::string encipherText(const QString& text) {
    return rt::encipher(rt::toCp850(text), rt::toCp850(cipherKey()));
}

QString decipherText(std::string_view data) {
    return rt::fromCp850(rt::decipher(data, rt::toCp850(cipherKey())));
}

bool checkAccessCode(const QString& typed) {
    return checkCode(readKeys().value(kAccess).text(), typed);
}

bool accessCodeSet() {
    return !rt::isBlank(readKeys().value(kAccess).text());
}

QString accessCodeMissingText() {
    return QStringLiteral(
        "Nessun codice di accesso è impostato per questa installazione.\n"
        "Impostarlo con il comando \"quilmar-chiavi codice\" nella cartella del programma.");
}

bool setAccessCode(const QString& code) {
    if (normalizeCode(code).isEmpty()) return false;
    rt::MemVars vars = readKeys();
    vars.set(kAccess, codeDigest(code));
    rt::saveMem(keysPath(), vars, kPrefix);
    return true;
}

bool checkRunCode(RunCode which, const QString& typed) {
    return checkCode(readKeys().value(runCodeName(which)).text(), typed);
}

bool runCodeSet(RunCode which) {
    return !rt::isBlank(readKeys().value(runCodeName(which)).text());
}

bool setRunCode(RunCode which, const QString& code) {
    const QString typed = rt::alltrim(code);
    if (typed.size() != kRunCodeLength || typed.contains(QLatin1Char(' '))) return false;
    rt::MemVars vars = readKeys();
    vars.set(runCodeName(which), codeDigest(typed));
    rt::saveMem(keysPath(), vars, kPrefix);
    return true;
}

}  // namespace config
