#include "data/Drivers.h"
#include "excise/movements/Movements.h"
#include "excise/tables/DataFiles.h"
#include "lists/Browse.h"
#include "runtime/Registry.h"
#include "xbase/Expr.h"

namespace excise {

data::FieldList movementFields() {
    return {{"TRACK", 'L', 1, 0},    {"IDREG", 'C', 10, 0},   {"PROG", 'N', 8, 0},
            {"TIPREG", 'C', 1, 0},   {"CODACC", 'C', 13, 0},  {"PROTO", 'C', 10, 0},
            {"ANNO", 'C', 4, 0},     {"DATAREG", 'D', 8, 0},  {"MOV", 'C', 1, 0},
            {"CODCAU", 'N', 6, 0},   {"CODENE", 'C', 18, 0},  {"CODENE2", 'C', 18, 0},
            {"UM", 'C', 2, 0},       {"QTKG", 'N', 14, 3},    {"QTLT", 'N', 14, 3},
            {"DENSITA", 'N', 8, 4},  {"QTLA", 'N', 14, 3},    {"DENSLA", 'N', 8, 4},
            {"TEMPLA", 'N', 8, 2},   {"STOCK", 'C', 1, 0},    {"QTCONF", 'N', 8, 3},
            {"NUCONF", 'N', 8, 0},   {"TIPRIC", 'C', 1, 0},   {"CODNAZ", 'C', 10, 0},
            {"BIOCONT", 'C', 3, 0},  {"CODPOS", 'N', 6, 0},   {"CODTDC", 'C', 3, 0},
            {"NUMDOC", 'C', 21, 0},  {"DATDOC", 'D', 8, 0},   {"NUMDAA", 'C', 21, 0},
            {"CODNOM", 'N', 6, 0},   {"DESTINA", 'C', 30, 0}, {"IMPTRIB", 'N', 14, 2},
            {"ACCREGI", 'N', 14, 2}, {"NOTE", 'C', 50, 0}};
}

QString ORDMOV(const QString& kind) {
    return kind == QLatin1String("G") ? QStringLiteral("Z") : kind;
}

void registerMovementKeys() {
    xbase::registerCharFunction(
        "ORDMOV", "C", 0,
        [](const xbase::ExprValue* args, std::size_t count, xbase::ExprValue& out) {
            std::string_view kind = count > 0 ? args[0].text : std::string_view();
            out.setText(kind == "G" ? std::string_view("Z") : kind);
        });
}

int MOV_DB() {
    registerMovementKeys();
    return data::CREA_DBF(kMovementTable, movementFields(), QStringLiteral("Movimenti"));
}

int MOV_IDX(const data::Progress& progress) {
    registerMovementKeys();
    const std::vector<data::TagEntry> tags = {
        {1, QStringLiteral("DTOS(DATAREG)-ORDMOV(MOV)-CODTDC-Str(Val(NUMDOC),20)"), std::nullopt},
        {2, QStringLiteral("DESTINA"), std::nullopt},
        {3, QStringLiteral("CODACC-PROTO-Str(PROG,8)"), std::nullopt},
        {4, QStringLiteral("IDREG"), std::nullopt}};
    return data::CREA_CDX(kMovementTable, tags, QStringLiteral("Movimenti"), progress);
}

void MOV_BRW(const QString& exciseCode, const QString& protocol, const QString& label,
             const QString& shortName) {
    registerMovementKeys();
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
    lists::XBRW_DB(kMovementTable, columns, QStringLiteral("MOV"), label, QStringLiteral("C1/C2"),
                   {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, true, exciseCode, protocol, shortName);
}

namespace {

void registerSaveModule(const QString& prefix) {
    lists::Module module;
    module.prefix = prefix;
    module.repl = [](const QString& alias) { MOV_REPL(alias); };
    lists::registerModule(module);
}

}  // namespace

void registerMovements() {
    registerMovementKeys();
    data::registerCreator(QStringLiteral("MOV"), [] { return MOV_DB(); }, {kMovementTable});
    data::registerIndexBuilder(QStringLiteral("MOV"),
                               [](const data::Progress& p) { return MOV_IDX(p); });
    lists::Module module;
    module.prefix = QStringLiteral("MOV");
    module.get = [](const lists::GetRequest& r) { return MOV_GET(r); };
    module.repl = [](const QString& alias) { MOV_REPL(alias); };
    module.rgs = [](const QString& code, const QString& proto) { MOV_RGS(code, proto); };
    module.gia = [](const QString& code, const QString& proto) { MOV_GIA(code, proto); };
    lists::registerModule(module);
    registerSaveModule(QStringLiteral("CAR"));
    registerSaveModule(QStringLiteral("SCA"));
    registerSaveModule(QStringLiteral("GIA"));
    rt::registerFunction(QStringLiteral("MOV_BRW"), [](const rt::Args& a) {
        auto arg = [&a](std::size_t i) { return i < a.size() ? a[i].text() : QString(); };
        MOV_BRW(arg(0), arg(1), arg(2), arg(3));
        return rt::Value(true);
    });
}

}  // namespace excise
