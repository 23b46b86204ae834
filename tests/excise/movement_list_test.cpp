/*
 * Tests the movement list of one register, opened by calling MOV_BRW by name: row order, columns,
 * the new button's drop-down, the entry buttons routed through the per-kind entry forms, and the
 * report previews. SetUp adds two registers under one excise code and saves four movements, three
 * in A1 and one in A2. Each movement's ADESTINA is set to "DEST " plus its kind and day, so rows
 * can be told apart by column 7. Entry forms are replaced by hooks that record what opened them
 * and are reset in TearDown.
 */
#include "ExciseFixture.h"
#include "excise/movements/Entry.h"

using excise::MovementBuffer;
using rt::operator""_dec;

namespace test {
namespace {

class MovementListTest : public ExciseTest {
  protected:
    void SetUp() override {
        ExciseTest::SetUp();
        addRegister({"IT00TEST", "A1", "GASOLIO AGRICOLO", "OLIMDA", "GASOLIO"});
        addRegister({"IT00TEST", "A2", "ALTRO", "OLLUDA", "GASOLIO"});
        addProduct("GASOLIO");
        excise::LOAD_INIT();
        for (const auto& [kind, d, proto] : {std::tuple("G", 2, "A1"), std::tuple("C", 2, "A1"),
                                             std::tuple("S", 1, "A1"), std::tuple("C", 1, "A2")}) {
            MovementBuffer b = movement(kind, day(d), "GASOLIO", "10"_dec, {}, "IT00TEST", proto);
            // For example, kind "S" on day 1 gives "DEST S1".
            b.ADESTINA = QStringLiteral("DEST %1%2").arg(kind).arg(d);
            EXPECT_TRUE(save(lists::RecordMode::New, b));
        }
    }
    void TearDown() override {
        // Clears the hooks, which capture test locals that must not outlive the test.
        for (const char* k : {"C", "S", "G"}) excise::setEntryForm(k, {});
        ExciseTest::TearDown();
    }

    // Returns null when the protocol is unknown. Otherwise it passes code, protocol, label and
    // "MDA" and takes the list the frame opened last.
    std::shared_ptr<lists::ListScreen> openRegister(const char* proto) {
        const excise::RegisterEntry* e = excise::findRegister("IT00TEST", proto);
        if (!e) return nullptr;
        rt::callFunction("MOV_BRW", {rt::Value(e->CODACC), rt::Value(e->PROTO), rt::Value(e->label),
                                     rt::Value("MDA")});
        return frame.lastList();
    }
};

TEST_F(MovementListTest, ShowsTheRegistersRowsInDateAndKindOrder) {
    auto list = openRegister("A1");
    ASSERT_TRUE(list);
    // The label is cut to its first 28 characters.
    EXPECT_EQ(list->windowTitle(), "IT00TEST/A1 - GASOLIO AGRICO");
    // Rows sort by day and then by kind, so on day 2 C comes before G. The A2 row is left out.
    EXPECT_EQ(allRows(list->grid(), 7), (QStringList{"DEST S1", "DEST C2", "DEST G2"}));
    EXPECT_EQ(list->grid().model().column(0).header, "Progr.");
    EXPECT_EQ(list->grid().model().column(9).align, rt::CellAlign::Right);
    ASSERT_NE(list->button(1), nullptr);
    QStringList menu;
    for (const lists::MenuItem& item : list->button(1)->dropDown) menu << item.text;
    EXPECT_EQ(menu, (QStringList{"Carico Contabile", "Scarico Contabile", "",
                                 "Giacenza Contabile Iniziale"}));
}

TEST_F(MovementListTest, EntryButtonsOpenTheKindOfTheRowAndSaveThroughIt) {
    auto list = openRegister("A1");
    ASSERT_TRUE(list);
    QStringList opened;
    for (const char* k : {"C", "S", "G"})
        excise::setEntryForm(k, [&opened](excise::MovementEntry& e) {
            opened << e.kind + QString::number(lists::modeNumber(e.mode)) + ":" + e.title;
            if (e.mode == lists::RecordMode::New) {
                e.buffer.ADATAREG = ExciseTest::day(3);
                e.buffer.AQTKG = "5"_dec;
                e.buffer.ADESTINA = "NUOVO";
                EXPECT_TRUE(e.save(lists::RecordMode::New, true));
            }
        });
    // The new button's drop-down asks for a load; the button alone for an unload.
    list->button(1)->dropDown[0].run();
    list->press(1);
    EXPECT_EQ(opened, (QStringList{"C1:Nuovo Carico Contabile", "S1:Nuovo Scarico Contabile"}));
    EXPECT_EQ(allRows(list->grid(), 7),
              (QStringList{"DEST S1", "DEST C2", "DEST G2", "NUOVO", "NUOVO"}));
    // A new movement of the list takes the register's fields.
    {
        // goBottom runs once in record order and again after tag 0 is selected. The checks confirm
        // the new movement took A1, the product, PROG 0 and a false TRACK.
        data::Table t(excise::kMovementTable);
        t->goBottom();
        t->selectTag(0);
        t->goBottom();
        EXPECT_EQ(rt::alltrim(t->get("PROTO").text()), "A1");
        EXPECT_EQ(rt::alltrim(t->get("CODENE").text()), "GASOLIO");
        EXPECT_EQ(t->get("PROG").number(), "0"_dec);
        EXPECT_FALSE(t->get("TRACK").logical());
    }
    // The product's totals gather every register: opening 10, loads 10 + 10 + 5, unloads 10 + 5.
    EXPECT_EQ(totals("GASOLIO")["KGESI"], "20"_dec);

    opened.clear();
    list->grid().goBottom();
    list->grid().goTop();
    // Two steps down from the top lands on the third row, "DEST G2", so button 4 opens kind G in
    // mode 4.
    list->grid().goDown();
    list->grid().goDown();
    list->press(4);
    EXPECT_EQ(opened, QStringList{"G4:Mostra Giacenza Contabile Iniziale"});
}

TEST_F(MovementListTest, ReportButtonsPreviewTheRegister) {
    auto list = openRegister("A2");
    ASSERT_TRUE(list);
    // The A2 register's only row, "DEST C1", must appear on the preview. Button 13 gives a second
    // preview with no alert.
    list->press(12);
    ASSERT_EQ(preview.shows, 1);
    ASSERT_FALSE(preview.pages.empty());
    EXPECT_NE(preview.pages.front().findText("DEST C1"), nullptr);
    list->press(13);
    EXPECT_EQ(preview.shows, 2);
    EXPECT_TRUE(ui.texts("alert").isEmpty());
}

}  // namespace
}  // namespace test
