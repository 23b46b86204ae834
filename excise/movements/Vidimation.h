#pragma once
#include <QString>

#include "excise/movements/RegisterPrint.h"

// The vidimation sheets: before a paper register is used, its blank sheets are numbered and
// stamped by the authority. The program prints them, one landscape sheet per page number
// with the company and the register named; the register is then printed onto them with its
// headings off. The values last used are kept in VIDIMA.MEM of the data folder.
namespace excise {

inline const QString kVidimationFile = QStringLiteral("VIDIMA.MEM");

// The values of the vidimation dialog, saved under their names in VIDIMA.MEM.
struct VidimationValues {
    QString V_REG1 = QString(50, QLatin1Char(' '));  // first line naming the register
    QString V_REG2 = QString(50, QLatin1Char(' '));  // second line
    int V_PAGINI = 1;                                // first page number
    int V_PAGFIN = 100;                              // last page number
};

// VIDIMA.MEM of the current data folder.
QString vidimationPath();
// The defaults with VIDIMA.MEM loaded over them when it exists.
VidimationValues loadVidimation();
// Replaces VIDIMA.MEM with the values.
void saveVidimation(const VidimationValues& values);

// The company line of a sheet: name, street, town and province, VAT number and fiscal code.
QString vidimationCompanyLine(const CompanySettings& company);
// The register line of a sheet: the two free lines joined.
QString vidimationRegisterLine(const VidimationValues& values);
// "Pag. " and the page number, two digits at least.
QString vidimationPageText(int page);

// The dialog "Vidimazione Registro Accise"; false after the rights alert.
bool VID_REG();
// Saves the values and prints the sheets of their page range into the preview; false when
// no printer device could be opened. A start page above the end page prints nothing and
// says so.
bool VID2_REG(const VidimationValues& values);

}  // namespace excise
