/*
 * Tests of the print layout editor: its form for each document letter, the font buttons, what a
 * save writes, and the handling of unreadable or unwritable files. Each test works in a temporary
 * data folder. CFG_MOD is registered in SetUp and removed in TearDown, and is called through the
 * registry or directly. Queued form handlers read the form's pages, labels, fields and buttons, or
 * type and press in it, before the call returns. The layout file is then read back to check what a
 * save wrote or left alone.
 */
#include <gtest/gtest.h>
#include <QDir>

#include <QFile>
#include <QFileInfo>

#include "runtime/Failure.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "sales/LayoutFile.h"
#include "sales/printing/LayoutEditor.h"
#include "support/FormDriver.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

using rt::operator""_dec;

namespace test {
namespace {

// The editor in a data folder of its own, shown on the form driver.
class LayoutEditorTest : public ::testing::Test {
  protected:
    void SetUp() override { sales::registerLayoutEditor(); }
    void TearDown() override { rt::unregisterFunction("CFG_MOD"); }

    // The labels of one page: those of the rows, or every one with the fields' captions.
    static QStringList labelsOf(const rt::Form& form, int page, bool captions = false) {
        QStringList out;
        for (const rt::FormLabel& l : form.labels)
            if (l.page == page && (captions || !l.anchorRight)) out << l.text;
        return out;
    }
    // Returns the index of the nth match counting from 0, or -1 if there is none. nth is
    // decremented only on buttons that match both page and caption.
    static int buttonOn(const rt::Form& form, int page, const QString& caption, int nth = 0) {
        for (int i = 0; i < int(form.buttons.size()); ++i)
            if (form.buttons[i].page == page && form.buttons[i].caption == caption && nth-- == 0)
                return i;
        return -1;
    }

    TempDir dir;
    ScriptedUi ui;
    FormDriver forms;
};

TEST_F(LayoutEditorTest, TheCreditNoteHasNoGrossTotalRowsAndTheDasSevenPages) {
    QStringList vatPage, totalsPage, pages;
    forms.then([&](FormSession& s) {
        // Page 2 holds the VAT box and page 3 the totals.
        vatPage = labelsOf(s.form(), 2);
        totalsPage = labelsOf(s.form(), 3);
        EXPECT_TRUE(labelsOf(s.form(), 2, true).contains("MARGINE INFERIORE:"));
        pages = s.form().pages;
        // W_XLORD has no field on the credit-note form, while W_XRCOD has one.
        EXPECT_EQ(s.field("W_XLORD"), -1);
        EXPECT_GE(s.field("W_XRCOD"), 0);
    });
    EXPECT_TRUE(rt::callFunction("CFG_MOD", {rt::Value("N")}).logical());
    EXPECT_EQ(forms.titles().value(0), "Coordinate di Stampa  Nota di Credito");
    EXPECT_EQ(pages, (QStringList{" Intestazione ", " Corpo ", " Riquadro IVA ", " Totali ",
                                  " dati DDT ", " Fonts "}));
    // For N the gross total rows move off the VAT page and open the totals page. For A they head
    // the VAT page, as the last call checks.
    EXPECT_FALSE(vatPage.contains("TOTALE IMPORTO:"));
    EXPECT_FALSE(vatPage.contains("TOTALE SCONTO:"));
    EXPECT_EQ(vatPage.value(0), "CODICE IVA:");
    EXPECT_TRUE(vatPage.contains("Layout NOTACRE.EMF  -"));
    EXPECT_EQ(totalsPage.value(0), "TOTALE IMPORTO:");

    forms.then([&](FormSession& s) {
        pages = s.form().pages;
        vatPage = labelsOf(s.form(), 2);
        const QStringList das = labelsOf(s.form(), 5);
        EXPECT_EQ(das.value(0), "Trasportatore/Mezzo:");
        EXPECT_TRUE(das.contains("FATTO A:"));
        EXPECT_EQ(s.field("W_XRITE"), -1);  // kept in the file, never edited
        // Nine "..." buttons, one per font slot on the Fonts page, come before &SALVA and &ESCI.
        EXPECT_EQ(s.buttons(), (QStringList{"...", "...", "...", "...", "...", "...", "...", "...",
                                            "...", "&SALVA", "&ESCI"}));
    });
    rt::callFunction("CFG_MOD", {rt::Value("X")});
    EXPECT_EQ(forms.titles().value(1), "Coordinate di Stampa  D A S");
    ASSERT_EQ(pages.size(), 7);
    EXPECT_EQ(pages[5], " dati DAS ");
    EXPECT_EQ(pages[6], " Fonts ");
    EXPECT_EQ(vatPage.value(0), "CODICE IVA:");

    forms.then([&](FormSession& s) { vatPage = labelsOf(s.form(), 2); });
    rt::callFunction("CFG_MOD", {rt::Value("A")});
    EXPECT_EQ(vatPage.mid(0, 2), (QStringList{"TOTALE IMPORTO:", "TOTALE SCONTO:"}));
}

TEST_F(LayoutEditorTest, TheFontButtonWritesTheFaceAndTheCharacterHeight) {
    // Three font answers are queued: two accepted, then a cancel.
    ui.chooseFontNext(rt::FontChoice{"Arial", 12, 700, true, false});
    ui.chooseFontNext(rt::FontChoice{"Verdana", 9, 600, false, true});
    ui.chooseFontNext(std::nullopt);
    forms.then([&](FormSession& s) {
        const int fonts = s.form().pages.size() - 1;
        EXPECT_TRUE(s.form().press(buttonOn(s.form(), fonts, "...", 0)));
        // The face text joins the name with the style words, and the height is stored negated, so
        // 12 becomes -12.
        EXPECT_EQ(rt::rtrim(s.shown("W_FF1")), "Arial .bold .italic");
        EXPECT_EQ(rt::alltrim(s.shown("W_FD1")), "-12");
        EXPECT_TRUE(s.form().press(buttonOn(s.form(), fonts, "...", 1)));
        EXPECT_EQ(rt::rtrim(s.shown("W_FF2")), "Verdana .underline");  // 600 is no bold
        // Cancelled: the slot keeps its face and height.
        EXPECT_TRUE(s.form().press(buttonOn(s.form(), fonts, "...", 1)));
        EXPECT_EQ(rt::rtrim(s.shown("W_FF2")), "Verdana .underline");
        EXPECT_EQ(rt::alltrim(s.shown("W_FD2")), "-9");
        EXPECT_TRUE(s.press("&SALVA"));
    });
    sales::CFG_MOD("F");
    // The font log shows what each chooser opened on: the two empty slots as ",0", then slot 2
    // again as Verdana,-9.
    EXPECT_EQ(ui.texts("font"), (QStringList{",0", ",0", "Verdana,-9"}));
    const sales::PrintLayout l = sales::loadLayout("FATTURA.MEM");
    EXPECT_EQ(l.faces[1], "Arial .bold .italic");
    EXPECT_EQ(l.heights[1], -12);
    EXPECT_EQ(l.faces[2], "Verdana .underline");
}

TEST_F(LayoutEditorTest, OneChangeSavesEveryValueAndLeavingSavesNothing) {
    forms.then([](FormSession& s) {
        // A decimal comma is accepted, so "12,5" stores 12.5.
        EXPECT_TRUE(s.type("W_XDIT", "12,5"));
        EXPECT_TRUE(s.press("&SALVA"));
    });
    sales::CFG_MOD("X");
    // After one saved change, the file holds every layout name exactly once.
    QStringList expected = layoutNamesByHand();
    expected.sort();
    EXPECT_EQ(namesInLayoutFile(dir.file("DAS.MEM")), expected);
    EXPECT_EQ(sales::loadLayout("DAS.MEM").at(sales::el::DIT).row, "12.5"_dec);

    // Changes then "&ESCI", or the window closed: the file stays byte for byte.
    const QByteArray saved = layoutFileBytes(dir.file("DAS.MEM"));
    forms.then([](FormSession& s) {
        EXPECT_TRUE(s.type("W_YDIT", "40"));
        EXPECT_TRUE(s.type("W_RIGHE", "3"));
        EXPECT_TRUE(s.press("&ESCI"));
    });
    // This handler types and presses nothing, so the form closes without a save.
    forms.then([](FormSession& s) { EXPECT_TRUE(s.type("W_FF1", "Arial")); });
    sales::CFG_MOD("X");
    sales::CFG_MOD("X");
    EXPECT_EQ(layoutFileBytes(dir.file("DAS.MEM")), saved);
    // No invoice layout file was ever created.
    EXPECT_FALSE(QFile::exists(dir.file("FATTURA.MEM")));
}

TEST_F(LayoutEditorTest, ADamagedFileOpensOnTheDefaultsAndAFailedWriteReachesTheHandler) {
    QFile f(dir.file("NOTACRE.MEM"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file holds only a 32-byte header that loadLayout refuses. The editor still opens, on the
    // default W_RIGHE of 10, after one alert naming the file.
    QByteArray header(32, '\0');
    header[11] = char(0xD8);
    f.write(header);
    f.close();
    QString shown;
    forms.then([&](FormSession& s) { shown = s.shown("W_RIGHE"); });
    sales::CFG_MOD("N");
    EXPECT_EQ(rt::alltrim(shown), "10");
    ASSERT_EQ(ui.texts("alert").size(), 1);
    EXPECT_TRUE(ui.texts("alert")[0].contains("NOTACRE.MEM"));

    // A folder stands where the file should go: the save cannot write it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("FATTACC.MEM"));
    std::vector<rt::ErrorInfo> reported;
    // The handler records each report and returns Default. It is reset straight after the call, so
    // later tests do not reach reported.
    rt::setFailureHandler([&reported](const rt::ErrorInfo& e) {
        reported.push_back(e);
        return rt::FailureChoice::Default;
    });
    forms.then([](FormSession& s) { EXPECT_TRUE(s.press("&SALVA")); });
    EXPECT_TRUE(sales::CFG_MOD("A"));
    rt::setFailureHandler({});
    ASSERT_EQ(reported.size(), 1u);
    // The write failure is reported once, as a WriteError that can be retried, and the folder is
    // left in place.
    EXPECT_EQ(reported[0].kind, rt::ErrorInfo::Kind::WriteError);
    EXPECT_TRUE(reported[0].canRetry);
    EXPECT_TRUE(QFileInfo(dir.file("FATTACC.MEM")).isDir());
}

}  // namespace
}  // namespace test
