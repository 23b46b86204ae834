// Index files at start and under quilmar-table: a damaged or tagless index never ends the
// program nor sorts the register lines wrongly, and the tool rebuilds what the program builds.
#include <QFile>
#include <QProcess>

#include "ExciseFixture.h"
#include "runtime/Failure.h"
#include "xbase/Cdx.h"

using excise::MovementBuffer;
using rt::operator""_dec;

namespace test {
namespace {

const QString kTool = QStringLiteral(QUILMAR_BINARY_DIR "/tools/quilmar-table/quilmar-table");

class IndexFilesTest : public ExciseTest {
  protected:
    void SetUp() override {
        ExciseTest::SetUp();
        addRegister({"IT00TEST", "A1", "GASOLIO AGRICOLO", "OLIMDA", "GASOLIO"});
        addRegister({"IT00ALTRO", "B2", "BENZINA", "OLIMDA", "BENZINA"});
        addProduct("GASOLIO");
        // Saved out of date order: tag 1 puts them back in it, the book stock last on its day.
        const std::pair<const char*, int> rows[] = {{"S", 9}, {"G", 1}, {"C", 1}, {"C", 5}};
        for (const auto& [kind, d] : rows) {
            MovementBuffer b = movement(kind, day(d), "GASOLIO", "10"_dec);
            ASSERT_TRUE(save(lists::RecordMode::New, b));
        }
        rt::setFailureHandler([this](const rt::ErrorInfo& info) {
            failures << info.description;
            return rt::FailureChoice::Default;
        });
    }
    void TearDown() override {
        rt::setFailureHandler(nullptr);
        ExciseTest::TearDown();
    }

    static QByteArray bytes(const QString& file) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    const std::vector<std::uint32_t> inDateOrder{3, 2, 4, 1};
    QStringList failures;
};

// The README's own example, run in a data folder the program made.
TEST_F(IndexFilesTest, QuilmarTableChecksAndRebuildsTheRegisterLines) {
    if (!QFile::exists(kTool)) GTEST_SKIP() << "quilmar-table non compilato";
    rt::closeAllAreas();
    auto run = [](const QStringList& args) {
        QProcess p;
        p.start(kTool, args);
        p.waitForFinished(30000);
        return std::make_pair(
            p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
    };
    auto [status, out] = run({"reindex", "MOVIME.DBF"});
    EXPECT_EQ(status, 0) << out.toStdString();
    EXPECT_EQ(out, "Indice ricostruito: MOVIME.DBF\n");
    std::tie(status, out) = run({"verify", "MOVIME.DBF"});
    EXPECT_EQ(status, 0) << out.toStdString();
    EXPECT_EQ(out, "Indice corretto: 4 tag, 4 record\n");

    EXPECT_TRUE(data::indexTrusted(excise::kMovementTable));
    EXPECT_EQ(rowsInTag(1), inDateOrder);
    EXPECT_TRUE(failures.isEmpty()) << failures.join("|").toStdString();
}

// An index file without the tags its module declares (what a failed rebuild by a tool left) is
// rebuilt at start like a missing one, and only that one.
TEST_F(IndexFilesTest, AnIndexLackingItsTagsIsRebuiltAtStartAndOnlyIt) {
    rt::closeAllAreas();
    {
        xbase::CdxFile empty;
        empty.create("MOVIME.CDX");
        empty.close();
    }
    EXPECT_FALSE(data::indexTrusted(excise::kMovementTable));
    const QByteArray registers = bytes("ACCISE.CDX"), products = bytes("ENERGIA.CDX");
    ui.clear();
    data::GEN_DBF();
    EXPECT_TRUE(data::indexTrusted(excise::kMovementTable));
    EXPECT_EQ(rowsInTag(1), inDateOrder);
    EXPECT_EQ(bytes("ACCISE.CDX"), registers);
    EXPECT_EQ(bytes("ENERGIA.CDX"), products);
    EXPECT_EQ(ui.meterTexts().filter("Ricostruzione"),
              QStringList{"Ricostruzione Indice Movimenti in corso ..."});
    EXPECT_TRUE(failures.isEmpty()) << failures.join("|").toStdString();
}

// A damaged ACCISE.CDX at start: the register list is read without it, the rebuild replaces
// it, and nothing reaches the error handler.
TEST_F(IndexFilesTest, StartSurvivesADamagedRegisterIndex) {
    rt::closeAllAreas();
    {
        QFile f("ACCISE.CDX");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(16, '\xFF'));  // root, free list and version point nowhere
    }
    EXPECT_TRUE(excise::LOAD_INIT());
    EXPECT_EQ(excise::ACC_A,
              (QStringList{"IT00ALTRO/B2 - BENZINA", "IT00TEST/A1 - GASOLIO AGRICOLO"}));
    EXPECT_TRUE(rt::openAreas().empty());
    data::GEN_DBF();
    EXPECT_TRUE(data::indexTrusted(excise::kRegisterTable));
    EXPECT_TRUE(excise::LOAD_INIT());
    EXPECT_EQ(excise::ACC_A.size(), 2);
    excise::RegisterFields b;
    EXPECT_TRUE(excise::ACC_AUTO("IT00TEST", "A1", b));
    EXPECT_TRUE(failures.isEmpty()) << failures.join("|").toStdString();
}

}  // namespace
}  // namespace test
