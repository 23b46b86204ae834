/*
 * Tests of the print layout model and its file: the value names and defaults, the font face texts
 * and slot numbers, loading over the defaults, and saving back. Layout files are built with the
 * LayoutFile helper inside a temporary folder. The scripted ui records the stop message shown when
 * a print cannot load its layout. Loading is checked both ways: loadLayout throws on a damaged
 * file, while loadLayoutForPrint shows a message and returns false.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <cstring>

#include "runtime/Failure.h"
#include "sales/LayoutFile.h"
#include "sales/printing/Layout.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

using rt::operator""_dec;

namespace test {
namespace {

class LayoutTest : public ::testing::Test {
  protected:
    TempDir dir;
    ScriptedUi ui;
};

TEST_F(LayoutTest, TheValuesAndTheirDefaults) {
    QStringList expected = layoutNamesByHand();
    ASSERT_EQ(expected.size(), 251);
    EXPECT_EQ(sales::layoutValueNames(), expected);
    const sales::PrintLayout l;
    EXPECT_EQ(l.W_RIGHE, 10);
    // Only the sum of the four margins is checked.
    EXPECT_EQ(l.W_EMFLFT + l.W_EMFTOP + l.W_EMFRGT + l.W_EMFBOT, 600);
    for (const sales::LayoutPlace& p : l.places) EXPECT_FALSE(p.placed());
    sales::LayoutPlace p;
    // A column of 5, or a row of -0.5, each make a place count as placed.
    p.col = "5"_dec;
    EXPECT_TRUE(p.placed());  // row 0, column 5: the top row
    p = {};
    p.row = "-0.5"_dec;
    EXPECT_TRUE(p.placed());
    // The label of BASE depends on the document letter.
    EXPECT_EQ(sales::layoutLabel(sales::el::BASE, "A"), "TOTALE IMPORTO NETTO:");
    EXPECT_EQ(sales::layoutLabel(sales::el::BASE, "X"), "TOTALE IMPORTO:");
}

TEST_F(LayoutTest, FaceTextsAndSlots) {
    const struct {
        const char* text;
        const char* face;
        bool bold, italic, underline;
    } cases[] = {
        {"Arial .bold .italic", "Arial", true, true, false},
        {"  Times New Roman .underline  ", "Times New Roman", false, false, true},
        {"Courier New", "Courier New", false, false, false},
        {"Arial.bold", "Arial", true, false, false},
        {"Arial .BOLD", "Arial .BOLD", false, false, false},  // the case the editor writes
        {"", "", false, false, false},
    };
    // The face name is trimmed. A lowercase style word is found with or without a space before its
    // dot, while an uppercase one stays part of the name.
    for (const auto& c : cases) {
        EXPECT_EQ(sales::FNT_NAME(c.text), c.face) << c.text;
        EXPECT_EQ(sales::FNT_BOLD(c.text), c.bold) << c.text;
        EXPECT_EQ(sales::FNT_ITALIC(c.text), c.italic) << c.text;
        EXPECT_EQ(sales::FNT_UNDER(c.text), c.underline) << c.text;
    }
    const std::pair<int, int> choices[] = {{0, 1}, {1, 1},  {2, 2}, {7, 7},
                                           {9, 9}, {10, 1}, {-1, 1}};
    // Slots 1, 2, 7 and 9 keep their number, while 0, 10 and -1 give font 1.
    for (const auto& [slot, font] : choices) EXPECT_EQ(sales::FNT_OBJ(slot), font) << slot;
}

TEST_F(LayoutTest, LoadingTakesTheFileOverTheDefaultsInAnyCaseOfItsName) {
    // Without a file, every value keeps its default and the map of the file's values is empty.
    sales::PrintLayout none = sales::loadLayout("DAS.MEM");
    EXPECT_EQ(none.W_RIGHE, 10);
    EXPECT_EQ(none.file.size(), 0u);

    // The file is written as das.mem and loaded as DAS.MEM. A value of the wrong type, such as a
    // number in W_FF2, leaves the default, here an empty face. An unknown name, W_EXTRA, is kept
    // in l.file.
    LayoutFile()
        .place("DES", 12.25, 3.5, 2)
        .set("W_RIGHE", rt::Value(20))
        .set("W_XDIT", rt::Value(QStringLiteral("7")))  // another type: the default stays
        .set("W_FF2", rt::Value(4))
        .font(3, "Arial .bold", -10)
        .set("W_EXTRA", rt::Value(1))
        .write(dir.file("das.mem"));
    const sales::PrintLayout l = sales::loadLayout("DAS.MEM");
    EXPECT_EQ(l.at(sales::el::DES).row, "12.25"_dec);
    EXPECT_EQ(l.at(sales::el::DES).col, "3.5"_dec);
    EXPECT_EQ(l.at(sales::el::DES).font, 2);
    EXPECT_EQ(l.W_RIGHE, 20);
    EXPECT_FALSE(l.placed(sales::el::DIT));
    EXPECT_EQ(l.faces[2], "");
    EXPECT_EQ(l.faces[3], "Arial .bold");
    EXPECT_EQ(l.heights[3], -10);
    EXPECT_EQ(l.W_EMFLFT, 150);
    EXPECT_TRUE(l.file.contains("W_EXTRA"));

    // A damaged file: an error naming it; for a print, a message and no layout.
    QFile f(dir.file("das.mem"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray header(32, '\0');
    std::memcpy(header.data(), "W_XDES", 6);
    header[11] = char(0xD8);  // no type of the format
    f.write(header);
    f.close();
    EXPECT_THROW(sales::loadLayout("DAS.MEM"), rt::Failure);
    sales::PrintLayout kept;
    // The print loader does not throw. It shows one stop naming the file as it is spelled on disk
    // and returns false.
    EXPECT_FALSE(sales::loadLayoutForPrint(kept, "DAS.MEM"));
    ASSERT_EQ(ui.texts("stop").size(), 1);
    EXPECT_TRUE(ui.texts("stop")[0].contains("das.mem"));
}

TEST_F(LayoutTest, SavingWritesEveryValueAndKeepsWhatNobodyChanged) {
    // W_XRITE and W_EXTRA are written by hand, and the load then changes only DOC's row.
    LayoutFile()
        .set("W_XRITE", rt::Value("3.75"_dec))
        .set("W_EXTRA", rt::Value(QStringLiteral("altro")))
        .set("C_NOTAW", rt::Value(1))
        .write(dir.file("FATTURA.MEM"));
    const QByteArray before = layoutFileBytes(dir.file("FATTURA.MEM"));
    sales::PrintLayout l = sales::loadLayout("FATTURA.MEM");
    l.at(sales::el::DOC).row = "4"_dec;
    sales::saveLayout("FATTURA.MEM", l);

    // The saved file holds every known name plus the unknown W_EXTRA. The unchanged W_XRITE and
    // W_EXTRA read back with their values.
    QStringList expected = layoutNamesByHand() << "W_EXTRA";
    expected.sort();
    EXPECT_EQ(namesInLayoutFile(dir.file("FATTURA.MEM")), expected);
    const sales::PrintLayout again = sales::loadLayout("FATTURA.MEM");
    EXPECT_EQ(again.at(sales::el::DOC).row, "4"_dec);
    EXPECT_EQ(again.at(sales::el::RITE).row, "3.75"_dec);
    EXPECT_EQ(again.file.value("W_EXTRA").text(), "altro");
    // The record of a value left alone is written back byte for byte.
    const QByteArray after = layoutFileBytes(dir.file("FATTURA.MEM"));
    // The record is taken as the 40 bytes starting at the name W_XRITE, and it must appear
    // unchanged in the saved file.
    const QByteArray rite = before.mid(before.indexOf("W_XRITE"), 32 + 8);
    EXPECT_TRUE(after.contains(rite));
}

}  // namespace
}  // namespace test
