#pragma once
#include <QString>

#include "runtime/Value.h"

// Pickers that validate the excise code fields of the dialogs ("SELE_" + code) and lookups
// that give a stored code's description ("SRC_" + code): the fixed customs lists (storage
// type, request type, biodiesel quota, register type) and the excise tables (products,
// nations, document types, fiscal positions, reasons), and the register list ACC_X.
namespace excise {

// Fixed lists: the description of the code compared without outer blanks; "" when absent.
QString SRC_STK(const QString& code);  // TA04 storage type
QString SRC_RIC(const QString& code);  // TA01 request type
QString SRC_BIO(const QString& code);  // TA27 biodiesel quota
QString SRC_REG(const QString& code);  // TA02 register type

// Fixed-list pickers: a code of the list passes at once; otherwise the list opens. On a
// choice both fields receive code and description; false when nothing was chosen.
bool SELE_STK(QString& code, QString& description);
bool SELE_RIC(QString& code, QString& description);
bool SELE_BIO(QString& code, QString& description);
bool SELE_REG(QString& code, QString& description);

// Table lookups: "" when no row holds the code.
QString SRC_ENE(const QString& code);
QString SRC_NAZ(const QString& code);
QString SRC_TDC(const QString& code);
QString SRC_POS(int code);
// Load ("C") or unload ("S") reason; "" for any other kind.
QString SRC_CAU(const QString& kind, int code);

// Table pickers over the modules' pick lists; the fields change only on a choice.
bool SELE_NAZ(QString& code, QString& description);
bool SELE_POS(int& code, QString& description);
// With emptyAllowed and a blank code: true at once, fields unchanged.
bool SELE_TDC(QString& code, QString& description, bool emptyAllowed = false);
// With emptyAllowed and a blank code: the three fields are blanked and the result is true.
bool SELE_ENE(QString& code, QString& description, QString& unit, bool emptyAllowed = false);
// "C" load reasons, "S" unload reasons; "G" takes code 0 and no description at once; any
// other kind is refused.
bool SELE_CAU(const QString& kind, int& code, QString& description);

// The register list: description (element 11), unit (element 10) or element n of the
// register with this code and protocol. Not found: "", or 0 for the fiscal position (12).
QString SRC_ACC(const QString& code, const QString& protocol);
QString SRC_UMACC(const QString& code, const QString& protocol);
rt::Value SRC_IDXACC(const QString& code, const QString& protocol, int n);

}  // namespace excise
