#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "config/Catalogue.h"
#include "config/Helpers.h"
#include "config/Settings.h"
#include "runtime/Failure.h"
#include "support/TempDir.h"

using config::Settings;
using rt::Value;

namespace {

rt::MemVars fileVars(const QString& path) {
    auto vars = rt::loadMem(path);
    EXPECT_TRUE(vars.has_value()) << path.toStdString();
    return vars ? *vars : rt::MemVars();
}

void writeFile(const QString& path, std::initializer_list<std::pair<const char*, Value>> values) {
    rt::MemVars vars;
    for (const auto& [name, value] : values) vars.set(name, value);
    rt::saveMem(path, vars, QString());
}

}  // namespace

TEST(Settings, AMissingFileGivesTheReadersDefaults) {
    test::TempDir dir;
    EXPECT_FALSE(config::configExists());
    Settings s = Settings::read({{"C_RAG1", QString(50, ' ')}, {"C_CBRIG", 4}, {"C_OPER", false}});
    EXPECT_EQ(s.text("C_RAG1"), QString(50, ' '));
    EXPECT_EQ(s.integer("C_CBRIG"), 4);
    EXPECT_FALSE(s.logical("C_OPER"));
    EXPECT_TRUE(s.value("C_ALTRO").isEmpty());
    EXPECT_EQ(config::setting("C_STADAS", QStringLiteral("LPT1")), Value(QStringLiteral("LPT1")));
    EXPECT_FALSE(config::configExists());  // reading never creates the file
}

TEST(Settings, TheFileIsLoadedOverTheDefaultsWithNamesAndFileNameInAnyCase) {
    test::TempDir dir;
    writeFile(dir.file("config.mem"),
              {{"C_RAG1", QStringLiteral("DEPOSITO SRL")}, {"C_NONNOMINATO", 7}, {"C_PSWD", true}});
    EXPECT_TRUE(config::configExists());

    Settings s = Settings::read({{"c_rag1", QString(50, ' ')}, {"C_CBRIG", 4}, {"C_Pswd", false}});
    EXPECT_EQ(s.text("C_RAG1"), "DEPOSITO SRL");
    EXPECT_EQ(s.text("c_Rag1"), "DEPOSITO SRL");
    EXPECT_TRUE(s.logical("C_PSWD"));
    EXPECT_EQ(s.integer("C_CBRIG"), 4);
    EXPECT_EQ(s.integer("C_NONNOMINATO"), 7);  // every record becomes a known value
}

TEST(Settings, SaveCarriesOverWhatTheWriterDidNotName) {
    test::TempDir dir;
    writeFile(dir.file("CONFIG.MEM"), {{"C_VECCHIO", QStringLiteral("DA TENERE")},
                                       {"C_RAG1", QStringLiteral("PRIMA")},
                                       {"W_ALTRO", 1}});
    const rt::MemVar kept = *fileVars(dir.file("CONFIG.MEM")).find("C_VECCHIO");

    Settings s = config::readCatalogue();  // what the configuration dialog reads
    ASSERT_EQ(config::catalogueEntry("C_VECCHIO"), nullptr);
    s.set("C_RAG1", QStringLiteral("DOPO"));
    s.save();

    rt::MemVars saved = fileVars(dir.file("CONFIG.MEM"));
    EXPECT_EQ(saved.value("C_RAG1"), Value(QStringLiteral("DOPO")));
    EXPECT_EQ(saved.find("C_VECCHIO")->storedData(), kept.storedData());
    EXPECT_FALSE(saved.contains("W_ALTRO"));  // only C_ settings are written
    QStringList names;
    for (const auto& [name, var] : saved) names << name;
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(names, sorted);
}

TEST(Settings, SaveWritesOverTheFileItFoundWhateverItsCase) {
    test::TempDir dir;
    writeFile(dir.file("Config.Mem"), {{"C_RAG1", QStringLiteral("A")}});
    Settings s = Settings::read({{"C_RAG1", QString()}});
    s.set("C_RAG1", QStringLiteral("B"));
    s.save();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Config.Mem"});
    EXPECT_EQ(config::setting("C_RAG1", QString()), Value(QStringLiteral("B")));
}

TEST(Settings, EveryReadSeesTheLatestSave) {
    test::TempDir dir;
    Settings mine = Settings::read({{"C_PROG", 1}});
    Settings other = Settings::read({{"C_PROG", 1}});
    other.set("C_PROG", 5);
    other.save();
    EXPECT_EQ(mine.integer("C_PROG"), 1);  // an object holds what it read
    EXPECT_EQ(Settings::read({{"C_PROG", 1}}).integer("C_PROG"), 5);
    EXPECT_EQ(config::setting("C_PROG", 1), Value(5));
}

TEST(Settings, NumbersConvertToIntegersRoundingHalfAway) {
    test::TempDir dir;
    Settings s = Settings::read({{"C_A", rt::Decimal::parseOrZero("2.5")},
                                 {"C_B", rt::Decimal::parseOrZero("-2.5")},
                                 {"C_C", QStringLiteral("testo")}});
    EXPECT_EQ(s.integer("C_A"), 3);
    EXPECT_EQ(s.integer("C_B"), -3);
    EXPECT_EQ(s.integer("C_C"), 0);
}

TEST(Settings, ADamagedFileIsAReadError) {
    test::TempDir dir;
    QFile f(dir.file("CONFIG.MEM"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(40, 'X'));
    f.close();
    try {
        Settings::read({{"C_RAG1", QString()}});
        FAIL() << "no failure";
    } catch (const rt::Failure& e) {
        EXPECT_EQ(e.info().kind, rt::ErrorInfo::Kind::ReadError);
        EXPECT_TRUE(e.info().fileName.endsWith("CONFIG.MEM"));
    }
}

TEST(Settings, CompanyHeadingOfTheReports) {
    test::TempDir dir;
    EXPECT_EQ(config::CFG_RAG(), QString());  // no settings file
    writeFile(dir.file("CONFIG.MEM"), {{"C_RAG1", QStringLiteral("ALFA      ")},
                                       {"C_RAG2", QStringLiteral("   ")},
                                       {"C_VIA", QStringLiteral("  ")},
                                       {"C_CITTA", QStringLiteral("ROMA  ")}});
    EXPECT_EQ(config::CFG_RAG(), QStringLiteral("ALFA - ROMA"));
    writeFile(dir.file("CONFIG.MEM"), {{"C_RAG1", QStringLiteral(" ALFA ")},
                                       {"C_RAG2", QStringLiteral("SRL")},
                                       {"C_VIA", QStringLiteral("VIA PO 1")}});
    EXPECT_EQ(config::CFG_RAG(), QStringLiteral("ALFA SRL - VIA PO 1"));
}
