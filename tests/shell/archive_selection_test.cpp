/*
 * Tests the list of year folders and the switch into a listed folder, each run in a fresh program
 * folder set up by ShellTest. SetUp makes several folders and a plain file, and registers
 * LOAD_INIT and LOAD_IVA so that their calls are logged. archiveList gives the running year first,
 * then the folders it accepts, latest first; the expected labels leave out OLD, 1900 and the file
 * 2023.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "data/Drivers.h"
#include "runtime/Globals.h"
#include "shell/ArchiveSelection.h"
#include "shell/ShellFixture.h"
#include "support/ScriptedUi.h"

namespace test {
namespace {

class ArchiveSelectionTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        data::clearRegistrations();
        for (const char* name : {"2019", "2021", "OLD", "2024 vecchio", "1900"})
            ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(name)));
        touch("2023");  // a file, not a folder
        record(QStringLiteral("LOAD_INIT"));
        record(QStringLiteral("LOAD_IVA"));
    }
    void TearDown() override {
        // SEL2_GES moves the current directory into a subfolder, so it is set back to the
        // temporary folder before the base TearDown runs.
        QDir::setCurrent(dir.path());
        ShellTest::TearDown();
    }
    static QStringList labels() {
        QStringList out;
        for (const shell::ArchiveEntry& e : shell::archiveList()) out << e.label;
        return out;
    }
    // Reads a fresh archiveList and gives the label's index, or -1 if the label is missing;
    // "GESTIONE 2021" is row 2 in the expected order.
    static int rowOf(const QString& label) {
        const auto list = shell::archiveList();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].label == label) return static_cast<int>(i);
        return -1;
    }
    ScriptedUi ui;
};

TEST_F(ArchiveSelectionTest, ListsTheRunningYearThenTheYearFoldersFromTheLatest) {
    EXPECT_EQ(labels(), (QStringList{"GESTIONE IN CORSO", "GESTIONE 2024 vecchio", "GESTIONE 2021",
                                     "GESTIONE 2019"}));
}

// A folder is opened by its own name; going back restores the program folder.
TEST_F(ArchiveSelectionTest, SwitchesToTheFolderAsNamedAndBack) {
    const QString program = rt::PRG_DIR;
    ASSERT_TRUE(shell::SEL2_GES(shell::archiveList(), rowOf("GESTIONE 2024 vecchio")));
    EXPECT_TRUE(rt::PRG_ARC.endsWith("2024 vecchio/"));
    EXPECT_EQ(QDir::current().dirName(), QStringLiteral("2024 vecchio"));
    EXPECT_EQ(rt::PRG_GES, QStringLiteral("GESTIONE 2024 vecchio"));
    EXPECT_EQ(calls, (QStringList{"LOAD_INIT", "LOAD_IVA"}));
    EXPECT_GE(frame.statusRefreshes, 1);
    EXPECT_GE(frame.menuRebuilds, 1);

    // Row 0 is "GESTIONE IN CORSO": choosing it goes back to the program folder and empties
    // PRG_GES.
    ASSERT_TRUE(shell::SEL2_GES(shell::archiveList(), 0));
    EXPECT_EQ(QDir(rt::PRG_ARC).absolutePath(), QDir(program).absolutePath());
    EXPECT_EQ(QDir::current().absolutePath(), QDir(program).absolutePath());
    EXPECT_TRUE(rt::PRG_GES.isEmpty());
}

TEST_F(ArchiveSelectionTest, AFolderGoneMeanwhileChangesNothing) {
    // The list and the row are taken before the folder is removed, so the row still names 2021.
    const auto list = shell::archiveList();
    const int row = rowOf("GESTIONE 2021");
    ASSERT_TRUE(QDir(dir.path()).rmdir("2021"));
    const QString before = rt::PRG_ARC;
    EXPECT_FALSE(shell::SEL2_GES(list, row));
    EXPECT_EQ(rt::PRG_ARC, before);
    EXPECT_EQ(ui.texts("alert").size(), 1);
}

}  // namespace
}  // namespace test
