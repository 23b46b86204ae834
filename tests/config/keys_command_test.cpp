#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "config/Keys.h"
#include "config/KeysCommand.h"
#include "runtime/Globals.h"
#include "support/TempDir.h"

namespace {

struct Outcome {
    int status;
    QString out, err;
};

Outcome run(const QStringList& args, const QString& input) {
    QString in = input, out, err;
    QTextStream inS(&in), outS(&out), errS(&err);
    int status = config::keysCommand(args, inS, outS, errS);
    outS.flush();
    errS.flush();
    return {status, out, err};
}

}  // namespace

TEST(KeysCommand, SetsTheKeyAndTheAccessCodeOfAProgramFolder) {
    test::TempDir current;
    QTemporaryDir program;
    const QString folder = program.path();

    Outcome first = run({"chiave", folder}, "ABCDEFGH1234\n");
    EXPECT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_FALSE(first.out.contains("ABCDEFGH1234"));

    // A key already set is not replaced by accident.
    Outcome again = run({"chiave", folder}, "ZZZZZZZZ9999\n");
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(again.err.contains("--sostituisci"));
    EXPECT_EQ(run({"chiave", "--sostituisci", folder}, "bad key\n").status, 1);
    EXPECT_EQ(run({"chiave", "--sostituisci", folder}, "ZZZZZZZZ9999\n").status, 0);

    EXPECT_EQ(run({"codice", folder}, "   \n").status, 1);
    EXPECT_EQ(run({"codice", folder}, "ab12\n").status, 0);

    const QString before = rt::PRG_DIR;
    rt::PRG_DIR = folder;
    EXPECT_EQ(config::cipherKey(), "ZZZZZZZZ9999");
    EXPECT_TRUE(config::checkAccessCode("AB12"));
    rt::PRG_DIR = before;
    EXPECT_FALSE(config::cipherKeySet());  // nothing was written in the current folder
}

TEST(KeysCommand, RefusesWrongArguments) {
    test::TempDir current;
    const QStringList cases[] = {
        {},
        {"altro"},
        {"codice", "--sostituisci"},
        {"chiave", "a", "b"},
    };
    for (const QStringList& args : cases) {
        EXPECT_EQ(run(args, "ABCDEFGH1234\n").status, 2) << args.join(' ').toStdString();
    }
    EXPECT_EQ(run({"chiave", current.file("manca")}, "ABCDEFGH1234\n").status, 1);
    EXPECT_FALSE(config::cipherKeySet());
}

// The regeneration and closing codes: 6 characters, stored as digests, each checked on its own.
TEST(KeysCommand, SetsTheRunCodesAsDigests) {
    test::TempDir current;
    QTemporaryDir program;
    const QString folder = program.path();
    EXPECT_EQ(run({"rigenera", folder}, "abc\n").status, 1);
    EXPECT_EQ(run({"rigenera", folder}, "ab 123\n").status, 1);
    EXPECT_EQ(run({"rigenera", folder}, "rig123\n").status, 0);
    EXPECT_EQ(run({"chiusura", folder}, "CHI456\n").status, 0);

    const QString before = rt::PRG_DIR;
    rt::PRG_DIR = folder;
    using config::RunCode;
    EXPECT_TRUE(config::checkRunCode(RunCode::Regeneration, "RIG123"));
    EXPECT_FALSE(config::checkRunCode(RunCode::Regeneration, "CHI456"));
    EXPECT_TRUE(config::checkRunCode(RunCode::Closing, "CHI456"));
    QFile keys(config::keysPath());
    ASSERT_TRUE(keys.open(QIODevice::ReadOnly));
    const QByteArray stored = keys.readAll();
    EXPECT_FALSE(stored.contains("RIG123"));
    EXPECT_FALSE(stored.contains("CHI456"));
    rt::PRG_DIR = before;
    EXPECT_FALSE(config::runCodeSet(RunCode::Closing));  // nothing in the current folder
}
