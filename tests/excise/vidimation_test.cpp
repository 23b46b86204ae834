/*
 * Tests for the printing of blank register sheets for official stamping (vidimation), checked
 * through the recorded preview pages and the printer's metrics. VID_REG runs the dialog, refusing
 * operators without the needed right, and saves the four typed values to VIDIMA.MEM so the next
 * dialog proposes them again. VID2_REG prints one landscape sheet per page from V_PAGINI to
 * V_PAGFIN, each with a company line, a page number and a register line built by the formatting
 * helpers tested beside it. A reversed range or a missing printer prints nothing, yet the values
 * are still saved.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "config/Settings.h"
#include "excise/movements/Vidimation.h"
#include "print/PrintFixture.h"
#include "runtime/Globals.h"
#include "runtime/MemFile.h"
#include "support/FormDriver.h"
#include "support/TempDir.h"

namespace {

using excise::VidimationValues;

class VidimationTest : public test::PrintTest {
  protected:
    // Sets the program title and the operator globals read by the permission check; 9 lets VID_REG
    // open its dialog, while the test that sets 4 expects a refusal.
    void SetUp() override {
        rt::PRG_TIT = QStringLiteral("QUILMAR");
        rt::PRG_CDOP = 0;
        rt::PRG_LVOP = 9;
    }

    void writeCompany() {
        config::Settings s = config::Settings::read();
        s.set("C_RAG1", QStringLiteral("DEPOSITO ROSSI   "));
        s.set("C_RAG2", QStringLiteral("SRL"));
        s.set("C_VIA", QStringLiteral("VIA ROMA 1"));
        s.set("C_CITTA", QStringLiteral("TARANTO"));
        s.set("C_PROV", QStringLiteral("TA"));
        s.set("C_PIVA", QStringLiteral("01234567890"));
        s.set("C_CF", QStringLiteral("RSSMRA70A01L049X"));
        s.save();
    }

    // The single text drawn at a line of the 90-line grid.
    const rt::TextCall* at(const rt::RecordedPage& page, int line) const {
        const rt::DeviceMetrics m = printers.last()->metrics();
        auto texts = page.textsAtRow(line * m.vertRes / 90);
        return texts.size() == 1 ? texts.front() : nullptr;
    }

    // The folder where VIDIMA.MEM is looked for by the tests that check the saved values.
    test::TempDir data;
    // Scripts each dialog session queued with then, in the order the dialogs open.
    test::FormDriver forms;
};

TEST_F(VidimationTest, SheetsCarryTheCompanyThePageNumberAndTheRegister) {
    writeCompany();
    VidimationValues v;
    v.V_REG1 = "  REGISTRO DI CARICO E SCARICO  ";
    v.V_REG2 = "GASOLIO  ";
    v.V_PAGINI = 9;
    v.V_PAGFIN = 11;
    EXPECT_TRUE(excise::VID2_REG(v));
    ASSERT_EQ(preview.pages.size(), 3u);
    const rt::DeviceMetrics m = printers.last()->metrics();
    EXPECT_EQ(m.orientation, 2);
    // Pages 9 to 11 give three sheets, each number padded to at least two digits.
    const QStringList numbers = {"Pag. 09", "Pag. 10", "Pag. 11"};
    for (int i = 0; i < 3; ++i) {
        const rt::RecordedPage& page = preview.pages[std::size_t(i)];
        const rt::TextCall* company = at(page, 4);
        ASSERT_NE(company, nullptr);
        EXPECT_EQ(company->text,
                  "DEPOSITO ROSSI SRL - VIA ROMA 1 - TARANTO(TA) - Partita IVA: 01234567890 - "
                  "Codice Fiscale: RSSMRA70A01L049X");
        // Columns are on a 220-column grid: the company starts at column 8 and the page number is
        // right-aligned at column 214.
        EXPECT_EQ(company->col, 8 * m.horzRes / 220);
        EXPECT_EQ(company->font.face, "Lucida Console");
        EXPECT_TRUE(company->font.bold());
        const rt::TextCall* number = at(page, 5);
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->text, numbers[i]);
        EXPECT_EQ(number->col, 214 * m.horzRes / 220);
        EXPECT_EQ(number->align, rt::kSayRight);
        ASSERT_NE(at(page, 6), nullptr);
        // Both register parts are trimmed and joined with " - ", so the padding typed in V_REG1
        // and V_REG2 does not show.
        EXPECT_EQ(at(page, 6)->text, "REGISTRO DI CARICO E SCARICO - GASOLIO");
    }
}

TEST_F(VidimationTest, PageTextsAndLines) {
    EXPECT_EQ(excise::vidimationPageText(1), "Pag. 01");
    EXPECT_EQ(excise::vidimationPageText(3), "Pag. 03");
    EXPECT_EQ(excise::vidimationPageText(10), "Pag. 10");
    EXPECT_EQ(excise::vidimationPageText(12345), "Pag. 12345");

    VidimationValues v;
    // Empty values give an empty line; a blank V_REG1 below still leaves the separator, giving "-
    // GASOLIO".
    EXPECT_EQ(excise::vidimationRegisterLine(v), "");
    v.V_REG1 = "REG. A1 ";
    EXPECT_EQ(excise::vidimationRegisterLine(v), "REG. A1");
    v.V_REG1 = "   ";
    v.V_REG2 = "GASOLIO";
    EXPECT_EQ(excise::vidimationRegisterLine(v), "- GASOLIO");

    // When the VAT number equals the tax code they share one label; a blank city with a province
    // gives "VIA ROMA(TA)"; a blank second name leaves two spaces; all blank gives one space.
    const struct {
        excise::CompanySettings company;
        const char* line;
    } cases[] = {
        {{"ROSSI", "", "", "", "", "01234567890", "01234567890"},
         "ROSSI  - Partita IVA e Codice Fiscale: 01234567890"},
        {{"ROSSI", "SRL", "VIA ROMA", "", "TA", "", "RSSMRA70A01L049X"},
         "ROSSI SRL - VIA ROMA(TA) - Codice Fiscale: RSSMRA70A01L049X"},
        {{"ROSSI", "SRL", "", "BARI", "", "01234567890", ""},
         "ROSSI SRL - BARI - Partita IVA: 01234567890"},
        {{"", "", "", "", "", "", ""}, " "},
    };
    for (const auto& c : cases) EXPECT_EQ(excise::vidimationCompanyLine(c.company), c.line);
}

TEST_F(VidimationTest, ValuesTypedAreProposedAgainAfterARestart) {
    forms.then([](test::FormSession& f) {
        // With no saved file the dialog proposes pages 1 to 100.
        EXPECT_EQ(f.shown(f.field("PAGINA INIZIALE")).trimmed(), "1");
        EXPECT_EQ(f.shown(f.field("PAGINA FINALE")).trimmed(), "100");
        ASSERT_TRUE(f.type("DATI REGISTRO", "Registro A1"));
        ASSERT_TRUE(f.type(f.field("DATI REGISTRO 2"), "Gasolio"));
        ASSERT_TRUE(f.type("PAGINA INIZIALE", "1"));
        ASSERT_TRUE(f.type("PAGINA FINALE", "3"));
        ASSERT_TRUE(f.press("&STAMPA"));
        EXPECT_FALSE(f.isOpen());
    });
    EXPECT_TRUE(excise::VID_REG());
    EXPECT_EQ(forms.titles(), QStringList{"Vidimazione Registro Accise"});
    ASSERT_EQ(preview.pages.size(), 3u);
    EXPECT_NE(preview.pages[2].findText("Pag. 03"), nullptr);
    EXPECT_NE(preview.pages[0].findText("Registro A1 - Gasolio"), nullptr);

    // The file holds the four values and nothing else.
    auto file = rt::loadMem(data.file("VIDIMA.MEM"));
    ASSERT_TRUE(file);
    // Exactly the four V_ values are stored, with nothing from the run.
    EXPECT_EQ(file->size(), 4u);
    EXPECT_EQ(file->value("V_PAGFIN").number(), rt::Decimal::fromInt(3));
    EXPECT_EQ(file->value("V_REG1").text().trimmed(), "Registro A1");

    // Nothing of the run stays in memory: the next dialog reads the file.
    forms.then([](test::FormSession& f) {
        EXPECT_EQ(f.shown("DATI REGISTRO").trimmed(), "Registro A1");
        EXPECT_EQ(f.shown(f.field("DATI REGISTRO 2")).trimmed(), "Gasolio");
        EXPECT_EQ(f.shown("PAGINA FINALE").trimmed(), "3");
        ASSERT_TRUE(f.press("&ESCI"));
    });
    // Leaving with ESCI prints nothing, so the preview count stays at the one show of the first
    // run.
    EXPECT_TRUE(excise::VID_REG());
    EXPECT_EQ(preview.shows, 1);
}

TEST_F(VidimationTest, ReversedRangeIsSavedButPrintsNothing) {
    forms.then([this](test::FormSession& f) {
        ASSERT_TRUE(f.type("PAGINA INIZIALE", "5"));
        ASSERT_TRUE(f.type("PAGINA FINALE", "4"));
        ASSERT_TRUE(f.press("&STAMPA"));
        EXPECT_TRUE(f.isOpen());  // the user can mend the range
        EXPECT_EQ(ui.texts("alert"),
                  QStringList{"La pagina iniziale supera la pagina finale: nessun foglio da "
                              "stampare !"});
        ASSERT_TRUE(f.type("PAGINA FINALE", "5"));
        ASSERT_TRUE(f.press("&STAMPA"));
        EXPECT_FALSE(f.isOpen());
    });
    EXPECT_TRUE(excise::VID_REG());
    ASSERT_EQ(preview.shows, 1);
    ASSERT_EQ(preview.pages.size(), 1u);
    EXPECT_NE(preview.pages[0].findText("Pag. 05"), nullptr);

    // Called directly with 9 to 2, VID2_REG still returns true and saves the range, but opens no
    // preview.
    VidimationValues v = excise::loadVidimation();
    v.V_PAGINI = 9;
    v.V_PAGFIN = 2;
    EXPECT_TRUE(excise::VID2_REG(v));
    EXPECT_EQ(preview.shows, 1);
    EXPECT_EQ(excise::loadVidimation().V_PAGINI, 9);
    EXPECT_EQ(excise::loadVidimation().V_PAGFIN, 2);
}

TEST_F(VidimationTest, OperatorWithoutTheRightToInsertIsStopped) {
    rt::PRG_LVOP = 4;
    EXPECT_FALSE(excise::VID_REG());
    EXPECT_EQ(ui.texts("alert"),
              QStringList{"Non si dispone delle autorizzazioni necessarie a compiere questa "
                          "operazione"});
    EXPECT_TRUE(forms.titles().isEmpty());
    // Puts the level back so later tests keep the insert right.
    rt::PRG_LVOP = 9;
}

TEST_F(VidimationTest, WithoutAPrinterTheValuesAreStillSaved) {
    printers.setPrinters({});
    printers.setDefaultPrinter({});
    VidimationValues v;
    v.V_PAGFIN = 2;
    // With no printer the print fails and the call returns false, but VIDIMA.MEM has already been
    // written.
    EXPECT_FALSE(excise::VID2_REG(v));
    EXPECT_EQ(preview.shows, 0);
    EXPECT_TRUE(QFile::exists(data.file("VIDIMA.MEM")));
}

}  // namespace
