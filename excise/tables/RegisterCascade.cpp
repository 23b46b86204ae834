#include "data/TableAccess.h"
#include "excise/tables/DataFiles.h"
#include "excise/tables/Registers.h"
#include "runtime/Text.h"

namespace excise {

namespace {

struct Assignment {
    const char* field;
    rt::Value value;
};

// Rewrites the register fields of every row of the table that belongs to the old register.
// Rows are visited in physical order, so that rewriting a key field cannot move a row past
// the scan or bring it back.
void rewriteRows(const QString& table, const RegisterChange& c,
                 const std::vector<Assignment>& assignments) {
    ScopedTable t(table);
    rt::WorkArea* a = t.area();
    if (!a) return;
    const int codeField = a->fieldIndex(QStringLiteral("CODACC"));
    const int protoField = a->fieldIndex(QStringLiteral("PROTO"));
    if (codeField < 0 || protoField < 0) return;
    std::vector<std::pair<int, rt::Value>> writes;
    for (const Assignment& s : assignments) {
        const int i = a->fieldIndex(QString::fromLatin1(s.field));
        if (i >= 0) writes.emplace_back(i, s.value);
    }
    const QString oldCode = rt::alltrim(c.oldCode), oldProto = rt::alltrim(c.oldProtocol);
    a->selectTag(0);
    for (a->goTop(); !a->eof(); a->skip(1)) {
        if (rt::alltrim(a->get(codeField).text()) != oldCode ||
            rt::alltrim(a->get(protoField).text()) != oldProto)
            continue;
        if (!data::R_LOCK(t.alias())) continue;  // stays with its old values
        for (const auto& [field, value] : writes) a->put(field, value);
        a->commit();
        a->unlock();
    }
}

}  // namespace

void cascadeRegister(const RegisterChange& c) {
    const std::vector<Assignment> common = {{"TIPREG", rt::Value(c.TIPREG)},
                                            {"CODACC", rt::Value(c.CODACC)},
                                            {"PROTO", rt::Value(c.PROTO)},
                                            {"ANNO", rt::Value(c.ANNO)},
                                            {"CODENE", rt::Value(c.CODENE)}};
    if (data::tableExists(QStringLiteral("ARTICOLI")))
        rewriteRows(QStringLiteral("ARTICOLI"), c, common);
    std::vector<Assignment> movement = common;
    movement.push_back({"STOCK", rt::Value(c.STOCK)});
    movement.push_back({"CODPOS", rt::Value(c.CODPOS)});
    if (data::tableExists(QStringLiteral("MOVIME")))
        rewriteRows(QStringLiteral("MOVIME"), c, movement);
}

}  // namespace excise
