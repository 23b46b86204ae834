/*
 * Describes the MOVIME table once, with its fields, widths, decimals and four tags, in a single
 * module object. Layout, table creation, index rebuild, field replacement and list registration
 * are all derived from that object. Tag 1's key expression calls ORDMOV, so registerMovementKeys
 * runs before the table is listed or registered. registerMovements hooks the module's record,
 * browse and balance callbacks into the list engine, then adds the entry dialogs and the ENERGIA
 * recount.
 */
#include "data/KeyFunctions.h"
#include "excise/movements/Entry.h"
#include "excise/movements/Movements.h"
#include "lists/Browse.h"
#include "runtime/Registry.h"

namespace excise {

// A function-local static, so the module is built once on the first call and every later caller
// shares the same object.
const lists::TableModule<MovementBuffer>& movementModule() {
    using B = MovementBuffer;
    // Each field entry gives name, type, width, decimals and buffer member. TRACK is marked
    // Repl::Never, so MOV_REPL leaves it alone. Tag 1 sorts by date, then ORDMOV of the kind, then
    // document type and numeric document number. Tag 3 joins CODACC, PROTO and PROG
    // right-justified to 8, which is the key PROG_CHK seeks on.
    static const lists::TableModule<B> module{
        QStringLiteral("MOV"),
        kMovementTable,
        QStringLiteral("Movimenti"),
        {{"TRACK", 'L', 1, 0, &B::ATRACK, lists::Repl::Never},  // set by the telematic run
         {"IDREG", 'C', 10, 0, &B::AIDREG},
         {"PROG", 'N', 8, 0, &B::APROG},
         {"TIPREG", 'C', 1, 0, &B::ATIPREG},
         {"CODACC", 'C', 13, 0, &B::ACODACC},
         {"PROTO", 'C', 10, 0, &B::APROTO},
         {"ANNO", 'C', 4, 0, &B::AANNO},
         {"DATAREG", 'D', 8, 0, &B::ADATAREG},
         {"MOV", 'C', 1, 0, &B::AMOV},
         {"CODCAU", 'N', 6, 0, &B::ACODCAU},
         {"CODENE", 'C', 18, 0, &B::ACODENE},
         {"CODENE2", 'C', 18, 0, &B::ACODENE2},
         {"UM", 'C', 2, 0, &B::AUM},
         {"QTKG", 'N', 14, 3, &B::AQTKG},
         {"QTLT", 'N', 14, 3, &B::AQTLT},
         {"DENSITA", 'N', 8, 4, &B::ADENSITA},
         {"QTLA", 'N', 14, 3, &B::AQTLA},
         {"DENSLA", 'N', 8, 4, &B::ADENSLA},
         {"TEMPLA", 'N', 8, 2, &B::ATEMPLA},
         {"STOCK", 'C', 1, 0, &B::ASTOCK},
         {"QTCONF", 'N', 8, 3, &B::AQTCONF},
         {"NUCONF", 'N', 8, 0, &B::ANUCONF},
         {"TIPRIC", 'C', 1, 0, &B::ATIPRIC},
         {"CODNAZ", 'C', 10, 0, &B::ACODNAZ},
         {"BIOCONT", 'C', 3, 0, &B::ABIOCONT},
         {"CODPOS", 'N', 6, 0, &B::ACODPOS},
         {"CODTDC", 'C', 3, 0, &B::ACODTDC},
         {"NUMDOC", 'C', 21, 0, &B::ANUMDOC},
         {"DATDOC", 'D', 8, 0, &B::ADATDOC},
         {"NUMDAA", 'C', 21, 0, &B::ANUMDAA},
         {"CODNOM", 'N', 6, 0, &B::ACODNOM},
         {"DESTINA", 'C', 30, 0, &B::ADESTINA},
         {"IMPTRIB", 'N', 14, 2, &B::AIMPTRIB},
         {"ACCREGI", 'N', 14, 2, &B::AACCREGI},
         {"NOTE", 'C', 50, 0, &B::ANOTE}},
        {"DTOS(DATAREG)-ORDMOV(MOV)-CODTDC-Str(Val(NUMDOC),20)", "DESTINA",
         "CODACC-PROTO-Str(PROG,8)", "IDREG"},
        registerMovementKeys};
    return module;
}

// Rebuilt from the module on every call rather than stored.
data::TableLayout movementLayout() {
    return movementModule().layout();
}

// When no work area is open under the alias, nothing is written and no error is reported.
void MOV_REPL(const QString& alias, const MovementBuffer& buffer) {
    if (rt::WorkArea* a = rt::area(alias)) movementModule().repl(*a, buffer);
}
// The three kind-specific versions are the same replacement: every kind shares one field list.
void CAR_REPL(const QString& alias, const MovementBuffer& buffer) {
    MOV_REPL(alias, buffer);
}
void SCA_REPL(const QString& alias, const MovementBuffer& buffer) {
    MOV_REPL(alias, buffer);
}
void GIA_REPL(const QString& alias, const MovementBuffer& buffer) {
    MOV_REPL(alias, buffer);
}

// Alphabetical order does the rest. "C" comes before "S", which comes before "Z", so a day's book
// stock follows its loads and unloads; any other kind passes through unchanged.
QString ORDMOV(const QString& kind) {
    return kind == QLatin1String("G") ? QStringLiteral("Z") : kind;
}

void registerMovementKeys() {
    // One registry for the program and quilmar-table, so both build the same tag 1.
    data::registerKeyFunctions();
}

int MOV_DB() {
    return movementLayout().create();
}

int MOV_IDX(const data::Progress& progress) {
    return movementLayout().rebuild(progress);
}

// Keys are registered first because opening the list on MOVIME builds tag 1, whose expression
// calls ORDMOV.
void MOV_BRW(const QString& exciseCode, const QString& protocol, const QString& label,
             const QString& shortName) {
    registerMovementKeys();
    // Headers are read as UTF-8 because of the degree sign in "QT. LT. 15°". Field names are plain
    // Latin-1, and the flag right-aligns numeric columns.
    auto col = [](const char* header, const char* field, double width, bool right) {
        return lists::XBRW_COLDEF{
            QString::fromUtf8(header), QString::fromLatin1(field), width, right, 1, {}};
    };
    const lists::Columns columns = {
        col("Progr.", "PROG", 4.2, true),      col("Data", "DATAREG", 9, false),
        col("Mov", "MOV", 3.5, false),         col("Cau", "CODCAU", 4, false),
        col("Doc.", "CODTDC", 4.2, false),     col("Doc. N.", "NUMDOC", 7, false),
        col("Doc. del", "DATDOC", 9, false),   col("Mittente/Destinatario", "DESTINA", 11, false),
        col("Codice", "CODENE", 14.5, false),  col("QT. KG.", "QTKG", 8.5, true),
        col("QT. LT. 15°", "QTLT", 8.5, true), col("QT.LT.Amb.", "QTLA", 8.7, true),
    };
    // Opens the list on MOVIME under alias MOV. It passes the register's codes and label, with one
    // index per column defined above (twelve of each).
    lists::XBRW_DB(kMovementTable, columns, QStringLiteral("MOV"), label, QStringLiteral("C1/C2"),
                   {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, true, exciseCode, protocol, shortName);
}

void registerMovements() {
    registerMovementKeys();
    // The key function is registered before the module so that the module's tags can be built.
    lists::registerTableModule(movementModule(), {.get = MOV_GET,
                                                  .browse =
                                                      [](const rt::Args& a) {
                                                          // The browse action takes up to four script
                                                          // arguments; any that are missing become empty
                                                          // strings. For example, a call with only the excise
                                                          // code lists with an empty protocol, label and short
                                                          // name.
                                                          auto arg = [&a](std::size_t i) {
                                                              return i < a.size() ? a[i].text()
                                                                                  : QString();
                                                          };
                                                          MOV_BRW(arg(0), arg(1), arg(2), arg(3));
                                                      },
                                                  .rgs = MOV_RGS,
                                                  .gia = MOV_GIA});
    // The entry dialogs and the ENERGIA counter hookup come after the module they depend on.
    registerEntryDialogs();
    registerProductCounters();
}

}  // namespace excise
