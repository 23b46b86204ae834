#pragma once
#include <QString>
#include <optional>

#include "data/TableAccess.h"
#include "lists/Modules.h"
#include "lists/TableModule.h"

// Operators and their rights. With C_OPER on, the start chain asks for a login; the logged
// operator's code, name and level stand in PRG_CDOP, PRG_DSOP and PRG_LVOP and in the status
// bar. Every record dialog passes its mode through OPE_LIVE, which lowers it to view when
// the level forbids the operation. While nobody is logged in the level is 9: everything.
namespace shell {

// Table OPERATOR (operatorsModule()): code, name in capitals, level, enciphered password.
inline const QString kOperatorTable = QStringLiteral("OPERATOR");
constexpr int kPasswordLength = 10;

// The mode the logged operator is allowed for `mode`: the mode itself, or View.
// accounting: the accounting right is asked (no caller does); super: only the SUPER operator
// (level 9) may do it.
lists::RecordMode OPE_LIVE(lists::RecordMode mode, std::optional<bool> accounting = std::nullopt,
                           std::optional<bool> super = std::nullopt);
// The name of a rights level; empty for a level that has none.
QString OPE_INF(int level);
// The status-bar text of the logged operator.
QString INFO_OP();

// The check of the functions that need the right to insert: false after the alert
// "Non si dispone delle autorizzazioni necessarie a compiere questa operazione" when the
// logged operator's level refuses it (levels 0 and 4).
bool OPE_ALLOWED();

// A password as the OPERATOR table stores it: typed text in capitals, blank-padded to 10
// characters, enciphered with the installation's cipher key; and back (trailing blanks
// kept, 10 characters).
QString encipherPassword(const QString& typed);
QString decipherPassword(const QString& stored);

// The record buffer of the operator's dialog: the password as typed (the row holds it
// enciphered), the one on file and the old one typed to open a stored record.
struct OperatorBuffer {
    int code = 0;
    QString name = QString(50, QLatin1Char(' '));
    int level = 0;
    QString password = QString(kPasswordLength, QLatin1Char(' '));
    QString stored = QString(kPasswordLength, QLatin1Char(' '));
    QString typedOld = QString(kPasswordLength, QLatin1Char(' '));
};

// The table OPERATOR and its buffer.
const lists::TableModule<OperatorBuffer>& operatorsModule();

// Creator and index builder of OPERATOR: tables created (plus 1 for a missing index file),
// and rows indexed.
int OPE_DB();
int OPE_IDX(const data::Progress& progress = {});

// The login of the start chain: true when an operator logged in, or when the table holds no
// operator (nobody is logged in and the level stays 9). One attempt: a wrong password shows
// "PASSWORD ERRATA !" and gives false.
bool OPE_LOGIN();
// The operators' list window ("Tabella Operatori").
void OPE_BRW();
// The operator's record dialog, called by the list screen and its save protocol.
bool OPE_GET(const lists::GetRequest& request);
// Copies a record buffer into the current row of alias, the password enciphered.
void OPE_REPL(const QString& alias, const OperatorBuffer& buffer);
// True when no operator has this code (the new operator's code field keeps the focus
// otherwise).
bool OPE_CHK(int code);

// What the operator pick list of the login chose.
struct OperatorChoice {
    int code = 0;
    QString name;
    int level = 0;
    QString password;  // deciphered, 10 characters
};
// The pick list over OPERATOR for a typed value ("N1/C2": a number seeks the code, a text the
// name); nullopt when nothing was chosen.
std::optional<OperatorChoice> OPE_SEL(const QString& typed);

// Registers the module "OPE", the login, the list's menu action, the status text, the
// creator and the index builder.
void registerOperators();

}  // namespace shell
