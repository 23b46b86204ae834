#pragma once
#include <QDate>
#include <QRect>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "runtime/Date.h"
#include "runtime/Value.h"

// The program-wide state. It is created at start and lives until the program ends; every
// module reads it, and only program start, the operator login and the archive selection
// change it.
namespace rt {

inline int PRG_TYPE = 2;  // excise and commercial side, always
inline QString PRG_DIR;   // program folder, with a trailing separator
inline QString PRG_ARC;   // current data folder, with a trailing separator
inline QString PRG_GES;   // "GESTIONE yyyy" while a past archive is selected
inline Date PRG_DATA;     // working date of the run
inline QString PRG_VER = QStringLiteral("2.1");
inline QString PRG_NAM;
inline QString PRG_TIT;               // title of the frame and of every message box
inline int PRG_WDT = 0, PRG_HGH = 0;  // desktop size in pixels
inline int PRG_CDOP = 0;              // logged operator, 0 = nobody
inline QString PRG_DSOP = QStringLiteral("Nessun Operatore");
inline int PRG_LVOP = 9;      // rights level of the logged operator, 9 = all
inline bool EXP_TIM = false;  // the "Export" menu is shown
inline QRect PRG_AREA;        // client rectangle of the frame when the start chain ran
inline int PRG_1 = 0, PRG_2 = 0, PRG_3 = 0, PRG_4 = 0;
inline int SAY_H = 10, GET_H = 12;

// The four customs record layouts {code, label} and their labels alone.
inline std::vector<std::pair<QString, QString>> AZI_X;
inline QStringList AZI_A;
inline QStringList MESE_A;  // month names by month number (index 0 = January)
inline QStringList TRIM_A;  // quarter names by quarter number

// Number pictures (display and edit masks); PZ_ twins show an empty field for zero.
inline QString PC_QTA, PZ_QTA, PC_OLI, PZ_OLI, PC_DEN, PZ_DEN, PC_COS, PZ_COS, PC_PU, PZ_PU, PC_IMP,
    PZ_IMP, PC_COD, PZ_COD;

}  // namespace rt
