/*
 * Tests the municipality table of the parties module: its fields and tags, the picker that fills
 * town, province and postcode together, adding a municipality from the pick list, the fiscal
 * checks called by name, and an external reader of its index. Each test starts from this module's
 * registrations alone, with generated tables and an empty message log. Rows are written only
 * through add. Pick lists and forms are driven by callbacks queued on picks and forms before the
 * call that opens them, and a forms callback queued inside a picks callback serves a dialog opened
 * from that list.
 */
#include "parties/Municipalities.h"
#include <filesystem>

#include "data/Drivers.h"
#include "data/Table.h"
#include "lists/Dialogs.h"
#include "lists/ListFixture.h"
#include "parties/PartiesModule.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "support/Checkers.h"

namespace test {
namespace {

class MunicipalitiesTest : public ListTest {
  protected:
    // Registrations are cleared before the parties are registered, so GEN_DBF builds files from
    // this module's tables. The ui log is emptied last, so messages raised while the tables are
    // generated are not counted by the tests.
    void SetUp() override {
        ListTest::SetUp();
        data::clearRegistrations();
        parties::registerParties();
        data::GEN_DBF();
        ui.clear();
    }
    void TearDown() override {
        // Clears any town picker left by the test before the base teardown, so it cannot reach the
        // next test.
        lists::setTownPicker({});
        ListTest::TearDown();
    }

    // An ASSERT here ends only this helper, not the calling test. CODICE defaults to empty. The
    // row is committed and then unlocked, so the next add or read finds it written and free.
    static void add(const char* name, const char* province, const char* postcode,
                    const char* code = "") {
        data::Table t(parties::kMunicipalityTable);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->append());
        t->put("COMUNE", rt::Value(name));
        t->put("PROV", rt::Value(province));
        t->put("CAP", rt::Value(postcode));
        t->put("CODICE", rt::Value(code));
        t->commit();
        t->unlock();
    }

    // Counts rows by walking the table from top to eof in its current order.
    static int rows() {
        data::Table t(parties::kMunicipalityTable);
        int n = 0;
        for (t->goTop(); !t->eof(); t->skip(1)) ++n;
        return n;
    }
};

TEST_F(MunicipalitiesTest, TableWithItsNineTagsIsCreatedAndRebuiltWithTheOthers) {
    // fields and widths pair up by index. Tag i+1 is named VORKEL00 followed by i+1 and keys on
    // field i, so tag 1 is CODICE and tag 2 is COMUNE.
    const char* fields[] = {"CODICE",  "COMUNE", "PROV",   "CAP",   "PROVINCIA",
                            "REGIONE", "CODCOM", "CODPRV", "CODREG"};
    const int widths[] = {4, 45, 2, 5, 25, 25, 8, 3, 2};
    add("ROMA", "RM", "00100", "H501");
    add("ANCONA", "AN", "60100", "A271");
    {
        data::Table t(parties::kMunicipalityTable);
        ASSERT_TRUE(t);
        ASSERT_EQ(t->fieldCount(), 9);
        ASSERT_EQ(t->table().tagCount(), 9);
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(fields[i]);
            EXPECT_EQ(t->fieldName(i), fields[i]);
            EXPECT_EQ(t->fieldType(i), 'C');
            EXPECT_EQ(t->table().fields()[i].width, widths[i]);
            EXPECT_EQ(t->table().tagInfo(i + 1).name,
                      QString("VORKEL00%1").arg(i + 1).toStdString());
            EXPECT_EQ(t->table().tagInfo(i + 1).keyExpr, std::string(fields[i]));
        }
    }
    EXPECT_EQ(parties::XCOMU_DB(), 0);  // already there
    // "Verifica Archivi" rebuilds it with the other tables.
    data::GEN_CDX();
    data::Table t(parties::kMunicipalityTable);
    // Tag 2 orders by name, so ANCONA comes before ROMA. Tag 1 orders by code, so A271 comes
    // before H501.
    t->selectTag(2);
    t->goTop();
    EXPECT_EQ(rt::rtrim(t->get("COMUNE").text()), "ANCONA");
    t->selectTag(1);
    t->goTop();
    EXPECT_EQ(t->get("CODICE").text(), "A271");
}

TEST_F(MunicipalitiesTest, PickerFillsTownProvinceAndPostcodeTogether) {
    add("ROMA", "RM", "00100");
    add("MILANO", "MI", "20100");
    add("MILAZZO", "ME", "98057");

    // An exact name is taken at once, each field at its own length.
    QString town = QString("ROMA").leftJustified(30), province(2, ' '), postcode(5, ' ');
    EXPECT_TRUE(parties::COMUNE(town, &province, &postcode));
    EXPECT_TRUE(picks.titles.isEmpty());
    EXPECT_EQ(town, QString("ROMA").leftJustified(30));
    EXPECT_EQ(province, "RM");
    EXPECT_EQ(postcode, "00100");
    EXPECT_TRUE(rt::openAreas().empty());

    // A part of a name opens the list on the nearest one; the second row is chosen.
    town = "MILA";
    // MILA lands on MILANO, the nearest name in order. skip(1) moves to MILAZZO. The postcode
    // pointer is null, so only the town and province are written.
    picks.then([](lists::PickList& list) {
        EXPECT_EQ(cellOf(list.grid(), 0), "MILANO");
        list.grid().skip(1);
        list.choose();
    });
    EXPECT_TRUE(parties::COMUNE(town, &province, nullptr));
    EXPECT_EQ(town, "MILAZZO");
    EXPECT_EQ(province, "ME");
    ASSERT_EQ(picks.titles.size(), 1);
    EXPECT_TRUE(picks.titles[0].startsWith("Comuni - F1=Nuovo - F2=Modifica"));

    // Closed without a choice: nothing changes.
    town = "ZZ";
    EXPECT_FALSE(parties::COMUNE(town, &province, &postcode));
    EXPECT_EQ(town, "ZZ");
    EXPECT_EQ(province, "ME");

    // By name, as the configuration calls it, and in the town row of every record dialog.
    EXPECT_TRUE(
        rt::callFunction("COMUNE", {rt::Value("ROMA"), rt::Value("  "), rt::Value("")}).logical());
    rt::Form form;
    QString t(30, ' '), p(2, ' '), c(5, ' ');
    lists::GETCIT(1, rt::bind(t), rt::bind(p), rt::bind(c), 90, form.root());
    // The town is typed in lowercase but stored upper-cased as MILANO. Leaving the field fills the
    // PROV. and C.A.P. rows from the match.
    forms.then([](FormSession& s) {
        s.type("COMUNE", "milano");
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        EXPECT_EQ(s.shown("PROV."), "MI");
        EXPECT_EQ(s.shown("C.A.P."), "20100");
    });
    rt::showForm(form);
    EXPECT_EQ(t, QString("MILANO").leftJustified(30));
}

TEST_F(MunicipalitiesTest, NewMunicipalityFromThePickListNeedsAName) {
    add("ROMA", "RM", "00100");
    // The user opens a new municipality, tries to leave and to save without a name, then
    // gives up: nothing is written.
    picks.then([this](lists::PickList& list) {
        // The empty name is refused twice, once by SALVA and once by leave, which gives the two
        // identical warnings. ESCI then closes the form without writing.
        forms.then([](FormSession& s) {
            EXPECT_EQ(s.form().pages, QStringList({" Comune ", " Codici "}));
            EXPECT_TRUE(s.type("C.A.P.", "00010"));
            EXPECT_FALSE(s.press("&SALVA"));
            EXPECT_EQ(s.focused(), s.field("COMUNE"));
            EXPECT_EQ(s.leave(), rt::Form::Leave::Invalid);
            EXPECT_TRUE(s.press("&ESCI"));
        });
        EXPECT_TRUE(list.key(Qt::Key_F1));
        list.closeWindow();
    });
    QString town = "CASTEL";
    EXPECT_FALSE(parties::COMUNE(town));
    EXPECT_EQ(ui.texts(), QStringList({"ATTENZIONE: Indicare il nome del Comune !",
                                       "ATTENZIONE: Indicare il nome del Comune !"}));
    EXPECT_EQ(rows(), 1);

    // Then with a name, the codes on the second page, and chooses the new row.
    ui.clear();
    // Insert opens the "Nuovo Comune" form. The typed values are stored upper-cased, and the grid
    // then sits on the new row.
    picks.then([this](lists::PickList& list) {
        forms.then([](FormSession& s) {
            EXPECT_EQ(s.form().title, "Nuovo Comune");
            s.type("COMUNE", "castel gandolfo");
            s.type("SIGLA PROV.", "rm");
            s.type("C.A.P.", "00073");
            s.type("CODICE", "c116");
            s.type("PROVINCIA", "roma");
            s.type("REGIONE", "lazio");
            s.type("Codice COMUNE", "058022");
            s.type("Codice PROVINCIA", "058");
            s.type("Codice REGIONE", "12");
            EXPECT_TRUE(s.press("&SALVA"));
            EXPECT_FALSE(s.isOpen());
        });
        EXPECT_TRUE(list.key(Qt::Key_Insert));
        EXPECT_EQ(cellOf(list.grid(), 0), "CASTEL GANDOLFO");
        list.choose();
    });
    // XX is overwritten by the chosen row's province.
    QString province = "XX", postcode;
    EXPECT_TRUE(parties::COMUNE(town, &province, &postcode));
    EXPECT_EQ(ui.texts(), QStringList{"Comune Salvato !"});
    EXPECT_EQ(town, "CASTEL GANDOLFO");
    EXPECT_EQ(province, "RM");
    EXPECT_EQ(postcode, "00073");

    data::Table t(parties::kMunicipalityTable);
    // Record 2 is the new row, since ROMA was record 1.
    t->goTo(2);
    const char* expected[][2] = {{"CODICE", "C116"},    {"COMUNE", "CASTEL GANDOLFO"},
                                 {"PROV", "RM"},        {"CAP", "00073"},
                                 {"PROVINCIA", "ROMA"}, {"REGIONE", "LAZIO"},
                                 {"CODCOM", "058022"},  {"CODPRV", "058"},
                                 {"CODREG", "12"}};
    for (const auto& [field, value] : expected)
        EXPECT_EQ(rt::rtrim(t->get(field).text()), value) << field;
}

TEST_F(MunicipalitiesTest, FiscalChecksAnswerByName) {
    // A wrong check digit asks, No preselected; a right one passes silently.
    ui.answer(false);
    EXPECT_FALSE(rt::callFunction("PIVA_CHK", {rt::Value("12345678901")}).logical());
    EXPECT_TRUE(rt::callFunction("PIVA_CHK", {rt::Value("12345678903")}).logical());
    ui.answer(true);
    EXPECT_TRUE(rt::callFunction("CF_CHK", {rt::Value("RSSMRA80A01H501X")}).logical());
    EXPECT_TRUE(rt::callFunction("CF_CHK", {rt::Value("RSSMRA80A01H501U")}).logical());
    EXPECT_EQ(ui.texts("yesno").size(), 2);
}

// Tags are chosen by number and the phone book may build the same file under other names:
// index_dump reads tag 2 in name order.
TEST_F(MunicipalitiesTest, IndexDumpReadsTheNameTagInOrder) {
    // The test is skipped where the external reader is not installed.
    if (!std::filesystem::exists(kIndexDump)) GTEST_SKIP() << "index_dump non installato";
    add("ROMA", "RM", "00100");
    add("ANCONA", "AN", "60100");
    add("MILANO", "MI", "20100");
    // The areas are closed so the index file is read with no area holding it open.
    rt::closeAllAreas();
    const std::string out =
        runCommand(std::string(kIndexDump) + " --type char '" +
                   dir.file("COMUNI.CDX").toStdString() + "' VORKEL002 2>/dev/null");
    // Each key is printed with its record number, so ANCONA, the second row added, shows 2.
    EXPECT_EQ(out, "ANCONA 2\nMILANO 3\nROMA 1\n");
}

}  // namespace
}  // namespace test
