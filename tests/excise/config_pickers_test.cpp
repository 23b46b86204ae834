/*
 * Tests the configuration dialog's pickers for the office, the request type and the nation, and
 * the defaults that DATI_DEFAULT writes into a new movement from the saved settings and the
 * register's layout. The fixture's Dialog builds a ConfigForm over a ConfigEdit and attaches a
 * FormSession to it for its whole life, so a test can type into a field found by its setting name
 * and then leave it. The office and nation pickers only find rows appended to UFFICI and NAZIONI
 * before the Dialog is built. picks.then gives the action for a pick list that opens, and
 * picks.titles records the lists that opened. The second test saves settings first, then checks
 * the buffers filled for registers of different layouts.
 */
#include "ExciseFixture.h"
#include "config/ConfigDialog.h"
#include "config/ConfigEdit.h"
#include "config/Helpers.h"
#include "config/Settings.h"

namespace {

using Leave = rt::Form::Leave;

// The configuration's telematic page over the customs tables: its pickers are the tables'
// own, reached by name.
class ConfigPickersTest : public test::ExciseTest {
  protected:
    // Members are built in declaration order, so edit exists before the form is built over it, and
    // the form exists before the session wraps it; reordering these fields would build the form
    // over an edit that is not yet constructed.
    struct Dialog {
        config::ConfigEdit edit;
        config::ConfigForm cf = config::buildConfigForm(edit);
        test::FormSession s{*cf.form};
        Dialog() { cf.form->attach(&s); }
        // The destructor body runs before the members are destroyed, so the form is detached while
        // the session it points to is still alive.
        ~Dialog() { cf.form->detach(); }
        int f(const char* setting) const { return cf.field(QString::fromLatin1(setting)); }
        QString value(const char* setting) const {
            // Both ends are trimmed because stored settings keep their padding (C_CODUFF is saved
            // as "IT0002  "), so comparisons are made on the bare text.
            return rt::alltrim(edit.text(QString::fromLatin1(setting)));
        }
        // Returns the form's verdict on leaving: Done when the text is taken, Invalid when it is
        // refused and the focus stays on the field.
        Leave enter(const char* setting, const char* text) {
            s.type(f(setting), QString::fromLatin1(text));
            return s.leave();
        }
    };
};

TEST_F(ConfigPickersTest, OfficeRequestTypeAndNationFillTheirDescriptions) {
    appendRow("UFFICI", {{"CODUFF", "IT0001"}, {"DESUFF", "UD DI ROMA"}});
    appendRow("UFFICI", {{"CODUFF", "IT0002"}, {"DESUFF", "UD DI MILANO"}});
    appendRow("NAZIONI", {{"CODNAZ", "FR"}, {"DESNAZ", "FRANCIA"}});
    Dialog d;

    // An exact code is taken at once.
    EXPECT_EQ(d.enter("C_CODUFF", "it0001"), Leave::Done);
    // The lower-case "it0001" still finds the row coded IT0001, so the match does not depend on
    // the case of what is typed.
    EXPECT_EQ(d.value("C_DESUFF"), "UD DI ROMA");
    // No row was appended for request types, yet "i" is taken and its description filled.
    EXPECT_EQ(d.enter("C_TIPRIC", "i"), Leave::Done);
    EXPECT_EQ(d.value("C_DESRIC"), "INSERIMENTO");
    EXPECT_EQ(d.enter("C_CODNAZ", "fr"), Leave::Done);
    EXPECT_EQ(d.value("C_DESNAZ"), "FRANCIA");
    // Exact codes never open a pick list, so no title was recorded.
    EXPECT_TRUE(picks.titles.isEmpty());

    // Otherwise the list opens near the typed text: a choice fills both fields, closing it
    // keeps the focus on the code.
    picks.then([](lists::PickList& list) {
        // The office names sort as "UD DI MILANO" before "UD DI ROMA", so the top row is IT0002,
        // which is what the checks below expect.
        list.grid().goTop();  // the offices in the order of their names
        list.choose();
    });
    EXPECT_EQ(d.enter("C_CODUFF", "IT      "), Leave::Done);
    EXPECT_EQ(d.value("C_CODUFF"), "IT0002");
    EXPECT_EQ(d.value("C_DESUFF"), "UD DI MILANO");
    // The nation list opens on "X " and closes with no choice, so the leave is refused and the
    // code field keeps the focus.
    EXPECT_EQ(d.enter("C_CODNAZ", "X "), Leave::Invalid);
    EXPECT_EQ(d.s.focused(), d.f("C_CODNAZ"));
    // One list for the office and one for the nation.
    ASSERT_EQ(picks.titles.size(), 2);

    // The descriptions are read-only; the choices reach the file.
    EXPECT_FALSE(d.s.enabled(d.f("C_DESUFF")));
    // The nation is set to a valid code again before saving.
    EXPECT_EQ(d.enter("C_CODNAZ", "FR"), Leave::Done);
    EXPECT_TRUE(d.s.press(QStringLiteral("&SALVA")));
    EXPECT_EQ(rt::alltrim(config::setting("C_DESUFF", {}).text()), "UD DI MILANO");
    // Untrimmed, the saved code keeps its padding: "IT0002" followed by two spaces.
    EXPECT_EQ(config::setting("C_CODUFF", {}).text(), QStringLiteral("IT0002  "));
    EXPECT_EQ(rt::alltrim(config::setting("C_DESNAZ", {}).text()), "FRANCIA");
    // After the save, no table area stays open, although the Dialog itself lives until the end of
    // the test.
    EXPECT_TRUE(rt::openAreas().empty());
}

TEST_F(ConfigPickersTest, NewMovementDefaultsFromTheSettingsAndTheRegisterLayout) {
    addRegister({"IT00OLI", "1", "OLI", "OLLUDA"});
    addRegister({"IT00COM", "1", "COMMERCIALE", "OLIMDC"});
    addRegister({"IT00PRO", "1", "PROFESSIONALE", "OLIMOP"});
    addRegister({"IT00DEP", "1", "DEPOSITO", "OLIMDA"});
    // LOAD_INIT must follow addRegister so that the four registers are the ones it loads.
    excise::LOAD_INIT();

    // Without a settings file only the kind and the layout's sections change.
    excise::MovementBuffer b;
    b.ACODACC = QStringLiteral("IT00OLI      ");
    // IT00OLI has the OLLUDA layout. Of the four section flags, only LTRIB is set, and the request
    // type stays a single space because no settings file exists yet.
    EXPECT_TRUE(config::DATI_DEFAULT(QStringLiteral("C"), b));
    EXPECT_EQ(b.AMOV, "C");
    EXPECT_EQ(b.ATIPRIC, QStringLiteral(" "));
    EXPECT_FALSE(b.LENE2 || b.LBIO || b.LREGI);
    EXPECT_TRUE(b.LTRIB);

    config::Settings s = config::Settings::read();
    s.set("C_TIPRIC", QStringLiteral("I"));
    s.set("C_DESRIC", QStringLiteral("INSERIMENTO"));
    s.set("C_CODNAZ", QStringLiteral("FR"));
    s.set("C_DESNAZ", QStringLiteral("FRANCIA"));
    s.save();
    struct Case {
        const char* code;
        const char* kind;
        bool nation, ene2, bio, trib, regi;
    };
    // The nation is filled for each kind except "G". A code missing from the register list gets
    // all four sections on.
    const Case cases[] = {
        {"IT00COM", "S", true, false, false, false, false},
        {"IT00PRO", "C", true, true, false, true, true},
        {"IT00DEP", "G", false, true, true, true, true},  // a book stock takes no nation
        {"IT00NONE", "S", true, true, true, true, true},  // not in the register list
    };
    for (const Case& c : cases) {
        excise::MovementBuffer m;
        m.ACODACC = QString::fromLatin1(c.code);
        EXPECT_TRUE(config::DATI_DEFAULT(QString::fromLatin1(c.kind), m));
        EXPECT_EQ(m.AMOV, QString::fromLatin1(c.kind));
        EXPECT_EQ(m.ATIPRIC, "I");
        EXPECT_EQ(m.ADESRIC, "INSERIMENTO");
        EXPECT_EQ(rt::alltrim(m.ACODNAZ), c.nation ? "FR" : "") << c.code;
        EXPECT_EQ(rt::alltrim(m.ADESNAZ), c.nation ? "FRANCIA" : "") << c.code;
        EXPECT_EQ(m.LENE2, c.ene2) << c.code;
        EXPECT_EQ(m.LBIO, c.bio) << c.code;
        EXPECT_EQ(m.LTRIB, c.trib) << c.code;
        EXPECT_EQ(m.LREGI, c.regi) << c.code;
    }
}

}  // namespace
