#include <gtest/gtest.h>

#include <QSet>

#include "config/Catalogue.h"
#include "support/TempDir.h"

using rt::Value;

TEST(Catalogue, NamesAreUniqueSettingNamesAndPagesAreTheDialogs) {
    QSet<QString> seen;
    const QStringList pages = config::cataloguePages();
    EXPECT_EQ(pages.size(), 8);
    for (const config::SettingDef& def : config::catalogue()) {
        EXPECT_TRUE(def.name.startsWith("C_")) << def.name.toStdString();
        EXPECT_LE(def.name.size(), 10) << def.name.toStdString();
        EXPECT_FALSE(seen.contains(def.name)) << def.name.toStdString();
        seen.insert(def.name);
        EXPECT_TRUE(def.page.isEmpty() || pages.contains(def.page)) << def.name.toStdString();
        EXPECT_EQ(def.value.typeLetter(), def.type) << def.name.toStdString();
        if (def.type == 'C' && def.width > 0) {
            EXPECT_EQ(def.value.text().size(), def.width) << def.name.toStdString();
        }
    }
}

TEST(Catalogue, DefaultsAndLabels) {
    struct Case {
        const char* name;
        Value value;
        const char* page;
        const char* label;
    };
    const Case cases[] = {
        {"C_RAG1", Value(QString(50, ' ')), " Generale ", "RAGIONE SOCIALE"},
        {"C_CBWW", Value(-40), " Opzioni ", "TRA COLONNE ETICHETTE"},
        {"C_CBALT", Value(1), "", ""},
        {"C_PROG", Value(1), " Invio Telematico ", "Progressivo di Interscambio"},
        {"C_FATSTD", Value(true), " Documenti ", " USA MODELLO STANDARD PREINSERITO"},
        {"C_PORA", Value(QString()), " Printer ", "Stampante"},
        {"C_STADAS", Value(QStringLiteral("WIN ")), " Printer ",
         "Stampare DAS in DOS su Porta Stampante:"},
        {"C_TMCONCLI", Value(QStringLiteral("110101  ")), " Export ", "CONTO CLIENTE:"},
        {"C_TMCONRIT", Value(QStringLiteral("274309  ")), "", ""},
        {"C_LUNLIB", Value(70), "", ""},
        {"C_RITIMP", Value(0), "", ""},
    };
    for (const Case& c : cases) {
        const config::SettingDef* def =
            config::catalogueEntry(QString::fromLatin1(c.name).toLower());
        ASSERT_NE(def, nullptr) << c.name;
        EXPECT_EQ(def->value, c.value) << c.name;
        EXPECT_EQ(def->page, QString::fromUtf8(c.page)) << c.name;
        EXPECT_EQ(def->label, QString::fromUtf8(c.label)) << c.name;
    }
}

TEST(Catalogue, ASaveOfTheWholeCatalogueWritesEverySettingButTheReadOnlyFlags) {
    test::TempDir dir;
    config::Settings s = config::readCatalogue();
    s.save();
    auto saved = rt::loadMem(config::configPath());
    ASSERT_TRUE(saved.has_value());
    std::size_t written = 0;
    for (const config::SettingDef& def : config::catalogue()) {
        EXPECT_EQ(saved->contains(def.name), def.saved) << def.name.toStdString();
        if (def.saved) {
            ++written;
            EXPECT_EQ(saved->value(def.name), def.value) << def.name.toStdString();
        }
    }
    EXPECT_EQ(saved->size(), written);
    EXPECT_FALSE(saved->contains("C_EXPIPS"));
    EXPECT_FALSE(saved->contains("C_EXPDYL"));
}
