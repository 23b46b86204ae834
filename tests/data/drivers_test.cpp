/*
 * Tests the table drivers. GEN_DBF runs the registered table creators and then rebuilds only the
 * index files that are missing, unreadable or lack their declared tags. IND_DBF asks for
 * confirmation, purges deleted rows, runs the recomputations and reports the counts. GEN_TEMP
 * makes a temporary copy of the items table. The DriversTest fixture registers fake modules whose
 * creator and index-builder closures append to a shared log, so each test can check which steps
 * ran and in what order. Registrations are cleared before and after each test so that no module
 * leaks between tests.
 */
#include "data/Drivers.h"
#include "DataFixture.h"
#include "data/TempTables.h"
#include "xbase/Cdx.h"

namespace data {
namespace {

using test::DataTest;

// Every module's creator and index builder write their prefix plus "_DB" or "_IDX" into log, which
// the tests compare against the expected call sequence.
class DriversTest : public DataTest {
  protected:
    void SetUp() override { clearRegistrations(); }
    void TearDown() override {
        clearRegistrations();
        DataTest::TearDown();
    }
    // A module with one table NAME and one tag on NOME, registered under its prefix.
    void registerModule(const QString& prefix, const char* table,
                        std::vector<std::string> rows = {}) {
        const std::string name = table;
        registerCreator(
            prefix,
            [=, this] {
                log << prefix + "_DB";
                int n = CREA_DBF(table, {{"CODICE", 'N', 6, 0}, {"NOME", 'C', 20, 0}}, table);
                // The tests expect a creator to return 2 when it makes both the table and its
                // index and 1 when it makes only the index, so rows are seeded only on the first,
                // fresh creation.
                if (n == 2 && !rows.empty()) {
                    // Areas are closed before the exclusive open below, so that no area still
                    // holds the table.
                    rt::closeAllAreas();
                    xbase::OpenOptions o;
                    o.exclusive = true;
                    auto t = xbase::Table::open(name + ".DBF", o);
                    for (const auto& r : rows) {
                        t->append();
                        // Field indexes start at 0, so field 1 is NOME.
                        t->setFieldBytes(1, r);
                    }
                }
                return n;
            },
            {table});
        registerIndexBuilder(prefix, [=, this](const Progress& p) {
            log << prefix + "_IDX";
            // A single tag, number 1, on the NOME expression; the index file is named after the
            // table.
            return CREA_CDX(table, {{1, "NOME", {}}}, table, p);
        });
    }
    QStringList log;
};

TEST_F(DriversTest, GenDbfRunsTheCreatorsInOrderThenRebuildsWhenNeeded) {
    registerModule("MOV", "MOVIME");
    registerModule("ACC", "ACCISE");
    registerModule("CLI", "CLIENTI");
    // Three fresh modules each count 2 (table plus index), which gives 6.
    EXPECT_EQ(GEN_DBF(), 6);
    // Creators run in prefix order (ACC, CLI, MOV) whatever the registration order, and every
    // index builder runs only after all the creators.
    EXPECT_EQ(log, (QStringList{"ACC_DB", "CLI_DB", "MOV_DB", "ACC_IDX", "CLI_IDX", "MOV_IDX"}));
    EXPECT_TRUE(QFile::exists("MOVIME.CDX"));
    log.clear();
    EXPECT_EQ(GEN_DBF(), 0);  // nothing missing: no rebuild
    EXPECT_EQ(log, (QStringList{"ACC_DB", "CLI_DB", "MOV_DB"}));

    // An index file deleted: the creator counts 1 and that index file alone is rebuilt.
    QFile::remove("CLIENTI.CDX");
    // The untouched ACCISE index is kept byte for byte, to prove that only the missing index is
    // rebuilt.
    const QByteArray registers = bytes("ACCISE.CDX");
    log.clear();
    EXPECT_EQ(GEN_DBF(), 1);
    EXPECT_EQ(log, (QStringList{"ACC_DB", "CLI_DB", "MOV_DB", "CLI_IDX"}));
    EXPECT_TRUE(QFile::exists("CLIENTI.CDX"));
    EXPECT_EQ(bytes("ACCISE.CDX"), registers);

    // An index file that cannot be read is rebuilt like a missing one.
    {
        QFile f("MOVIME.CDX");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Overwrites the first 16 bytes in place, so the file still exists but can no longer be
        // read as an index.
        f.write(QByteArray(16, '\xFF'));
    }
    log.clear();
    // The return stays 0 because the creator counts only missing files; the unreadable index is
    // found and rebuilt by GEN_DBF's own check.
    EXPECT_EQ(GEN_DBF(), 0);
    EXPECT_EQ(log, (QStringList{"ACC_DB", "CLI_DB", "MOV_DB", "MOV_IDX"}));
    EXPECT_NE(rt::area(APRI_DB("MOVIME")), nullptr);
    rt::closeAllAreas();

    // So is one without the tags its module declares, or with another key in their place.
    declareIndex("CLIENTI", {"NOME"});
    {
        xbase::CdxFile tagless;
        // Creates a valid index file that has no tags at all.
        tagless.create("CLIENTI.CDX");
    }
    log.clear();
    EXPECT_EQ(GEN_DBF(), 0);
    EXPECT_EQ(log, (QStringList{"ACC_DB", "CLI_DB", "MOV_DB", "CLI_IDX"}));
    // After the rebuild the stored tag matches the declared NOME key.
    EXPECT_TRUE(indexTrusted("CLIENTI"));
    // Rebuilding with a tag on CODICE instead leaves a file that is readable but has the wrong
    // key, so it is no longer trusted.
    ASSERT_EQ(CREA_CDX("CLIENTI", {{1, "CODICE", {}}}, "Clienti"), 0);
    EXPECT_FALSE(indexTrusted("CLIENTI"));
    log.clear();
    GEN_DBF();
    EXPECT_EQ(log, (QStringList{"ACC_DB", "CLI_DB", "MOV_DB", "CLI_IDX"}));
    // Letter case and blanks of a stored key do not matter.
    declareIndex("CLIENTI", {"nome "});
    // Trusted even though the declared key differs from the stored NOME only in case and a
    // trailing blank.
    EXPECT_TRUE(indexTrusted("CLIENTI"));
}

// A creator that reports 0 even when the index file is missing must not stop GEN_DBF from
// rebuilding that index.
TEST_F(DriversTest, GenDbfChecksIndexFilesOfCreatorsThatDoNotCountThem) {
    registerModule("SCAD", "SCADECLI");
    EXPECT_EQ(GEN_DBF(), 2);
    // Registering again under SCAD replaces the creator with one that always returns 0, while the
    // index builder from registerModule stays.
    registerCreator("SCAD", [] { return 0; }, {"SCADECLI"});
    QFile::remove("SCADECLI.CDX");
    // Returns 0 from the new creator, yet the missing index file is still rebuilt.
    EXPECT_EQ(GEN_DBF(), 0);
    EXPECT_TRUE(QFile::exists("SCADECLI.CDX"));
}

TEST_F(DriversTest, IndDbfPurgesDeletedRowsAndReportsTheCounts) {
    // CLIENTI gets four rows; deleting rows 2 and 3 below leaves 2, which the report and the
    // record count must show.
    registerModule("ACC", "ACCISE", {"R1", "R2"});
    registerModule("CLI", "CLIENTI", {"ROSSI", "BIANCHI", "VERDI", "NERI"});
    registerModule("MOV", "MOVIME", {"M1", "M2", "M3"});
    QStringList recomputed;
    for (const char* v : {"VER_CONT", "VER_ENE", "VER_BUO", "VER_ART"})
        registerRecomputation(v, [&recomputed, v](const Progress&) { recomputed << v; });
    GEN_DBF();
    {
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open("CLIENTI.DBF", o);
        t->goTo(2);
        t->deleteRow();
        t->goTo(3);
        t->deleteRow();
    }
    // Tables of open windows are closed by the rebuild.
    ASSERT_FALSE(APRI_DB("MOVIME").isEmpty());
    ui.clear();
    recomputed.clear();
    // The queued answer goes to the confirmation box; No ends IND_DBF after that one box.
    ui.answer(false);
    IND_DBF();
    EXPECT_EQ(ui.boxes().size(), 1u);  // No: nothing else happens
    EXPECT_EQ(rt::openAreas().size(), 1u);

    ui.answer(true);
    IND_DBF();
    EXPECT_TRUE(rt::openAreas().empty());
    // The recomputations run in the driver's own fixed order, not in their registration order.
    EXPECT_EQ(recomputed, (QStringList{"VER_ENE", "VER_ART", "VER_BUO", "VER_CONT"}));
    const auto& boxes = ui.boxes();
    // ui is not cleared between the two runs, so boxes[0] is the refused confirmation and boxes[1]
    // is the accepted one.
    ASSERT_GE(boxes.size(), 3u);
    EXPECT_EQ(boxes[1].text, "Confermi Verifica Archivi e Ricostruzione Indici ?");
    EXPECT_EQ(boxes[1].title, "Verifica Archivi");
    const auto& done = boxes.back();
    EXPECT_EQ(done.kind, "info");
    EXPECT_EQ(done.title, "Verifica Archivi");
    // FORNITORI and PRODOTTI show 0 because no module is registered for them.
    EXPECT_EQ(done.text,
              "Verifica Archivi e Ricostruzioni Indici completata in 00:00:00 !\n"
              "In Archivio ci sono:\n2 CODICI ACCISE\n2 CLIENTI\n0 FORNITORI\n0 PRODOTTI\n"
              "3 MOVIMENTI");
    EXPECT_TRUE(ui.meterTexts().contains("Ricostruzione Indice CLIENTI in corso ..."));
    EXPECT_EQ(ui.openProgressBoxes(), 0);
    auto t = xbase::Table::open("CLIENTI.DBF");
    // Two records means the deleted rows were physically removed, not just marked.
    EXPECT_EQ(t->recordCount(), 2u);
}

// A table another workstation holds is left as it was, and the report says so instead of
// counting it as rebuilt with no rows.
TEST_F(DriversTest, IndDbfListsATableHeldElsewhereAsSkipped) {
    registerModule("ACC", "ACCISE", {"R1", "R2"});
    registerModule("CLI", "CLIENTI", {"ROSSI", "BIANCHI"});
    registerModule("MOV", "MOVIME", {"M1"});
    GEN_DBF();
    const QByteArray cdx = bytes("CLIENTI.CDX");
    // A shared open by a second handle stands in for another workstation holding the table.
    auto other = xbase::Table::open("CLIENTI.DBF");  // another workstation has it open
    ui.clear();
    ui.answer(true);   // Confermi Verifica Archivi
    // The second queued answer dismisses the retry prompt for the busy table.
    ui.answer(false);  // the busy table: Cancel
    IND_DBF();
    EXPECT_EQ(ui.texts("retry"), QStringList{"L'Archivio CLIENTI è occupato da un altro utente !"});
    EXPECT_EQ(ui.boxes().back().text,
              "Verifica Archivi e Ricostruzioni Indici completata in 00:00:00 !\n"
              "In Archivio ci sono:\n2 CODICI ACCISE\nCLIENTI: archivio non ricostruito\n"
              "0 FORNITORI\n0 PRODOTTI\n1 MOVIMENTI\n\n"
              "Archivi non ricostruiti perché in uso da un altro utente:\nCLIENTI");
    // The skipped table's index is left untouched.
    EXPECT_EQ(bytes("CLIENTI.CDX"), cdx);

    // Once free, it is rebuilt and counted again.
    other->close();
    ui.clear();
    ui.answer(true);
    IND_DBF();
    EXPECT_TRUE(ui.boxes().back().text.contains("\n2 CLIENTI\n"));
    EXPECT_FALSE(ui.boxes().back().text.contains("non ricostruit"));
}

class GenTempTest : public DataTest {
  protected:
    // ARTICOLI has two fields named UM of different widths, plus a memo field; its third row is
    // deleted, so the copy should hold 2 rows.
    void SetUp() override {
        // The items table with its second UM field.
        xbase::createDbf("ARTICOLI.DBF", {{"CODART", 'C', 15, 0},
                                          {"DESART", 'C', 40, 0},
                                          {"UM", 'C', 2, 0},
                                          {"PREZZO", 'N', 12, 4},
                                          {"UM", 'C', 3, 0},
                                          {"NOTE", 'M', 10, 0}});
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open("ARTICOLI.DBF", o);
        const char* items[][2] = {{"GAS", "GASOLIO"}, {"BEN", "BENZINA"}, {"OLI", "OLIO"}};
        for (auto& it : items) {
            t->append();
            t->setFieldBytes(0, it[0]);
            t->setFieldBytes(1, it[1]);
            t->setFieldBytes(2, "LT");
            t->setNumericText(3, "1.2345");
            t->setFieldBytes(4, "KG");
            t->setMemo(5, std::string("nota ") + it[0]);
        }
        t->goTo(3);
        t->deleteRow();
    }
};

TEST_F(GenTempTest, CopiesTheVisibleItemsTwiceGivesOneCopy) {
    // GEN_TEMP must leave this area open while closing any areas it opens itself.
    const QString other = APRI_DB("ARTICOLI");  // a list window's table stays open
    GEN_TEMP();
    // Running a second time still leaves a single copy of each row.
    GEN_TEMP();
    EXPECT_TRUE(ui.shown("Generazione Archivio Temporanei in corso ..."));
    EXPECT_EQ(ui.openProgressBoxes(), 0);
    ASSERT_NE(rt::area(other), nullptr);
    EXPECT_EQ(rt::openAreas().size(), 1u);

    auto t = xbase::Table::open("T_ARTICO.DBF");
    ASSERT_EQ(t->fieldCount(), 6);
    // The second UM field keeps its own name and width 3 in the copy.
    EXPECT_EQ(t->fields()[4].name, "UM");
    EXPECT_EQ(t->fields()[4].width, 3u);
    EXPECT_EQ(t->recordCount(), 2u);
    ASSERT_EQ(t->tagCount(), 2);
    // Tags are named after their key field with the tag number appended.
    EXPECT_EQ(t->tagInfo(1).name, "CODART1");
    EXPECT_EQ(t->tagInfo(2).name, "DESART2");
    t->selectTag(1);
    t->goTop();
    // Under the CODART tag, BEN sorts first of the two rows left.
    EXPECT_EQ(t->fieldBytes(0).substr(0, 3), "BEN");
    // The numeric value keeps its width-12 text form with 4 decimals.
    EXPECT_EQ(t->fieldBytes(3), "      1.2345");
    EXPECT_EQ(t->fieldBytes(4), "KG ");
    EXPECT_EQ(t->memo(5), "nota BEN");
    EXPECT_EQ(t->verifyIndex(), "");
}

TEST_F(GenTempTest, ACopyInUseElsewhereIsLeftAlone) {
    GEN_TEMP();
    const QByteArray before = bytes("T_ARTICO.DBF");
    auto inUse = xbase::Table::open("T_ARTICO.DBF");
    // No is the answer to the busy-copy prompt, so the copy is left as it was and no area stays
    // open.
    ui.answer(false);
    GEN_TEMP();
    EXPECT_EQ(bytes("T_ARTICO.DBF"), before);
    EXPECT_TRUE(rt::openAreas().empty());
}

// The caller hears whether a fresh copy was made: an old copy is never taken for the new.
TEST_F(GenTempTest, TellsItsCallerWhetherTheCopyWasMade) {
    EXPECT_TRUE(GEN_TEMP());
    {
        auto inUse = xbase::Table::open("T_ARTICO.DBF");
        ui.answer(false);
        // With the copy held elsewhere and the retry refused, GEN_TEMP reports false instead of
        // taking the old copy for a new one.
        EXPECT_FALSE(GEN_TEMP());
    }
    EXPECT_TRUE(GEN_TEMP());
    // The items held exclusively elsewhere: nothing to copy from.
    xbase::OpenOptions ex;
    ex.exclusive = true;
    // Held exclusively, the source cannot be read; the old copy stays on disk, but GEN_TEMP still
    // reports false.
    auto items = xbase::Table::open("ARTICOLI.DBF", ex);
    ui.answer(false);
    EXPECT_FALSE(GEN_TEMP());
    EXPECT_TRUE(QFile::exists("T_ARTICO.DBF"));
}

}  // namespace
}  // namespace data
