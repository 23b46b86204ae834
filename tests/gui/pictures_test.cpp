#include <gtest/gtest.h>
#include <QDir>
#include <QIcon>
#include <QImage>

#include "gui/Pictures.h"

namespace {

// Every picture name the program's windows, menus, bars and dialogs use.
const char* const kNames[] = {
    "AAAICONA",
    "SYSLOGO",
    "HAND",
    "FW_LENTE",
    // Main bar.
    "FOR_BAR",
    "CLI_BAR",
    "ART_BAR",
    "SIT_BAR",
    "CAR_BAR",
    "MBUO_BAR",
    "SFAT_BAR",
    "RAC_BAR",
    "RUB_BAR",
    // Menu entries.
    "ACC_MEN",
    "ART_MEN",
    "BUO_MEN",
    "CAR_MEN",
    "CCA_MEN",
    "CLI_MEN",
    "CSC_MEN",
    "DAA_MEN",
    "DBUO_MEN",
    "DNS_MEN",
    "EDI_MEN",
    "ENE_MEN",
    "ERR_MEN",
    "EXP_MEN",
    "FIR_MEN",
    "FOR_MEN",
    "GIA_MEN",
    "IBUO_MEN",
    "MBUO_MEN",
    "MDA_MEN",
    "MDC_MEN",
    "MOP_MEN",
    "UDA_MEN",
    "NAZ_MEN",
    "OPE_MEN",
    "PDF_MEN",
    "POS_MEN",
    "PRD_MEN",
    "RAC_MEN",
    "RES_MEN",
    "RGS_MEN",
    "SBUO_MEN",
    "SCA_MEN",
    "SIT_MEN",
    "STO_MEN",
    "TDC_MEN",
    "TRB_MEN",
    "TRC_MEN",
    "TRK_MEN",
    "UFF_MEN",
    "VID_MEN",
    "XCNFG_MEN",
    "XHELP_MEN",
    "XINDX_MEN",
    "XINFO_MEN",
    "XWCHI_MEN",
    "XWDIS_MEN",
    "XWORZ_MEN",
    "XWPRO_MEN",
    "XWRID_MEN",
    "XWSOV_MEN",
    "XWVRT_MEN",
    "ABN_MENU",
    "ANA_MENU",
    "CGE_MENU",
    "CND_MENU",
    "CSDE_MENU",
    "CTR_MENU",
    "DTA_MENU",
    "ELEPN_MENU",
    "EMI_MENU",
    "FAT_MENU",
    "FSCA_MENU",
    "INV_MENU",
    "IVA_MENU",
    "MCLI_MENU",
    "MFOR_MENU",
    "NOT_MENU",
    "PAG_MENU",
    "PRT_MENU",
    "RCLI_MENU",
    "RET_MENU",
    "RFOR_MENU",
    "RIE_MENU",
    "RUB_MENU",
    "RVA_MENU",
    "SCLI_MENU",
    "SDTA_MENU",
    "SFAT_MENU",
    "SFOR_MENU",
    "SLG_MENU",
    "SNOT_MENU",
    "VET_MENU",
    // List screens and their menus.
    "XBINS_BAR",
    "XBINS_MEN",
    "XBMOD_BAR",
    "XBMOD_MEN",
    "XBCAN_BAR",
    "XBCAN_MEN",
    "XBVIS_BAR",
    "XBVIS_MEN",
    "XBANT_BAR",
    "XBANT_MEN",
    "XBSTA_BAR",
    "XBSTA_MEN",
    "XBSRC_BAR",
    "XBSRC_MEN",
    "XBFLT_BAR",
    "XBFLT_MEN",
    "XBFLT_ICO",
    "XBEXP_BAR",
    "XBEXP_MEN",
    "XBSEL_MEN",
    "XBEND_MEN",
    "TRK_BAR",
    "RGS_BAR",
    "RES_BAR",
    "DAS_BAR",
    "FAT_BAR",
    "NOT_BAR",
    // Window icons and dialog pictures.
    "ABN_ICO",
    "ANA_GET",
    "ANA_ICO",
    "CAR_ICO",
    "CFG_GET",
    "CFG_ICO",
    "CGE_GET",
    "CLI_ICO",
    "CSCA_ICO",
    "CSDE_GET",
    "CSDE_ICO",
    "DTA_ICO",
    "ELEPN_GET",
    "ELEPN_ICO",
    "EMI_GET",
    "EMI_ICO",
    "EXP_GET",
    "EXP_ICO",
    "FAT_ICO",
    "FOR_ICO",
    "FSCA_GET",
    "ETI_GET",
    "ETI_ICO",
    "FSCA_ICO",
    "GIA_ICO",
    "IVA_GET",
    "IVA_ICO",
    "MCLI_ICO",
    "MFOR_ICO",
    "NOT_ICO",
    "OPE_ICO",
    "RAC_GET",
    "RAC_ICO",
    "RAP_ICO",
    "RIE_GET",
    "RIE_ICO",
    "RUB_GET",
    "RUB_ICO",
    "RVA_GET",
    "RVA_ICO",
    "SCAD_ICO",
    "SCA_ICO",
    "SDTA_ICO",
    "SFAT_ICO",
    "SIT_ICO",
    "SLG_GET",
    "SLG_ICO",
    "SNOT_ICO",
    "STO_GET",
    "STO_ICO",
    "TRK_GET",
    "TRK_ICO",
    "VID_GET",
    "VID_ICO",
    "XINFO_ICO",
    "XPSWD_GET",
    // Built from a module prefix at run time.
    "ACC_ICO",
    "ACC_GET",
    "ART_ICO",
    "ART_GET",
    "BUO_ICO",
    "CLL_ICO",
    "DNS_GET",
    "DRR_GET",
    "ENE_GET",
    "FRR_ICO",
    "MBUO_ICO",
    "MCAR_ICO",
    "MOV_GET",
    "CAR_ICO",
    "CAR_GET",
    "SCA_ICO",
    "SCA_GET",
    "GIA_ICO",
    "GIA_GET",
    "MSCA_ICO",
    "OPE_GET",
    "PAG_GET",
    "RAP_GET",
    "RET_ICO",
    "RIM_ICO",
    "UFF_GET",
    "XCOMU_GET",
    "XCOMU_ICO",
    "CND_ICO",
    "CTR_ICO",
    "PRT_ICO",
    "VET_ICO",
    "SELE_ICO",
    // Preview and the bar's own menu.
    "FW_BTOP",
    "FW_BPREV",
    "FW_BNEXT",
    "FW_BBOTTOM",
    "FW_BZOOM",
    "FW_BPAG1",
    "FW_BPAG2",
    "FW_BSETSTA",
    "FW_BSTAMPA",
    "FW_BEMAIL",
    "FW_BEXCEL",
    "FW_BOCALC",
    "FW_BWORD",
    "FW_BCHIUDI",
    "FW_MTOP",
    "FW_MPREV",
    "FW_MNEXT",
    "FW_MBOTTOM",
    "FW_MZOOM",
    "FW_MPAG1",
    "FW_MPAG2",
    "FW_MSETSTA",
    "FW_MSTAMPA",
    "FW_MEMAIL",
    "FW_MEXCEL",
    "FW_MWORD",
    "FW_MCHIUDI",
    "FW_EMAIL",
    "FW_REPORT",
    "FW_XBBTOP",
    "FW_XBBSIN",
    "FW_XBBDES",
    "FW_XBBDOW",
    "FW_XBBFLT",
};

// Pixels that are not fully transparent.
int inkedPixels(const QPixmap& pm) {
    const QImage img = pm.toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 0;
    return n;
}

}  // namespace

TEST(Pictures, EveryNameTheProgramUsesHasAPicture) {
    for (const char* name : kNames) {
        EXPECT_TRUE(gui::hasPicture(name)) << name;
        const QPixmap pm = gui::picture(name, QSize(32, 32));
        EXPECT_EQ(pm.size(), QSize(32, 32)) << name;
        EXPECT_GT(inkedPixels(pm), 0) << name;
        EXPECT_FALSE(gui::icon(name).isNull()) << name;
    }
    EXPECT_EQ(gui::picture("SYSLOGO", QSize(300, 200)).size(), QSize(300, 200));
}

TEST(Pictures, ThemeNamesExistInTheInstalledTheme) {
    if (!QDir(QStringLiteral("/usr/share/icons/Adwaita")).exists())
        GTEST_SKIP() << "icon theme not installed";
    gui::setupIconTheme();
    for (const QString& name : gui::themeIconNames())
        EXPECT_TRUE(QIcon::hasThemeIcon(name)) << name.toStdString();
}

TEST(Pictures, UnknownAndOddNamesGiveANeutralPicture) {
    for (const char* name : {"", "NOPE", "_BAR", "ZZZ_ICO", "FW_", "\xC3\xA8_GET"}) {
        EXPECT_FALSE(gui::hasPicture(name)) << name;
        const QPixmap pm = gui::picture(name, QSize(24, 24));
        EXPECT_EQ(pm.size(), QSize(24, 24)) << name;
        EXPECT_GT(inkedPixels(pm), 0) << name;
    }
    // An empty size still gives a picture; names are taken whatever their case.
    EXPECT_FALSE(gui::picture("FOR_BAR", QSize()).isNull());
    EXPECT_TRUE(gui::hasPicture(" for_bar "));
    EXPECT_EQ(gui::themeIconName("FOR_MENU"), gui::themeIconName("FOR_BAR"));
}

TEST(Pictures, CursorsOfThePreview) {
    EXPECT_EQ(gui::cursor("HAND").shape(), Qt::PointingHandCursor);
    EXPECT_EQ(gui::cursor("FW_LENTE").shape(), Qt::BitmapCursor);
    EXPECT_EQ(gui::cursor("NOPE").shape(), Qt::ArrowCursor);
}
