/*
 * Tests the hand-over of a register file to the external signing program, and the customs web
 * addresses. OPEN_FIRMA given a file checks the program named by C_FIVER first. It then moves
 * earlier files from the input and signed folders into their fatto subfolders, deletes the
 * program's log and result files, copies the new file in and starts the program in its own folder;
 * called without a file it only starts the program. The fixture replaces the starter so that
 * nothing runs, and ScriptedUi records every message. The web tests check the address built for
 * each environment and its opening through RecordingFrame.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "config/Settings.h"
#include "excise/telematic/Handover.h"
#include "support/ReadableQt.h"
#include "support/RecordingFrame.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

using namespace excise;

namespace {

// The closing text of every "program not found" alert, telling the user where the path is set.
const QString kWhereItIsSet = QStringLiteral(
    "Il programma si indica in Utility → Configurazione,\npagina \"Invio "
    "Telematico\", campo \"Programma Firma e Verifica\".");

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An unreadable file gives "<missing>" instead of empty bytes, so the comparison fails visibly.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Only plain files, sorted by name, so subfolders such as fatto never appear in the list.
QStringList files(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

struct Start {
    QString program;
    QStringList arguments;
    QString folder;
};

// A program folder with a signing program in firma/ and the settings naming it; the program
// is never run: the starter records what it would start.
class HandoverTest : public ::testing::Test {
  protected:
    // Writes an executable script as the signing program and saves its path in C_FIVER; the
    // replacement starter records each call and returns startSucceeds.
    void SetUp() override {
        signing = dir.file("firma");
        program = signing + "/firmaverifica";
        writeFile(program, "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setFiver(program);
        setProgramStarter([this](const QString& p, const QStringList& a, const QString& f) {
            starts.push_back({p, a, f});
            return startSucceeds;
        });
    }
    // Replacing the starter with an empty function keeps the lambda, which captures this, from
    // being called after the fixture is gone.
    void TearDown() override { setProgramStarter({}); }

    void setFiver(const QString& path) {
        config::Settings s = config::Settings::read();
        s.set(QStringLiteral("C_FIVER"), rt::Value(path));
        s.save();
    }
    QString at(const QString& relative) const { return signing + "/" + relative; }

    test::TempDir dir;
    test::ScriptedUi ui;
    QString signing, program;
    std::vector<Start> starts;
    bool startSucceeds = true;
};

TEST_F(HandoverTest, EarlierFilesAreMovedOutBeforeTheNewFileIsCopiedIn) {
    writeFile(at("dafirmare/AB120301.C01"), "first");
    writeFile(at("dafirmare/AB120302.C02"), "second");
    writeFile(at("dafirmare/fatto/AB120301.C01"), "an older copy");
    writeFile(at("firmati/AB120301.C01.p7m"), "signed");
    writeFile(at("ACTION.LOG"), "log");
    writeFile(at("out.txt"), "result");  // the program may write its names in another case
    const QString track = dir.file("TRACK/AB120315.C07");
    writeFile(track, "the new file\r\n");

    // Both input files go to dafirmare/fatto, the new copy of AB120301.C01 overwriting the older
    // one there, and the signed .p7m goes to firmati/fatto. ACTION.LOG and out.txt are deleted
    // whatever their case, and the program is started once with no arguments in the signing
    // folder, without any message.
    EXPECT_TRUE(OPEN_FIRMA(track));

    EXPECT_EQ(files(at("dafirmare")), QStringList{"AB120315.C07"});
    EXPECT_EQ(readFile(at("dafirmare/AB120315.C07")), "the new file\r\n");
    EXPECT_EQ(files(at("dafirmare/fatto")), (QStringList{"AB120301.C01", "AB120302.C02"}));
    EXPECT_EQ(readFile(at("dafirmare/fatto/AB120301.C01")), "first");
    EXPECT_EQ(files(at("firmati")), QStringList());
    EXPECT_EQ(files(at("firmati/fatto")), QStringList{"AB120301.C01.p7m"});
    EXPECT_EQ(files(signing), QStringList{"firmaverifica"});  // ACTION.LOG and OUT.TXT deleted
    EXPECT_EQ(readFile(track), "the new file\r\n");           // the original stays

    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, program);
    EXPECT_EQ(starts[0].arguments, QStringList());
    EXPECT_EQ(QDir(starts[0].folder), QDir(signing));
    EXPECT_TRUE(ui.boxes().empty()) << ui.texts().join("|").toStdString();
}

TEST_F(HandoverTest, MissingFoldersAreCreatedAndExistingOnesKeepTheirCase) {
    writeFile(at("DaFirmare/AB120301.C01"), "first");
    const QString track = dir.file("TRACK/AB120315.C07");
    writeFile(track, "new");

    // The existing DaFirmare folder is reused rather than creating a second one named dafirmare.
    OPEN_FIRMA(track);

    EXPECT_EQ(QDir(signing).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"DaFirmare"});
    EXPECT_EQ(files(at("DaFirmare")), QStringList{"AB120315.C07"});
    EXPECT_EQ(files(at("DaFirmare/fatto")), QStringList{"AB120301.C01"});

    // With no input folder at all it is made for the file.
    QDir(at("DaFirmare")).removeRecursively();
    // With the folder gone, a new dafirmare is made, but no fatto or firmati folder is made, since
    // nothing is there to move.
    OPEN_FIRMA(track);
    EXPECT_EQ(files(at("dafirmare")), QStringList{"AB120315.C07"});
    EXPECT_FALSE(QFileInfo::exists(at("dafirmare/fatto")));
    EXPECT_FALSE(QFileInfo::exists(at("firmati")));
    EXPECT_EQ(starts.size(), 2u);
}

TEST_F(HandoverTest, StartedFromTheMenuItMovesNothing) {
    writeFile(at("dafirmare/AB120301.C01"), "first");
    writeFile(at("ACTION.LOG"), "log");

    // With no file, nothing is moved or deleted; the program is only started.
    EXPECT_TRUE(OPEN_FIRMA());

    EXPECT_EQ(files(at("dafirmare")), QStringList{"AB120301.C01"});
    EXPECT_FALSE(QFileInfo::exists(at("dafirmare/fatto")));
    EXPECT_TRUE(QFileInfo::exists(at("ACTION.LOG")));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, program);
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(HandoverTest, AProgramThatCannotBeRunTouchesNothing) {
    const QString notExecutable = at("leggimi.txt");
    writeFile(notExecutable, "text");
    QFile::setPermissions(notExecutable, QFile::ReadOwner | QFile::WriteOwner);
    const QString cases[] = {
        at("manca.exe"),                         // no such file
        notExecutable,                           // a file without the right to run it
        signing,                                 // a folder
        QStringLiteral("C:\\FIRMA\\FIRMA.EXE"),  // a path of another system
        QString(),                               // not set
    };
    writeFile(at("dafirmare/AB120301.C01"), "first");
    writeFile(at("ACTION.LOG"), "log");
    const QString track = dir.file("TRACK/AB120315.C07");
    writeFile(track, "new");
    // For each bad path OPEN_FIRMA still returns true but shows the alert, starts nothing and
    // moves nothing; an empty path leaves out the path line.
    for (const QString& path : cases) {
        SCOPED_TRACE(path.toStdString());
        setFiver(path);
        ui.clear();
        EXPECT_TRUE(OPEN_FIRMA(track));
        // The message names the path and where it is set.
        EXPECT_EQ(ui.texts("alert"),
                  QStringList{"Impossibile trovare il programma Firma e Verifica !\n\n" +
                              (path.isEmpty() ? QString() : path + "\n\n") + kWhereItIsSet});
    }
    // Without a settings file the path is blank too.
    QFile::remove(dir.file("CONFIG.MEM"));
    ui.clear();
    OPEN_FIRMA(track);
    EXPECT_EQ(
        ui.texts("alert"),
        QStringList{"Impossibile trovare il programma Firma e Verifica !\n\n" + kWhereItIsSet});

    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(files(at("dafirmare")), QStringList{"AB120301.C01"});
    EXPECT_FALSE(QFileInfo::exists(at("dafirmare/fatto")));
    EXPECT_TRUE(QFileInfo::exists(at("ACTION.LOG")));
}

TEST_F(HandoverTest, FailuresAfterTheChecksAreTold) {
    // A program the system could not start, and a file that is not there to be copied.
    startSucceeds = false;
    OPEN_FIRMA(dir.file("TRACK/MANCA.C01"));
    EXPECT_EQ(ui.texts("alert"),
              (QStringList{"Impossibile copiare il tracciato " + dir.file("TRACK/MANCA.C01") +
                               "\nnella cartella " + at("dafirmare") + " !",
                           "Impossibile avviare il programma Firma e Verifica !\n\n" + program}));
    EXPECT_EQ(files(at("dafirmare")), QStringList());
}

// The credentials saved in the settings must not appear in any address; environments 1 and 2 give
// the two telematic hosts, while 0 and 3 give the general site.
TEST(WebService, AddressesCarryNoUserNameOrPassword) {
    test::TempDir dir;
    config::Settings s = config::Settings::read();
    s.set(QStringLiteral("C_EDIUSER"), rt::Value(QStringLiteral("utente")));
    s.set(QStringLiteral("C_EDIPASS"), rt::Value(QStringLiteral("segreto")));
    s.save();
    const QString page =
        QStringLiteral("/TelematicoInvioFileWEB/GestireInvioFileServlet?UC=1&SC=1&ST=1");
    EXPECT_EQ(ediAddress(1), "https://telematicoprova.agenziadogane.it" + page);
    EXPECT_EQ(ediAddress(2), "https://telematico.agenziadogane.it" + page);
    EXPECT_EQ(ediAddress(0), "https://www.adm.gov.it/");
    EXPECT_EQ(ediAddress(3), "https://www.adm.gov.it/");
    EXPECT_EQ(emcsAddress(1), "https://telematicoprova.agenziadogane.it/");
    EXPECT_EQ(emcsAddress(2), "https://telematico.agenziadogane.it/");
    for (int environment : {0, 1, 2}) {
        for (const QString& address : {ediAddress(environment), emcsAddress(environment)}) {
            EXPECT_FALSE(address.contains('@')) << address.toStdString();
            EXPECT_FALSE(address.contains("utente")) << address.toStdString();
            EXPECT_FALSE(address.contains("segreto")) << address.toStdString();
        }
    }
}

TEST(WebService, PagesOpenInTheDesktopsBrowser) {
    test::RecordingFrame frame;
    test::ScriptedUi ui;
    OPEN_EDI(1);
    OPEN_EMCS(2);
    EXPECT_EQ(frame.opened, (QStringList{ediAddress(1), emcsAddress(2)}));
    EXPECT_TRUE(ui.boxes().empty());

    // When the frame cannot open an address, an alert names it.
    frame.openSucceeds = false;
    OPEN_EDI(2);
    EXPECT_EQ(
        ui.texts("alert"),
        QStringList{"Nessun programma disponibile per aprire l'indirizzo " + ediAddress(2) + " !"});
}

}  // namespace
