/*
 * Tests the customer lookup XBRW_SEL on a five-row table and the array lookup XARR_SEL. A value
 * that matches a key exactly returns its row without any list. A partial, blank or unknown value
 * opens a pick list near it, which a script queued with picks.then then drives; forms.then scripts
 * answer the filter dialog and the prompt. A lookup with no choice returns a false table, and the
 * tests check that no work area stays open. A recording module for the prefix "CLI" captures the
 * record-dialog requests that the pick list's keys make.
 */
#include <gtest/gtest.h>

#include "lists/Browse.h"
#include "lists/ListFixture.h"
#include "lists/Modules.h"
#include "lists/PickList.h"
#include "lists/TableModel.h"

namespace {

using test::allRows;
using test::cellOf;

class PickTest : public test::ListTest {
  protected:
    // By name the rows order BIANCHI, ROMANO, ROSSI, ROSSINI, VERDI, and by code 1, 5, 7, 12, 20.
    // Each field is set through fieldIndex, so the order in createTable does not matter here.
    void SetUp() override {
        ListTest::SetUp();
        // Tag 3 is a text code before the numeric code, like the customers' company code.
        createTable("CLIENTI",
                    {{"CODCLI", 'N', 6, 0}, {"DESCLI", 'C', 30, 0}, {"SIGLA", 'C', 8, 0}},
                    {"CODCLI", "DESCLI", "SIGLA"});
        auto t = exclusive("CLIENTI");
        struct Row {
            int code;
            const char* name;
            const char* sigla;
        } rows[] = {{1, "BIANCHI", "BIA"},
                    {5, "ROSSI", "ROS"},
                    {7, "VERDI", "VER"},
                    {12, "ROMANO", "ROM"},
                    {20, "ROSSINI", "RSN"}};
        for (const Row& r : rows) {
            t->append();
            t->setNumber(t->fieldIndex("CODCLI"), r.code);
            t->setFieldBytes(t->fieldIndex("DESCLI"), r.name);
            t->setFieldBytes(t->fieldIndex("SIGLA"), r.sigla);
        }
    }

    // cellOf(grid, 1) in these tests reads the second column, the name.
    static lists::Columns columns() {
        return {{"Codice", "CODCLI", 10, true, 1, {}}, {"Cliente", "DESCLI", 60, false, 2, {}}};
    }

    // The spec pairs a field kind with a tag, as in the cases below; an empty prefix leaves the
    // record keys without effect.
    data::Table select(const std::optional<rt::Value>& field, const QString& spec = "N1/C2",
                       const lists::RowFilter& filter = {}, const QString& prefix = {}) {
        return lists::XBRW_SEL(field, "CLIENTI", columns(), prefix, "Cliente/i", spec, {}, filter);
    }

    // Returns the chosen row's trimmed name, or an empty string when the table has no area, that
    // is, when nothing was chosen.
    static QString name(const data::Table& chosen) {
        rt::WorkArea* a = chosen.area();
        return a ? a->get("DESCLI").text().trimmed() : QString();
    }

    // A pick-list script that notes the row it opens on and chooses it.
    std::function<void(lists::PickList&)> chooseNoting(QString& openedOn) {
        // The lambda captures openedOn by reference, so the caller's string must outlive the pick
        // list that runs it. Return chooses the current row.
        return [&openedOn](lists::PickList& p) {
            openedOn = cellOf(p.grid(), 1);
            p.key(Qt::Key_Return);
        };
    }
};

TEST_F(PickTest, ExactCodesAreTakenWithoutAList) {
    struct Case {
        rt::Value field;
        QString spec;
        const char* row;
    } cases[] = {
        {rt::Value(5), "N1/C2", "ROSSI"},
        {rt::Value(QStringLiteral("7     ")), "N1/C2", "VERDI"},
        {rt::Value(QStringLiteral("ROSSI     ")), "C2/C1", "ROSSI"},
        // A numeric code typed where the first pair is a text tag is found through tag 1.
        {rt::Value(12), "C3/C2", "ROMANO"},
        {rt::Value(QStringLiteral("ROM")), "C3/C2", "ROMANO"},
    };
    for (const Case& c : cases) {
        data::Table alias = select(c.field, c.spec);
        EXPECT_EQ(name(alias), QString::fromUtf8(c.row)) << c.spec.toStdString();
    }
    // No pick list opened, and each returned table ended with its loop iteration, leaving no area
    // open.
    EXPECT_TRUE(picks.titles.isEmpty());
    EXPECT_TRUE(rt::openAreas().empty());
}

TEST_F(PickTest, PartialOrEmptyValuesOpenTheListNearThem) {
    struct Case {
        rt::Value field;
        QString spec;
        const char* openedOn;
    } cases[] = {
        // The key is longer than the text: no exact match, the list opens on the nearest.
        {rt::Value(QStringLiteral("ROSS")), "C3/C2", "ROSSI"},
        {rt::Value(QStringLiteral("ROSSIN")), "C3/C2", "ROSSINI"},
        {rt::Value(QStringLiteral("RZ")), "N1/C2", "VERDI"},
        {rt::Value(QStringLiteral("ZZ")), "N1/C2", "VERDI"},  // past the end: the last row
        {rt::Value(QStringLiteral("      ")), "N1/C2", "BIANCHI"},
        // No code 9: the text pair seeks the value, which comes before every name.
        {rt::Value(9), "N1/C2", "BIANCHI"},
        // A number wider than any code is no code either.
        {rt::Value(QString(30, QLatin1Char('9'))), "N1/C2", "BIANCHI"},
    };
    for (const Case& c : cases) {
        QString openedOn;
        picks.then(chooseNoting(openedOn));
        data::Table alias = select(c.field, c.spec);
        EXPECT_EQ(openedOn, QString::fromUtf8(c.openedOn)) << c.field.toString().toStdString();
        EXPECT_EQ(name(alias), openedOn);
    }
    // The title names the function keys even with no prefix, where the test below shows they do
    // nothing.
    EXPECT_EQ(picks.titles.front(),
              QStringLiteral("Clienti - F1=Nuovo - F2=Modifica - F3=Cancella - F4=Mostra - "
                             "F8=Cerca - F9=Filtro"));
}

TEST_F(PickTest, FilterAlwaysShowsTheListAndKeepsItsRestriction) {
    QStringList rows;
    picks.then([&rows, this](lists::PickList& p) {
        rows = allRows(p.grid(), 1);
        // A user filter in the pick list stays within the lookup's filter.
        forms.then([](test::FormSession& s) {
            s.set(s.field(QStringLiteral("COLONNA")), rt::Value(2));
            s.type(QStringLiteral("FILTRO"), QStringLiteral("ROSSIN"));
            s.press(QStringLiteral("ATTIVA FILTRO"));
        });
        lists::XBRW_FILTRO(p.context());
        EXPECT_TRUE(allRows(p.grid(), 1).isEmpty());
        forms.then([](test::FormSession& s) {
            s.set(s.field(QStringLiteral("COLONNA")), rt::Value(2));
            s.type(QStringLiteral("FILTRO"), QStringLiteral("ROS"));
            s.press(QStringLiteral("ATTIVA FILTRO"));
        });
        lists::XBRW_FILTRO(p.context());
        EXPECT_EQ(allRows(p.grid(), 1), QStringList{"ROSSI"});
        p.choose();
    });
    // Code 5 is an exact match, yet the filter shows the list anyway: CODCLI < 10 keeps BIANCHI
    // (1), ROSSI (5) and VERDI (7). The user filter "ROSSIN" is then empty because ROSSINI has
    // code 20. "ROS" keeps only ROSSI, since ROMANO (12) lies outside the lookup's filter.
    data::Table alias =
        select(rt::Value(5), "N1/C2", lists::conditionFilter(QStringLiteral("CODCLI < 10")),
               QStringLiteral("CLI"));
    EXPECT_EQ(rows, (QStringList{"BIANCHI", "ROSSI", "VERDI"}));
    EXPECT_EQ(name(alias), QStringLiteral("ROSSI"));
}

TEST_F(PickTest, NoChoiceClosesTheTable) {
    picks.then([](lists::PickList& p) { p.key(Qt::Key_Escape); });
    EXPECT_FALSE(select(rt::Value(QStringLiteral("ROSS")), "C2/C1"));
    // No script is queued this time, yet the list still closes with no choice.
    EXPECT_FALSE(select(rt::Value(QStringLiteral("ROSS")), "C2/C1"));  // closed without a script
    EXPECT_TRUE(rt::openAreas().empty());

    // Without a field the prompt asks; cancelling it opens nothing.
    forms.then([](test::FormSession& s) { s.press(QStringLiteral("&ANNULLA")); });
    // Without a field a prompt titled "Seleziona Cliente" asks for the value. Cancelling it opens
    // no pick list, so only the two lists above count.
    EXPECT_FALSE(select(std::nullopt));
    EXPECT_EQ(forms.titles().back(), QStringLiteral("Seleziona Cliente"));
    EXPECT_EQ(picks.titles.size(), 2);
}

TEST_F(PickTest, WithoutPrefixOnlyEnterAndDoubleClickChoose) {
    std::vector<lists::GetRequest> gets;
    lists::registerModule(test::recordingModule("CLI", gets));
    picks.then([](lists::PickList& p) {
        for (int key : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F8, Qt::Key_F9,
                        Qt::Key_Insert, Qt::Key_Delete, Qt::Key_Space, Qt::Key_A})
            EXPECT_FALSE(p.key(key, key == Qt::Key_A ? "a" : ""));
        EXPECT_TRUE(p.popup().empty());
        EXPECT_FALSE(p.chosen());
        // The list opens by code, so one step down from BIANCHI (1) reaches ROSSI (5).
        p.grid().goDown();
        p.doubleClick();
    });
    data::Table alias = select(rt::Value(QStringLiteral("    ")));
    EXPECT_EQ(name(alias), QStringLiteral("ROSSI"));
    EXPECT_TRUE(gets.empty());
    alias.close();

    // With a prefix the keys open the module's record dialog with the pick list's context.
    picks.then([](lists::PickList& p) {
        EXPECT_TRUE(p.key(Qt::Key_F1));
        EXPECT_TRUE(p.key(Qt::Key_F3));
        // The popup's fourth entry opens the record in view mode, like F4.
        p.popup()[3].run();  // "M&ostra\tF4"
        EXPECT_EQ(p.popup().back().text, QStringLiteral("&Seleziona\tINVIO"));
    });
    // The script never chooses, so the lookup returns false after three requests: new, delete and
    // view. The request from F1 is marked as not coming from a button.
    EXPECT_FALSE(select(rt::Value(QStringLiteral("    ")), "N1/C2", {}, "CLI"));
    ASSERT_EQ(gets.size(), 3u);
    EXPECT_EQ(gets[0].mode, lists::RecordMode::New);
    EXPECT_EQ(gets[0].title, QStringLiteral("Nuovo Cliente"));
    EXPECT_FALSE(gets[0].fromButton);
    EXPECT_EQ(gets[1].title, QStringLiteral("Cancella Cliente"));
    EXPECT_EQ(gets[2].mode, lists::RecordMode::View);
    EXPECT_EQ(gets[0].context->columns.size(), 2u);
    lists::unregisterModule("CLI");
}

TEST(ArrayPick, FieldValueOrChoice) {
    test::PickDriver picks;
    std::vector<QStringList> rows{{"S", "Scarico"}, {"C", "Carico"}};
    std::vector<lists::ArrayColumn> columns{{"Cod.", 10, false}, {"Descrizione", 60, false}};
    // A value matching a row's first column returns that row's 1-based index without a list. "X"
    // matches nothing and opens the list, whose script picks row 2.
    EXPECT_EQ(lists::XARR_SEL(rows, columns, QStringLiteral("S")), 1);
    EXPECT_EQ(lists::XARR_SEL(rows, columns, QStringLiteral("C")), 2);
    EXPECT_TRUE(picks.titles.isEmpty());

    picks.then([](lists::PickList& p) {
        p.grid().goDown();
        p.key(Qt::Key_Return);
    });
    EXPECT_EQ(lists::XARR_SEL(rows, columns, QStringLiteral("X")), 2);
    EXPECT_EQ(picks.titles.back(), QStringLiteral("Seleziona la scelta"));
    // With no script queued and no value, the list titled "Esito" closes without a choice and the
    // call returns 0.
    EXPECT_EQ(lists::XARR_SEL(rows, columns, std::nullopt, QStringLiteral("Esito")), 0);
    EXPECT_EQ(picks.titles.back(), QStringLiteral("Esito"));
}

}  // namespace
