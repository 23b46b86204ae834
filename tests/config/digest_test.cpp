#include <gtest/gtest.h>

#include <QStringList>

#include "runtime/Digest.h"

// Published vectors of PBKDF2-HMAC-SHA256 (RFC 7914, section 11), 64 bytes: two blocks.
TEST(Digest, Pbkdf2MatchesThePublishedVectors) {
    EXPECT_EQ(rt::pbkdf2Sha256("passwd", "salt", 1, 64).toHex(),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
              "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    EXPECT_EQ(rt::pbkdf2Sha256("Password", "NaCl", 80000, 64).toHex(),
              "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
              "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
    EXPECT_EQ(rt::pbkdf2Sha256("passwd", "salt", 1, 20).toHex(),
              "55ac046e56e3089fec1691c22544b605f9418521");
}

TEST(Digest, StoredFormIsSaltedAndVerifies) {
    QString a = rt::makeSecretDigest("PIPPO");
    QString b = rt::makeSecretDigest("PIPPO");
    EXPECT_TRUE(a.startsWith("PBKDF2-SHA256$100000$"));
    EXPECT_EQ(a.size(), 14 + 6 + 1 + 32 + 1 + 64);
    EXPECT_NE(a, b);  // a fresh salt every time
    EXPECT_TRUE(rt::isSecretDigest(a));
    EXPECT_TRUE(rt::verifySecretDigest(a, "PIPPO"));
    EXPECT_TRUE(rt::verifySecretDigest(b, "PIPPO"));
    EXPECT_FALSE(rt::verifySecretDigest(a, "PIPPO "));
    EXPECT_FALSE(rt::verifySecretDigest(a, "pippo"));
    EXPECT_FALSE(rt::isSecretDigest("PIPPO"));
}

TEST(Digest, DamagedStoredFormsMatchNothing) {
    const QString good = rt::makeSecretDigest("X", 10);
    const QStringList parts = good.split('$');  // prefix, iterations, salt, hash
    ASSERT_EQ(parts.size(), 4);
    const QString salt = parts[2], hash = parts[3];
    const QString cases[] = {
        "PBKDF2-SHA256$",
        "PBKDF2-SHA256$10$" + salt,
        "PBKDF2-SHA256$dieci$" + salt + "$" + hash,
        "PBKDF2-SHA256$0$" + salt + "$" + hash,
        "PBKDF2-SHA256$-5$" + salt + "$" + hash,
        "PBKDF2-SHA256$999999999$" + salt + "$" + hash,  // would take hours
        "PBKDF2-SHA256$10$" + salt.left(30) + "$" + hash,
        "PBKDF2-SHA256$10$" + salt + "$" + hash.left(63) + "G",
        "PBKDF2-SHA256$10$" + salt + "$" + hash + "$",
    };
    EXPECT_TRUE(rt::verifySecretDigest(good, "X"));
    for (const QString& c : cases) EXPECT_FALSE(rt::verifySecretDigest(c, "X")) << c.toStdString();
}

TEST(Digest, ConstantTimeEqualIsEquality) {
    EXPECT_TRUE(rt::constantTimeEqual("abc", "abc"));
    EXPECT_TRUE(rt::constantTimeEqual("", ""));
    EXPECT_FALSE(rt::constantTimeEqual("abc", "abd"));
    EXPECT_FALSE(rt::constantTimeEqual("abc", "ab"));
}
