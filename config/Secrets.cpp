#include "config/Secrets.h"

#include <QByteArray>

#include "config/Keys.h"
#include "config/Settings.h"
#include "runtime/Digest.h"
#include "runtime/Text.h"

namespace config {

namespace {

const QString kPass = QStringLiteral("C_PASS");
const QString kEdiPass = QStringLiteral("C_EDIPASS");
const QString kCipherMark = QStringLiteral("#CIF#");
constexpr int kCodeLength = 10;  // what the password prompt reads

bool isHex(const QString& text) {
    if (text.isEmpty() || text.size() % 2 != 0) return false;
    for (QChar c : text) {
        if (!c.isDigit() && !(c >= QLatin1Char('A') && c <= QLatin1Char('F'))) return false;
    }
    return true;
}

QString encipheredForm(const QString& password) {
    std::string bytes = encipherText(password);
    return kCipherMark +
           QString::fromLatin1(
               QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex().toUpper());
}

}  // namespace

QString normalizeCode(const QString& typed) {
    return rt::alltrim(rt::alltrim(typed).left(kCodeLength)).toUpper();
}

QString codeDigest(const QString& code) {
    return rt::makeSecretDigest(normalizeCode(code));
}

bool checkCode(const QString& stored, const QString& typed) {
    if (rt::isSecretDigest(stored)) return rt::verifySecretDigest(stored, normalizeCode(typed));
    QString clear = normalizeCode(stored);
    if (clear.isEmpty()) return false;
    return rt::constantTimeEqual(clear.toUtf8(), normalizeCode(typed).toUtf8());
}

bool checkStartPassword(const QString& typed) {
    QString stored = Settings::read({{kPass, QString()}}).text(kPass);
    if (rt::isBlank(stored)) return checkAccessCode(typed);
    return checkCode(stored, typed);
}

void setStartPassword(Settings& settings, const QString& typed) {
    if (normalizeCode(typed).isEmpty()) return;
    settings.set(kPass, codeDigest(typed));
}

bool isEnciphered(const QString& stored) {
    return stored.startsWith(kCipherMark) && isHex(stored.mid(kCipherMark.size()));
}

QString ediPassword() {
    return ediPasswordOf(Settings::read({{kEdiPass, QString()}}).text(kEdiPass));
}

QString ediPasswordOf(const QString& stored) {
    if (!isEnciphered(stored)) return stored;
    QByteArray data = QByteArray::fromHex(stored.mid(kCipherMark.size()).toLatin1());
    return decipherText(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
}

void setEdiPassword(Settings& settings, const QString& password) {
    settings.set(kEdiPass, rt::isBlank(password) ? password : encipheredForm(password));
}

void protectSecrets(rt::MemVars& vars) {
    rt::Value pass = vars.value(kPass);
    if (pass.isText() && !rt::isBlank(pass.text()) && !rt::isSecretDigest(pass.text())) {
        vars.set(kPass, codeDigest(pass.text()));
    }
    rt::Value edi = vars.value(kEdiPass);
    if (edi.isText() && !rt::isBlank(edi.text()) && !isEnciphered(edi.text())) {
        vars.set(kEdiPass, encipheredForm(edi.text()));
    }
}

}  // namespace config
