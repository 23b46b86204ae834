#include "shell/Start.h"

#include <QDir>
#include <QFileInfo>

#include "data/DocumentSave.h"
#include "data/Drivers.h"
#include "data/GuardedRun.h"
#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "shell/ArchiveClosing.h"
#include "shell/ArchiveSelection.h"
#include "shell/StartSteps.h"

namespace shell {

namespace {

void setCustomsLayouts() {
    rt::AZI_X = {
        {QStringLiteral("OLIMOP"),
         QStringLiteral("OLIMOP - 7a cifra O/R  -  Operatori Professionali")},
        {QStringLiteral("OLIMDA"),
         QStringLiteral("OLIMDA - 7a cifra O     -  Depositari Autorizzati")},
        {QStringLiteral("OLIMDC"),
         QStringLiteral("OLIMDC - 7a cifra Y     -  Depositari Commerciali")},
        {QStringLiteral("OLLUDA"),
         QStringLiteral("OLLUDA - 7a cifra B     -  Oli Lubrificanti e Bitumi di Petrolio")},
    };
    rt::AZI_A.clear();
    for (const auto& layout : rt::AZI_X) rt::AZI_A << layout.second;
}

void setNobodyLogged() {
    rt::PRG_CDOP = 0;
    rt::PRG_DSOP = QStringLiteral("Nessun Operatore");
    rt::PRG_LVOP = 9;
}

// Until the start chain gives the definitive ones: month names in mixed case and the
// pictures the frame's own setup may already need.
void setProvisionalDefinitions() {
    rt::MESE_A = {
        QStringLiteral("Gennaio"), QStringLiteral("Febbraio"), QStringLiteral("Marzo"),
        QStringLiteral("Aprile"),  QStringLiteral("Maggio"),   QStringLiteral("Giugno"),
        QStringLiteral("Luglio"),  QStringLiteral("Agosto"),   QStringLiteral("Settembre"),
        QStringLiteral("Ottobre"), QStringLiteral("Novembre"), QStringLiteral("Dicembre")};
    rt::PC_COD = QStringLiteral("@E 999,999");
    rt::PZ_COD = QStringLiteral("@ZE 999,999");
    rt::PC_QTA = QStringLiteral("@E 999999.999");
    rt::PZ_QTA = QStringLiteral("@ZE 999999.999");
    rt::PC_PU = QStringLiteral("@E 999999.9999");
    rt::PZ_PU = QStringLiteral("@ZE 999999.9999");
    rt::PC_IMP = QStringLiteral("@E 999,999,999.99");
    rt::PZ_IMP = QStringLiteral("@ZE 999,999,999.99");
    rt::SAY_H = 10;
    rt::GET_H = 12;
}

void setDefinitivePictures() {
    rt::PC_QTA = QStringLiteral("@E 999999999.999");
    rt::PZ_QTA = QStringLiteral("@ZE 999999999.999");
    rt::PC_OLI = QStringLiteral("@E 999999.999");
    rt::PZ_OLI = QStringLiteral("@ZE 999999.999");
    rt::PC_DEN = QStringLiteral("@E 9.9999");
    rt::PZ_DEN = QStringLiteral("@ZE 9.9999");
    rt::PC_COS = QStringLiteral("@E 99999.9999");
    rt::PZ_COS = QStringLiteral("@ZE 99999.9999");
    rt::PC_PU = QStringLiteral("@E 99999.9999");
    rt::PZ_PU = QStringLiteral("@ZE 99999.9999");
    rt::PC_IMP = QStringLiteral("@E 999,999,999.99");
    rt::PZ_IMP = QStringLiteral("@ZE 999,999,999.99");
    rt::PC_COD = QStringLiteral("@E 999,999");
    // PZ_COD keeps the value of the start sequence.
}

void setChildArea() {
    // The bar and the status bar lie outside the frame's child area, so its whole height
    // is usable by child windows.
    int width = rt::frame().clientWidth();
    int height = rt::frame().clientHeight();
    rt::PRG_AREA = QRect(0, 0, width, height);
    rt::PRG_1 = 0;
    rt::PRG_2 = 0;
    rt::PRG_3 = height;
    rt::PRG_4 = width + 1;
}

}  // namespace

QString programFolder() {
    QString dir = QDir::currentPath();
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

void PRG_INIT(const QSize& desktop) {
    rt::PRG_TYPE = 2;
    setCustomsLayouts();
    rt::EXP_TIM = false;
    if (configExists()) rt::EXP_TIM = readSetting(QStringLiteral("C_EXPORT"), false).logical();
    rt::PRG_DIR = programFolder();
    rt::PRG_ARC = rt::PRG_DIR;
    rt::PRG_DATA = rt::Date::today();
    rt::PRG_GES.clear();
    rt::PRG_VER = QStringLiteral("2.1");
    rt::PRG_NAM = QStringLiteral("Magazzino Accise Prodotti Energetici - Release ") + rt::PRG_VER;
    rt::PRG_TIT = rt::PRG_NAM;
    rt::PRG_WDT = desktop.width();
    rt::PRG_HGH = desktop.height();
    setNobodyLogged();
    setProvisionalDefinitions();
}

void PRG_DEF() {
    rt::MESE_A = {
        QStringLiteral("GENNAIO"), QStringLiteral("FEBBRAIO"), QStringLiteral("MARZO"),
        QStringLiteral("APRILE"),  QStringLiteral("MAGGIO"),   QStringLiteral("GIUGNO"),
        QStringLiteral("LUGLIO"),  QStringLiteral("AGOSTO"),   QStringLiteral("SETTEMBRE"),
        QStringLiteral("OTTOBRE"), QStringLiteral("NOVEMBRE"), QStringLiteral("DICEMBRE")};
    rt::TRIM_A = {QStringLiteral("Gennaio-Febbraio-Marzo"), QStringLiteral("Aprile-Maggio-Giugno"),
                  QStringLiteral("Luglio-Agosto-Settembre"),
                  QStringLiteral("Ottobre-Novembre-Dicembre")};
    setDefinitivePictures();
    setChildArea();
}

namespace {

// A step of the start that reads tables: damage in a table's index (or a header that lost
// count of its rows) found there is mended as at start, and the step runs again, so that a
// start never ends on a damaged index.
void startStep(const char* function) {
    data::mendingDamage([function] { rt::callFunction(QString::fromLatin1(function)); });
}

}  // namespace

void loadRegisterList() {
    setNobodyLogged();
    startStep("LOAD_INIT");
}

bool openDataFolder() {
    // Before any table opens: a run that rewrites whole tables and stopped half-way is put
    // back, and from here on this workstation counts as in the program.
    if (!data::startPresence()) return false;
    // A save another workstation (or this one) left half-done when it stopped is put back
    // next, by the row numbers its journal holds: before the look at the indexes, whose
    // rebuild packs the tables and recounts the totals over what the save left.
    data::recoverStoppedSaves(data::DamagedIndex::Rebuild);
    // The derived totals recomputed after a rebuild read tables through their indexes too.
    data::mendingDamage([] { data::GEN_DBF(); });
    return true;
}

bool PRG_START() {
    PRG_DEF();
    if (!openDataFolder()) return false;
    startStep("LOAD_IVA");
    if (!configExists()) rt::callFunction(QStringLiteral("CFG_PRG"), {rt::Value("noPAS")});
    // Each step reads the settings file afresh: the configuration dialog may just have
    // written it.
    if (configExists() && readSetting(QStringLiteral("C_PSWD"), false).logical()) {
        if (!startPasswordAccepted()) return false;
    }
    if (configExists() && readSetting(QStringLiteral("C_OPER"), false).logical()) {
        // Without a login module nobody could be checked: the run does not go on unchecked.
        bool logged = false;
        data::mendingDamage([&logged] {
            logged = rt::callFunction(QStringLiteral("OPE_LOGIN"), {}, false).logical();
        });
        if (!logged) return false;
    }
    if (configExists()) {
        QString company =
            readSetting(QStringLiteral("C_RAG1"), QString(50, QLatin1Char(' '))).text();
        if (!rt::isBlank(company))
            rt::frame().setTitle(rt::alltrim(company) + QStringLiteral(" - Release ") +
                                 rt::PRG_VER);
    }
    startStep("CHK_SCA");
    return true;
}

void registerShellActions() {
    registerArchiveSelection();
    registerArchiveClosing();
    rt::registerFunction(QStringLiteral("IND_DBF"), [](const rt::Args&) {
        data::IND_DBF();
        return rt::Value();
    });
}

bool PRG_END() {
    return rt::ui().yesNo(QStringLiteral("Fine Lavoro ?"), rt::PRG_TIT);
}

double BRW_COL(double p) {
    return p * rt::frame().clientWidth() / 100.0;
}

double DLG_COL(double p) {
    return p * 1024.0 / 100.0;
}

}  // namespace shell
