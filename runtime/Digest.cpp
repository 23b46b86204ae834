#include "runtime/Digest.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

namespace rt {

namespace {

const QString kPrefix = QStringLiteral("PBKDF2-SHA256$");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// A stored count beyond this is damage, not a setting worth minutes of waiting.
constexpr int kMaxIterations = 10000000;

QByteArray bigEndian32(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    return b;
}

QByteArray fromHex(const QString& text, int bytes, bool& ok) {
    static const QString digits = QStringLiteral("0123456789ABCDEF");
    ok = text.size() == 2 * bytes;
    for (QChar c : text) ok = ok && digits.contains(c.toUpper());
    return ok ? QByteArray::fromHex(text.toLatin1()) : QByteArray();
}

}  // namespace

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations,
                        int length) {
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    QByteArray out;
    for (quint32 block = 1; out.size() < length; ++block) {
        mac.reset();
        mac.addData(salt);
        mac.addData(bigEndian32(block));
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (int k = 0; k < t.size(); ++k) t[k] = static_cast<char>(t[k] ^ u[k]);
        }
        out += t;
    }
    return out.left(length);
}

bool constantTimeEqual(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QString makeSecretDigest(const QString& secret, int iterations) {
    QByteArray salt(kSaltBytes, '\0');
    for (char& c : salt) c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    QByteArray hash = pbkdf2Sha256(secret.toUtf8(), salt, iterations, kHashBytes);
    return kPrefix + QString::number(iterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toHex().toUpper()) + QLatin1Char('$') +
           QString::fromLatin1(hash.toHex().toUpper());
}

bool isSecretDigest(const QString& stored) {
    return stored.trimmed().startsWith(kPrefix, Qt::CaseInsensitive);
}

bool verifySecretDigest(const QString& stored, const QString& secret) {
    QStringList parts = stored.trimmed().mid(kPrefix.size()).split(QLatin1Char('$'));
    if (!isSecretDigest(stored) || parts.size() != 3) return false;
    bool okIter = false, okSalt = false, okHash = false;
    int iterations = parts[0].toInt(&okIter);
    QByteArray salt = fromHex(parts[1], kSaltBytes, okSalt);
    QByteArray hash = fromHex(parts[2], kHashBytes, okHash);
    if (!okIter || !okSalt || !okHash || iterations < 1 || iterations > kMaxIterations) {
        return false;
    }
    return constantTimeEqual(pbkdf2Sha256(secret.toUtf8(), salt, iterations, kHashBytes), hash);
}

}  // namespace rt
