#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "data/Table.h"
#include "data/TableAccess.h"
#include "lists/Modules.h"
#include "lists/Specs.h"
#include "lists/TableModule.h"
#include "runtime/Value.h"

namespace rt {
class WorkArea;
}

// The excise registers (table ACCISE): one book of loads and unloads per excise code and
// protocol, holding one product. The program-wide register list ACC_X/ACC_A mirrors the
// table and gives the "Registri" menu its items.
namespace excise {

inline const QString kRegisterTable = QStringLiteral("ACCISE");

// One register of the register list ACC_X, its elements under their names.
struct RegisterEntry {
    QString CODACC;      // 1
    QString CODTRK;      // 2  the customs record layout
    QString label;       // 3  CODACC/PROTO - DESACC, trimmed: the menu item and ACC_A
    QString TIPREG;      // 4
    QString ANNO;        // 5
    QString PROTO;       // 6
    QString shortLabel;  // 7  the code's last three characters/PROTO
    QString CODENE;      // 8
    QString DESENE;      // 9
    QString UM;          // 10
    QString DESACC;      // 11
    int CODPOS = 0;      // 12
    QString STOCK;       // 13
    // Element n (1 to 13) as the numbered lookups give it; nothing for another n.
    rt::Value element(int n) const;
};

// The register list: every register of ACCISE sorted by label, and the labels alone. Only
// LOAD_INIT changes them; the "Registri" menu reads them through its provider.
inline std::vector<RegisterEntry> ACC_X;
inline QStringList ACC_A;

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

// The record buffer of the register dialog, with the values that identify the stored
// register ("O" + field) for the rewrite of its items and movements.
struct RegisterBuffer : RegisterFields {
    QString ADESTRK = QString(50, ' ');
    QString AUM = QString(2, ' ');
    int APROG = 1;
    bool stored = false;  // loaded from a row of the table
    QString OCODACC, OTIPREG, OANNO, OPROTO, OCODENE, OSTOCK;
    int OCODPOS = 0;
};

// The table ACCISE, its buffer and tags 1 CODACC … 6 CODENE.
const lists::TableModule<RegisterBuffer>& registersModule();
inline data::TableLayout registerLayout() {
    return registersModule().layout();
}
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
// The dialog's save of its buffer: the row first, then (modify) the rows of the old code and
// protocol, then the register list. true when the register row was written.
bool ACC_REG(lists::RecordMode mode, const lists::Context& context, const RegisterBuffer& buffer);
// The buffer into the current row of alias; the line number only into a new row (the
// telematic run may have renumbered the register while the dialog was open).
void ACC_REPL(const QString& alias, const RegisterBuffer& buffer, bool appended);

// The layout field's picker over AZI_X and the layout's description.
bool SELE_TRK(QString& code, QString& description);
QString SRC_TRK(const QString& code);

// The register picker of other dialogs: looks up the buffer's ACODACC and APROTO and fills
// the register fields (never a unit: a movement's unit comes from its product). optional
// with a blank code blanks the link instead. false when the user cancelled the pick list.
bool ACC_SEL(RegisterFields& buffer, bool optional = false);
// The lookup behind ACC_SEL: the open table positioned on the register, or a handle that is
// not open.
data::Table XBRW_ACCSEL(const QString& code, const QString& protocol, const QString& table,
                        const lists::Columns& columns, const QString& title);
// The same lookup without a pick list; false when no register has this code and protocol.
bool ACC_AUTO(const QString& code, const QString& protocol, RegisterFields& buffer);

// Moves the rows of the old register (trimmed code and protocol) to the values given: the
// register fields of MOVIME and, when that table is there, of ARTICOLI. A movement given
// another product moves its quantities from the totals of the product it held to the new
// one's. false as soon as a row stays locked by another workstation or a product's totals
// cannot be written: the caller's save then puts everything back.
struct RegisterChange {
    QString oldCode, oldProtocol;
    QString TIPREG, CODACC, PROTO, ANNO, CODENE, STOCK;
    int CODPOS = 0;
};
bool cascadeRegister(const RegisterChange& change);

void registerRegisters();

}  // namespace excise
