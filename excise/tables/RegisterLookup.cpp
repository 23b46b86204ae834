#include <QStringList>

#include "data/Table.h"
#include "excise/tables/Lookups.h"
#include "excise/tables/Registers.h"
#include "lists/PickList.h"
#include "lists/TableModel.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"

namespace excise {

namespace {

// Tag 5 holds CODACC joined to PROTO: a seek of the trimmed code followed by the trimmed
// protocol lands on the first key beginning with them, and the row is taken only when both
// really are equal. Other registers can share that beginning ("IT00TESTA" with protocol "1"
// before "IT00TEST" with "A1", "A12" beside "A1"), so every row whose key begins so is looked
// at. When none is the register the table stays where the seek left it.
bool seekRegister(rt::WorkArea& a, const QString& code, const QString& protocol) {
    const QString c = rt::alltrim(code), p = rt::alltrim(protocol);
    const QString sought = c + p;
    a.selectTag(5);
    a.seek(rt::Value(sought));
    if (a.eof()) return false;
    const std::uint32_t landed = a.recno();
    for (; !a.eof(); a.skip(1)) {
        const QString stored = a.get(QStringLiteral("CODACC")).text();
        const QString proto = a.get(QStringLiteral("PROTO")).text();
        if (!(rt::rtrim(stored) + proto).startsWith(sought)) break;  // past the equal keys
        if (rt::alltrim(stored) == c && rt::alltrim(proto) == p) return true;
    }
    a.goTo(landed);
    return false;
}

void fillFromRow(rt::WorkArea& a, RegisterFields& b) {
    auto text = [&a](const char* f) { return a.get(QString::fromLatin1(f)).text(); };
    b.ACODACC = text("CODACC");
    b.ADESACC = text("DESACC");
    b.ACODTRK = text("CODTRK");
    b.ATIPREG = text("TIPREG");
    b.ADESREG = rt::padRight(SRC_REG(b.ATIPREG), 50);
    b.APROTO = text("PROTO");
    b.AANNO = text("ANNO");
    b.ACODENE = text("CODENE");
    b.ADESENE = text("DESENE");
    b.ACODPOS = static_cast<int>(a.get(QStringLiteral("CODPOS")).number().toInt());
    b.ADESPOS = rt::padRight(SRC_POS(b.ACODPOS), 50);
    b.ASTOCK = text("STOCK");
    b.ADESSTK = rt::padRight(SRC_STK(b.ASTOCK), 50);
}

void blankLink(RegisterFields& b) {
    const RegisterFields blank;
    b.ACODACC = blank.ACODACC;
    b.ADESACC = blank.ADESACC;
    b.ATIPREG = blank.ATIPREG;
    b.ADESREG = blank.ADESREG;
    b.AANNO = blank.AANNO;
    b.APROTO = blank.APROTO;
    b.ACODENE = blank.ACODENE;
    b.ADESENE = blank.ADESENE;
}

}  // namespace

QString SRC_TRK(const QString& code) {
    const QString wanted = rt::alltrim(code);
    for (const auto& [c, label] : rt::AZI_X)
        if (rt::alltrim(c) == wanted) return label;
    return {};
}

bool SELE_TRK(QString& code, QString& description) {
    std::vector<QStringList> rows;
    for (const auto& [c, label] : rt::AZI_X) rows.push_back({c, label});
    const int n = lists::XARR_SEL(
        rows,
        {{QStringLiteral("Tracciato"), 20, false}, {QStringLiteral("Descrizione"), 80, false}},
        code, QStringLiteral("Seleziona Tracciato"));
    if (n < 1) return false;
    code = rows[static_cast<std::size_t>(n - 1)][0];
    description = rows[static_cast<std::size_t>(n - 1)][1];
    return true;
}

data::Table XBRW_ACCSEL(const QString& code, const QString& protocol, const QString& table,
                        const lists::Columns& columns, const QString& title) {
    data::Table t(table);
    if (!t) return {};
    if (seekRegister(*t, code, protocol)) return t;
    if (t->eof()) t->goBottom();
    if (lists::XBRW_DLG(t.alias(), columns, QStringLiteral("ACC"), title,
                        QStringLiteral("C1/C2")) &&
        t)
        return t;
    return {};
}

bool ACC_SEL(RegisterFields& buffer, bool optional) {
    if (optional && rt::isBlank(buffer.ACODACC)) {
        blankLink(buffer);
        return true;
    }
    data::Table chosen = XBRW_ACCSEL(buffer.ACODACC, buffer.APROTO, kRegisterTable,
                                     registerColumns(), QStringLiteral("Seleziona Codice Accisa"));
    if (!chosen) return false;
    fillFromRow(*chosen, buffer);
    return true;
}

bool ACC_AUTO(const QString& code, const QString& protocol, RegisterFields& buffer) {
    data::Table table(kRegisterTable);
    if (!table || !seekRegister(*table.area(), code, protocol)) return false;
    fillFromRow(*table.area(), buffer);
    return true;
}

}  // namespace excise
