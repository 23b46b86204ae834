#pragma once
#include <QByteArray>
#include <QString>

namespace rt {

// PBKDF2 with HMAC-SHA256 (RFC 8018): the derived key of `length` bytes.
QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations,
                        int length);
// Equality whose time depends on the lengths only, never on where the bytes differ.
bool constantTimeEqual(const QByteArray& a, const QByteArray& b);

// Salted one-way digests of the passwords and access codes kept in settings files. The stored
// text is "PBKDF2-SHA256$" iterations "$" salt "$" digest, salt and digest in capital hex
// (16 and 32 bytes): about 120 characters, far longer than any password it stands for, so it
// cannot be mistaken for a password stored in clear by an earlier version.
inline constexpr int kDigestIterations = 100000;
QString makeSecretDigest(const QString& secret, int iterations = kDigestIterations);
// True for text in the stored form above (whether or not its fields are sound).
bool isSecretDigest(const QString& stored);
// False for a digest whose fields are damaged.
bool verifySecretDigest(const QString& stored, const QString& secret);

}  // namespace rt
