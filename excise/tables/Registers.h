#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "data/TableAccess.h"
#include "lists/Modules.h"
#include "lists/Specs.h"
#include "runtime/Value.h"

namespace rt {
class WorkArea;
}

// The excise registers (table ACCISE): one book of loads and unloads per excise code and
// protocol, holding one product. The program-wide register list ACC_X/ACC_A mirrors the
// table and gives the "Registri" menu its items.
namespace excise {

inline const QString kRegisterTable = QStringLiteral("ACCISE");

// One entry of ACC_X: the 13 elements, element n at index n - 1.
using RegisterEntry = std::vector<rt::Value>;

// The register fields a record buffer shares with the register pickers, under the buffer's
// own names. Buffers of other modules (movements, items) derive from it.
struct RegisterFields {
    QString ACODACC = QString(13, ' ');
    QString ADESACC = QString(50, ' ');
    QString ACODTRK = QString(6, ' ');
    QString ATIPREG = QString(1, ' ');
    QString ADESREG = QString(50, ' ');
    QString AANNO = QString(4, ' ');
    QString APROTO = QString(10, ' ');
    QString ACODENE = QString(18, ' ');
    QString ADESENE = QString(200, ' ');
    int ACODPOS = 0;
    QString ADESPOS = QString(50, ' ');
    QString ASTOCK = QString(1, ' ');
    QString ADESSTK = QString(50, ' ');
};

data::FieldList registerFields();
int ACC_DB();
int ACC_IDX(const data::Progress& progress = {});

// Rebuilds ACC_X and ACC_A from the table, sorted by label, and the main menu. Always true.
bool LOAD_INIT();
// The ACC_X entry of a row of ACCISE.
RegisterEntry registerEntry(rt::WorkArea& row);
// The entry whose code and protocol (both trimmed) are these; nullptr when none.
const RegisterEntry* findRegister(const QString& code, const QString& protocol);
// The first entry whose trimmed code is this one.
const RegisterEntry* findRegisterByCode(const QString& code);

lists::Columns registerColumns();
void ACC_BRW();
bool ACC_GET(const lists::GetRequest& request);
// The dialog's save: the row first, then (modify) the rows of the old code and protocol,
// then the register list. true when the register row was written.
bool ACC_REG(int mode, const lists::Context& context);
void ACC_REPL(const QString& alias);

// The layout field's picker over AZI_X and the layout's description.
bool SELE_TRK(QString& code, QString& description);
QString SRC_TRK(const QString& code);

// The register picker of other dialogs: looks up the buffer's ACODACC and APROTO and fills
// the register fields (never a unit: a movement's unit comes from its product). optional
// with a blank code blanks the link instead. false when the user cancelled the pick list.
bool ACC_SEL(RegisterFields& buffer, bool optional = false);
// The lookup behind ACC_SEL: the open table positioned on the register, or nullopt.
std::optional<QString> XBRW_ACCSEL(const QString& code, const QString& protocol,
                                   const QString& table, const lists::Columns& columns,
                                   const QString& title);
// The same lookup without a pick list; false when no register has this code and protocol.
bool ACC_AUTO(const QString& code, const QString& protocol, RegisterFields& buffer);

// Moves the rows of the old register (trimmed code and protocol) to the values given: the
// register fields of MOVIME and, when that table is there, of ARTICOLI. Rows that stay locked
// by another workstation keep their old values. A movement given another product moves its
// quantities from the totals of the product it held to the new one's.
struct RegisterChange {
    QString oldCode, oldProtocol;
    QString TIPREG, CODACC, PROTO, ANNO, CODENE, STOCK;
    int CODPOS = 0;
};
void cascadeRegister(const RegisterChange& change);

void registerRegisters();

}  // namespace excise
