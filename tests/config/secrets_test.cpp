#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "config/Keys.h"
#include "config/Secrets.h"
#include "config/Settings.h"
#include "runtime/Cipher.h"
#include "runtime/Cp850.h"
#include "runtime/Digest.h"
#include "runtime/Globals.h"
#include "support/TempDir.h"

using config::Settings;
using rt::Value;

namespace {

QString storedText(const char* name) {
    auto vars = rt::loadMem(config::configPath());
    return vars ? vars->value(name).text() : QString();
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A settings file left by an earlier version, secrets in clear.
void writeOldFile(std::initializer_list<std::pair<const char*, Value>> values) {
    rt::MemVars vars;
    for (const auto& [name, value] : values) vars.set(name, value);
    rt::saveMem(config::configPath(), vars, "C_");
}

}  // namespace

TEST(StartPassword, IsStoredAsADigestAndCheckedAsThePromptReadsIt) {
    test::TempDir dir;
    Settings s = Settings::read({{"C_PASS", QString(15, ' ')}});
    config::setStartPassword(s, "  pippo ");
    s.save();

    const QString stored = storedText("C_PASS");
    EXPECT_TRUE(rt::isSecretDigest(stored));
    EXPECT_FALSE(fileBytes(config::configPath()).contains("PIPPO"));
    struct Case {
        const char* typed;
        bool ok;
    };
    for (Case c : {Case{"PIPPO", true}, Case{" pippo", true}, Case{"PIPPO2", false},
                   Case{"", false}, Case{"PIPP", false}}) {
        EXPECT_EQ(config::checkStartPassword(c.typed), c.ok) << c.typed;
    }

    // A blank entry keeps the stored password.
    Settings again = Settings::read({{"C_PASS", QString(15, ' ')}});
    config::setStartPassword(again, "   ");
    again.save();
    EXPECT_EQ(storedText("C_PASS"), stored);
}

TEST(StartPassword, HasTenSignificantCharacters) {
    test::TempDir dir;
    Settings s = Settings::read();
    config::setStartPassword(s, "ABCDEFGHIJKLMNO");
    s.save();
    EXPECT_TRUE(config::checkStartPassword("ABCDEFGHIJ"));  // all the prompt can take
    EXPECT_FALSE(config::checkStartPassword("ABCDEFGHI"));
}

TEST(StartPassword, AClearValueOfAnEarlierVersionWorksAndBecomesADigestAtTheNextSave) {
    test::TempDir dir;
    writeOldFile({{"C_PASS", QStringLiteral(" segreto       ")}, {"C_PROG", 99}});
    EXPECT_TRUE(config::checkStartPassword("SEGRETO"));
    EXPECT_TRUE(config::checkStartPassword("segreto"));
    EXPECT_FALSE(config::checkStartPassword("SEGRET"));

    // Any writer will do: here the one that only moves the interchange progressive on.
    Settings s = Settings::read();
    s.set("C_PROG", 1);
    s.save();
    EXPECT_TRUE(rt::isSecretDigest(storedText("C_PASS")));
    EXPECT_FALSE(fileBytes(config::configPath()).toUpper().contains("SEGRETO"));
    EXPECT_TRUE(config::checkStartPassword("SEGRETO"));
}

TEST(StartPassword, WithNoneStoredTheDefaultAccessCodeIsAsked) {
    test::TempDir dir;
    writeOldFile({{"C_PSWD", true}, {"C_PASS", QString(15, ' ')}});
    EXPECT_FALSE(config::accessCodeSet());
    EXPECT_FALSE(config::checkStartPassword(""));  // no code set: nothing opens
    EXPECT_FALSE(config::checkAccessCode("    "));
    EXPECT_FALSE(config::setAccessCode("  "));

    ASSERT_TRUE(config::setAccessCode("ab12"));
    EXPECT_TRUE(config::accessCodeSet());
    EXPECT_TRUE(config::checkAccessCode(" AB12 "));
    EXPECT_TRUE(config::checkStartPassword("ab12"));
    EXPECT_FALSE(config::checkStartPassword("AB13"));
    EXPECT_FALSE(fileBytes(config::keysPath()).toUpper().contains("AB12"));
}

TEST(EdiPassword, IsEncipheredAtSaveAndDecipheredOnRequest) {
    test::TempDir dir;
    ASSERT_TRUE(config::setCipherKey("ABCDEFGH1234"));
    const QString old = QStringLiteral("Segreto.42          ");
    writeOldFile({{"C_EDIPASS", old}});
    EXPECT_EQ(config::ediPassword(), old);  // a clear value is read unchanged

    Settings s = Settings::read({{"C_EDIPASS", QString(20, ' ')}});
    EXPECT_EQ(s.text("C_EDIPASS"), old);
    s.save();
    const QString stored = storedText("C_EDIPASS");
    EXPECT_TRUE(config::isEnciphered(stored));
    EXPECT_FALSE(fileBytes(config::configPath()).contains("Segreto"));
    // Stored as the system's cipher under the installation key, in hex after the marker.
    std::string expected = rt::encipher(rt::toCp850(old), "ABCDEFGH1234");
    EXPECT_EQ(stored,
              "#CIF#" + QString::fromLatin1(QByteArray::fromStdString(expected).toHex().toUpper()));
    EXPECT_EQ(config::ediPassword(), old);

    // A second save leaves it as it is; a new password is enciphered as it is set.
    Settings again = Settings::read();
    again.save();
    EXPECT_EQ(storedText("C_EDIPASS"), stored);
    config::setEdiPassword(again, "nuova");
    EXPECT_TRUE(config::isEnciphered(again.text("C_EDIPASS")));
    again.save();
    EXPECT_EQ(config::ediPassword(), "nuova");
}

TEST(EdiPassword, TellsTheMarkerFromClearText) {
    for (const char* clear : {"", "#CIF#", "#CIF#ABC", "#CIF#zz", "CIF0102", "#cif#0102"}) {
        EXPECT_FALSE(config::isEnciphered(clear)) << clear;
    }
    EXPECT_TRUE(config::isEnciphered("#CIF#0A1B"));
}

TEST(CipherKey, IsMadeOnceAndKeptInTheProgramFolder) {
    test::TempDir data;
    QTemporaryDir program;
    const QString oldDir = rt::PRG_DIR;
    rt::PRG_DIR = program.path();

    const QString key = config::cipherKey();
    ASSERT_EQ(key.size(), 12);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(key[i] >= 'A' && key[i] <= 'Z') << key.toStdString();
    for (int i = 8; i < 12; ++i) EXPECT_TRUE(key[i].isDigit()) << key.toStdString();
    EXPECT_EQ(config::cipherKey(), key);
    EXPECT_EQ(QDir(program.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"CHIAVI.MEM"});
    EXPECT_TRUE(QDir(data.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // An operator's password enciphered by an earlier version under the same key reads back.
    std::string stored = rt::encipher("PIPPO     ", rt::toCp850(key));
    EXPECT_EQ(config::decipherText(stored), "PIPPO     ");
    EXPECT_EQ(config::encipherText("PIPPO     "), stored);

    // The access code shares the file and leaves the key alone.
    ASSERT_TRUE(config::setAccessCode("1234"));
    EXPECT_EQ(config::cipherKey(), key);
    rt::PRG_DIR = oldDir;
}

TEST(CipherKey, AnInstallationSetsItsOwn) {
    test::TempDir dir;
    for (const char* bad : {"", "ABCDEFGH123", "ABCDEFGH12345", "ABCD EFGH123", "ABCDEFGH123\t"}) {
        EXPECT_FALSE(config::setCipherKey(bad)) << bad;
    }
    EXPECT_FALSE(QFile::exists(config::keysPath()));
    ASSERT_TRUE(config::setAccessCode("XYZW"));
    ASSERT_TRUE(config::setCipherKey("QWERTYUI9876"));
    EXPECT_EQ(config::cipherKey(), "QWERTYUI9876");
    EXPECT_TRUE(config::checkAccessCode("XYZW"));
}
